// SPDX-License-Identifier: GPL-3.0-or-later
// Drive files: what a person may write by hand reads as the drive it says, a
// bad line is refused with its number, and a written drive reads back whole.
#include "app/DriveFile.h"

#include "formats/TapeFile.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using drive::Control;

namespace {
// Takes the bytes as they are, without checking them, so a row may hold invalid UTF-8 for the
// parser to refuse.
drive::Parsed parseText(const char* utf8)
{
    return drive::parse(QByteArray(utf8));
}
} // namespace

TEST(DriveFile, TimesReadAsMinutesSecondsAndMilliseconds)
{
    // An empty `ms` means that the text must be refused. Minutes have no upper bound of 59:
    // 125:59.999 is 7559999 ms.
    struct Row {
        const char* text;
        std::optional<qint64> ms;
    };
    const Row rows[] = {
        {"00:00.000", 0},
        {"00:12.340", 12340},
        {"01:00.001", 60001},
        {"125:59.999", 125 * 60000 + 59999},
        {"0:12.340", std::nullopt},   // minutes take two digits
        {"00:60.000", std::nullopt},  // no sixtieth second
        {"00:12.34", std::nullopt},   // milliseconds take three
        {"00:12,340", std::nullopt},
        {"-0:01.000", std::nullopt},
        {"00:12.340x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(drive::parseTime(QString::fromUtf8(r.text)), r.ms);
        // Only accepted times are written back; the text must come out exactly as it was read.
        if (r.ms) {
            EXPECT_EQ(drive::timeText(*r.ms), QString::fromUtf8(r.text));
        }
    }
}

TEST(DriveFile, EveryRecordedControlHasANameThatReadsBack)
{
    int named = 0;
    // Walks the enumeration by number, so the controls between these two ends must stay
    // contiguous. A control placed outside them is not covered.
    for (int c = int(Control::Digit0); c <= int(Control::LateNightFare); ++c) {
        const QString name = drive::actionName(Control(c));
        SCOPED_TRACE(c);
        if (Control(c) == Control::TapeAdjust) {
            EXPECT_TRUE(name.isEmpty()); // a dialog, not an action of the drive
            continue;
        }
        ASSERT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains(QLatin1Char(' '))) << "a name is one word of its line";
        EXPECT_EQ(drive::actionNamed(name), Control(c));
        ++named;
    }
    // The count covers the controls from first to last without TapeAdjust. Adding a named one
    // between them means raising it.
    EXPECT_EQ(named, 23);
}

TEST(DriveFile, AHandWrittenDriveReadsAsItSays)
{
    // The text mixes what editors produce: a byte order mark, both kinds of line end and a
    // full-width colon. A "#" inside a folder path belongs to the path, while after an action it
    // starts a comment.
    const drive::Parsed p = parseText("\xEF\xBB\xBF# タブリノ 運転記録\r\n"
                                      "運賃データ: /home/u/バス #1/routes\r\n"
                                      "放送データ：/home/u/tape\r\n"
                                      "系統: 012\n"
                                      "区間: 2\n"
                                      "\n"
                                      "   # 駅前から\n"
                                      "00:00.500 系統\n"
                                      "00:00.500   1   # 同じ時刻の二つ目\n"
                                      "01:02.003 データ送り\n"
                                      "01:02.003 バックライトON2");
    ASSERT_TRUE(p.drive) << p.error.toStdString();
    const drive::Drive& d = *p.drive;
    EXPECT_EQ(d.routeFolder, QStringLiteral("/home/u/バス #1/routes"));
    EXPECT_EQ(d.announcementFolder, QStringLiteral("/home/u/tape"));
    EXPECT_EQ(d.route, QStringLiteral("012")); // as keyed, its zero kept
    EXPECT_EQ(d.section, 2);
    EXPECT_EQ(d.stop, 2); // a route set shows its section's stop
    // 01:02.003 is 62003 ms. Steps at the same time are allowed and keep the order of their lines.
    const std::vector<drive::Step> steps = {{500, Control::RouteKey},
                                            {500, Control::Digit1},
                                            {62003, Control::StepForward},
                                            {62003, Control::BacklightOn2}};
    EXPECT_EQ(d.steps, steps);
}

TEST(DriveFile, ADriveWithoutHeaderStartsWithNoRoute)
{
    const drive::Parsed p = parseText("00:01.000 リセット\n");
    ASSERT_TRUE(p.drive);
    EXPECT_TRUE(p.drive->route.isEmpty());
    EXPECT_TRUE(p.drive->routeFolder.isEmpty());
    EXPECT_EQ(p.drive->steps.size(), 1u);
    // An empty file is a valid drive, not an error.
    EXPECT_TRUE(parseText("").drive);
}

TEST(DriveFile, ABadLineIsRefusedWithItsNumber)
{
    struct Row {
        const char* text;
        int line;
        const char* says;
    };
    const Row rows[] = {
        {"00:01.000 データ送り\n00:02.000 データ飛ばし\n", 2, "「データ飛ばし」という操作はありません"},
        {"# x\n\n0:01.000 データ送り\n", 3, "形ではありません"},
        {"00:01.000\n", 1, "形ではありません"},
        {"00:01.000 データ送り 2\n", 1, "形ではありません"},
        {"データ送り\n", 1, "形ではありません"},
        {"00:05.000 1\n00:04.999 2\n", 2, "時刻 00:04.999 が前の操作の 00:05.000 より前です"},
        {"00:01.000 1\n系統: 1\n", 2, "「系統」は最初の操作より前に書きます"},
        {"系統: 1a\n", 1, "系統は5桁までの数字で書きます"},
        {"系統: 123456\n", 1, "系統は5桁までの数字で書きます"},
        {"系統: 1\n区間: 0\n", 2, "区間は 1～300 の数で書きます"},
        {"系統: 1\n区間: 301\n", 2, "区間は 1～300 の数で書きます"},
        {"系統: 1\n停留所: 302\n", 2, "停留所は 1～301 の数で書きます"},
        {"運賃データ: /r\n区間: 3\n", 2, "区間と停留所は系統と一緒に書きます"},
        {"00:01.000 1\n00:02.000 \xFF\xFE\n", 2, "UTF-8 として読めない文字があります"},
        {"00:01.000 調整\n", 1, "「調整」という操作はありません"},
        {"00:05.000 1\n00:04.000 終了\n", 2, "時刻 00:04.000 が前の操作の 00:05.000 より前です"},
        {"00:05.000 終了\n00:06.000 1\n", 2, "「終了」の後には何も書きません"},
        {"00:05.000 終了\n00:06.000 終了\n", 2, "「終了」の後には何も書きません"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const drive::Parsed p = parseText(r.text);
        EXPECT_FALSE(p.drive);
        EXPECT_EQ(p.line, r.line);
        EXPECT_TRUE(p.error.startsWith(QStringLiteral("%1行目: ").arg(r.line))) << p.error.toStdString();
        // Only a part of the message is compared; the line number before it is checked separately
        // above.
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(r.says))) << p.error.toStdString();
    }
}

TEST(DriveFile, AWrittenDriveReadsBackWhole)
{
    drive::Drive d;
    d.routeFolder = QStringLiteral("/データ/路線 1");
    d.announcementFolder = QStringLiteral("/データ/放送");
    d.route = QStringLiteral("35");
    d.section = 4;
    // Differs from the section on purpose: a stop left out of the written file would read back as
    // 4 and be noticed.
    d.stop = 7;
    // The times include zero, a value just under a second, two steps at once and a full 60
    // minutes, which is written as 60:00.000 without an hour field.
    d.steps = {{0, Control::RouteKey}, {999, Control::Digit9}, {61000, Control::TapeNext},
               {61000, Control::TapeStop}, {3600000, Control::LateNightFare}};
    // The end time is kept apart from the steps and written as the closing line, here half a
    // second after the last step.
    d.endMs = 3600500;
    const QByteArray text = drive::write(d);
    EXPECT_TRUE(text.contains("01:01.000 放送送り\n"));
    EXPECT_TRUE(text.endsWith("60:00.500 終了\n"));
    const drive::Parsed back = drive::parse(text);
    ASSERT_TRUE(back.drive) << back.error.toStdString();
    EXPECT_EQ(*back.drive, d);

    // The default drive must also survive the trip, with no route and no steps to write.
    const drive::Drive empty;
    EXPECT_EQ(*drive::parse(drive::write(empty)).drive, empty);
}

// The bundled sample drive: route 1 of the samples from its route set to its
// last stop, every one of its announcements spoken in turn.
TEST(DriveFile, TheSampleDriveSpeaksEveryAnnouncementOfRouteOne)
{
    // The local variable has the name of the namespace, yet drive::parse still compiles because a
    // name before "::" is looked up among namespaces and types only.
    QFile drive(QStringLiteral(TABRINO_SOURCE_DIR "/examples/drive1.txt"));
    ASSERT_TRUE(drive.open(QIODevice::ReadOnly));
    const drive::Parsed parsed = drive::parse(drive.readAll());
    ASSERT_TRUE(parsed.drive) << parsed.error.toStdString();
    QFile tape(QStringLiteral(TABRINO_SOURCE_DIR "/examples/1tp.csv"));
    ASSERT_TRUE(tape.open(QIODevice::ReadOnly));
    const tapefile::Parsed announcements = tapefile::parse(tape.readAll());
    ASSERT_TRUE(announcements.ok());

    const std::vector<drive::Step>& steps = parsed.drive->steps;
    // The first three steps are indexed below, so a shorter file has to stop the test here.
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps[0].action, drive::Control::RouteKey);
    EXPECT_EQ(steps[1].action, drive::Control::Digit1);
    EXPECT_EQ(steps[2].action, drive::Control::Reset);
    const auto spoken = std::count_if(steps.begin(), steps.end(),
                                      [](const drive::Step& s) { return s.action == drive::Control::TapeNext; });
    // The two counts together leave no room for other actions: the presses equal the records of
    // the tape file and also all steps but the first three.
    EXPECT_EQ(size_t(spoken), announcements.records.size());
    EXPECT_EQ(size_t(spoken), steps.size() - 3) << "nothing but the route set and the announcements";
}
