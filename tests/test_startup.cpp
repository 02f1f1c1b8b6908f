// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up order and placement, the console's layout, and the exit question.
#include "TestSupport.h"

#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "formats/SettingsRecord.h"
#include "windows/options/OptionsWindow.h"
#include "formats/Cp932.h"
#include "formats/Hy3.h"
#include "formats/RouteData.h"
#include "sound/SoundChannels.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

using SoundChannels::Channel;

namespace {
QWidget* child(QWidget* root, const char* name)
{
    return root->findChild<QWidget*>(QString::fromUtf8(name));
}

QString captionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    return QString();
}

// A settings file in `folder` that holds only the two windows' places (in
// pixels), with scroll bar values the bars take.
bool writePositions(const QString& folder, QPoint console, QPoint panel)
{
    settings::SettingsRecord rec;
    rec.console.scrollSpeed = 1;
    rec.console.scrollPause = 0;
    rec.console.left = console.x() * 15;
    rec.console.top = console.y() * 15;
    rec.panelPosition.left = panel.x() * 15;
    rec.panelPosition.top = panel.y() * 15;
    QFile f(QDir(folder).filePath(QStringLiteral("tabrino.in4")));
    const QByteArray bytes = settings::writeRecord(rec);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

using StartupTest = ProgramTest;

TEST_F(StartupTest, PlacesBothWindowsAndLeavesTheRouteControlsDisabled)
{
    prog->start();
    PanelWindow& f = prog->panel();
    ConsoleWindow& c = prog->console();

    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(c.isVisible());
    EXPECT_FALSE(prog->options().isVisible()) << "the options window stays hidden";

    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(f.size(), QSize(614, 269));
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.mask(), QRegion(0, 0, 614, 269)) << "a plain rectangular region";
    EXPECT_EQ(f.windowTitle(), QStringLiteral("タブリノ - 型番:tabrino"));

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(c.frameGeometry().bottomRight(), QPoint(screen.width() - 1, screen.height() - 1));
    EXPECT_EQ(c.size(), QSize(353, 173));
    EXPECT_EQ(c.windowTitle(), QStringLiteral("集中操作盤"));
    EXPECT_TRUE(c.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(c.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(c.windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_FALSE(c.clearDisplayButton->isEnabled());
    EXPECT_FALSE(c.stepBackButton->isEnabled());
    EXPECT_FALSE(c.stepForwardButton->isEnabled());
    EXPECT_FALSE(c.tapeFrame->isEnabled());
    EXPECT_TRUE(c.backlightButtons[0]->isChecked());

    // The keypad lies in front of the list panel.
    const QObjectList& kids = c.children();
    EXPECT_GT(kids.indexOf(c.keypadPanel), kids.indexOf(c.digitListPanel));
    EXPECT_EQ(c.backPanel, ConsoleWindow::EntryPanel::DigitLists);

    // The built-in defaults reached the options window.
    OptionsWindow& o = prog->options();
    EXPECT_TRUE(o.autoTicketLabelsCheck->isChecked());
    EXPECT_EQ(o.labelColourButtons[0]->backColor(), rgb(0xFFFFFF));
    EXPECT_EQ(o.labelColourButtons[1]->backColor(), rgb(0xC0FFC0));
    EXPECT_EQ(o.labelColourButtons[2]->backColor(), rgb(0xC0FFC0));
    EXPECT_TRUE(slept.empty()) << "start-up never blocks";
    EXPECT_TRUE(boxes.empty());
}

// Positions saved on another screen set-up (a monitor since unplugged, a larger
// scale factor, or a crafted file) must not leave a window where nobody sees it:
// the console is the only way to end the program and has no task bar button.
TEST_F(StartupTest, SavedPositionsOffTheScreenArePulledBackOnIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GE(area.width(), 614);
    ASSERT_GE(area.height(), 269 + 173);
    // Outer sizes: the console's frame is the platform's.
    prog->start();
    const QSize ctlSize = prog->console().frameGeometry().size(), panelSize(614, 269);
    // Where a window partly off an edge must end up: moved the least to lie within the area.
    auto inside = [&](QPoint at, QSize size) {
        return QPoint(std::clamp(at.x(), area.left(), area.right() + 1 - size.width()),
                      std::clamp(at.y(), area.top(), area.bottom() + 1 - size.height()));
    };
    struct Row {
        const char* what;
        QPoint ctl, panel; // saved, in pixels
        bool keep;         // both stay exactly where saved
    };
    const QPoint farLeft(-32767, -10000), farRight(area.right() + 5000, area.bottom() + 3000);
    const Row rows[] = {
        {"far off to the top left", farLeft, farLeft, false},
        {"far off to the bottom right", farRight, farRight, false},
        {"partly off the right and bottom edges", area.bottomRight() - QPoint(100, 50),
         QPoint(area.right() - 300, area.top() + 10), false},
        {"partly off the left and top edges", area.topLeft() - QPoint(20, 30), area.topLeft() - QPoint(1, 0), false},
        {"each just inside its corner", area.bottomRight() + QPoint(1 - ctlSize.width(), 1 - ctlSize.height()),
         area.topLeft(), true},
        {"somewhere in the middle", area.topLeft() + QPoint(123, 45), area.topLeft() + QPoint(67, 89), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(writePositions(dir.path(), r.ctl, r.panel));
        Program run;
        run.exeName = QStringLiteral("tabrino");
        run.configDir = dir.path();
        run.start();
        EXPECT_TRUE(boxes.empty()) << "the file loads without a message";

        const QRect ctl = run.console().frameGeometry();
        const QRect panel = run.panel().frameGeometry();
        EXPECT_TRUE(area.contains(ctl)) << "console at " << ctl.x() << "," << ctl.y();
        EXPECT_TRUE(area.contains(panel)) << "panel at " << panel.x() << "," << panel.y();
        EXPECT_EQ(ctl.topLeft(), r.keep ? r.ctl : inside(r.ctl, ctlSize));
        EXPECT_EQ(panel.topLeft(), r.keep ? r.panel : inside(r.panel, panelSize));
    }
}

namespace {
// Each showing of a top-level window: its title, where it stood, where the
// console stood then, and whether the devices were up.
class ShowLog : public QObject {
public:
    explicit ShowLog(Program& p) : prog_(p) { QCoreApplication::instance()->installEventFilter(this); }
    ~ShowLog() override { QCoreApplication::instance()->removeEventFilter(this); }
    struct Shown {
        QString title;
        QPoint at;
        QPoint consoleAt;
        bool devicesUp;
    };
    std::vector<Shown> shown;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && w && w->isWindow())
            shown.push_back({w->windowTitle(), w->frameGeometry().topLeft(),
                             prog_.console().frameGeometry().topLeft(), prog_.devicesStarted()});
        return false;
    }

private:
    Program& prog_;
};
} // namespace

// The console shows first; the panel shows once, at the end of the start-up:
// where the settings file put it, with the console already where the file
// put it, before the devices come up. The options window does not show.
TEST_F(StartupTest, TheConsoleShowsFirstAndThePanelOnceWhereTheSettingsPutIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Row {
        const char* what;
        std::optional<QPoint> saved; // both windows' saved place, or no settings file
    };
    const Row rows[] = {
        {"no settings file", std::nullopt},
        {"a settings file", area.topLeft() + QPoint(123, 45)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (r.saved) {
            ASSERT_TRUE(writePositions(dir.path(), *r.saved + QPoint(200, 300), *r.saved));
        }
        Program run;
        run.exeName = QStringLiteral("tabrino");
        run.configDir = dir.path();
        run.build();
        ShowLog log(run);
        run.start();
        const QPoint consoleEnd = run.console().frameGeometry().topLeft();
        const QPoint panelEnd = run.panel().frameGeometry().topLeft();
        EXPECT_EQ(panelEnd, r.saved.value_or(QPoint(0, 0)));
        if (r.saved) {
            EXPECT_EQ(consoleEnd, *r.saved + QPoint(200, 300));
        }

        ASSERT_EQ(log.shown.size(), 2u);
        EXPECT_EQ(log.shown[0].title, QStringLiteral("集中操作盤"));
        EXPECT_EQ(log.shown[1].title, QStringLiteral("タブリノ - 型番:tabrino"));
        EXPECT_EQ(log.shown[1].at, panelEnd) << "the panel showed before it was placed";
        EXPECT_EQ(log.shown[1].consoleAt, consoleEnd) << "the panel showed before the settings were read";
        EXPECT_FALSE(log.shown[1].devicesUp);
        EXPECT_TRUE(run.startedUp());
        EXPECT_FALSE(run.optionsWindowBuilt()) << "nothing reads the options window";
    }
    EXPECT_TRUE(boxes.empty());
}

// Two screens side by side, the second larger and lower, as after plugging in a
// monitor; the panel's and console's own sizes.
TEST(OnScreenPosition, KeepsWhatCanBeSeenAndMovesTheRestTheLeast)
{
    const QList<QRect> two = {QRect(0, 0, 800, 600), QRect(800, 100, 1024, 768)};
    struct Row {
        const char* what;
        QRect frame;
        QList<QRect> areas;
        QPoint want;
    };
    const Row rows[] = {
        {"wholly on the first screen", QRect(10, 20, 353, 173), two, QPoint(10, 20)},
        {"across both screens", QRect(600, 200, 614, 269), two, QPoint(600, 200)},
        {"in the corner below the first screen", QRect(100, 500, 353, 173), two, QPoint(100, 427)},
        {"hanging below the second, mostly on it", QRect(900, 800, 353, 173), two, QPoint(900, 695)},
        {"far off to the left", QRect(-32767, -10000, 353, 173), two, QPoint(0, 0)},
        {"far off to the right", QRect(5000, 300, 353, 173), two, QPoint(1824 - 353, 300)},
        {"above the second screen, off both", QRect(1200, -500, 353, 173), two, QPoint(1200, 100)},
        {"above the second's left end, nearer the first", QRect(1000, -500, 353, 173), two, QPoint(800 - 353, 0)},
        {"larger than its screen", QRect(-50, -50, 900, 700), {QRect(0, 0, 800, 600)}, QPoint(0, 0)},
        {"no screens at all", QRect(-50, -50, 10, 10), {}, QPoint(-50, -50)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(platform::onScreenPosition(r.frame, r.areas), r.want);
    }
    EXPECT_EQ(platform::nearestArea(QRect(700, 150, 400, 100), two), 1) << "overlaps the second more";
    EXPECT_EQ(platform::nearestArea(QRect(0, 900, 10, 10), two), 0) << "touches neither; the first is nearer";
    EXPECT_EQ(platform::nearestArea(QRect(0, 0, 1, 1), {}), -1);
}

TEST_F(StartupTest, KeypadKeysHaveRoundedCorners)
{
    ConsoleWindow& c = prog->console();
    for (int i = 0; i < 12; ++i) {
        const QRegion m = c.keypadKeys[i]->mask();
        SCOPED_TRACE(i);
        EXPECT_EQ(m.boundingRect(), QRect(QPoint(2, 2), QPoint(27, 24)));
        EXPECT_FALSE(m.contains(QPoint(2, 2))) << "corner pixel cut";
        EXPECT_FALSE(m.contains(QPoint(27, 24)));
        EXPECT_TRUE(m.contains(QPoint(3, 2)));
        EXPECT_TRUE(m.contains(QPoint(2, 3)));
        EXPECT_TRUE(m.contains(QPoint(15, 13)));
        EXPECT_FALSE(m.contains(QPoint(28, 13))) << "right edge excluded";
        EXPECT_FALSE(m.contains(QPoint(1, 13)));
    }
}

TEST(RoundRectRegion, PlainRectangleAndLargeEllipse)
{
    EXPECT_EQ(platform::roundedRegion(0, 0, 10, 5, 0, 0), QRegion(0, 0, 10, 5));
    EXPECT_TRUE(platform::roundedRegion(5, 5, 5, 9, 2, 2).isEmpty());
    const QRegion r = platform::roundedRegion(0, 0, 40, 40, 20, 20);
    EXPECT_TRUE(r.contains(QPoint(20, 0)));
    EXPECT_FALSE(r.contains(QPoint(1, 1)));
    EXPECT_FALSE(r.contains(QPoint(38, 38)));
    EXPECT_TRUE(r.contains(QPoint(20, 20)));
}

struct CtlRow {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* caption; // nullptr: not checked
};

TEST_F(StartupTest, ConsoleLayoutFollowsItsTable)
{
    ConsoleWindow& c = prog->console();
    const CtlRow rows[] = {
        {"Frame1(1)", "frmCtl", 2, -4, 133, 175, ""},
        {"Label9", "Frame1(1)", 17, 11, 103, 22, ""},
        {"Label2(0)", "Frame1(1)", 15, 12, 54, 21, ""},
        {"Label2(1)", "Frame1(1)", 75, 12, 10, 10, "-"},
        {"Label2(2)", "Frame1(1)", 86, 12, 31, 18, ""},
        {"CommandButton1(7)", "Frame1(1)", 22, 38, 30, 26, "7"},
        {"CommandButton1(8)", "Frame1(1)", 54, 38, 30, 26, "8"},
        {"CommandButton1(9)", "Frame1(1)", 86, 38, 30, 26, "9"},
        {"CommandButton1(4)", "Frame1(1)", 22, 65, 30, 26, "4"},
        {"CommandButton1(5)", "Frame1(1)", 54, 65, 30, 26, "5"},
        {"CommandButton1(6)", "Frame1(1)", 86, 65, 30, 26, "6"},
        {"CommandButton1(1)", "Frame1(1)", 22, 93, 30, 26, "1"},
        {"CommandButton1(2)", "Frame1(1)", 54, 93, 30, 26, "2"},
        {"CommandButton1(3)", "Frame1(1)", 86, 93, 30, 26, "3"},
        {"CommandButton1(0)", "Frame1(1)", 22, 121, 30, 27, "0"},
        {"CommandButton1(10)", "Frame1(1)", 54, 121, 30, 26, "系統"},
        {"CommandButton1(11)", "Frame1(1)", 86, 121, 30, 26, "区間"},
        {"Command1(1)", "Frame1(1)", 22, 150, 92, 21, "リセット"},
        {"Frame1(0)", "frmCtl", 2, -4, 133, 175, ""},
        {"Label5", "Frame1(0)", 15, 17, 102, 25, "系統設定"},
        {"Label6", "Frame1(0)", 16, 47, 47, 16, "系　統"},
        {"Label7", "Frame1(0)", 95, 47, 24, 16, "区間"},
        {"List2(0)", "Frame1(0)", 6, 61, 31, 21, nullptr},
        {"List2(1)", "Frame1(0)", 19, 61, 31, 21, nullptr},
        {"List2(2)", "Frame1(0)", 32, 61, 31, 21, nullptr},
        {"List2(3)", "Frame1(0)", 45, 61, 31, 21, nullptr},
        {"List2(4)", "Frame1(0)", 58, 61, 31, 21, nullptr},
        {"Picture1", "Frame1(0)", 71, 55, 11, 31, nullptr},
        {"List3(0)", "Frame1(0)", 82, 61, 15, 21, nullptr},
        {"List3(1)", "Frame1(0)", 98, 61, 15, 21, nullptr},
        {"List3(2)", "Frame1(0)", 114, 61, 15, 21, nullptr},
        {"Command1(0)", "Frame1(0)", 7, 97, 123, 21, "リセット"},
        {"Check1", "frmCtl", 142, 5, 85, 25, "表示消去"},
        {"Command2(0)", "frmCtl", 138, 33, 43, 50, "データ戻し"},
        {"Command2(1)", "frmCtl", 182, 33, 46, 50, "データ送り"},
        {"grpZ_Tape", "frmCtl", 139, 84, 86, 85, "音合使用不可"},
        {"cmdTapeBack", "grpZ_Tape", 5, 15, 39, 46, "戻し"},
        {"cmdTapeNext", "grpZ_Tape", 44, 15, 38, 46, "送り"},
        {"cmdTapeStop", "grpZ_Tape", 5, 62, 39, 20, "■"},
        {"cmdTapeSet", "grpZ_Tape", 44, 62, 38, 20, "調整"},
        {"Frame2", "frmCtl", 231, 4, 113, 48, "バックライト"},
        {"Frame6", "frmCtl", 230, 52, 115, 94, ""},
        {"Label3(0)", "Frame6", 4, 10, 65, 14, "ｽｸﾛｰﾙ速度"},
        {"Label1(0)", "Frame6", 70, 9, 38, 16, "1"},
        {"HScroll1(0)", "Frame6", 8, 27, 96, 12, nullptr},
        {"Label3(1)", "Frame6", 4, 43, 64, 14, "ｽｸﾛｰﾙ間隔"},
        {"Label1(1)", "Frame6", 70, 41, 38, 16, "0"},
        {"HScroll1(1)", "Frame6", 9, 60, 94, 12, nullptr},
        {"Check2", "Frame6", 7, 75, 101, 18, "深夜料金"},
        {"Command4", "frmCtl", 230, 150, 56, 20, "設定..."},
        {"Command8", "frmCtl", 286, 150, 58, 20, "ﾊﾞｰｼﾞｮﾝ"},
        {"Check4", "frmCtl", 329, 3, 22, 20, ">>"},
        {"Label4", "frmCtl", 358, 9, 90, 15, "整理券プレビュー"},
        {"picSeirikenPrev", "frmCtl", 361, 26, 220, 93, nullptr},
        {"Combo1", "frmCtl", 362, 144, 200, 20, nullptr},
    };
    for (const CtlRow& r : rows) {
        SCOPED_TRACE(r.name);
        QWidget* w = child(&c, r.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromUtf8(r.parent));
        EXPECT_EQ(w->geometry(), QRect(r.left, r.top, r.width, r.height));
        if (r.caption) {
            EXPECT_EQ(captionOf(w), QString::fromUtf8(r.caption));
        }
    }

    // Look and state the table gives beyond placement.
    EXPECT_EQ(c.keypadKeys[10]->backColor(), rgb(0xFFFF00));
    EXPECT_EQ(c.keypadKeys[5]->backColor(), rgb(0xE0E0E0));
    EXPECT_TRUE(c.keypadKeys[5]->font().bold());
    EXPECT_DOUBLE_EQ(c.keypadKeys[5]->font().pointSizeF(), 15.75);
    EXPECT_EQ(c.stepBackButton->backColor(), rgb(0xFFFF00));
    EXPECT_EQ(c.tapeBackButton->backColor(), rgb(0x00C000));
    EXPECT_FALSE(c.tapeBackButton->isEnabled());
    EXPECT_TRUE(c.clearDisplayButton->isCheckable());
    EXPECT_TRUE(c.previewToggle->isCheckable());
    EXPECT_EQ(c.previewToggle->toolTip(), QStringLiteral("整理券プレビューを開きます"));
    EXPECT_EQ(c.backlightButtons[1]->text(), QStringLiteral("ON1"));
    EXPECT_EQ(c.backlightButtons[1]->foreColor(), rgb(0xFF0000));
    EXPECT_EQ(c.backlightButtons[2]->foreColor(), rgb(0x0000FF));
    EXPECT_FALSE(c.lateNightFareCheck->isChecked());
    for (QListWidget* l : c.routeDigitLists) {
        ASSERT_EQ(l->count(), 10);
        EXPECT_EQ(l->item(9)->text(), QStringLiteral("9"));
        EXPECT_EQ(l->currentRow(), -1);
    }
    for (QListWidget* l : c.sectionDigitLists)
        EXPECT_EQ(l->count(), 10);

    // Scroll bars with the console's reversed bounds.
    EXPECT_EQ(c.scrollSpeedBar->vbMin(), 2000);
    EXPECT_EQ(c.scrollSpeedBar->vbMax(), 1);
    EXPECT_EQ(c.scrollSpeedBar->logicalValue(), 1);
    EXPECT_EQ(c.scrollPauseBar->vbMin(), 3000);
    EXPECT_EQ(c.scrollPauseBar->vbMax(), 0);
    EXPECT_EQ(c.scrollPauseBar->logicalValue(), 0);

    EXPECT_EQ(c.previewCopyAction->text(), QStringLiteral("コピー(&C)"));
}

TEST(HScrollBarBounds, ReversedRangeMapsBothEnds)
{
    HScrollBar bar(2000, 1, 1);
    EXPECT_EQ(bar.value(), bar.maximum()) << "Max lies at the right end";
    EXPECT_TRUE(bar.setLogicalValue(2000));
    EXPECT_EQ(bar.value(), 0);
    EXPECT_FALSE(bar.setLogicalValue(0)) << "outside the bounds is refused";
    EXPECT_FALSE(bar.setLogicalValue(2001));
    EXPECT_EQ(bar.logicalValue(), 2000);
    int seen = -1;
    QObject::connect(&bar, &HScrollBar::logicalValueChanged, [&](int v) { seen = v; });
    bar.setValue(bar.value() + 1);
    EXPECT_EQ(seen, 1999);
}

namespace {

// A click as the window system delivers it: press and release at the
// button's centre, through the application (and so its event filters).
void clickThroughEvents(QAbstractButton* b)
{
    const QPointF at = QRectF(b->rect()).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent e(t, at, b->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &e);
    }
}
} // namespace

// The sound system and the speech engine take longer to come up than the two
// windows: the windows show first, and the user sees no difference.
class DeviceStartTest : public ProgramTest {
protected:
    AnnouncementTape::EngineFactory engine() override
    {
        return [this] {
            ++enginesMade;
            playsWhenMade = int(played.size());
            shownWhenMade = prog->panelLoaded() && prog->consoleLoaded() && prog->panel().isVisible()
                && prog->console().isVisible();
            return std::make_unique<SilentEngine>();
        };
    }
    int enginesMade = 0;
    bool shownWhenMade = false;
    std::vector<QString> played; // what the console asked to play
    int playsWhenMade = -1;
};

TEST_F(DeviceStartTest, TheWindowsShowBeforeTheSpeechEngineStartsAndTheTapeFrameThenSaysSo)
{
    prog->start();
    ConsoleWindow& c = prog->console();
    EXPECT_TRUE(prog->panel().isVisible());
    EXPECT_TRUE(c.isVisible());
    EXPECT_FALSE(prog->devicesStarted());
    EXPECT_EQ(enginesMade, 0) << "the speech engine started before the windows showed";
    EXPECT_EQ(c.tapeFrame->title(), QStringLiteral("音合使用不可"));

    QElapsedTimer guard;
    guard.start();
    while (!prog->devicesStarted() && guard.elapsed() < 5000)
        QCoreApplication::processEvents();
    ASSERT_TRUE(prog->devicesStarted()) << "never started";
    EXPECT_EQ(enginesMade, 1);
    EXPECT_TRUE(shownWhenMade);
    EXPECT_TRUE(prog->panel().windowHandle()->isExposed());
    EXPECT_TRUE(c.windowHandle()->isExposed());
    EXPECT_EQ(c.tapeFrame->title(), QStringLiteral("音合使用可"));
    EXPECT_TRUE(c.tapeFrame->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(enginesMade, 1) << "started twice";
}

// Input that arrives before the windows have shown (a click in the first
// instant) finds the sound system and the speech engine up: the key sounds,
// and the route it sets finds its announcements speakable.
TEST_F(DeviceStartTest, InputBeforeTheDevicesStartIsHandledWithThemUp)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString key = data.filePath(QStringLiteral("key.wav"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/key.wav"), key));
    {
        std::vector<hy3::Record> stops;
        for (int k = 1; k <= 3; ++k)
            stops.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), {}));
        QFile route(data.filePath(QStringLiteral("1.hy3")));
        ASSERT_TRUE(route.open(QIODevice::WriteOnly));
        route.write(hy3::write(stops));
        QFile tape(data.filePath(QStringLiteral("1tp.csv")));
        ASSERT_TRUE(tape.open(QIODevice::WriteOnly));
        tape.write(cp932::fromUnicode(QStringLiteral("次は停留所2です,0,0\r\n")));
    }
    SoundChannels::setPlayObserver([&](const QString& f, Channel, bool) { played.push_back(f); });

    prog->start();
    ConsoleWindow& c = prog->console();
    OptionsWindow& o = prog->options();
    o.routeFolder.pathEdit->setText(data.path());
    o.announcementFolder.pathEdit->setText(data.path());
    o.resetSound.pathEdit->setText(key);
    o.onOkClicked();
    ASSERT_FALSE(prog->devicesStarted());

    // 系統 1 区間 1 リセット, before any event has run.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(c.keypadKeys[10]), static_cast<QAbstractButton*>(c.keypadKeys[1]),
                               static_cast<QAbstractButton*>(c.keypadKeys[11]), static_cast<QAbstractButton*>(c.keypadKeys[1]),
                               static_cast<QAbstractButton*>(c.keypadResetButton)})
        clickThroughEvents(b);
    SoundChannels::setPlayObserver(nullptr);

    ASSERT_GE(played.size(), 5u);
    EXPECT_EQ(std::vector<QString>(played.begin(), played.begin() + 4), std::vector<QString>(4, key))
        << "every key played its sound";
    // The route set's comes once the reset is painted, after the strip's yield.
    EXPECT_NE(std::find(played.begin() + 4, played.end(), QString()), played.end())
        << "then the route set played its own (none chosen)";
    EXPECT_EQ(playsWhenMade, 0) << "a click was handled before the speech engine was up";
    EXPECT_EQ(c.keyedRoute->text(), QStringLiteral("1"));
    EXPECT_EQ(c.keyedSection->text(), QStringLiteral("1"));
    EXPECT_EQ(prog->route().routeNumber, QStringLiteral("1")) << "the route was set";
    EXPECT_TRUE(c.tapeFrame->isEnabled()) << "the route was set before the speech engine started";
    EXPECT_TRUE(c.tapeNextButton->isEnabled());
    EXPECT_EQ(c.tapeFrame->title(), QStringLiteral("音合使用可"));
    // The key's sound on the real pipeline.
    QElapsedTimer guard;
    guard.start();
    while (SoundChannels::channelInfo(Channel::S1).msToPlaying < 0 && guard.elapsed() < 5000)
        QCoreApplication::processEvents();
    const SoundChannels::ChannelInfo s1 = SoundChannels::channelInfo(Channel::S1);
    EXPECT_EQ(s1.fileName, key);
    EXPECT_GE(s1.msToPlaying, 0) << "the key never sounded";
    SoundChannels::closeAll();
    EXPECT_EQ(enginesMade, 1);
}

namespace {
// The style options a scroll bar paints itself with (initStyleOption is protected).
struct ScrollBarOption : QScrollBar {
    using QScrollBar::initStyleOption;
};

// Relative luminance of a colour, 0 (black) to 1 (white), as contrast ratios are reckoned.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double meanLuminance(const QImage& img, const QRegion& area)
{
    double sum = 0;
    int n = 0;
    for (const QRect& r : area)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x, ++n)
                sum += luminance(img.pixel(x, y));
    return n ? sum / n : -1;
}
} // namespace

TEST_F(StartupTest, ScrollBarThumbsStandOutFromTheirGrooves)
{
    // At least the 3:1 contrast asked of the parts of a control one has to see
    // to use it, between the thumb and the groove it slides in, wherever it stands.
    ConsoleWindow& c = prog->console();
    for (HScrollBar* bar : {c.scrollSpeedBar, c.scrollPauseBar}) {
        for (int value : {bar->minimum(), (bar->minimum() + bar->maximum()) / 2, bar->maximum()}) {
            SCOPED_TRACE(bar->objectName().toStdString() + " at " + std::to_string(value));
            bar->setValue(value);
            QStyleOptionSlider opt;
            (bar->*(&ScrollBarOption::initStyleOption))(&opt);
            const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
            const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
            ASSERT_GE(thumb.width(), 6);
            const QImage img = bar->grab().toImage();
            // Inside their edges: the thumb's face, and the groove clear of the thumb.
            const QRegion face = QRegion(thumb.adjusted(2, 2, -2, -2));
            const QRegion open = QRegion(groove.adjusted(0, 2, 0, -2)) - QRegion(thumb.adjusted(-1, 0, 1, 0));
            ASSERT_FALSE(open.isEmpty());
            const double a = meanLuminance(img, face), b = meanLuminance(img, open);
            const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            EXPECT_GE(ratio, 3.0) << "thumb " << a << ", groove " << b;
        }
    }
    // The bars keep their ranges.
    EXPECT_EQ(c.scrollSpeedBar->vbMin(), 2000);
    EXPECT_EQ(c.scrollPauseBar->vbMin(), 3000);
}

TEST_F(StartupTest, ExitQuestionNoKeepsEverythingRunning)
{
    prog->start();
    ConsoleWindow& c = prog->console();
    answers = {QStringLiteral("いいえ(&N)")};
    EXPECT_FALSE(c.close());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("タブリノの終了確認"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("タブリノを終了しますか？"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Question);
    EXPECT_TRUE(c.isVisible());
    EXPECT_TRUE(prog->panel().isVisible());
    EXPECT_FALSE(prog->ended());
    EXPECT_TRUE(exitStatus.empty());
}

TEST_F(StartupTest, ExitQuestionYesEndsWithStatusZero)
{
    prog->start();
    ConsoleWindow& c = prog->console();
    answers = {QStringLiteral("はい(&Y)")};
    EXPECT_TRUE(c.close());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(prog->ended());
    EXPECT_EQ(exitStatus, std::vector<int>{0});
    EXPECT_FALSE(c.isVisible());
    EXPECT_FALSE(prog->panel().isVisible());
}

TEST_F(StartupTest, YesEndsTheRealEventLoopWithStatusZero)
{
    Program real; // the default way out: the application's own loop
    real.exeName = QStringLiteral("tabrino");
    real.configDir = configDir.path();
    real.exeDir = exeDir.path();
    real.start();
    answers = {QStringLiteral("はい(&Y)")};
    QTimer::singleShot(0, &real.console(), [&] { real.console().close(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(real.ended());
}

TEST(PlatformSleep, WaitsItsTimeWhileTimersRun)
{
    // Input deferral is Qt's ExcludeUserInputEvents; what we check is that the
    // wait lasts and that the panel's timers (the scroll, painting) go on in it.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    platform::waitBlocking(60);
    EXPECT_GE(clock.elapsed(), 59);
    EXPECT_GT(ticks, 0);
}
