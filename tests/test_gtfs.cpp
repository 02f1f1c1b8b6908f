// SPDX-License-Identifier: GPL-3.0-or-later
// hy3tool gtfs: small GTFS-JP feeds written here (as a folder and as the zip
// an operator publishes), imported by the real tool, and what comes out read
// back the ways the program reads it: route data, announcements, readings.
#include "FileFaults.h"
#include "TestSupport.h"

#include "controls/SegmentDigit.h"
#include "windows/console/ConsoleWindow.h"
#include "formats/Cp932.h"
#include "formats/Hy3.h"
#include "formats/RouteData.h"
#include "gtfs/FeedFiles.h"
#include "gtfs/Import.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "sound/SpeechText.h"
#include "formats/TapeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <zip.h>

namespace {

using Files = std::map<QString, QString>;

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// A file that cannot be opened gives an empty array, just as an empty file does. importZip relies
// on this: when the import was refused there is no 5.hy3, readCount finds no count in the empty
// bytes, and the records stay empty.
QByteArray slurp(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file. The ASSERT returns from this helper alone, so after a failed open the
// test is marked as failed but the caller carries on.
void spit(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The feed as a folder of UTF-8 files.
void writeFolder(const QString& folder, const Files& files)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [name, text] : files)
        spit(folder + u'/' + name, text.toUtf8());
}

// The feed as a zip archive, entries under `prefix` ("" or "feed/"), with
// any extra entries given as they are.
void writeZip(const QString& path, const Files& files, const QString& prefix = QString(),
              const std::map<QByteArray, QByteArray>& extra = {})
{
    int code = 0;
    // ZIP_TRUNCATE discards an archive left by an earlier call. Tests that import several feeds in
    // turn reuse feed.zip, and entries of the previous feed must not survive in it.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    std::vector<QByteArray> keep; // zip_source_buffer reads them at zip_close
    auto add = [&](const QByteArray& name, const QByteArray& bytes) {
        keep.push_back(bytes);
        // The last argument 0 tells libzip not to free the buffer, so the memory stays owned by
        // keep, which lives until after zip_close at the end of the function.
        zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        ASSERT_NE(src, nullptr);
        ASSERT_GE(zip_file_add(z, name.constData(), src, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(z);
    };
    keep.reserve(files.size() + extra.size());
    for (const auto& [name, text] : files)
        add((prefix + name).toUtf8(), text.toUtf8());
    for (const auto& [name, bytes] : extra)
        add(name, bytes);
    ASSERT_EQ(zip_close(z), 0);
}

// A feed of one route through the given stops (id, name, zone), one trip.
Files oneRoute(const std::vector<std::array<const char*, 3>>& stops, const char* headsign)
{
    Files f;
    f["agency.txt"] = u("agency_id,agency_name,agency_url,agency_timezone\nA1,タブリノ交通,https://example.jp,Asia/Tokyo\n");
    QString s = u("stop_id,stop_name,stop_lat,stop_lon,zone_id\n");
    QString t = u("trip_id,arrival_time,departure_time,stop_id,stop_sequence\n");
    int seq = 0;
    // The position supplies both the time and the order: the third stop has seq 2, so it is served
    // at 08:02:00 with stop_sequence 3. The minute stays valid for up to 60 stops.
    for (const auto& [id, name, zone] : stops) {
        s += QStringLiteral("%1,%2,35.0,139.0,%3\n").arg(u(id), u(name), u(zone));
        t += QStringLiteral("T1,08:%1:00,08:%1:00,%2,%3\n").arg(seq, 2, 10, QChar(u'0')).arg(u(id)).arg(seq + 1);
        ++seq;
    }
    f["stops.txt"] = s;
    f["stop_times.txt"] = t;
    f["routes.txt"] = u("route_id,agency_id,route_short_name,route_long_name,route_type\nR1,A1,1,駅前線,3\n");
    f["trips.txt"] = u("route_id,service_id,trip_id,trip_headsign,direction_id\nR1,平日,T1,") + u(headsign) + u(",0\n");
    return f;
}

struct Imported {
    filefaults::Run run;
    std::vector<hy3::Record> records;
    QByteArray tape;
};

class Gtfs : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // The config folder is named on each command line, so the tool reads and extends the
    // dictionary in the temporary folder and not the one of the person running the tests.
    filefaults::Run hy3tool(const QStringList& args)
    {
        return filefaults::run(QStringLiteral(HY3TOOL_PATH), QStringList{"--config", config()} + args);
    }
    QString config()
    {
        QDir().mkpath(path("config"));
        return path("config");
    }

    // Imports pattern 1 of the feed as route 5 into out/.
    Imported importZip(const Files& files, int pattern = 1)
    {
        Imported r;
        writeZip(path("feed.zip"), files);
        QDir().mkpath(path("out"));
        // The number is given as 005 but the results are looked for in 5.hy3 and 5tp.csv, so a
        // successful import also shows that leading zeros are dropped from the file names.
        r.run = hy3tool({"gtfs", path("feed.zip"), "--pattern", QString::number(pattern), "--route-number", "005",
                         "--out", path("out")});
        const QByteArray bytes = slurp(path("out/5.hy3"));
        const std::optional<std::int16_t> n = hy3::readCount(bytes);
        if (n) {
            hy3::ReadResult read = hy3::readRecords(bytes, *n);
            EXPECT_TRUE(read.ok());
            // The records must end exactly where the file does; surplus bytes after the last one
            // count as a failure.
            EXPECT_EQ(read.end, bytes.size());
            r.records = std::move(read.records);
        }
        r.tape = slurp(path("out/5tp.csv"));
        return r;
    }

    QTemporaryDir dir;
};

// Zones: 本町 and 駅前 in Z1, 市役所 in Z2, 大橋 and 川原 in Z3, 峠 in Z9
// (which no rule names).
Files zoneFeed()
{
    Files f = oneRoute({{{"S1", "本町", "Z1"}},
                        {{"S2", "駅前", "Z1"}},
                        {{"S3", "市役所", "Z2"}},
                        {{"S4", "大橋", "Z3"}},
                        {{"S5", "川原", "Z3"}},
                        {{"S6", "峠", "Z9"}}},
                       "峠");
    f["fare_attributes.txt"] = u("fare_id,price,currency_type,payment_method,transfers\n"
                                 "F200,200,JPY,0,0\nF250,250,JPY,0,0\nF300,300,JPY,0,0\nF280,280,JPY,0,0\n");
    // Within a zone 200, to the next zone 250, Z1 to Z3 300 on any route but
    // 280 on R1 (the route rule wins, although it is the dearer fare elsewhere).
    f["fare_rules.txt"] = u("fare_id,route_id,origin_id,destination_id,contains_id\n"
                            "F200,,Z1,Z1,\nF200,,Z2,Z2,\nF200,,Z3,Z3,\n"
                            "F250,,Z1,Z2,\nF250,,Z2,Z3,\n"
                            "F300,,Z1,Z3,\nF280,R1,Z1,Z3,\n");
    return f;
}

} // namespace

TEST_F(Gtfs, ZoneFaresAreTheFaresAPersonComputesStopForStop)
{
    const Imported r = importZip(zoneFeed());
    ASSERT_EQ(r.run.exitCode, 0) << r.run.err.toStdString();
    // Worked out by hand from the zones and rules above; -1: no rule for Z9.
    const int fare[6][6] = {
        // to: 本町 駅前 市役所 大橋 川原 峠
        {0, 200, 250, 280, 280, -1}, // from 本町
        {0, 0, 250, 280, 280, -1},   // from 駅前
        {0, 0, 0, 250, 250, -1},     // from 市役所
        {0, 0, 0, 0, 200, -1},       // from 大橋
        {0, 0, 0, 0, 0, -1},         // from 川原
    };
    const char* names[] = {"本町", "駅前", "市役所", "大橋", "川原", "峠"};
    ASSERT_EQ(r.records.size(), 6u);
    for (int stop = 0; stop < 6; ++stop) {
        SCOPED_TRACE(names[stop]);
        const hy3::Record& rec = r.records[size_t(stop)];
        EXPECT_EQ(rec.name, u(names[stop]));
        EXPECT_EQ(rec.ticketNumber, stop + 1);
        for (int ticket = 1; ticket <= 24; ++ticket) {
            // Column n of a stop's record is the fare for the holder of ticket n. At 大橋 (stop is
            // 3) ticket 1 costs fare[0][3] = 280 and ticket 3 costs fare[2][3] = 250, while ticket
            // 4, handed out there, is still 0. Columns 6 to 24 must be 0 at all six stops.
            const int want = ticket <= 5 ? fare[ticket - 1][stop] : 0;
            EXPECT_EQ(rec.column(ticket), want) << "ticket " << ticket;
        }
    }
    // Each pair without a fare is named.
    for (const char* from : {"本町", "駅前", "市役所", "大橋", "川原"})
        EXPECT_TRUE(r.run.err.contains(u("警告: fare_rules.txt: %1 から 峠 までの運賃がありません").arg(u(from))))
            << r.run.err.toStdString();
}

TEST_F(Gtfs, AFlatFareCommunityBusHasOneFareEverywhere)
{
    // The first and last stop share the name 役場 under different ids, as on a loop. The ride from
    // C1 to C5 must cost 100 like the others, so stops have to be told apart by id and not by
    // name.
    Files f = oneRoute({{{"C1", "役場", ""}},
                        {{"C2", "図書館", ""}},
                        {{"C3", "公民館", ""}},
                        {{"C4", "温泉", ""}},
                        {{"C5", "役場", ""}}},
                       "役場");
    f["fare_attributes.txt"] = u("fare_id,price,currency_type,payment_method,transfers\nflat,100,JPY,0,0\n");
    struct Case {
        const char* what;
        bool rulesFile;
    } cases[] = {{"no fare_rules.txt", false}, {"fare_rules.txt with its header only", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rulesFile)
            f["fare_rules.txt"] = u("fare_id,route_id,origin_id,destination_id\n");
        const Imported r = importZip(f);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err.toStdString();
        EXPECT_FALSE(r.run.err.contains(u("警告"))) << r.run.err.toStdString();
        ASSERT_EQ(r.records.size(), 5u);
        // stop counts from 0 and tickets from 1, so ticket <= stop holds for tickets handed out at
        // earlier stops. At the third stop, where stop is 2, tickets 1 and 2 cost 100 and those
        // from 3 up show 0.
        for (int stop = 0; stop < 5; ++stop)
            for (int ticket = 1; ticket <= 24; ++ticket)
                EXPECT_EQ(r.records[size_t(stop)].column(ticket), ticket <= stop ? 100 : 0)
                    << "stop " << stop + 1 << " ticket " << ticket;
    }
}

TEST_F(Gtfs, ListNumbersEveryStopPatternOfEveryRoute)
{
    Files f;
    f["agency.txt"] = u("agency_id,agency_name,agency_url,agency_timezone\nA1,タブリノ交通,https://example.jp,Asia/Tokyo\n");
    // With a byte-order mark, as spreadsheets save it.
    f["stops.txt"] = u("\xEF\xBB\xBFstop_id,stop_name,stop_lat,stop_lon\nA,駅前,35,139\nB,市役所,35,139\nC,病院,35,139\nD,高原,35,139\n");
    // R2 stands before R1 here, while trips.txt begins with R1. The expected list starts with R2,
    // so the numbering follows routes.txt and not the trips or the ids. R2 has no short name and
    // is listed by its long name alone.
    f["routes.txt"] = u("route_id,agency_id,route_short_name,route_long_name,route_type\n"
                        "R2,A1,,山線,3\nR1,A1,1,駅前線,3\n");
    f["trips.txt"] = u("route_id,service_id,trip_id,trip_headsign,direction_id\n"
                       "R1,w,T1,病院,0\nR1,w,T2,病院,0\nR1,w,T3,駅前,1\nR1,w,T4,病院,0\nR2,w,T5,,\n");
    // Out of order in the file: the stop_sequence gives the order.
    f["stop_times.txt"] = u("trip_id,arrival_time,departure_time,stop_id,stop_sequence\n"
                            "T1,8:00:00,8:00:00,B,2\nT1,8:00:00,8:00:00,A,1\nT1,8:00:00,8:00:00,C,3\n"
                            "T2,9:00:00,9:00:00,A,10\nT2,9:00:00,9:00:00,B,20\nT2,9:00:00,9:00:00,C,30\n"
                            "T3,9:00:00,9:00:00,C,1\nT3,9:00:00,9:00:00,B,2\nT3,9:00:00,9:00:00,A,3\n"
                            "T4,9:00:00,9:00:00,A,1\nT4,9:00:00,9:00:00,C,2\n"
                            "T5,9:00:00,9:00:00,A,1\nT5,9:00:00,9:00:00,D,2\n");
    writeFolder(path("feed"), f);
    writeZip(path("feed.zip"), f, QStringLiteral("feed-2027/"));
    // T1 and T2 both visit A, B, C and count as one pattern with two trips, although T2 numbers
    // its stops 10, 20, 30. T4 skips B and becomes a pattern of its own despite the same headsign
    // and direction. T5 has neither headsign nor direction, so the list shows its last stop, 高原,
    // and a dash.
    const QString expected = u("番号\t路線\t行先\t方向\t停留所数\t始発\t終着\t便数\n"
                               "1\t山線\t高原\t-\t2\t駅前\t高原\t1\n"
                               "2\t1 駅前線\t病院\t0\t3\t駅前\t病院\t2\n"
                               "3\t1 駅前線\t駅前\t1\t3\t病院\t駅前\t1\n"
                               "4\t1 駅前線\t病院\t0\t2\t駅前\t病院\t1\n");
    for (const char* feed : {"feed", "feed.zip"}) {
        SCOPED_TRACE(feed);
        const filefaults::Run r = hy3tool({"gtfs", path(u(feed)), "--list"});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, expected);
    }
}

TEST_F(Gtfs, ReadingsOfBothLayoutsReachTheDictionaryAndTheAnnouncements)
{
    if (!speech::readerAvailable())
        GTEST_SKIP() << "MeCab with mecab-ipadic-utf8 is needed to read the announcements";
    // 神戸 here is ゴウド (a place in Aichi), not the city; 日下 the user
    // reads as ニッカ already, and keeps.
    const Files base = oneRoute({{{"S1", "駅前", ""}}, {{"S2", "神戸", ""}}, {{"S3", "日下", ""}}, {{"S4", "高原", ""}}},
                                "高原");
    struct Case {
        const char* layout;
        const char* translations;
    } cases[] = {
        {"GTFS-JP first edition", "trans_id,lang,translation\n神戸,ja-Hrkt,ごうど\n神戸,en,Godo\n日下,ja-Hrkt,くさか\n"
                                  "高原,ja-Hrkt,たかはら\n"},
        {"current, by record_id", "table_name,field_name,language,translation,record_id,record_sub_id,field_value\n"
                                  "stops,stop_name,ja-Hrkt,ごうど,S2,,\nstops,stop_name,en,Godo,S2,,\n"
                                  "stops,stop_name,ja-Hrkt,くさか,S3,,\nstops,stop_name,ja-Hrkt,たかはら,S4,,\n"},
        {"current, by field_value", "table_name,field_name,language,translation,record_id,record_sub_id,field_value\n"
                                    "stops,stop_name,ja-Hrkt,ごうど,,,神戸\nstops,stop_name,ja-Hrkt,くさか,,,日下\n"
                                    "stops,stop_name,ja-Hrkt,たかはら,,,高原\n"},
    };
    // The missing line end is a case of its own: the import has to supply one before its own
    // lines, or the first of them would run into the entry for 大橋.
    const QByteArray userFile = u("# 自分の読み\n日下,ニッカ\n大橋,オオハシ").toUtf8(); // no final line end
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        Files f = base;
        f["translations.txt"] = u(c.translations);
        const QString yomi = config() + QStringLiteral("/tabrino-yomi.txt");
        spit(yomi, userFile);
        const Imported r = importZip(f);
        ASSERT_EQ(r.run.exitCode, 0) << r.run.err.toStdString();
        EXPECT_TRUE(r.run.err.contains(u("2行目: 「日下」の読みは「ニッカ」のままにします（フィードの読みは「クサカ」）")))
            << r.run.err.toStdString();

        const QByteArray merged = slurp(yomi);
        EXPECT_TRUE(merged.startsWith(userFile + '\n')) << "the user's lines stay as they were";
        const QString added = QString::fromUtf8(merged.mid(userFile.size() + 1));
        EXPECT_TRUE(added.startsWith(u"# ")) << added.toStdString();
        // section drops the comment line the tool writes first. 日下 is absent because the user
        // already has a reading for it, and the English rows add nothing, so two new entries are
        // left.
        EXPECT_EQ(added.section(u'\n', 1), u("神戸,ゴウド\n高原,タカハラ\n"));

        // A second import adds nothing and leaves the file alone.
        const Imported again = importZip(f);
        ASSERT_EQ(again.run.exitCode, 0);
        EXPECT_EQ(slurp(yomi), merged);

        // The announcement of 神戸 is read with the operator's reading, as the
        // program reads it: the route's stop names first, then each entry.
        const tapefile::Parsed tape = tapefile::parse(r.tape);
        ASSERT_TRUE(tape.ok());
        // There is one announcement per stop. The first is the greeting at departure and each
        // later one names the stop coming next, so record 1 is about 神戸 and record 2 about 日下.
        ASSERT_EQ(tape.records.size(), 4u);
        EXPECT_EQ(tape.records[0].text, u("ご乗車ありがとうございます。このバスは、高原行きです。"));
        EXPECT_EQ(tape.records[1].text, u("次は、神戸です。"));
        EXPECT_EQ(tape.records[3].text, u("次は、終点、高原です。"));
        // The dictionary and the stop names are state kept by the speech code in this process. The
        // tool's run did not set them here, so both have to be set before reading is called.
        speech::setDictionaryFile(yomi);
        QStringList names;
        for (const hy3::Record& rec : r.records)
            names << rec.name;
        speech::setStopNames(names);
        const QString spoken = speech::soundForm(speech::reading(tape.records[1].text));
        EXPECT_TRUE(spoken.contains(speech::soundForm(u("ゴウド")))) << spoken.toStdString();
        EXPECT_TRUE(speech::soundForm(speech::reading(tape.records[2].text)).contains(speech::soundForm(u("ニッカ"))));
        // Puts the shared speech state back, so neither the next layout nor a later test reads
        // with these names or this dictionary.
        speech::setStopNames({});
        speech::setDictionaryFile(QString());
        QFile::remove(yomi);
    }
}

TEST_F(Gtfs, KatakanaReadingTakesKanaOnly)
{
    // Hiragana becomes katakana, a blank is dropped, and katakana passes unchanged, ー and ヶ
    // included. One kanji is enough to refuse the whole text, as in ひばり丘; Latin letters and an
    // empty text are refused too.
    struct Row {
        const char* in;
        const char* out; // nullptr: refused
    } rows[] = {
        {"しやくしょまえ", "シヤクショマエ"}, {"ゔぁいおりん", "ヴァイオリン"}, {"えき まえ", "エキマエ"},
        {"バスターミナル", "バスターミナル"}, {"ひばりヶおか", "ヒバリヶオカ"}, {"ひばり丘", nullptr},      {"Godo", nullptr},
        {"", nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        const std::optional<QString> got = gtfs::katakanaReading(u(r.in));
        if (r.out)
            EXPECT_EQ(got.value_or(QStringLiteral("(none)")), u(r.out));
        else
            EXPECT_FALSE(got) << got->toStdString();
    }
}

TEST_F(Gtfs, BadFeedsAreRefusedNamingFileAndLine)
{
    auto without = [](Files f, const char* name) {
        f.erase(u(name));
        return f;
    };
    auto with = [](Files f, const char* name, const char* text) {
        f[u(name)] = u(text);
        return f;
    };
    // oneRoute supplies the agency, route and trip files, and the loop below replaces both stop
    // files. 302 stops are one more than the 301 rows of the route fare table, so this is the
    // smallest count to be refused.
    Files long302 = oneRoute({{{"S1", "駅前", ""}}}, "高原");
    {
        QString stops = u("stop_id,stop_name\n"), times = u("trip_id,stop_id,stop_sequence\n");
        for (int i = 1; i <= 302; ++i) {
            stops += QStringLiteral("P%1,停留所%1\n").arg(i);
            times += QStringLiteral("T1,P%1,%1\n").arg(i);
        }
        long302["stops.txt"] = stops;
        long302["stop_times.txt"] = times;
    }
    const Files good = zoneFeed();
    struct Case {
        const char* what;
        Files feed;
        const char* says;
    } cases[] = {
        {"no stops.txt", without(good, "stops.txt"), "stops.txt: フィードにこのファイルがありません"},
        {"no stop_times.txt", without(good, "stop_times.txt"), "stop_times.txt: フィードにこのファイルがありません"},
        {"a stop stops.txt lacks",
         with(good, "stop_times.txt",
              "trip_id,arrival_time,departure_time,stop_id,stop_sequence\nT1,8:00:00,8:00:00,S1,1\n"
              "T1,8:05:00,8:05:00,S2,2\nT1,8:10:00,8:10:00,S99,3\n"),
         "stop_times.txt 4行目: 停留所 stop_id「S99」は stops.txt にありません。"},
        {"302 stops", long302, "stop_times.txt 2行目: この便から始まる系統パターン 1 は停留所が 302 あります。"},
        {"fares in dollars",
         with(good, "fare_attributes.txt",
              "fare_id,price,currency_type,payment_method,transfers\nF200,200,JPY,0,0\nF250,2.50,USD,0,0\n"),
         "fare_attributes.txt 3行目: 運賃の通貨が「USD」です。読めるのは日本円（JPY）の運賃だけです。"},
        {"a quote left open", with(good, "routes.txt", "route_id,route_short_name\nR1,\"1\n"),
         "routes.txt 2行目: 引用符(\")の使い方が正しくありません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // importZip reads whatever 5.hy3 it finds, and out/ has to be empty at the end, so output
        // of an earlier import must be gone first. importZip creates the folder again.
        QDir(path("out")).removeRecursively();
        const Imported r = importZip(c.feed);
        EXPECT_EQ(r.run.exitCode, 1);
        EXPECT_TRUE(r.run.err.contains(u(c.says))) << r.run.err.toStdString();
        EXPECT_TRUE(QDir(path("out")).isEmpty()) << "nothing is written";
    }
}

TEST_F(Gtfs, ZipEntriesAreReadByNameOnlyAndWithinTheBound)
{
    // Entries that name places outside the archive are never written
    // anywhere; the feed is the one folder of GTFS files.
    const Files f = zoneFeed();
    // Three of the four extras are called stops.txt and hold other contents. The feed must still
    // be found in feed/ with its own stops.txt unchanged. notes.txt is left out, so the number of
    // files read equals that of f.
    writeZip(path("feed.zip"), f, QStringLiteral("feed/"),
             {{"../stops.txt", "stop_id,stop_name\nX,外\n"},
              {"/tmp/stops.txt", "stop_id,stop_name\nX,外\n"},
              {"a/b/stops.txt", "stop_id,stop_name\nX,外\n"},
              {"feed/notes.txt", "not GTFS"}});
    const gtfs::FeedFiles read = gtfs::readFeed(path("feed.zip"));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.files.size(), f.size());
    EXPECT_EQ(read.files.at(u"stops.txt"_qs), f.at(u"stops.txt"_qs).toUtf8());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"feed.zip"});

    // GTFS files in two folders: which is the feed cannot be told.
    writeZip(path("two.zip"), f, QStringLiteral("a/"), {{"b/stops.txt", "stop_id,stop_name\n"}});
    EXPECT_TRUE(gtfs::readFeed(path("two.zip")).error.contains(u("複数のフォルダー")));

    // A file that unpacks beyond the bound is refused, whatever is declared.
    Files big = f;
    // Three MiB of line ends shrink to very little in the archive, so the size of the zip gives no
    // hint; the bound has to hold for the unpacked bytes.
    big["stop_times.txt"] = f.at(u"stop_times.txt"_qs) + QString(3 * 1024 * 1024, u'\n');
    writeZip(path("big.zip"), big);
    const gtfs::FeedFiles bomb = gtfs::readFeed(path("big.zip"), 1024 * 1024);
    EXPECT_EQ(bomb.error, u("stop_times.txt が大きすぎます（展開すると 1 MB を超えます）。"));
    EXPECT_TRUE(bomb.files.empty() || !bomb.files.count(u"stop_times.txt"_qs));
}

// The imported route as the program uses it: set on the console, stepped.
class GtfsRoute : public ProgramTest {
protected:
    QTemporaryDir dir;
};

TEST_F(GtfsRoute, TheImportedRouteSetsAndSteps)
{
    writeZip(dir.filePath("feed.zip"), zoneFeed());
    const filefaults::Run r = filefaults::run(
        QStringLiteral(HY3TOOL_PATH), {"--config", configDir.path(), "gtfs", dir.filePath("feed.zip"), "--pattern", "1",
                                       "--route-number", "7", "--out", dir.path()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    startAndWaitForDevices();
    ConsoleWindow& c = prog->console();
    PanelWindow& panel = prog->panel();
    // The tool wrote the route file and the announcements into the same folder, so both settings
    // point there. They are confirmed with OK before the first key, as the route is looked up
    // afterwards.
    prog->options().routeFolder.pathEdit->setText(dir.path());
    prog->options().announcementFolder.pathEdit->setText(dir.path());
    prog->options().onOkClicked();
    c.keypadKeys[10]->click();
    c.keypadKeys[7]->click();
    c.keypadKeys[11]->click();
    c.keypadKeys[1]->click();
    c.keypadResetButton->click();
    // The enabled step button shows that the route was accepted. The checks after it would mean
    // nothing without a route, hence an ASSERT here.
    ASSERT_TRUE(c.stepForwardButton->isEnabled());
    EXPECT_EQ(prog->route().stopCount, 6);
    EXPECT_TRUE(stripShowsAlone(*panel.stopNameStrip, u("本町")));
    c.stepForwardButton->click();
    c.stepForwardButton->click();
    c.stepForwardButton->click(); // at 大橋
    EXPECT_TRUE(stripShowsAlone(*panel.stopNameStrip, u("大橋")));
    // fareCells is indexed by ticket number. At 大橋 ticket 1 from 本町 pays 280 by the rule for R1,
    // ticket 3 from 市役所 pays 250, and ticket 4, handed out here, shows 0: the same figures as in
    // the zone fare test, now seen through the program.
    EXPECT_TRUE(panel.fareCells[1]->value() == DigitValue(280));
    EXPECT_TRUE(panel.fareCells[3]->value() == DigitValue(250));
    EXPECT_TRUE(panel.fareCells[4]->value() == DigitValue(0));
    EXPECT_EQ(prog->tape().entryCount(), 6) << "the announcements were read with the route";
}
