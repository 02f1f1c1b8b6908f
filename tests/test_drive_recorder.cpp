// SPDX-License-Identifier: GPL-3.0-or-later
// 運転記録 on the real console: every action that runs is written with its
// time, keys and clicks alike, into the user's Videos folder; what a disabled
// control ignored is not; a drive started mid-route names the route.
#include "EventWait.h"
#include "ScopedVariable.h"
#include "TestSupport.h"

#include "windows/console/ConsoleWindow.h"
#include "formats/FileRead.h"
#include "formats/Hy3.h"
#include "formats/RouteData.h"
#include "platform/Platform.h"
#include "app/DriveFile.h"
#include "app/DrivePlayer.h"
#include "app/DriveRecorder.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest/QTest>

using drive::Control;

// Works the console and panel with key and mouse events while a recording runs, then reads the
// saved file back through drive::parse, the parser that replays use as well. SetUp points
// XDG_CONFIG_HOME at a folder whose user-dirs file names a Videos folder, starts the program, sets
// both data folders through the options window and writes a route of five stops. Some tests record
// through the panel's menu entry or its key; others hold a Recorder of their own to reach its
// drive while it runs.
class DriveRecorderTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The Videos folder as the desktop names it (xdg-user-dirs).
        ASSERT_TRUE(QDir().mkpath(xdg.filePath(QStringLiteral("cfg"))));
        QFile dirs(xdg.filePath(QStringLiteral("cfg/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        // The folder's name is not ASCII, so the path is written in the file system's encoding.
        // The file is closed before the program starts, so that its text is on disk by then.
        dirs.write("XDG_VIDEOS_DIR=\"" + QFile::encodeName(videos()) + "\"\n");
        dirs.close();
        // Set before the program starts and held in a member, so it lasts through the test's body.
        // Members are destroyed in reverse order, so `home` goes before the `xdg` folder it points
        // into.
        home.emplace("XDG_CONFIG_HOME", xdg.filePath(QStringLiteral("cfg")));

        startAndWaitForDevices();
        c = &prog->console();
        f = &prog->panel();
        OptionsWindow* o = &prog->options();
        o->routeFolder.pathEdit->setText(dir.path());
        o->announcementFolder.pathEdit->setText(dir.path());
        // Goes through the window's own OK handler, so the folders are taken over as they would be
        // for a user. The tests expect these paths in the header of the drive.
        o->onOkClicked();
        std::vector<hy3::Record> r;
        for (int k = 1; k <= 5; ++k)
            r.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), {}));
        QFile out(dir.filePath(QStringLiteral("1.hy3")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(hy3::write(r));
    }
    // SetUp names this folder but does not create it, so a drive file found here also shows that
    // the folder was made when the drive was saved.
    QString videos() const { return xdg.filePath(QStringLiteral("ビデオ")); }
    // Makes the window active first, since Qt resolves shortcuts and focus by the active window.
    // The event is sent to the window handle rather than to a widget, so it passes through the
    // shortcut handling as a real key press does.
    void key(QWidget* window, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QApplication::setActiveWindow(window);
        QTest::keyClick(window->windowHandle(), Qt::Key(k), mods);
    }
    // The one drive file in the Videos folder, read back.
    drive::Drive savedDrive()
    {
        const QStringList files = QDir(videos()).entryList({QStringLiteral("tabrino-drive-*.txt")}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
        // ASSERT cannot be used in a function that returns a value, so the failure is noted by
        // EXPECT and an empty drive is returned; files[0] would be out of range when nothing was
        // saved.
        if (files.size() != 1)
            return {};
        QFile in(QDir(videos()).filePath(files[0]));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const drive::Parsed p = drive::parse(in.readAll());
        EXPECT_TRUE(p.drive) << p.error.toStdString();
        return p.drive.value_or(drive::Drive{});
    }
    // Drops the times, so that a test can compare the order of actions exactly and check the times
    // separately with bounds.
    static std::vector<Control> actionsOf(const drive::Drive& d)
    {
        std::vector<Control> out;
        for (const drive::Step& s : d.steps)
            out.push_back(s.action);
        return out;
    }

    QTemporaryDir dir, xdg;
    std::optional<ScopedVariable> home;
    ConsoleWindow* c = nullptr;
    PanelWindow* f = nullptr;
};

TEST_F(DriveRecorderTest, KeysAndClicksAreWrittenWithTheirTimesIntoTheVideosFolder)
{
    QAction* entry = drive::recordingEntry(f);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("運転記録を開始"));
    // With Ctrl this key toggles the recording; without it, as further down, the same key is the
    // route key and is itself recorded.
    key(c, Qt::Key_R, Qt::ControlModifier); // the key from the console
    EXPECT_EQ(entry->text(), QStringLiteral("運転記録を停止"));

    key(c, Qt::Key_PageDown); // no route yet: the step is disabled and does nothing
    key(c, Qt::Key_R);
    QTest::mouseClick(c->keypadKeys[1], Qt::LeftButton);
    key(f, Qt::Key_S); // from the panel window
    key(c, Qt::Key_2);
    // Puts a known gap between the fourth action, the digit 2, and the fifth, the reset; the times
    // of steps[3] and steps[4] are compared for it below.
    QTest::qWait(60);
    key(c, Qt::Key_Return);
    // Section 2 begins at the second stop, so the index is 1. The click and the space bar then
    // step once each, which gives the 3 checked further down.
    ASSERT_EQ(prog->route().stopIndex, 1);
    QTest::mouseClick(c->stepForwardButton, Qt::LeftButton);
    key(c, Qt::Key_Space);
    // Pressed twice, so the display is cleared and brought back; both presses must be in the
    // drive, not just the resulting state.
    key(c, Qt::Key_Delete);
    key(c, Qt::Key_Delete);
    key(c, Qt::Key_F9);
    QTest::mouseClick(c->lateNightFareCheck, Qt::LeftButton);
    ASSERT_EQ(prog->route().stopIndex, 3);
    key(f, Qt::Key_R, Qt::ControlModifier); // and off from the panel window
    EXPECT_EQ(entry->text(), QStringLiteral("運転記録を開始"));

    const drive::Drive d = savedDrive();
    // The page-down pressed before there was a route is missing here on purpose. Control+R is
    // missing too, as starting and stopping is not an action of the drive.
    const std::vector<Control> expected = {
        Control::RouteKey,     Control::Digit1,       Control::SectionKey,   Control::Digit2,
        Control::Reset,        Control::StepForward,  Control::StepForward,  Control::ClearDisplay,
        Control::ClearDisplay, Control::BacklightOff, Control::LateNightFare};
    EXPECT_EQ(actionsOf(d), expected);
    EXPECT_EQ(d.routeFolder, dir.path());
    EXPECT_EQ(d.announcementFolder, dir.path());
    EXPECT_TRUE(d.route.isEmpty()) << "no route was set when the recording began";
    ASSERT_EQ(d.steps.size(), expected.size());
    // Equal times are allowed, since two actions may fall within the same millisecond; only going
    // backwards is wrong.
    for (size_t i = 1; i < d.steps.size(); ++i)
        EXPECT_LE(d.steps[i - 1].ms, d.steps[i].ms);
    EXPECT_GE(d.steps[4].ms - d.steps[3].ms, 60) << "the wait before リセット is in its time";
    ASSERT_TRUE(d.endMs) << "a recorded drive ends where its recording stopped";
    EXPECT_GE(*d.endMs, d.steps.back().ms);
}

TEST_F(DriveRecorderTest, ADriveStartedMidRouteNamesTheRouteItStartsFrom)
{
    // Sets section 2, which begins at index 1, and steps once to index 2. This happens before the
    // recording starts, so it must show up in the header, as stop 3 counted from 1, and not among
    // the steps.
    for (int k : {int(Qt::Key_R), int(Qt::Key_1), int(Qt::Key_S), int(Qt::Key_2), int(Qt::Key_Return),
                  int(Qt::Key_PageDown)})
        key(c, k);
    ASSERT_EQ(prog->route().stopIndex, 2);
    // Triggering the entry toggles the recording, so the step back between the two triggers is the
    // only action the drive may hold.
    drive::recordingEntry(f)->trigger();
    key(c, Qt::Key_PageUp);
    drive::recordingEntry(f)->trigger();
    const drive::Drive d = savedDrive();
    EXPECT_EQ(d.route, QStringLiteral("1"));
    EXPECT_EQ(d.section, 2);
    EXPECT_EQ(d.stop, 3);
    EXPECT_EQ(actionsOf(d), std::vector<Control>{Control::StepBack});
}

TEST_F(DriveRecorderTest, TwoDrivesOfOneSecondKeepBothFiles)
{
    // A recorder of the test's own, so that stop() can be given the folder and its returned path
    // compared.
    drive::Recorder recorder(*prog);
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        recorder.start();
        key(c, Qt::Key_R);
        paths << recorder.stop(videos());
    }
    // Equal paths collapse into one, so three remaining entries mean three different names.
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), 3); // within one second or not, none replaced another
    for (const QString& p : paths)
        EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
}

TEST_F(DriveRecorderTest, AFolderThatCannotBeMadeIsTold)
{
    // An ordinary file stands where a parent folder would be needed, so making the folder fails
    // whatever rights the user running the test has.
    QFile blocker(xdg.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    drive::Recorder recorder(*prog);
    recorder.start();
    key(c, Qt::Key_R);
    // The reply is queued beforehand, because the message box comes up inside stop() and the test
    // gets no turn until it has been answered.
    answers.push_back(QStringLiteral("OK"));
    // An empty path is how stop() reports that nothing was saved. The recorded step must survive
    // this, which the last check looks at.
    EXPECT_TRUE(recorder.stop(xdg.filePath(QStringLiteral("file/under"))).isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("運転記録を保存できませんでした。"))) << boxes[0].text.toStdString();
    EXPECT_EQ(recorder.drive().steps.size(), 1u) << "what was recorded is kept";
}

// An action is noted as it is pressed, not once it is over: a replay must
// press the next control when the driver did, not three seconds late after
// a reset (or after a sound that plays to its end).
TEST_F(DriveRecorderTest, AnActionIsNotedWhenPressedNotWhenItsActionEnds)
{
    drive::Recorder recorder(*prog);
    recorder.start();
    for (int k : {int(Qt::Key_R), int(Qt::Key_1), int(Qt::Key_S), int(Qt::Key_1)})
        key(c, k);
    std::vector<std::vector<Control>> heldDuringWaits;
    // Swapped in only after the four keys, so that it sees just the waits caused by the reset. On
    // each wait it copies what the recorder holds at that moment.
    platform::setSleeper([&](int ms) {
        slept.push_back(ms);
        heldDuringWaits.push_back(actionsOf(recorder.drive()));
    });
    key(c, Qt::Key_Return);
    // The probe refers to locals of this test, so it is replaced by one that touches only the
    // fixture before those locals are gone.
    platform::setSleeper([this](int ms) { slept.push_back(ms); });
    ASSERT_EQ(prog->route().stopIndex, 0) << "the route was set";
    ASSERT_FALSE(heldDuringWaits.empty()) << "the reset waited";
    const std::vector<Control> pressed = {Control::RouteKey, Control::Digit1, Control::SectionKey, Control::Digit1,
                                          Control::Reset};
    // Only the first wait matters: had the reset been noted when it ended, this copy would stop at
    // the section's digit.
    EXPECT_EQ(heldDuringWaits.front(), pressed) << "リセット is in the drive while its three seconds run";
}

// A drive knows no digit lists: a route set from them is written as the
// keypad keys it, so the drive replays the same route and section.
TEST_F(DriveRecorderTest, ARouteSetOnTheDigitListsReplaysAsTheKeypadKeysIt)
{
    c->sendPanelToBack(ConsoleWindow::EntryPanel::Keypad);
    ASSERT_EQ(c->frontPanel(), ConsoleWindow::EntryPanel::DigitLists);
    drive::Recorder recorder(*prog);
    recorder.start();
    // A list's row number is its digit, so these rows read 00001 and 002, that is route 1 and
    // section 2.
    const int routeDigits[] = {0, 0, 0, 0, 1}, sectionDigits[] = {0, 0, 2};
    for (size_t i = 0; i < c->routeDigitLists.size(); ++i)
        c->routeDigitLists[i]->setCurrentRow(routeDigits[i]);
    for (size_t i = 0; i < c->sectionDigitLists.size(); ++i)
        c->sectionDigitLists[i]->setCurrentRow(sectionDigits[i]);
    ASSERT_EQ(c->listedRoute(), QStringLiteral("00001"));
    QTest::mouseClick(c->listResetButton, Qt::LeftButton);
    ASSERT_EQ(prog->route().section, 2) << "the lists set the route";
    // Kept in the form the program itself holds, to compare with the route after the replay.
    const QString setRoute = prog->route().routeNumber;
    // The reset may still be running after the click; waiting for an empty, idle queue keeps it
    // from overlapping the end of the recording and the keys pressed next.
    ASSERT_TRUE(waitFor([this] { return c->actionQueue.waiting() == 0 && !c->actionQueue.busy(); }, 10000));
    // The comma makes stop() write the file before savedDrive() looks for it; the path that stop()
    // returns is not needed.
    const drive::Drive d = (recorder.stop(videos()), savedDrive());
    // Leading zeros are keyed as well: five digits for the route and three for the section, each
    // group after its own key, then the reset.
    const std::vector<Control> expected = {Control::RouteKey,   Control::Digit0, Control::Digit0, Control::Digit0,
                                           Control::Digit0,     Control::Digit1, Control::SectionKey,
                                           Control::Digit0,     Control::Digit0, Control::Digit2, Control::Reset};
    EXPECT_EQ(actionsOf(d), expected);

    // Another route set on the keypad, then the drive replayed over it.
    c->sendPanelToBack(ConsoleWindow::EntryPanel::DigitLists);
    for (int k : {int(Qt::Key_R), int(Qt::Key_1), int(Qt::Key_S), int(Qt::Key_4), int(Qt::Key_Return)})
        key(c, k);
    // Section 4 differs from the recorded section 2, so the checks after the replay cannot pass on
    // state left over from before.
    ASSERT_EQ(prog->route().section, 4);
    drive::Player player(*prog, d);
    bool finished = false;
    QObject::connect(&player, &drive::Player::finished, [&finished] { finished = true; });
    player.start();
    ASSERT_TRUE(waitFor([&finished] { return finished; }, 60000));
    EXPECT_EQ(prog->route().routeNumber, setRoute);
    EXPECT_EQ(prog->route().section, 2);
    EXPECT_EQ(prog->route().stopIndex, 1);
}
