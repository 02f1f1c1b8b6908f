// SPDX-License-Identifier: GPL-3.0-or-later
// Route data file bytes, the route fare table, the file reader and the CSV splitter.
#include "formats/Csv.h"
#include "formats/RouteData.h"
#include "formats/Hy3.h"
#include "formats/RtError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray le16(int v)
{
    QByteArray b;
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
    return b;
}

// One record as raw bytes; columns lists columns 1.. (the rest are 0).
QByteArray recordBytes(const QByteArray& name, int seiri, std::initializer_list<int> columns = {})
{
    QByteArray b = le16(int(name.size())) + name + le16(seiri);
    int c = 0;
    for (int v : columns) {
        b += le16(v);
        ++c;
    }
    for (; c < hy3::kColumns; ++c)
        b += le16(0);
    return b;
}

// The 308-byte stop: 駅前, ticket 1, fare 160 in column 1.
const QByteArray kEkimae = QByteArray::fromHex("040089779" "14F0100A000") + QByteArray(149 * 2, '\0');

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The whole table row by row, to prove that a failure stored nothing.
std::vector<FareRecord> snapshot(const RouteData& d)
{
    std::vector<FareRecord> rows;
    for (int r = 1; r <= RouteData::kRows; ++r)
        rows.push_back(d.fareRecord(r));
    return rows;
}

int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RtError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

// ---- hy3 bytes ---------------------------------------------------------------

TEST(Hy3Bytes, ReadsTheExampleStop)
{
    ASSERT_EQ(kEkimae.size(), 308);
    const QByteArray file = le16(1) + kEkimae;
    ASSERT_EQ(hy3::readCount(file), std::optional<std::int16_t>(1));
    hy3::ReadResult r = hy3::readRecords(file, 1);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.records.size(), 1u);
    const hy3::Record& e = r.records[0];
    EXPECT_EQ(e.name, u("駅前"));
    EXPECT_TRUE(e.nameClean);
    EXPECT_EQ(e.nameBytes, QByteArray::fromHex("8977914F"));
    EXPECT_EQ(e.ticketNumber, 1);
    EXPECT_EQ(e.column(1), 160);
    for (int i = 2; i <= 150; ++i)
        ASSERT_EQ(e.column(i), 0) << i;
    EXPECT_EQ(r.end, file.size());
}

TEST(Hy3Bytes, WritesTheExampleStopByteForByte)
{
    std::array<std::int16_t, 150> columns{};
    columns[0] = 160;
    std::optional<hy3::Record> rec = hy3::makeRecord(u("駅前"), 1, columns);
    ASSERT_TRUE(rec);
    EXPECT_EQ(hy3::write({*rec}), le16(1) + kEkimae);
}

TEST(Hy3Bytes, EveryFieldKeepsItsPlaceAndSign)
{
    // Distinct values in every column catch a shifted offset or a swapped byte order.
    hy3::Record a;
    a.nameBytes = QByteArray::fromHex("8E7396AF835A8393835E815B"); // 市民センター
    a.ticketNumber = -2;
    for (int i = 1; i <= 150; ++i)
        a.column(i) = std::int16_t(i * 217 - 16000);
    hy3::Record b; // empty name
    b.ticketNumber = 32767;
    b.column(150) = -32768;
    b.column(1) = -1;
    const QByteArray file = hy3::write({a, b});
    EXPECT_EQ(file.size(), 2 + (304 + 12) + 304);

    hy3::ReadResult r = hy3::readRecords(file, *hy3::readCount(file));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].name, u("市民センター"));
    EXPECT_EQ(r.records[0].ticketNumber, -2);
    EXPECT_EQ(r.records[0].columns, a.columns);
    EXPECT_EQ(r.records[1].name, QString());
    EXPECT_EQ(r.records[1].ticketNumber, 32767);
    EXPECT_EQ(r.records[1].column(1), -1);
    EXPECT_EQ(r.records[1].column(150), -32768);
    EXPECT_EQ(hy3::write(r.records), file);
}

TEST(Hy3Bytes, EmptyNameMakesA304ByteRecord)
{
    const QByteArray file = le16(1) + recordBytes({}, 5, {170});
    EXPECT_EQ(file.size(), 2 + 304);
    hy3::ReadResult r = hy3::readRecords(file, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.records[0].name.isEmpty());
    EXPECT_EQ(r.records[0].ticketNumber, 5);
    EXPECT_EQ(r.records[0].column(1), 170);
}

TEST(Hy3Bytes, UndecodableNameStillLoads)
{
    const QByteArray file = le16(1) + recordBytes(QByteArray::fromHex("8977FF914F"), 1);
    hy3::ReadResult r = hy3::readRecords(file, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.records[0].nameClean);
    EXPECT_EQ(r.records[0].name, u("駅\uFFFD前"));
    EXPECT_EQ(r.records[0].nameBytes, QByteArray::fromHex("8977FF914F"));
}

TEST(Hy3Bytes, TrailingBytesAreLeftAlone)
{
    const QByteArray file = le16(1) + kEkimae + QByteArray("junk");
    hy3::ReadResult r = hy3::readRecords(file, 1);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.end, file.size() - 4);
}

TEST(Hy3Bytes, NoRecordsForACountOfZeroOrBelow)
{
    const QByteArray file = le16(-3) + kEkimae;
    EXPECT_EQ(hy3::readCount(file), std::optional<std::int16_t>(-3));
    for (int n : {0, -1, -3, -32768}) {
        hy3::ReadResult r = hy3::readRecords(file, n);
        EXPECT_TRUE(r.ok()) << n;
        EXPECT_TRUE(r.records.empty()) << n;
    }
}

TEST(Hy3Bytes, CountNeedsTwoBytes)
{
    EXPECT_FALSE(hy3::readCount(QByteArray()));
    EXPECT_FALSE(hy3::readCount(QByteArray(1, '\x01')));
    EXPECT_EQ(hy3::readCount(QByteArray::fromHex("FFFF")), std::optional<std::int16_t>(-1));
}

namespace {
// A two-stop file; the cut positions below fall into each part of each record.
const QByteArray kTwoStops = le16(2) + recordBytes(QByteArray::fromHex("8977914F"), 1, {0})
                             + recordBytes(QByteArray::fromHex("8E7396F0"), 2, {170, 0});

struct Cut {
    const char* what;
    qsizetype length;
    int record;
    hy3::Field field;
};
// Record 1 spans bytes 2..309 (name 4..7), record 2 spans 310..617 (name 312..315).
const Cut kCuts[] = {
    {"nothing after the count", 2, 1, hy3::Field::NameLength},
    {"half a name length", 3, 1, hy3::Field::NameLength},
    {"inside the first name", 6, 1, hy3::Field::Name},
    {"before SeiriNum", 8, 1, hy3::Field::TicketNumber},
    {"inside SeiriNum", 9, 1, hy3::Field::TicketNumber},
    {"inside the columns", 200, 1, hy3::Field::Columns},
    {"one byte short of record 1", 309, 1, hy3::Field::Columns},
    {"no second record", 310, 2, hy3::Field::NameLength},
    {"inside the second name", 313, 2, hy3::Field::Name},
    {"inside the second SeiriNum", 317, 2, hy3::Field::TicketNumber},
    {"one byte short of the end", 617, 2, hy3::Field::Columns},
};
} // namespace

TEST(Hy3Bytes, ShortFileNeverYieldsRecords)
{
    ASSERT_EQ(kTwoStops.size(), 618);
    ASSERT_TRUE(hy3::readRecords(kTwoStops, 2).ok());
    for (const Cut& c : kCuts) {
        SCOPED_TRACE(c.what);
        hy3::ReadResult r = hy3::readRecords(kTwoStops.left(c.length), 2);
        EXPECT_EQ(r.error, rterr::InputPastEnd);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.records.empty());
        EXPECT_EQ(r.badRecord, c.record);
        EXPECT_EQ(r.badField, c.field);
    }
}

TEST(Hy3Bytes, WriterRefusesWhatTheFormatCannotHold)
{
    hy3::Record longName;
    longName.nameBytes = QByteArray(65536, 'A');
    EXPECT_EQ(errorOf([&] { hy3::write({longName}); }), rterr::Overflow);
    longName.nameBytes.chop(1);
    EXPECT_EQ(hy3::write({longName}).size(), 2 + 304 + 65535);

    std::vector<hy3::Record> many(32768);
    EXPECT_EQ(errorOf([&] { hy3::write(many); }), rterr::Overflow);
    many.pop_back();
    EXPECT_EQ(hy3::readCount(hy3::write(many)), std::optional<std::int16_t>(32767));
}

TEST(Hy3Bytes, EncodeNameRefusesTextOutsideTheCodePage)
{
    EXPECT_EQ(hy3::encodeName(u("駅前")), std::optional<QByteArray>(QByteArray::fromHex("8977914F")));
    EXPECT_EQ(hy3::encodeName(u("ｽｸﾛｰﾙ")), std::optional<QByteArray>(QByteArray::fromHex("BDB8DBB0D9")));
    EXPECT_EQ(hy3::encodeName(QString()), std::optional<QByteArray>(QByteArray()));
    EXPECT_FALSE(hy3::encodeName(u("한국")));
    EXPECT_FALSE(hy3::encodeName(u("駅前😀")));
    EXPECT_EQ(hy3::encodeName(u("?")), std::optional<QByteArray>(QByteArray("?")));
}

// ---- the fare table ------------------------------------------------------------

TEST(FareTable, StartsEmpty)
{
    RouteData d;
    EXPECT_TRUE(d.routeNumber.isEmpty());
    EXPECT_EQ(d.section, 0);
    EXPECT_EQ(d.stopIndex, 0);
    EXPECT_EQ(d.stopCount, 0);
    for (int r = 1; r <= 301; ++r)
        ASSERT_EQ(d.fareRecord(r), FareRecord{}) << r;
}

TEST(FareTable, SetFieldStoresEachColumnInItsField)
{
    RouteData d;
    d.setField(7, 1, u("市役所前"));
    d.setField(7, 2, 12);
    d.setField(7, 3, 170);
    d.setField(7, 26, -1);
    d.setField(7, 152, 32767);
    d.setField(301, 151, -32768);
    d.setField(1, 1, 42);       // a number stored as text
    d.setField(1, 2, u(" 9 ")); // a text stored as a number
    const FareRecord& r = d.fareRecord(7);
    EXPECT_EQ(r.stopName, u("市役所前"));
    EXPECT_EQ(r.ticketNumber, 12);
    EXPECT_EQ(r.column(1), 170);
    EXPECT_EQ(r.column(24), -1);
    EXPECT_EQ(r.column(150), 32767);
    EXPECT_EQ(d.fareRecord(301).column(149), -32768);
    EXPECT_EQ(d.fareRecord(1).stopName, u("42"));
    EXPECT_EQ(d.fareRecord(1).ticketNumber, 9);
    // Nothing else moved.
    FareRecord expected7;
    expected7.stopName = u("市役所前");
    expected7.ticketNumber = 12;
    expected7.column(1) = 170;
    expected7.column(24) = -1;
    expected7.column(150) = 32767;
    EXPECT_EQ(r, expected7);
    EXPECT_EQ(d.fareRecord(6), FareRecord{});
    EXPECT_EQ(d.fareRecord(8), FareRecord{});
}

TEST(FareTable, FailedStoreLeavesTableAsItWas)
{
    struct Case {
        int row, column;
        long long value;
        int error;
    };
    const Case cases[] = {
        {0, 2, 1, rterr::SubscriptOutOfRange},      {302, 2, 1, rterr::SubscriptOutOfRange},
        {-1, 3, 1, rterr::SubscriptOutOfRange},     {1, 0, 1, rterr::SubscriptOutOfRange},
        {1, 153, 1, rterr::SubscriptOutOfRange},    {302, 1, 1, rterr::SubscriptOutOfRange},
        {1, 2, 32768, rterr::Overflow},             {1, 3, -32769, rterr::Overflow},
        {301, 152, 100000, rterr::Overflow},        {5, 2, 1LL << 40, rterr::Overflow},
    };
    RouteData d;
    d.setField(1, 1, u("駅前"));
    d.setField(1, 2, 1);
    d.setField(1, 3, 160);
    d.setField(301, 152, 5);
    const std::vector<FareRecord> before = snapshot(d);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << "," << c.value);
        EXPECT_EQ(errorOf([&] { d.setField(c.row, c.column, c.value); }), c.error);
        EXPECT_EQ(snapshot(d), before);
    }
    // Texts: out of range, too big for 16 bits, not a number at all.
    EXPECT_EQ(errorOf([&] { d.setField(302, 1, u("x")); }), rterr::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { d.setField(1, 2, u("40000")); }), rterr::Overflow);
    EXPECT_EQ(errorOf([&] { d.setField(1, 2, u("99999999999999999999999")); }), rterr::Overflow);
    EXPECT_EQ(errorOf([&] { d.setField(1, 3, u("abc")); }), 13);
    EXPECT_EQ(snapshot(d), before);
}

TEST(FareTable, RowsAndColumnsOutsideTheTableFail)
{
    RouteData d;
    EXPECT_EQ(errorOf([&] { d.fareRecord(0); }), rterr::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { d.fareRecord(302); }), rterr::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { d.fareRecord(1).column(0); }), rterr::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { d.fareRecord(1).column(151); }), rterr::SubscriptOutOfRange);
    EXPECT_EQ(errorOf([&] { d.fareRecord(301).column(150); }), 0);
}

TEST(FareTable, ClearEmptiesEveryRow)
{
    RouteData d;
    for (int r = 1; r <= 301; r += 50) {
        d.setField(r, 1, u("名"));
        d.setField(r, 2, r);
        d.setField(r, 152, -1);
    }
    d.clearTable();
    for (int r = 1; r <= 301; ++r)
        ASSERT_EQ(d.fareRecord(r), FareRecord{}) << r;
}

// ---- file names ------------------------------------------------------------------

TEST(FareFileName, RouteNumberReadAsNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"007", "7.hy3"},  {"00012", "12.hy3"}, {"12", "12.hy3"}, {"", "0.hy3"},
        {"0", "0.hy3"},    {"00000", "0.hy3"},  {"  35", "35.hy3"}, {"1 2", "12.hy3"},
        {"12a", "12.hy3"}, {"abc", "0.hy3"},    {"99999", "99999.hy3"}, {"-7", "7.hy3"},
        {"123456789012345678901234567890", "123456789012345678901234567890.hy3"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(RouteData::routeFileName(u(in)), u(out)) << in;
}

TEST(FareFileName, FolderJoining)
{
    const std::tuple<const char*, const char*> cases[] = {
        {"", "7.hy3"},
        {"/data/routes", "/data/routes/7.hy3"},
        {"/data/routes/", "/data/routes/7.hy3"},
        {"C:\\fare\\", "C:\\fare\\7.hy3"},
        {"C:\\fare", "C:\\fare\\7.hy3"},
        {"data\\routes", "data\\routes\\7.hy3"},
        {"/data\\routes", "/data\\routes/7.hy3"},
        {"data", "data/7.hy3"},
        {"/", "/7.hy3"},
    };
    for (const auto& [folder, joined] : cases)
        EXPECT_EQ(RouteData::joinFolder(u(folder), u("7.hy3")), u(joined)) << folder;
}

// ---- reading files into the table ----------------------------------------------

class FareFileTest : public testing::Test {
protected:
    QTemporaryDir dir;

    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    static QByteArray route(int n, const QString& prefix, int base)
    {
        std::vector<hy3::Record> recs;
        for (int e = 1; e <= n; ++e) {
            std::array<std::int16_t, 150> columns{};
            for (int i = 1; i < e && i <= 150; ++i)
                columns[size_t(i - 1)] = std::int16_t(base + 10 * (e - i));
            columns[149] = std::int16_t(e);
            recs.push_back(*hy3::makeRecord(prefix + QString::number(e), std::int16_t(e), columns));
        }
        return hy3::write(recs);
    }

    static void load(RouteData& d, const QString& path)
    {
        RouteData::FareFile f = RouteData::FareFile::open(path);
        d.stopCount = f.count();
        f.transfer(d);
    }
};

TEST_F(FareFileTest, ExampleFileFillsRowOneOnly)
{
    RouteData d;
    load(d, put("1.hy3", route(20, u("前の停留所"), 200)));
    load(d, put("2.hy3", le16(1) + kEkimae));
    EXPECT_EQ(d.stopCount, 1);
    EXPECT_EQ(d.fareRecord(1).stopName, u("駅前"));
    EXPECT_EQ(d.fareRecord(1).ticketNumber, 1);
    EXPECT_EQ(d.fareRecord(1).column(1), 160);
    for (int r = 2; r <= 301; ++r)
        ASSERT_EQ(d.fareRecord(r), FareRecord{}) << r;
}

TEST_F(FareFileTest, ShorterRouteLeavesNoTraceOfLongerOne)
{
    RouteData d;
    load(d, put("30.hy3", route(30, u("長い系統"), 300)));
    ASSERT_EQ(d.fareRecord(30).stopName, u("長い系統30"));
    load(d, put("5.hy3", route(5, u("短い系統"), 170)));
    EXPECT_EQ(d.stopCount, 5);
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(d.fareRecord(r).stopName, u("短い系統") + QString::number(r));
        EXPECT_EQ(d.fareRecord(r).ticketNumber, r);
        EXPECT_EQ(d.fareRecord(r).column(150), r);
    }
    EXPECT_EQ(d.fareRecord(5).column(1), 170 + 40);
    EXPECT_EQ(d.fareRecord(5).column(5), 0);
    for (int r = 6; r <= 301; ++r)
        ASSERT_EQ(d.fareRecord(r), FareRecord{}) << r;
}

TEST_F(FareFileTest, UndecodableNameLoadsAsReplacement)
{
    RouteData d;
    load(d, put("3.hy3", le16(2) + recordBytes(QByteArray::fromHex("81208977"), 1) + recordBytes("A", 2, {150})));
    EXPECT_EQ(d.fareRecord(1).stopName, u("\uFFFD 駅"));
    EXPECT_EQ(d.fareRecord(2).stopName, u("A"));
    EXPECT_EQ(d.fareRecord(2).column(1), 150);
}

TEST_F(FareFileTest, MoreThan301StopsFillTheTableThenFail)
{
    RouteData d;
    RouteData::FareFile f = RouteData::FareFile::open(put("9.hy3", route(305, u("停"), 100)));
    EXPECT_EQ(f.count(), 305);
    EXPECT_EQ(errorOf([&] { f.transfer(d); }), rterr::SubscriptOutOfRange);
    for (int r = 1; r <= 301; ++r) {
        ASSERT_EQ(d.fareRecord(r).stopName, u("停") + QString::number(r)) << r;
        ASSERT_EQ(d.fareRecord(r).column(150), r) << r;
    }
    EXPECT_EQ(d.fareRecord(301).ticketNumber, 301);
}

TEST_F(FareFileTest, CountsTheRouteSetRefusesReadNothing)
{
    // Zero and negative counts: open succeeds and says so; nothing is read yet.
    for (int n : {0, -1, -32768}) {
        RouteData::FareFile f = RouteData::FareFile::open(put("n.hy3", le16(n) + kEkimae));
        EXPECT_EQ(f.count(), n);
    }
}

TEST_F(FareFileTest, ShortFileLeavesTheTableUntouched)
{
    RouteData d;
    load(d, put("4.hy3", route(8, u("元の系統"), 220)));
    const std::vector<FareRecord> before = snapshot(d);
    for (const Cut& c : kCuts) {
        SCOPED_TRACE(c.what);
        RouteData::FareFile f = RouteData::FareFile::open(put("cut.hy3", kTwoStops.left(c.length)));
        EXPECT_EQ(f.count(), 2);
        EXPECT_EQ(errorOf([&] { f.transfer(d); }), rterr::InputPastEnd);
        EXPECT_EQ(f.incompleteRecord(), c.record);
        EXPECT_EQ(snapshot(d), before);
    }
}

TEST_F(FareFileTest, OpenFailuresCarryTheirNumbers)
{
    const QString missing = dir.filePath("77.hy3");
    struct Case {
        const char* what;
        QString path;
        int error;
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    const Case cases[] = {
        {"missing file", missing, rterr::FileNotFound},
        {"missing folder", dir.filePath("nowhere/7.hy3"), rterr::PathNotFound},
        {"missing folders", dir.filePath("a/b/7.hy3"), rterr::PathNotFound},
        {"a file as folder", put("plain", "x") + "/7.hy3", rterr::PathNotFound},
        {"a folder as file", dir.filePath("sub"), rterr::PathFileAccess},
        {"count cut to one byte", put("one.hy3", QByteArray(1, '\x02')), rterr::InputPastEnd},
        {"empty file", put("empty.hy3", QByteArray()), rterr::InputPastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf([&] { RouteData::FareFile::open(c.path); }), c.error);
    }
    // The existence check must not leave a new file behind.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_FALSE(QFile::exists(dir.filePath("nowhere")));
}

TEST_F(FareFileTest, FileNameAndFolderFindTheFile)
{
    put("7.hy3", le16(1) + kEkimae);
    RouteData d;
    d.routeNumber = u("007");
    load(d, RouteData::joinFolder(dir.path(), RouteData::routeFileName(d.routeNumber)));
    EXPECT_EQ(d.fareRecord(1).stopName, u("駅前"));
    EXPECT_EQ(d.routeNumber, u("007"));
}

// ---- CSV -------------------------------------------------------------------------

namespace {
struct CsvRow {
    QStringList fields;
    int line;
    bool blank = false;
    bool malformed = false;
};
struct CsvCase {
    const char* what;
    QString text;
    std::vector<CsvRow> rows;
};
} // namespace

TEST(Csv, SplitsFieldsAndLines)
{
    const CsvCase cases[] = {
        {"empty text", u(""), {}},
        {"one line without line end", u("a,b,c"), {{{"a", "b", "c"}, 1}}},
        {"LF line ends", u("a,b\nc,d\n"), {{{"a", "b"}, 1}, {{"c", "d"}, 2}}},
        {"CR LF line ends", u("a,b\r\nc,d\r\n"), {{{"a", "b"}, 1}, {{"c", "d"}, 2}}},
        {"blank lines are reported",
         u("a\n\r\n\nb"),
         {{{"a"}, 1}, {{""}, 2, true}, {{""}, 3, true}, {{"b"}, 4}}},
        {"a lone line end", u("\n"), {{{""}, 1, true}}},
        {"quoted comma", u("\"x,y\",z\n"), {{{"x,y", "z"}, 1}}},
        {"doubled quotes", u("\"he said \"\"hi\"\"\",2"), {{{"he said \"hi\"", "2"}, 1}}},
        {"quoted LF spans lines",
         u("\"one\ntwo\",b\nc\n"),
         {{{"one\ntwo", "b"}, 1}, {{"c"}, 3}}},
        {"quoted CR LF is kept", u("\"a\r\nb\"\r\nc"), {{{"a\r\nb"}, 1}, {{"c"}, 3}}},
        {"empty quoted field is not blank", u("\"\"\n"), {{{""}, 1}}},
        {"trailing comma", u("a,\n"), {{{"a", ""}, 1}}},
        {"trailing comma at the very end", u("a,"), {{{"a", ""}, 1}}},
        {"only commas", u(",,\n"), {{{"", "", ""}, 1}}},
        {"blanks are kept", u(" a , b "), {{{" a ", " b "}, 1}}},
        {"quote inside unquoted field", u("a\"b,c"), {{{"a\"b", "c"}, 1}}},
        {"lone CR is text", u("a\rb,c"), {{{"a\rb", "c"}, 1}}},
        {"Japanese text", u("駅前,「東口」\n"), {{{"駅前", "「東口」"}, 1}}},
        {"quote left open", u("x\n\"open,end\nmore"), {{{"x"}, 1}, {{"open,end\nmore"}, 2, false, true}}},
        {"text after closing quote", u("\"ab\"c,d"), {{{"abc", "d"}, 1, false, true}}},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<csv::Row> rows = csv::parse(c.text);
        ASSERT_EQ(rows.size(), c.rows.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(rows[k].fields, c.rows[k].fields);
            EXPECT_EQ(rows[k].line, c.rows[k].line);
            EXPECT_EQ(rows[k].blank, c.rows[k].blank);
            EXPECT_EQ(rows[k].malformed, c.rows[k].malformed);
        }
    }
}

TEST(Csv, WriterQuotesOnlyWhenNeededAndReadsBack)
{
    const std::pair<const char*, const char*> fields[] = {
        {"plain", "plain"},     {"", ""},
        {"a,b", "\"a,b\""},     {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"x\ny", "\"x\ny\""},   {"x\ry", "\"x\ry\""},
        {" 駅前 ", " 駅前 "},   {"\"", "\"\"\"\""},
    };
    QStringList all;
    for (const auto& [in, out] : fields) {
        EXPECT_EQ(csv::formatField(u(in)), u(out)) << in;
        all.append(u(in));
    }
    const QString line = csv::formatRow(all);
    const std::vector<csv::Row> rows = csv::parse(line + u("\r\n") + line);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].fields, all);
    EXPECT_EQ(rows[1].fields, all);
    EXPECT_FALSE(rows[1].malformed);
}

TEST(Csv, ManyRowsKeepTheirLineNumbers)
{
    QString text;
    for (int k = 0; k < 20000; ++k)
        text += u("\"停留所,") + QString::number(k) + u("\",170,0\r\n");
    const std::vector<csv::Row> rows = csv::parse(text);
    ASSERT_EQ(rows.size(), 20000u);
    EXPECT_EQ(rows.back().fields, (QStringList{u("停留所,19999"), u("170"), u("0")}));
    EXPECT_EQ(rows.back().line, 20000);
}

TEST(FareFileName, NumberAndFileNameReadTheTextAlike)
{
    const std::pair<const char*, long long> rows[] = {
        {"007", 7}, {"00012", 12}, {"1 2", 12}, {"", 0}, {" 35x", 35}, {"99999999999", 2147483647LL}};
    for (auto [text, number] : rows) {
        SCOPED_TRACE(text);
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(RouteData::leadingNumber(t, 2147483647LL), number);
        if (number < 2147483647LL) {
            EXPECT_EQ(RouteData::routeFileName(t), QString::number(number) + QStringLiteral(".hy3"));
        }
    }
    EXPECT_EQ(RouteData::leadingNumber(QStringLiteral("999"), 1000), 999);
    EXPECT_EQ(RouteData::leadingNumber(QStringLiteral("12345"), 1000), 1000);
}
