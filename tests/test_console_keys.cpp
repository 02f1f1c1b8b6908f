// SPDX-License-Identifier: GPL-3.0-or-later
// The console from the keyboard: each key presses its console control as a
// click does, from the console and from the panel window; disabled controls
// and modal dialogs keep their keys inert; the tooltips name the keys.
#include "RecordingEngine.h"
#include "TestSupport.h"

#include "controls/SegmentDigit.h"
#include "windows/console/ConsoleKeys.h"
#include "windows/console/ConsoleWindow.h"
#include "formats/Cp932.h"
#include "formats/Hy3.h"
#include "formats/RouteData.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundChannels.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <set>
#include <string>

using SoundChannels::Channel;

class ConsoleKeysTest : public ProgramTest {
protected:
    AnnouncementTape::EngineFactory engine() override
    {
        return [this] { return std::make_unique<RecordingEngine>(log); };
    }
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        startAndWaitForDevices();
        c = &prog->console();
        f = &prog->panel();
        o = &prog->options();
        o->routeFolder.pathEdit->setText(dir.path());
        o->announcementFolder.pathEdit->setText(dir.path());
        o->onOkClicked();
        std::vector<hy3::Record> r;
        for (int k = 1; k <= 5; ++k)
            r.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), {}));
        for (const char* name : {"1.hy3", "2.hy3"})
            write(QString::fromLatin1(name), hy3::write(r));
        write(QStringLiteral("1tp.csv"), cp932::fromUnicode(QStringLiteral("一番目,0,0\r\n二番目,0,0\r\n三番目,0,0\r\n")));
    }
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Route 1 from section 2 by clicks: stepping, the display clear and the tape work.
    void setRouteByClicks()
    {
        c->keypadKeys[ConsoleWindow::kRouteKey]->click();
        c->keypadKeys[1]->click();
        c->keypadKeys[ConsoleWindow::kSectionKey]->click();
        c->keypadKeys[2]->click();
        c->keypadResetButton->click();
        ASSERT_EQ(prog->route().routeNumber, QStringLiteral("1"));
        ASSERT_TRUE(c->tapeNextButton->isEnabled());
    }
    // A key pressed on a window as the user presses it: the window is the
    // active one, and the key comes from the window system, as X delivers it
    // (a window a modal dialog blocks gets none), to the window's focus widget.
    void press(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QApplication::setActiveWindow(window);
        QTest::keyClick(window->windowHandle(), Qt::Key(key), mods);
    }
    // What a key can change on the console, for "nothing changed".
    struct Seen {
        QString route, section;
        int target;
        int stopIndex;
        long tapeIndex;
        bool cleared, lateNight;
        int backlight;
        int stops, adjusts;
        bool operator==(const Seen&) const = default;
    };
    Seen seen() const
    {
        return {c->keyedRoute->text(), c->keyedSection->text(), int(c->keypadTarget), prog->route().stopIndex,
                prog->tape().currentIndex(), c->clearDisplayButton->isChecked(),
                c->lateNightFareCheck->isChecked(), int(c->backlight()), log.stops, log.adjusts};
    }

    QTemporaryDir dir;
    Spoken log;
    ConsoleWindow* c = nullptr;
    PanelWindow* f = nullptr;
    OptionsWindow* o = nullptr;
};

namespace {
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    const char* shown;  // the key's name in the control's tooltip
    std::function<QAbstractButton*(ConsoleWindow&)> control;
};

QAbstractButton* digit(ConsoleWindow& c, int d) { return c.keypadKeys[size_t(d)]; }

std::vector<KeyCase> keyCases()
{
    std::vector<KeyCase> cases;
    static const char* const digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    for (int d = 0; d <= 9; ++d) {
        cases.push_back({digits[d], Qt::Key_0 + d, Qt::NoModifier, digits[d], [d](ConsoleWindow& c) { return digit(c, d); }});
        cases.push_back({digits[d], Qt::Key_0 + d, Qt::KeypadModifier, digits[d],
                         [d](ConsoleWindow& c) { return digit(c, d); }});
    }
    auto key = [](int k) { return [k](ConsoleWindow& c) -> QAbstractButton* { return c.keypadKeys[size_t(k)]; }; };
    auto add = [&](const char* name, int k, Qt::KeyboardModifiers m, const char* shown,
                   std::function<QAbstractButton*(ConsoleWindow&)> control) {
        cases.push_back({name, k, m, shown, std::move(control)});
    };
    add("keypad *", Qt::Key_Asterisk, Qt::KeypadModifier, "* / R", key(ConsoleWindow::kRouteKey));
    add("R", Qt::Key_R, Qt::NoModifier, "* / R", key(ConsoleWindow::kRouteKey));
    add("keypad -", Qt::Key_Minus, Qt::KeypadModifier, "- / S", key(ConsoleWindow::kSectionKey));
    add("-", Qt::Key_Minus, Qt::NoModifier, "- / S", key(ConsoleWindow::kSectionKey));
    add("S", Qt::Key_S, Qt::NoModifier, "- / S", key(ConsoleWindow::kSectionKey));
    auto reset = [](ConsoleWindow& c) -> QAbstractButton* { return c.keypadResetButton; };
    add("Return", Qt::Key_Return, Qt::NoModifier, "Enter", reset);
    add("keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "Enter", reset);
    auto back = [](ConsoleWindow& c) -> QAbstractButton* { return c.stepBackButton; };
    auto forward = [](ConsoleWindow& c) -> QAbstractButton* { return c.stepForwardButton; };
    add("PageUp", Qt::Key_PageUp, Qt::NoModifier, "PageUp / BackSpace", back);
    add("BackSpace", Qt::Key_Backspace, Qt::NoModifier, "PageUp / BackSpace", back);
    add("PageDown", Qt::Key_PageDown, Qt::NoModifier, "PageDown / Space", forward);
    add("Space", Qt::Key_Space, Qt::NoModifier, "PageDown / Space", forward);
    add("Delete", Qt::Key_Delete, Qt::NoModifier, "Delete", [](ConsoleWindow& c) -> QAbstractButton* { return c.clearDisplayButton; });
    add("F5", Qt::Key_F5, Qt::NoModifier, "F5", [](ConsoleWindow& c) -> QAbstractButton* { return c.tapeBackButton; });
    add("F6", Qt::Key_F6, Qt::NoModifier, "F6", [](ConsoleWindow& c) -> QAbstractButton* { return c.tapeNextButton; });
    add("F7", Qt::Key_F7, Qt::NoModifier, "F7", [](ConsoleWindow& c) -> QAbstractButton* { return c.tapeStopButton; });
    add("F8", Qt::Key_F8, Qt::NoModifier, "F8", [](ConsoleWindow& c) -> QAbstractButton* { return c.tapeAdjustButton; });
    for (int i = 0; i < 3; ++i)
        add("F9 F10 F11", Qt::Key_F9 + i, Qt::NoModifier, i == 0 ? "F9" : i == 1 ? "F10" : "F11",
            [i](ConsoleWindow& c) -> QAbstractButton* { return c.backlightButtons[size_t(i)]; });
    add("F12", Qt::Key_F12, Qt::NoModifier, "F12", [](ConsoleWindow& c) -> QAbstractButton* { return c.lateNightFareCheck; });
    return cases;
}
} // namespace

// Each key, from either window, does what the click on its control does:
// the same key presses and the same console state after them as the click.
TEST_F(ConsoleKeysTest, EveryKeyActsAsTheClickOnItsControlFromEitherWindow)
{
    setRouteByClicks();
    // The state each case starts from: keypad keyed 1-2 aiming at the
    // section, stop 3 of 5, tape at entry 2, display shown, OFF, day fares.
    auto prepare = [&](QAbstractButton* pressed) {
        c->keypadTarget = ConsoleWindow::KeypadTarget::Section;
        c->keyedRoute->setText(QStringLiteral("1"));
        c->keyedSection->setText(QStringLiteral("2"));
        if (c->clearDisplayButton->isChecked())
            c->clearDisplayButton->click();
        prog->route().stopIndex = 2;
        prog->tape().load(dir.path(), QStringLiteral("1"), prog->route());
        prog->tape().next();
        prog->tape().next();
        // A backlight state other than the one the case presses.
        const auto& lights = c->backlightButtons;
        const size_t other = lights[0] == pressed ? 1 : 0;
        lights[other]->click();
        c->lateNightFareCheck->setChecked(false);
        log.stops = 0;
        log.adjusts = 0;
    };
    for (const KeyCase& k : keyCases()) {
        for (QWidget* window : {static_cast<QWidget*>(c), static_cast<QWidget*>(f)}) {
            SCOPED_TRACE(std::string(k.name) + (k.mods & Qt::KeypadModifier ? " (keypad)" : "") +
                         (window == c ? " on the console" : " on the panel window"));
            QAbstractButton* control = k.control(*c);
            prepare(control);
            const Seen before = seen();
            control->click();
            const Seen byClick = seen();
            ASSERT_FALSE(byClick == before) << "the click changes nothing this test sees";
            prepare(control);
            int clicks = 0;
            const auto counter = QObject::connect(control, &QAbstractButton::clicked, [&] { ++clicks; });
            press(window, k.key, k.mods);
            QObject::disconnect(counter);
            EXPECT_EQ(clicks, 1) << "the key clicks its control once";
            EXPECT_TRUE(seen() == byClick) << "the key leaves the console as the click does";
        }
    }
}

TEST_F(ConsoleKeysTest, AKeyOfADisabledControlDoesNothing)
{
    // Before any route: stepping and the display clear are disabled, the tape's buttons too.
    for (int key : {int(Qt::Key_PageDown), int(Qt::Key_PageUp), int(Qt::Key_Delete), int(Qt::Key_F6),
                    int(Qt::Key_F7), int(Qt::Key_F8)}) {
        SCOPED_TRACE(key);
        const Seen before = seen();
        press(c, key);
        press(f, key);
        EXPECT_TRUE(seen() == before);
    }
    setRouteByClicks();
    press(c, Qt::Key_PageDown);
    EXPECT_EQ(prog->route().stopIndex, 2) << "enabled by the route set, the key steps";

    // Cleared: the keypad, stepping and the tape rest; the backlight and Delete do not.
    press(c, Qt::Key_Delete);
    ASSERT_TRUE(c->clearDisplayButton->isChecked());
    for (int key : {int(Qt::Key_5), int(Qt::Key_R), int(Qt::Key_Return), int(Qt::Key_PageDown),
                    int(Qt::Key_Backspace), int(Qt::Key_F5), int(Qt::Key_F6), int(Qt::Key_F7), int(Qt::Key_F12)}) {
        SCOPED_TRACE(key);
        const Seen before = seen();
        press(f, key);
        EXPECT_TRUE(seen() == before);
    }
    EXPECT_TRUE(log.texts.empty());
    press(f, Qt::Key_F11);
    EXPECT_EQ(c->backlight(), Backlight::On2);
    press(f, Qt::Key_Delete);
    EXPECT_FALSE(c->clearDisplayButton->isChecked());
    press(f, Qt::Key_F6);
    EXPECT_EQ(log.texts, std::vector<QString>{QStringLiteral("一番目")});
}

// While a modal dialog is up, even one the window system left the console
// active beside, keys do nothing to the console; the dialog's own text field
// keeps its keys. Once it is gone, the keys work again.
TEST_F(ConsoleKeysTest, KeysDoNothingWhileAModalDialogIsUp)
{
    setRouteByClicks();
    const int keys[] = {Qt::Key_3, Qt::Key_R, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_Delete,
                        Qt::Key_F6, Qt::Key_F7, Qt::Key_F10, Qt::Key_F12, Qt::Key_Return};
    int dialogs = 0;
    // The dialog's own keys (Enter, Escape, Space on a button) answer it, so
    // keys go into it only where a text field has the focus.
    auto tryKeys = [&](QWidget* dialog, bool typeIntoDialog) {
        ++dialogs;
        const Seen before = seen();
        for (int key : keys) {
            SCOPED_TRACE(key);
            press(c, key);
            press(f, key);
            EXPECT_TRUE(seen() == before);
        }
        if (!typeIntoDialog)
            return;
        for (int key : keys)
            if (key != Qt::Key_Return)
                press(dialog, key);
        EXPECT_TRUE(seen() == before);
    };

    // A message box: the refusal of a route without its file, set by Enter.
    c->keypadKeys[ConsoleWindow::kRouteKey]->click();
    c->keypadKeys[9]->click();
    modal::setResponder([&](QDialog* d) {
        tryKeys(d, false);
        answer(d);
    });
    answers = {QStringLiteral("OK")};
    press(c, Qt::Key_Return);
    EXPECT_TRUE(answers.empty()) << "the refusal's message was shown";
    modal::setResponder([this](QDialog* d) { answer(d); });

    // The version box, with its read-only text.
    onDialog = [&](QDialog* d) {
        auto* text = d->findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        text->setFocus();
        tryKeys(d, true);
        d->reject();
    };
    c->versionButton->click();

    // The digit settings of a fare cell, opened from the panel.
    onDialog = [&](QDialog* d) {
        tryKeys(d, false);
        d->reject();
    };
    f->onFareCellDoubleClicked(5);

    // The options window: a folder field takes the digits and Space as text.
    modal::setWindowResponder([&](QWidget* w) {
        QLineEdit* edit = o->routeFolder.pathEdit;
        edit->setFocus();
        tryKeys(w, true);
        edit->clear();
        QApplication::setActiveWindow(w);
        QTest::keyClick(edit, Qt::Key_4);
        QTest::keyClick(edit, Qt::Key_Space);
        EXPECT_EQ(edit->text(), QStringLiteral("4 "));
        edit->setText(dir.path());
        w->hide();
    });
    c->optionsButton->click();
    modal::setWindowResponder(nullptr);
    EXPECT_EQ(dialogs, 4);

    press(c, Qt::Key_PageDown);
    EXPECT_EQ(prog->route().stopIndex, 2) << "with the dialogs gone the key steps";
}

namespace {
// What a key did: the console controls it clicked and the lists it changed.
using Effects = std::set<std::string>;

std::string listed(const Effects& effects)
{
    std::string s;
    for (const std::string& e : effects)
        s += (s.empty() ? "" : ", ") + e;
    return "{" + s + "}";
}
} // namespace

// A key acts on the entry panel in front, and never on the one behind; a list
// or drop-down list with the focus keeps the keys it uses itself, an open
// drop-down list every key. By (panel in front, focus, key): what happens.
TEST_F(ConsoleKeysTest, KeysActOnTheFrontPanelAndLeaveAFocusedListItsOwnKeys)
{
    using Panel = ConsoleWindow::EntryPanel;
    c->companyList->addItems({QStringLiteral("第一交通"), QStringLiteral("第二交通"), QStringLiteral("第三交通")});
    c->previewToggle->click(); // the company list in view
    setRouteByClicks();

    Effects clicked;
    std::vector<std::pair<QAbstractButton*, std::string>> watched = {
        {c->keypadResetButton, "keypad リセット"}, {c->listResetButton, "list リセット"},
        {c->stepBackButton, "データ戻し"},         {c->stepForwardButton, "データ送り"},
        {c->tapeNextButton, "送り"}};
    for (GraphicalButton* k : c->keypadKeys)
        watched.push_back({k, "keypad key"});
    for (const auto& [button, name] : watched)
        QObject::connect(button, &QAbstractButton::clicked, [&clicked, name = name] { clicked.insert(name); });
    struct Lists {
        std::vector<int> rows;
        int company;
        bool open;
    };
    auto lists = [&] {
        Lists l;
        for (QListWidget* w : c->routeDigitLists)
            l.rows.push_back(w->currentRow());
        for (QListWidget* w : c->sectionDigitLists)
            l.rows.push_back(w->currentRow());
        l.company = c->companyList->currentIndex();
        l.open = c->companyList->view()->isVisible();
        return l;
    };
    // Keypad keyed 1-2, lists set at 00001-002, company 0, stop 3.
    auto prepare = [&](Panel front) {
        c->companyList->hidePopup();
        c->companyList->setCurrentIndex(0);
        c->sendPanelToBack(front == Panel::Keypad ? Panel::DigitLists : Panel::Keypad);
        c->keypadTarget = ConsoleWindow::KeypadTarget::Section;
        c->keyedRoute->setText(QStringLiteral("1"));
        c->keyedSection->setText(QStringLiteral("2"));
        for (size_t i = 0; i < 5; ++i)
            c->routeDigitLists[i]->setCurrentRow(i == 4 ? 1 : 0);
        for (size_t i = 0; i < 3; ++i)
            c->sectionDigitLists[i]->setCurrentRow(i == 2 ? 2 : 0);
        prog->route().stopIndex = 2;
        clicked.clear();
    };
    // The company list opened, its third name picked but not yet chosen.
    auto openCompanies = [&]() -> QWidget* {
        c->companyList->setFocus();
        c->companyList->showPopup();
        QAbstractItemView* view = c->companyList->view();
        view->setCurrentIndex(view->model()->index(2, 0));
        return view;
    };
    auto focus = [](QWidget* w) { return [w]() -> QWidget* { return w; }; };
    struct Row {
        const char* what;
        Panel front;
        std::function<QWidget*()> focus; // a widget of the console, or the panel window
        int key;
        Qt::KeyboardModifiers mods;
        Effects expected;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    QWidget* key7 = c->keypadKeys[7];
    QWidget* offButton = c->backlightButtons[size_t(Backlight::Off)];
    QListWidget* const* route = c->routeDigitLists.data();
    QListWidget* const* section = c->sectionDigitLists.data();
    const Row rows[] = {
        {"keypad in front: a digit keys it", Panel::Keypad, focus(key7), Qt::Key_5, none, {"keypad key"}},
        {"keypad in front: R", Panel::Keypad, focus(key7), Qt::Key_R, none, {"keypad key"}},
        {"keypad in front: Enter sets its route", Panel::Keypad, focus(key7), Qt::Key_Return, none, {"keypad リセット"}},
        {"keypad in front: keypad Enter", Panel::Keypad, focus(key7), Qt::Key_Enter, keypad, {"keypad リセット"}},
        {"keypad in front, panel window: a digit", Panel::Keypad, focus(f), Qt::Key_5, none, {"keypad key"}},
        {"keypad in front, a button: Space steps, as ever", Panel::Keypad, focus(c->stepForwardButton), Qt::Key_Space,
         none, {"データ送り"}},

        {"lists in front: Enter sets the lists' route", Panel::DigitLists, focus(offButton), Qt::Key_Return, none,
         {"list リセット"}},
        {"lists in front: keypad Enter", Panel::DigitLists, focus(offButton), Qt::Key_Enter, keypad, {"list リセット"}},
        {"lists in front, a list: Enter", Panel::DigitLists, focus(route[4]), Qt::Key_Return, none, {"list リセット"}},
        {"lists in front, panel window: Enter", Panel::DigitLists, focus(f), Qt::Key_Return, none, {"list リセット"}},
        {"lists in front: a digit goes nowhere", Panel::DigitLists, focus(offButton), Qt::Key_5, none, {}},
        {"lists in front: keypad digit", Panel::DigitLists, focus(offButton), Qt::Key_8, keypad, {}},
        {"lists in front: R", Panel::DigitLists, focus(offButton), Qt::Key_R, none, {}},
        {"lists in front: keypad *", Panel::DigitLists, focus(offButton), Qt::Key_Asterisk, keypad, {}},
        {"lists in front: S", Panel::DigitLists, focus(offButton), Qt::Key_S, none, {}},
        {"lists in front, panel window: a digit", Panel::DigitLists, focus(f), Qt::Key_5, none, {}},
        {"lists in front, a list: a digit chooses it there", Panel::DigitLists, focus(section[2]), Qt::Key_5, none,
         {"list digit"}},
        {"lists in front, a list: PageDown moves the list", Panel::DigitLists, focus(section[1]), Qt::Key_PageDown,
         none, {"list digit"}},
        {"lists in front, a list: PageUp", Panel::DigitLists, focus(route[3]), Qt::Key_PageUp, none, {}},
        {"lists in front, a list: Space", Panel::DigitLists, focus(section[0]), Qt::Key_Space, none, {}},
        {"lists in front, a list: BackSpace, unused by it, steps", Panel::DigitLists, focus(route[1]),
         Qt::Key_Backspace, none, {"データ戻し"}},
        {"lists in front, a list: F6, unused by it, speaks", Panel::DigitLists, focus(route[2]), Qt::Key_F6, none,
         {"送り"}},
        {"lists in front, their リセット: Space steps", Panel::DigitLists, focus(c->listResetButton), Qt::Key_Space,
         none, {"データ送り"}},

        {"company list: Enter, unused by it, sets the route", Panel::Keypad, focus(c->companyList), Qt::Key_Return,
         none, {"keypad リセット"}},
        {"company list: PageDown moves it", Panel::Keypad, focus(c->companyList), Qt::Key_PageDown, none,
         {"company"}},
        {"company list: Space opens it", Panel::Keypad, focus(c->companyList), Qt::Key_Space, none,
         {"company list opened"}},
        {"company list: a digit", Panel::Keypad, focus(c->companyList), Qt::Key_3, none, {}},
        {"company list: F6, unused by it, speaks", Panel::Keypad, focus(c->companyList), Qt::Key_F6, none, {"送り"}},
        {"open company list: Enter chooses and sets nothing", Panel::Keypad, openCompanies, Qt::Key_Return, none,
         {"company"}},
        {"open company list: keypad Enter", Panel::DigitLists, openCompanies, Qt::Key_Enter, keypad, {"company"}},
        {"open company list: PageDown", Panel::Keypad, openCompanies, Qt::Key_PageDown, none, {}},
        {"open company list: a digit", Panel::Keypad, openCompanies, Qt::Key_3, none, {}},
        {"open company list: F6", Panel::Keypad, openCompanies, Qt::Key_F6, none, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        prepare(r.front);
        QWidget* target = r.focus();
        QWidget* window = target->window();
        if (window->windowType() != Qt::Popup) {
            QApplication::setActiveWindow(window);
            target->setFocus();
        }
        if (!target->isWindow()) {
            ASSERT_EQ(QApplication::focusWidget(), target);
        }
        const Lists before = lists();
        QTest::keyClick(window->windowHandle(), Qt::Key(r.key), r.mods);
        const Lists after = lists();
        Effects effects = clicked;
        if (after.rows != before.rows)
            effects.insert("list digit");
        if (after.company != before.company)
            effects.insert("company");
        if (after.open && !before.open)
            effects.insert("company list opened");
        EXPECT_EQ(effects, r.expected) << listed(effects);
    }
    EXPECT_TRUE(boxes.empty()) << "every route set found its file";
}

// A message box with the focus keeps every key: none typed into it reaches the
// console, and Enter answers it (and sets no route again).
TEST_F(ConsoleKeysTest, KeysTypedIntoAMessageBoxStayInIt)
{
    setRouteByClicks();
    c->keypadKeys[ConsoleWindow::kRouteKey]->click();
    c->keypadKeys[9]->click(); // route 9 has no file: its route set is refused
    int routeSets = 0;
    QObject::connect(c->keypadResetButton, &QAbstractButton::clicked, [&] { ++routeSets; });
    int shown = 0;
    modal::setResponder([&](QDialog* d) {
        ++shown;
        QApplication::setActiveWindow(d);
        const Seen before = seen();
        for (int key : {Qt::Key_5, Qt::Key_R, Qt::Key_PageDown, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_F6,
                        Qt::Key_F10, Qt::Key_F12}) {
            SCOPED_TRACE(key);
            QTest::keyClick(d->windowHandle(), Qt::Key(key));
            EXPECT_TRUE(d->isVisible());
        }
        EXPECT_TRUE(seen() == before);
        QTest::keyClick(d->windowHandle(), Qt::Key_Return);
        EXPECT_FALSE(d->isVisible()) << "Enter answers the box";
    });
    press(c, Qt::Key_Return);
    modal::setResponder([this](QDialog* d) { answer(d); });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(routeSets, 1);
    EXPECT_EQ(prog->route().routeNumber, QStringLiteral("1")) << "the refused route left the running one";
}

// The focus reaching a digit list, by the window's activation or by Tab,
// chooses no digit and plays nothing; an arrow key or a click still chooses
// one, with its click.
TEST_F(ConsoleKeysTest, AListGainingTheFocusChoosesNoDigit)
{
    std::vector<Channel> plays;
    SoundChannels::setPlayObserver([&](const QString&, Channel channel, bool) { plays.push_back(channel); });
    auto chosen = [&] {
        std::vector<int> rows;
        for (QListWidget* l : c->routeDigitLists)
            rows.push_back(l->currentRow());
        for (QListWidget* l : c->sectionDigitLists)
            rows.push_back(l->currentRow());
        return rows;
    };
    const std::vector<int> nothing(8, -1);
    for (auto front : {ConsoleWindow::EntryPanel::Keypad, ConsoleWindow::EntryPanel::DigitLists}) {
        SCOPED_TRACE(front == ConsoleWindow::EntryPanel::Keypad ? "keypad in front" : "lists in front");
        c->sendPanelToBack(front == ConsoleWindow::EntryPanel::Keypad ? ConsoleWindow::EntryPanel::DigitLists
                                                                      : ConsoleWindow::EntryPanel::Keypad);
        // Activated with no focus widget, the console gives the focus to the first control that takes it.
        QApplication::setActiveWindow(f);
        if (QWidget* w = c->focusWidget())
            w->clearFocus();
        QApplication::setActiveWindow(c);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(chosen(), nothing);
        EXPECT_TRUE(plays.empty());
    }
    ASSERT_EQ(QApplication::focusWidget(), c->routeDigitLists[0]) << "the lists in front have the first control";
    QTest::keyClick(c->windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), c->routeDigitLists[1]);
    EXPECT_EQ(chosen(), nothing);
    EXPECT_TRUE(plays.empty());

    QTest::keyClick(c->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(c->routeDigitLists[1]->currentRow(), 0) << "Down in an unset list chooses its first digit";
    EXPECT_EQ(plays, std::vector<Channel>{Channel::S1});
    QListWidget* last = c->sectionDigitLists[2];
    QTest::mouseClick(last->viewport(), Qt::LeftButton, Qt::NoModifier,
                      last->visualItemRect(last->item(0)).center());
    EXPECT_EQ(last->currentRow(), 0);
    EXPECT_EQ(plays.size(), 2u);
    SoundChannels::setPlayObserver(nullptr);
}

// The entry panel at the back takes no focus, from the activation or from Tab:
// its controls, out of sight, would take keys the driver meant for the front.
TEST_F(ConsoleKeysTest, TheEntryPanelAtTheBackNeverHasTheFocus)
{
    for (auto back : {ConsoleWindow::EntryPanel::DigitLists, ConsoleWindow::EntryPanel::Keypad}) {
        SCOPED_TRACE(back == ConsoleWindow::EntryPanel::DigitLists ? "lists at the back" : "keypad at the back");
        c->sendPanelToBack(back);
        const QWidget* hidden = back == ConsoleWindow::EntryPanel::DigitLists ? c->digitListPanel : c->keypadPanel;
        QApplication::setActiveWindow(f);
        if (QWidget* w = c->focusWidget())
            w->clearFocus();
        QApplication::setActiveWindow(c);
        QWidget* first = QApplication::focusWidget();
        ASSERT_NE(first, nullptr);
        int stops = 0;
        do {
            QWidget* at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
            EXPECT_FALSE(hidden->isAncestorOf(at)) << at->objectName().toStdString();
            QTest::keyClick(c->windowHandle(), Qt::Key_Tab);
        } while (QApplication::focusWidget() != first && ++stops < 100);
        EXPECT_LT(stops, 100) << "Tab comes round to the first control";
        EXPECT_GT(stops, 10);
    }
}

TEST_F(ConsoleKeysTest, EveryControlHasATooltipAndKeyedOnesNameTheirKeys)
{
    for (const KeyCase& k : keyCases()) {
        SCOPED_TRACE(k.name);
        const QString tip = k.control(*c)->toolTip();
        EXPECT_TRUE(tip.endsWith(QStringLiteral("（") + QString::fromUtf8(k.shown) + QStringLiteral("）")))
            << tip.toStdString();
        EXPECT_GT(tip.size(), QString::fromUtf8(k.shown).size() + 2) << "says what the control does";
    }
    EXPECT_EQ(c->stepForwardButton->toolTip(), QStringLiteral("データ送り（PageDown / Space）"));
    // Every control of the console, keyed or not, says what it does.
    std::vector<QWidget*> controls;
    for (QAbstractButton* b : c->findChildren<QAbstractButton*>())
        controls.push_back(b);
    for (QListWidget* l : c->findChildren<QListWidget*>())
        controls.push_back(l);
    for (QScrollBar* s : c->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        controls.push_back(s);
    for (QScrollBar* s : c->scrollFrame->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        controls.push_back(s);
    controls.push_back(c->companyList);
    controls.push_back(c->ticketPreview);
    ASSERT_GT(controls.size(), 30u);
    for (QWidget* w : controls) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_FALSE(w->toolTip().isEmpty());
    }
}

// The 送り tooltip names the entry a press speaks, as the tape moves and as
// route sets change its file.
TEST_F(ConsoleKeysTest, TheTapeNextTooltipFollowsTheTape)
{
    const QString tapeFrameTip = c->tapeFrame->toolTip();
    setRouteByClicks();
    EXPECT_NE(c->tapeFrame->toolTip(), tapeFrameTip) << "the frame tells the file, as before";
    const QString frameTip = c->tapeFrame->toolTip();
    auto tip = [&] { return c->tapeNextButton->toolTip(); };
    EXPECT_EQ(tip(), QStringLiteral("次の案内 1: 一番目（F6）"));
    c->tapeNextButton->click();
    EXPECT_EQ(tip(), QStringLiteral("次の案内 2: 二番目（F6）"));
    press(f, Qt::Key_F6);
    EXPECT_EQ(tip(), QStringLiteral("次の案内 3: 三番目（F6）"));
    press(c, Qt::Key_F6);
    EXPECT_EQ(tip(), QStringLiteral("次の案内はありません（F6）"));
    c->tapeBackButton->click();
    EXPECT_EQ(tip(), QStringLiteral("次の案内 3: 三番目（F6）"));
    EXPECT_EQ(c->tapeFrame->toolTip(), frameTip);

    // Another file: a long text is cut short; a route set starts it again at 1.
    const QString longText = QStringLiteral("次は、県立こども病院前、県立こども病院前です。お降りの方はお知らせください。");
    write(QStringLiteral("2tp.csv"), cp932::fromUnicode(longText + QStringLiteral(",0,0\r\n")));
    c->keypadKeys[ConsoleWindow::kRouteKey]->click();
    c->keypadKeys[2]->click();
    c->keypadResetButton->click();
    ASSERT_EQ(prog->route().routeNumber, QStringLiteral("2"));
    const QString shown = tip();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("次の案内 1: 次は、県立こども病院前"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…（F6）"))) << shown.toStdString();
    EXPECT_LT(shown.size(), longText.size());

    // A file that fails leaves no announcement to name.
    write(QStringLiteral("2tp.csv"), QByteArray("bad\r\n"));
    c->keypadResetButton->click();
    ASSERT_EQ(prog->tape().entryCount(), 0);
    EXPECT_EQ(tip(), QStringLiteral("送り：次の案内を放送（F6）"));
}

// The guide's key table is the program's: a key changed in one shows in the other.
TEST(ConsoleKeyTable, TheGuideShowsTheKeysAsTheProgramHasThem)
{
    QFile guide(QStringLiteral(TABRINO_SOURCE_DIR "/docs/guide-ja.md"));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(guide.readAll());
    const QString table = consolekeys::guideTable();
    EXPECT_TRUE(text.contains(table)) << "the guide's table should read:\n" << table.toStdString();
    // Every key is in the table once; no two controls share a key.
    std::vector<int> keys;
    for (const consolekeys::Binding& b : consolekeys::table())
        for (const consolekeys::Key& k : b.keys)
            if (k.key != 0)
                keys.push_back(k.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key presses two controls";
}
