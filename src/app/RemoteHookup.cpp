// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RemoteHookup.h"

#include "app/Program.h"
#include "controls/DigitText.h"
#include "controls/SegmentDigit.h"
#include "formats/OptionsModel.h"
#include "formats/RouteData.h"
#include "remote/RemoteControl.h"
#include "sound/AnnouncementTape.h"
#include "windows/console/ConsoleKeys.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QMenu>

namespace remotehookup {

namespace {

// Each case returns a string literal, so the pointer stays valid for the whole run and stateOf can
// wrap it without a copy.
const char* backlightName(Backlight b)
{
    switch (b) {
    case Backlight::Off: return "off";
    case Backlight::On1: return "on1";
    case Backlight::On2: return "on2";
    }
    // Reached only by a value outside the three cases; without it the function would run off its
    // end, which is undefined behaviour.
    return "off";
}

// Reads the live route, windows and tape afresh on each call and caches nothing. The panel and the
// console must have been built before it is called.
remote::State stateOf(Program& program)
{
    remote::State s;
    const RouteData& r = program.route();
    ConsoleWindow& console = program.console();
    PanelWindow& panel = program.panel();
    s.route = r.routeNumber;
    s.section = r.section;
    // The index counts from 0 and the remote's number from 1: stopIndex 4 is told as 5. A route
    // without stops gives 0, and fareRecord, which takes the same 1-based number, is then not
    // asked.
    s.stop = r.stopCount > 0 ? r.stopIndex + 1 : 0;
    s.name = r.stopCount > 0 ? r.fareRecord(r.stopIndex + 1).stopName : QString();
    for (int i = 1; i <= PanelWindow::kFareCells; ++i) {
        // fareCells is indexed from 1 but s.cells from 0: i = 1 reads fareCells[1] and fills
        // cells[0].
        const SegmentDigit* d = panel.fareCells[size_t(i)];
        // A hidden cell is blank; before the panel is shown, the cells say what it will show.
        s.cells[size_t(i - 1)] = d->isVisible() || !panel.isVisible()
                                     ? remote::cellValue(digit::shownText(d->value(), d->zeroMode(), d->fillZero(),
                                                                          d->shift(), d->digitCount()))
                                     : std::nullopt;
    }
    s.backlight = QLatin1String(backlightName(console.backlight()));
    s.lateNight = console.lateNightFareCheck->isChecked();
    s.tapeEntry = program.tape().currentIndex();
    s.busy = console.actionQueue.busy();
    const QImage picture = panel.panelImage(1);
    // A hash of the pixels at zoom 1, in hexadecimal: two different strings prove that the picture
    // changed, without comparing images.
    s.picture = QString::number(qHashBits(picture.constBits(), size_t(picture.sizeInBytes())), 16);
    return s;
}

// The callbacks hold the Program by reference and ask it for its windows at each call, so it must
// outlive the control that keeps them.
remote::Console consoleOf(Program& program)
{
    remote::Console c;
    c.state = [&program] { return stateOf(program); };
    // An empty text means that the press may go ahead. The null test has to come before
    // isEnabled(), which needs a button.
    c.refuse = [&program](consolekeys::Control control) -> QString {
        if (QApplication::activeModalWidget())
            return QStringLiteral("ダイアログが開いているため操作できません");
        QAbstractButton* b = consolekeys::pressedControl(program.console(), control);
        if (!b)
            return QStringLiteral("キーパッドが前に出ていないため入力できません");
        if (!b->isEnabled())
            return QStringLiteral("いまは押せません（%1）").arg(consolekeys::tooltip(control));
        return {};
    };
    // Looks the button up again, since the one refuse saw may no longer be in front; with none
    // found, the press does nothing.
    c.press = [&program](consolekeys::Control control) {
        if (QAbstractButton* b = consolekeys::pressedControl(program.console(), control))
            program.console().press(b);
    };
    c.picture = [&program](int zoom) { return program.panel().panelImage(zoom); };
    return c;
}

} // namespace

std::unique_ptr<remote::Control> make(Program& program)
{
    auto control = std::make_unique<remote::Control>(consoleOf(program), program.configDir);
    // The connections need the plain pointer: handing the unique_ptr to the caller leaves the
    // object where it is, and Qt drops them when it is destroyed.
    remote::Control* c = control.get();
    // Whatever a console action changes, a remote hears of it once the action ends.
    QObject::connect(&program.console().actionQueue, &ActionQueue::idle, c, &remote::Control::stateMayHaveChanged);
    QObject::connect(&program.tape(), &AnnouncementTape::indexChanged, c, &remote::Control::stateMayHaveChanged);
    QObject::connect(&program.optionsModel(), &OptionsModel::committed, c, &remote::Control::stateMayHaveChanged);
    return control;
}

// The control is the connection's context, so a menu that outlives it no longer calls it.
// panelWindow is kept as a plain pointer and must live as long as the connection.
void addMenuEntry(QMenu* menu, remote::Control& control, QWidget* panelWindow)
{
    QAction* entry = menu->addAction(QStringLiteral("リモート操作…"));
    entry->setObjectName(QStringLiteral("actRemote"));
    QObject::connect(entry, &QAction::triggered, &control, [&control, panelWindow] { control.showDialog(panelWindow); });
}

} // namespace remotehookup
