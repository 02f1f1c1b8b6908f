// SPDX-License-Identifier: GPL-3.0-or-later
// --play on the real console: a drive replays through the keys' press path,
// from the route its header names, at its times, and ends at the stop it
// steps to; the console's limits hold as they hold for the keys.
#include "EventWait.h"
#include "TestSupport.h"

#include "windows/console/ConsoleWindow.h"
#include "formats/Hy3.h"
#include "formats/RouteData.h"
#include "app/DrivePlayer.h"
#include "windows/panel/PanelWindow.h"
#include "formats/OptionsModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

// Replays written drives against a running program and checks where its route ends up. The fixture
// writes two route files into a temporary folder; play() puts a header naming that folder before a
// drive's body, parses it, runs a Player and waits for its finished signal. The tests then read
// the program's route, the console's buttons or the moment of a click, while the last one checks
// the error texts of readDriveFile without a player. One program serves every row of a table, so
// state left by a row is there when the next begins.
class DrivePlayerTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        startAndWaitForDevices();
        c = &prog->console();
        std::vector<hy3::Record> r;
        for (int k = 1; k <= 6; ++k)
            r.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), {}));
        for (const char* name : {"1.hy3", "35.hy3"}) {
            QFile out(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // `out` is closed and flushed when it leaves scope at the end of each turn, so a drive
            // later finds complete files.
            out.write(hy3::write(r));
        }
    }
    // Plays the drive, its folders this test's, to its end.
    void play(const QString& body)
    {
        // The body is appended after arg() has filled both folder lines, so a percent sign in a
        // body would never be taken for a placeholder.
        const QByteArray text = (QStringLiteral("運賃データ: %1\n放送データ: %1\n").arg(dir.path()) + body).toUtf8();
        const drive::Parsed parsed = drive::parse(text);
        ASSERT_TRUE(parsed.drive) << parsed.error.toStdString();
        drive::Player player(*prog, *parsed.drive);
        bool finished = false;
        // Connected before start(), so a finish signalled from within start() would still be seen.
        QObject::connect(&player, &drive::Player::finished, [&finished] { finished = true; });
        player.start();
        // A failed ASSERT here leaves play() but not the test that called it, whose own checks
        // still run.
        ASSERT_TRUE(waitFor([&finished] { return finished; }, 60000));
        EXPECT_TRUE(player.done());
    }

    QTemporaryDir dir;
    ConsoleWindow* c = nullptr;
};

TEST_F(DrivePlayerTest, ADriveReachesTheStopItStepsTo)
{
    struct Row {
        const char* what;
        const char* body;
        const char* route;
        // The stop is counted from 1 as in the drive's header, while the program's stopIndex
        // counts from 0; hence the + 1 where they are compared.
        int section, stop;
        bool cleared;
    };
    // In the first row section 2 begins at stop 2 and two steps lead to 4. In the last, three
    // steps forward and one back from stop 1 give 3, which comes out only if no press at the
    // shared moment is lost.
    const Row rows[] = {
        {"keyed from nothing", "00:00.000 系統\n00:00.010 3\n00:00.020 5\n00:00.030 区間\n00:00.040 2\n"
                               "00:00.050 リセット\n00:00.060 データ送り\n00:00.070 データ送り\n",
         "35", 2, 4, false},
        {"from the header's route and stop", "系統: 1\n区間: 2\n停留所: 4\n00:00.000 データ送り\n", "1", 2, 5, false},
        {"stepping back to the header's stop", "系統: 1\n区間: 3\n停留所: 1\n00:00.000 表示消去\n", "1", 3, 1, true},
        // The limits are the keys': a step past the last stop does nothing.
        {"past the last stop", "系統: 1\n区間: 1\n停留所: 6\n00:00.000 データ送り\n00:00.001 データ送り\n", "1", 1, 6,
         false},
        {"presses at one moment, each its turn", "系統: 35\n00:00.100 データ送り\n00:00.100 データ送り\n"
                                                 "00:00.100 データ送り\n00:00.100 データ戻し\n",
         "35", 1, 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The display button stays checked after the row that clears the display; it is released
        // here so that the next row starts from a lit panel.
        if (c->clearDisplayButton->isChecked())
            c->clearDisplayButton->click();
        play(QString::fromUtf8(r.body));
        EXPECT_EQ(prog->route().routeNumber, QString::fromUtf8(r.route));
        EXPECT_EQ(prog->route().section, r.section);
        EXPECT_EQ(prog->route().stopIndex + 1, r.stop);
        EXPECT_EQ(c->clearDisplayButton->isChecked(), r.cleared);
        EXPECT_EQ(prog->optionsModel().options().routeFolder, dir.path());
    }
}

TEST_F(DrivePlayerTest, AnActionIsNotPressedBeforeItsTime)
{
    QElapsedTimer sinceStart;
    // Stays -1 if the button is never clicked, which then fails the check for 250. The stopwatch
    // starts before the player, so parsing and set-up count too and only a lower bound can be
    // asked for.
    qint64 steppedAt = -1;
    QObject::connect(c->stepForwardButton, &QAbstractButton::clicked, [&] { steppedAt = sinceStart.elapsed(); });
    sinceStart.start();
    play(QStringLiteral("系統: 1\n00:00.250 データ送り\n"));
    EXPECT_GE(steppedAt, 250);
    EXPECT_EQ(prog->route().stopIndex + 1, 2);
}

TEST_F(DrivePlayerTest, ADriveFileThatCannotBeReadSaysWhyNamingTheLine)
{
    QFile bad(dir.filePath(QStringLiteral("bad.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("00:01.000 データ送り\n00:0x.000 データ送り\n");
    bad.close();
    const auto read = drive::readDriveFile(bad.fileName());
    ASSERT_TRUE(std::holds_alternative<QString>(read));
    EXPECT_EQ(std::get<QString>(read), QStringLiteral("運転記録を読めません: %1\n2行目: ").arg(bad.fileName()) +
                                           QStringLiteral("「分:秒.ミリ秒 操作」（例 00:12.340 データ送り）の形ではありません: "
                                                          "「00:0x.000 データ送り」"));
    const auto missing = drive::readDriveFile(dir.filePath(QStringLiteral("none.txt")));
    ASSERT_TRUE(std::holds_alternative<QString>(missing));
    EXPECT_TRUE(std::get<QString>(missing).startsWith(QStringLiteral("運転記録を読めません: ")));
}
