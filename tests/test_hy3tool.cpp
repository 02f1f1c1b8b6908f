// SPDX-License-Identifier: GPL-3.0-or-later
// The route data tool, run as a real process, and the sample routes it builds.
#include "FileFaults.h"
#include "formats/Cp932.h"
#include "formats/Csv.h"
#include "formats/RouteData.h"
#include "formats/Hy3.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun hy3tool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(HY3TOOL_PATH), args);
    ToolRun r;
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "hy3tool did not finish: " << args.join(' ').toStdString();
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray slurp(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void spit(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

QByteArray record(const QByteArray& name, int seiri, int col1 = 0)
{
    QByteArray b = le16(int(name.size())) + name + le16(seiri) + le16(col1);
    return b + QByteArray(149 * 2, '\0');
}

QStringList sampleRoutes()
{
    const QDir dir(QStringLiteral(TABRINO_SOURCE_DIR "/examples/routes"));
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

QString header()
{
    QString h = u("停留所名,整理券番号");
    for (int i = 1; i <= 150; ++i)
        h += u',' + QString::number(i);
    return h;
}

// A CSV line for one stop: name, ticket, then the given columns, the rest 0.
QString line(const QString& name, const QString& seiri, QStringList columns = {})
{
    while (columns.size() < 150)
        columns.append(u("0"));
    return csv::formatRow(QStringList{name, seiri} + columns);
}

// A stop as a test expects it: the columns given, 0 elsewhere.
struct Stop {
    QString name;
    int ticket = 0;
    std::vector<std::pair<int, int>> columns; // (column 1..150, value)
};

// The records of a route file as the program's reader takes them.
std::vector<hy3::Record> stopsIn(const QByteArray& file)
{
    const std::optional<std::int16_t> n = hy3::readCount(file);
    if (!n) {
        ADD_FAILURE() << "no stop count";
        return {};
    }
    const hy3::ReadResult r = hy3::readRecords(file, *n);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.end, file.size());
    return r.records;
}

void expectStops(const std::vector<hy3::Record>& got, const std::vector<Stop>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE("stop " + std::to_string(k + 1));
        EXPECT_EQ(got[k].name, want[k].name);
        EXPECT_TRUE(got[k].nameClean);
        EXPECT_EQ(got[k].ticketNumber, want[k].ticket);
        std::array<std::int16_t, hy3::kColumns> columns{};
        for (const auto& [c, v] : want[k].columns)
            columns[size_t(c - 1)] = std::int16_t(v);
        EXPECT_EQ(got[k].columns, columns);
    }
}

const QByteArray kBom("\xEF\xBB\xBF");

class Hy3Tool : public testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // Loads a route file the way the program does.
    static void load(RouteData& d, const QString& file)
    {
        RouteData::FareFile f = RouteData::FareFile::open(file);
        d.stopCount = f.count();
        f.transfer(d);
    }

    // Stops in running order with their ticket numbers 1, 2, …, fares that rise
    // with distance, and no fare for a ticket not issued yet.
    static void expectUsableRoute(const RouteData& d)
    {
        const int n = d.stopCount;
        ASSERT_GE(n, 2); // the first stop can only start a run with a second one after it
        ASSERT_LE(n, 301);
        for (int r = 1; r <= n; ++r) {
            const FareRecord& s = d.fareRecord(r);
            ASSERT_FALSE(s.stopName.isEmpty()) << r;
            ASSERT_EQ(s.ticketNumber, r) << r;
            for (int i = 1; i <= 24; ++i) {
                if (i >= r) {
                    // Nobody holds ticket i yet at stop r.
                    ASSERT_EQ(s.column(i), 0) << r << "/" << i;
                    continue;
                }
                ASSERT_GT(s.column(i), 0) << r << "/" << i;
                // The fare never falls with distance: later boarding pays no more.
                if (i > 1) {
                    ASSERT_LE(s.column(i), s.column(i - 1)) << r << "/" << i;
                }
                if (r > i + 1) {
                    ASSERT_GE(s.column(i), d.fareRecord(r - 1).column(i)) << r << "/" << i;
                }
            }
        }
    }
};

} // namespace

TEST_F(Hy3Tool, EverySampleRouteRoundTripsByteForByte)
{
    const QStringList routes = sampleRoutes();
    ASSERT_GE(routes.size(), 3);
    for (const QString& csvPath : routes) {
        SCOPED_TRACE(csvPath.toStdString());
        const QString base = QFileInfo(csvPath).completeBaseName();
        const QString a = path(base + ".hy3"), back = path(base + ".csv"), b = path(base + "b.hy3");
        ToolRun r = hy3tool({"to-hy3", csvPath, a});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        r = hy3tool({"check", a});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = hy3tool({"to-csv", a, back});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(slurp(back), slurp(csvPath));
        ASSERT_EQ(hy3tool({"to-hy3", back, b}).exitCode, 0);
        EXPECT_EQ(slurp(b), slurp(a));
        // The build turned the same source into examples/<route>.hy3.
        EXPECT_EQ(slurp(QStringLiteral(TABRINO_SOURCE_DIR "/examples/") + base + ".hy3"), slurp(a));
    }
}

TEST_F(Hy3Tool, ForeignFileRoundTripsByteForByte)
{
    // Names that need CSV quoting, half-width kana, NEC symbols, an empty name,
    // negative and extreme values: a file not written from one of our CSVs.
    QByteArray file = le16(5);
    file += record(QByteArray::fromHex("8977914F2C22938C22"), 1, -1);     // 駅前,"東"
    file += record(QByteArray::fromHex("BDB8DBB0D9"), -32768, 32767);      // ｽｸﾛｰﾙ
    file += record(QByteArray(), 0, 170);
    file += record(QByteArray::fromHex("8740938C0D0A8B9E"), 4, -32768);   // ①東 CR LF 京
    file += record(QByteArray(" lead and trail "), 5, 0);
    const QString a = path("x.hy3"), c = path("x.csv"), b = path("y.hy3");
    spit(a, file);
    ToolRun r = hy3tool({"to-csv", a, c});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(hy3tool({"to-hy3", c, b}).exitCode, 0);
    EXPECT_EQ(slurp(b), file);
    const QString text = QString::fromUtf8(slurp(c));
    EXPECT_TRUE(text.startsWith(header() + u'\n'));
    EXPECT_TRUE(text.contains(u("\"駅前,\"\"東\"\"\",1,-1,0,")));
}

TEST_F(Hy3Tool, SampleRoutesAreUsableRoutes)
{
    const QStringList routes = sampleRoutes();
    QSet<QString> names;
    for (const QString& csvPath : routes)
        names.insert(QFileInfo(csvPath).completeBaseName());
    ASSERT_TRUE(names.contains("1") && names.contains("12") && names.contains("35"));

    for (const QString& csvPath : routes) {
        const QString base = QFileInfo(csvPath).completeBaseName();
        SCOPED_TRACE(base.toStdString());
        EXPECT_EQ(RouteData::routeFileName(base), base + ".hy3"); // no leading zeros
        const QString file = path(base + ".hy3");
        ASSERT_EQ(hy3tool({"to-hy3", csvPath, file}).exitCode, 0);
        RouteData d;
        load(d, file);
        expectUsableRoute(d);
    }
}

TEST_F(Hy3Tool, SampleRouteContents)
{
    const QString src = QStringLiteral(TABRINO_SOURCE_DIR "/examples/routes/");
    RouteData r1, r12, r35;
    const std::pair<const char*, RouteData*> routes[] = {{"1", &r1}, {"12", &r12}, {"35", &r35}};
    for (auto [route, d] : routes) {
        const QString file = path(QString::fromLatin1(route) + ".hy3");
        ASSERT_EQ(hy3tool({"to-hy3", src + route + ".csv", file}).exitCode, 0);
        load(*d, file);
    }

    // Route 1: a city route of at least 12 stops, rising fares, nothing past column 24.
    ASSERT_GE(r1.stopCount, 12);
    EXPECT_EQ(r1.fareRecord(1).stopName, u("駅前"));
    EXPECT_EQ(r1.fareRecord(2).column(1), 170);
    EXPECT_GT(r1.fareRecord(r1.stopCount).column(1), r1.fareRecord(2).column(1));
    for (int r = 1; r <= r1.stopCount; ++r)
        for (int c = 25; c <= 150; ++c)
            ASSERT_EQ(r1.fareRecord(r).column(c), 0) << r << "/" << c;

    // Route 12: names long enough to scroll, with the characters the strip turns.
    int longNames = 0;
    bool bar = false, bracket = false, stop = false;
    for (int r = 1; r <= r12.stopCount; ++r) {
        const QString& name = r12.fareRecord(r).stopName;
        longNames += name.size() >= 7;
        bar |= name.contains(u("ー"));
        bracket |= name.contains(u("「")) || name.contains(u("（"));
        stop |= name.contains(u("。"));
    }
    EXPECT_GE(longNames, r12.stopCount - 1);
    EXPECT_TRUE(bar);
    EXPECT_TRUE(bracket);
    EXPECT_TRUE(stop);

    // Route 35: column 100 chooses the stepping sound, and all three sounds occur.
    QSet<int> sounds;
    for (int r = 1; r <= r35.stopCount; ++r) {
        const int v = r35.fareRecord(r).column(100);
        EXPECT_TRUE(v >= 1 && v <= 3) << r;
        sounds.insert(v);
    }
    EXPECT_EQ(sounds, (QSet<int>{1, 2, 3}));
}

TEST_F(Hy3Tool, CheckTellsGoodFromBadFiles)
{
    const QByteArray ekimae = record(QByteArray::fromHex("8977914F"), 1);
    const QByteArray shiyakusho = record(QByteArray::fromHex("8E7396F08F8A914F"), 2, 170);
    QByteArray many = le16(302);
    for (int k = 0; k < 302; ++k)
        many += record("A", k + 1);
    struct Case {
        const char* what;
        QByteArray file;
        int exitCode;
        const char* says; // part of the message
    };
    const Case cases[] = {
        {"good two stops", le16(2) + ekimae + shiyakusho, 0, "check.hy3: 2 停留所"},
        {"301 stops is still good", many.left(2 + 301 * 305).replace(0, 2, le16(301)), 0, "check.hy3: 301 停留所"},
        {"empty file", QByteArray(), 1, "停留所数"},
        {"count cut short", QByteArray(1, '\x02'), 1, "停留所数"},
        {"second record cut short", le16(2) + ekimae + shiyakusho.left(100), 1, "第2停留所"},
        {"first name cut short", le16(2) + ekimae.left(4), 1, "第1停留所"},
        {"negative count", le16(-2) + ekimae + shiyakusho, 1, "負"},
        {"count of zero", le16(0), 1, "が0"},
        {"more than 301", many, 1, "301"},
        {"undecodable name", le16(2) + ekimae + record(QByteArray::fromHex("8977FF"), 2), 1, "第2停留所"},
        {"bytes after the records", le16(2) + ekimae + shiyakusho + QByteArray(2, '\0'), 1, "余分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("check.hy3");
        spit(file, c.file);
        const ToolRun r = hy3tool({"check", file});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE((r.out + r.err).contains(u(c.says))) << (r.out + r.err).toStdString();
        if (c.exitCode != 0) {
            EXPECT_FALSE(r.err.isEmpty());
        }
    }
    EXPECT_EQ(hy3tool({"check", path("absent.hy3")}).exitCode, 1);
}

TEST_F(Hy3Tool, ToHy3RefusesABadLineAndWritesNothing)
{
    const QString good = line(u("駅前"), "1");
    struct Case {
        const char* what;
        QString text;
        const char* says;
    };
    QStringList tooMany;
    tooMany.fill(u("0"), 151);
    const Case cases[] = {
        {"too many fields", header() + "\n" + good + "\n" + line(u("市役所前"), "2", tooMany) + "\n", "3行目"},
        {"too many fields, the extra one blank but the one before not", header() + "\n" + good + "\n"
             + line(u("市役所前"), "2", tooMany) + ",\n", "3行目"},
        {"a typo in the first stop's ticket number is no header", line(u("駅前"), "1a") + "\n", "1行目"},
        {"a second header further down", header() + "\n" + good + "\n" + header() + "\n", "3行目"},
        {"not an integer", header() + "\n" + good + "\n" + line(u("市役所前"), "2", {"abc"}) + "\n", "3行目"},
        {"a fraction", header() + "\n" + good + "\n" + line(u("市役所前"), "2", {"170.5"}) + "\n", "3行目"},
        {"above 16 bits", header() + "\n" + good + "\n" + line(u("市役所前"), "2", {"32768"}) + "\n", "3行目"},
        {"below 16 bits", header() + "\n" + good + "\n" + line(u("市役所前"), "-32769") + "\n", "3行目"},
        {"far too big", header() + "\n" + good + "\n" + line(u("市役所前"), "2", {"99999999999999999999"}) + "\n", "3行目"},
        {"name outside code page 932", header() + "\n" + good + "\n" + line(u("서울역"), "2") + "\n", "3行目"},
        {"emoji in the name", header() + "\n" + good + "\r\n" + line(u("駅前🚌"), "2") + "\r\n", "3行目"},
        {"quote left open", header() + "\n" + good + "\n" + u("\"市役所前,2") + "\n", "3行目"},
        {"nothing at all", QString(), "見出し"},
        {"nothing but empty spreadsheet rows", u(",,,,\r\n,,,,\r\n"), "見出し"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString in = path("in.csv"), out = path("out.hy3");
        spit(in, c.text.toUtf8());
        spit(out, "previous");
        const ToolRun r = hy3tool({"to-hy3", in, out});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(u(c.says))) << r.err.toStdString();
        EXPECT_EQ(slurp(out), QByteArray("previous"));
    }

    // A UTF-8 header over a Shift_JIS line: neither reading takes the whole
    // file; refused at the line where UTF-8 stops, nothing written.
    spit(path("sjis.csv"), header().toUtf8() + "\n" + QByteArray::fromHex("8977914F") + ",1\n");
    const ToolRun r = hy3tool({"to-hy3", path("sjis.csv"), path("new.hy3")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(u("2行目"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("new.hy3")));
}

TEST_F(Hy3Tool, ToHy3AcceptsBoundariesBomAndBlankLines)
{
    const QString text = u("\uFEFF") + header() + "\r\n" + line(u("駅前"), "-32768", {"32767", " 5 ", "+7"}) + "\r\n\r\n"
                         + line(u("市役所前"), "2", {"170"}) + "\r\n\r\n";
    spit(path("in.csv"), text.toUtf8());
    const ToolRun r = hy3tool({"to-hy3", path("in.csv"), path("out.hy3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    RouteData d;
    load(d, path("out.hy3"));
    EXPECT_EQ(d.stopCount, 2);
    EXPECT_EQ(d.fareRecord(1).stopName, u("駅前"));
    EXPECT_EQ(d.fareRecord(1).ticketNumber, -32768);
    EXPECT_EQ(d.fareRecord(1).column(1), 32767);
    EXPECT_EQ(d.fareRecord(1).column(2), 5);
    EXPECT_EQ(d.fareRecord(1).column(3), 7);
    EXPECT_EQ(d.fareRecord(2).stopName, u("市役所前"));
    EXPECT_EQ(d.fareRecord(2).column(1), 170);
}

TEST_F(Hy3Tool, ToCsvRefusesNamesThatWouldNotComeBack)
{
    // ED 40 decodes to 纊, which encodes back as FA 5C; FF does not decode at all.
    const QByteArray ekimae = record(QByteArray::fromHex("8977914F"), 1);
    struct Case {
        const char* what;
        QByteArray file;
        const char* says;
    };
    const Case cases[] = {
        {"duplicate code", le16(2) + ekimae + record(QByteArray::fromHex("ED40"), 2), "第2停留所"},
        {"undecodable byte", le16(3) + ekimae + ekimae + record(QByteArray::fromHex("FF"), 3), "第3停留所"},
        {"record cut short", le16(2) + ekimae + ekimae.left(10), "第2停留所"},
        {"negative count", le16(-1), "負"},
        {"bytes after the records", le16(1) + ekimae + "x", "余分"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(path("in.hy3"), c.file);
        const ToolRun r = hy3tool({"to-csv", path("in.hy3"), path("out.csv")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(u(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.csv")));
    }
}

TEST_F(Hy3Tool, AFullDiskFailsTheConversionAndKeepsTheOldOutput)
{
    const QString csvIn = path("in.csv"), hy3In = path("in.hy3");
    spit(csvIn, (header() + "\n" + line(u("駅前"), "1", {"160"}) + "\n" + line(u("市役所前"), "2", {"170"}) + "\n").toUtf8());
    ASSERT_EQ(hy3tool({"to-hy3", csvIn, hy3In}).exitCode, 0);
    const qint64 hy3Size = QFileInfo(hy3In).size();
    ASSERT_GT(hy3Size, 600);
    struct Case {
        const char* what;
        QStringList args;
        rlim_t room;
    };
    const Case cases[] = {
        {"to-hy3, no room", {"to-hy3", csvIn, path("out")}, 0},
        {"to-hy3, room for part", {"to-hy3", csvIn, path("out")}, rlim_t(hy3Size / 2)},
        {"to-csv, no room", {"to-csv", hy3In, path("out")}, 0},
        {"to-csv, room for part", {"to-csv", hy3In, path("out")}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(path("out"), "previous");
        const filefaults::Run r = filefaults::run(QStringLiteral(HY3TOOL_PATH), c.args, c.room);
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(u("書き込めません"))) << r.err.toStdString();
        EXPECT_EQ(slurp(path("out")), QByteArray("previous"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no half-written file is left";
        // The same conversion with room to spare.
        EXPECT_EQ(filefaults::run(QStringLiteral(HY3TOOL_PATH), c.args).exitCode, 0);
        EXPECT_NE(slurp(path("out")), QByteArray("previous"));
    }
}

TEST_F(Hy3Tool, AnInputThatIsNoPlainFileIsRefusedAtOnce)
{
    filefaults::FifoWatchdog fifo(path("fifo"));
    ASSERT_TRUE(fifo.created());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero")));
    ASSERT_TRUE(filefaults::makeSparseFile(path("sparse"), 3LL * 1024 * 1024 * 1024));
    for (const char* name : {"fifo", "zero", "sparse"}) {
        for (const char* command : {"check", "to-csv", "to-hy3"}) {
            SCOPED_TRACE(std::string(command) + " " + name);
            QStringList args{u(command), path(u(name))};
            if (args[0] != u"check")
                args.append(path("out"));
            const filefaults::Run r = filefaults::run(QStringLiteral(HY3TOOL_PATH), args, std::nullopt, 20000);
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(u("読めません"))) << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(path("out")));
        }
    }
    EXPECT_FALSE(fifo.hadToUnblock()) << "the tool waited on the pipe";
}

TEST_F(Hy3Tool, WrongArgumentsShowUsage)
{
    const QStringList cases[] = {
        {},
        {"to-csv", "only-one"},
        {"to-csv", "--excel", "only-one"},
        {"to-hy3", "a", "b", "c"},
        {"template", "5"},
        {"template", "5", "a.csv", "b.csv"},
        {"check"},
        {"convert", "a", "b"},
    };
    for (const QStringList& args : cases) {
        const ToolRun r = hy3tool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(u("使い方"))) << args.join(' ').toStdString();
    }
}

TEST_F(Hy3Tool, ToHy3ReadsUtf8OrShiftJisAndNamesTheLineOfAnythingElse)
{
    // NEC and IBM extension characters and the wave dash: what Japanese Windows saves.
    const QString stops = header() + "\r\n" + line(u("①髙島屋前～"), "1") + "\r\n"
                          + line(u("市役所前"), "2", {"170"}) + "\r\n";
    const std::vector<Stop> expected = {{u("①髙島屋前～"), 1, {}}, {u("市役所前"), 2, {{1, 170}}}};
    QByteArray utf16("\xFF\xFE");
    for (QChar c : stops)
        utf16 += le16(c.unicode());
    struct Case {
        const char* what;
        QByteArray bytes;
        std::vector<Stop> stops; // empty: refused
        const char* line = "";   // the line the refusal names
    };
    const Case cases[] = {
        {"UTF-8", stops.toUtf8(), expected},
        {"UTF-8 with a byte-order mark", kBom + stops.toUtf8(), expected},
        {"code page 932, as a spreadsheet saves it", cp932::fromUnicode(stops), expected},
        // CA B2 is valid UTF-8 too (U+02B2); no kana or kanji of UTF-8 in the file, so it is code page 932.
        {"half-width katakana that is also valid UTF-8", QByteArray("\xCA\xB2,1\r\n\xCA\xB2\xB2,2,170\r\n"),
         {{u("ﾊｲ"), 1, {}}, {u("ﾊｲｲ"), 2, {{1, 170}}}}},
        {"UTF-8 with a byte that is no character", (header() + "\n" + line(u("駅前"), "1") + "\n").toUtf8() + "\xFF,2\n",
         {}, "3行目"},
        {"code page 932 with a broken character",
         cp932::fromUnicode(header() + "\r\n" + line(u("駅前"), "1") + "\r\n") + "\x81\x20,2\r\n", {}, "3行目"},
        {"a byte-order mark over code page 932", kBom + cp932::fromUnicode(stops), {}, "1行目"},
        {"UTF-16, as 'Unicode text' saves it", utf16, {}, "1行目"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString in = path("in.csv"), out = path("out.hy3");
        spit(in, c.bytes);
        spit(out, "previous");
        const ToolRun r = hy3tool({"to-hy3", in, out});
        if (c.stops.empty()) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.startsWith(u(c.line))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(u("UTF-8")) && r.err.contains(u("Shift_JIS"))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_EQ(slurp(out), QByteArray("previous"));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        expectStops(stopsIn(slurp(out)), c.stops);
    }
}

TEST_F(Hy3Tool, ToHy3TakesShortRowsBlankCellsAndNoHeader)
{
    const QString h = header();
    QStringList lastColumn{u("1"), u("2")};
    while (lastColumn.size() < 149)
        lastColumn.append(u("0"));
    lastColumn.append(u("-1"));
    struct Case {
        const char* what;
        QString text;
        std::vector<Stop> stops;
    };
    const Case cases[] = {
        {"rows that stop after any column", h + u("\n駅前,1\n市役所前,2,170\n中央公園,3,190,170,\n終点\n"),
         {{u("駅前"), 1, {}}, {u("市役所前"), 2, {{1, 170}}}, {u("中央公園"), 3, {{1, 190}, {2, 170}}}, {u("終点"), 0, {}}}},
        {"blank cells read as 0", h + u("\n駅前,,,5\n,3, ,170\n"), {{u("駅前"), 0, {{2, 5}}}, {u(""), 3, {{2, 170}}}}},
        {"no header", u("駅前,1\r\n市役所前,2,170\r\n"), {{u("駅前"), 1, {}}, {u("市役所前"), 2, {{1, 170}}}}},
        {"no header, a first stop with blank numbers", u("駅前\n市役所前,2,170\n"),
         {{u("駅前"), 0, {}}, {u("市役所前"), 2, {{1, 170}}}}},
        {"a header of other titles", u("名前,整理券,運賃1\n駅前,1,0\n"), {{u("駅前"), 1, {}}}},
        {"a header cut after its first title", u("停留所名\n駅前,1\n"), {{u("駅前"), 1, {}}}},
        {"a stop named 停留所名 with a ticket number is a stop", u("停留所名,1\n駅前,2\n"),
         {{u("停留所名"), 1, {}}, {u("駅前"), 2, {}}}},
        {"the empty rows a spreadsheet writes", h + u("\r\n,,,\r\n駅前,1,,\r\n,,,,\r\n市役所前,2,170,\r\n,,,,,,\r\n\"\",\"\"\r\n , \r\n"),
         {{u("駅前"), 1, {}}, {u("市役所前"), 2, {{1, 170}}}}},
        {"a header below empty rows", u(",,,\n\n") + h + u("\n駅前,1\n"), {{u("駅前"), 1, {}}}},
        {"blank fields after the last column", line(u("駅前"), "1", {"160"}) + u(",,\n"), {{u("駅前"), 1, {{1, 160}}}}},
        {"a full row still reads every column", line(u("駅前"), "7", lastColumn) + u("\n"),
         {{u("駅前"), 7, {{1, 1}, {2, 2}, {150, -1}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spit(path("in.csv"), c.text.toUtf8());
        const ToolRun r = hy3tool({"to-hy3", path("in.csv"), path("out.hy3")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        expectStops(stopsIn(slurp(path("out.hy3"))), c.stops);
    }
}

TEST_F(Hy3Tool, TemplateIsARouteTheProgramLoads)
{
    for (int n : {1, 2, 15, 24, 25, 301}) {
        SCOPED_TRACE(n);
        const QString csvFile = path("template.csv"), hy3File = path("template.hy3");
        ToolRun r = hy3tool({"template", QString::number(n), csvFile});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, csvFile + u(": ") + QString::number(n) + u(" 停留所\n"));
        const QByteArray text = slurp(csvFile);
        // Ready for a spreadsheet: UTF-8 with a byte-order mark, the full header.
        ASSERT_TRUE(text.startsWith(kBom + header().toUtf8() + "\n"));

        r = hy3tool({"to-hy3", csvFile, hy3File});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        RouteData d;
        load(d, hy3File);
        ASSERT_EQ(d.stopCount, n);
        for (int s = 1; s <= n; ++s)
            ASSERT_EQ(d.fareRecord(s).stopName, u("停留所") + QString::number(s)) << s;
        if (n >= 2) {
            expectUsableRoute(d);
            EXPECT_EQ(d.fareRecord(2).column(1), 170);
            EXPECT_EQ(hy3tool({"check", hy3File}).exitCode, 0);
        } else {
            EXPECT_EQ(d.fareRecord(1).ticketNumber, 1);
        }
        // Fares grow with the stops travelled, not with the ticket alone.
        if (n >= 4) {
            EXPECT_GT(d.fareRecord(4).column(1), d.fareRecord(3).column(1));
            EXPECT_EQ(d.fareRecord(4).column(2), d.fareRecord(3).column(1));
        }
        // Written back for a spreadsheet, the route is the template again.
        ASSERT_EQ(hy3tool({"to-csv", "--excel", hy3File, path("again.csv")}).exitCode, 0);
        EXPECT_EQ(slurp(path("again.csv")), text);
    }

    for (const char* n : {"0", "302", "-1", "abc", "", "3.5", "99999999999"}) {
        SCOPED_TRACE(n);
        const ToolRun r = hy3tool({"template", u(n), path("bad.csv")});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(u("1～301"))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad.csv")));
    }
}

TEST_F(Hy3Tool, ExcelCsvKeepsEveryNameTextAndRoundTrips)
{
    struct Name {
        const char* name;
        const char* excelField; // the name field in the --excel file
        const char* plainField; // and in the plain one
    };
    const Name names[] = {
        {"駅前", "駅前", "駅前"},
        {"", "", ""},
        {"=SUM(A1:A2)", "=\"=SUM(A1:A2)\"", "=SUM(A1:A2)"},
        {"+81 港", "=\"+81 港\"", "+81 港"},
        {"-1", "=\"-1\"", "-1"},
        {"@駅前", "=\"@駅前\"", "@駅前"},
        {"\t駅前", "=\"\t駅前\"", "\t駅前"},
        {"\r駅前", "=\"\r駅前\"", "\r駅前"},
        {"'駅前", "=\"'駅前\"", "'駅前"},
        {"''", "=\"''\"", "''"},
        {"=", "=\"=\"", "="},
        // Names that look like the wrapped form itself are wrapped once more.
        {"=\"駅前\"", "=\"=\"\"駅前\"\"\"", "=\"=\"\"駅前\"\"\""},
        {"=\"\"", "=\"=\"\"\"\"\"", "=\"=\"\"\"\"\""},
        // Characters that start a formula count only in front.
        {"駅前=東口", "駅前=東口", "駅前=東口"},
        {" =駅前", " =駅前", " =駅前"},
        {"\"=駅前\"", "\"=駅前\"", "\"=駅前\""},
    };
    std::vector<hy3::Record> records;
    for (const Name& n : names) {
        std::optional<hy3::Record> r = hy3::makeRecord(u(n.name), std::int16_t(records.size() + 1), {});
        ASSERT_TRUE(r) << n.name;
        r->columns[0] = -1;
        records.push_back(*r);
    }
    const QByteArray file = hy3::write(records);
    spit(path("in.hy3"), file);

    for (bool excel : {true, false}) {
        SCOPED_TRACE(excel ? "--excel" : "plain");
        QStringList args{"to-csv", path("in.hy3"), path("out.csv")};
        if (excel)
            args.insert(1, "--excel");
        ToolRun r = hy3tool(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QByteArray text = slurp(path("out.csv"));
        EXPECT_EQ(text.startsWith(kBom), excel);
        if (excel)
            text.remove(0, kBom.size());
        const std::vector<csv::Row> rows = csv::parse(QString::fromUtf8(text));
        ASSERT_EQ(rows.size(), std::size(names) + 1);
        EXPECT_EQ(rows[0].fields, QStringList(header().split(u',')));
        for (size_t k = 0; k < std::size(names); ++k) {
            SCOPED_TRACE(names[k].name);
            ASSERT_EQ(rows[k + 1].fields.size(), 152);
            EXPECT_EQ(rows[k + 1].fields[0], u(excel ? names[k].excelField : names[k].plainField));
            EXPECT_EQ(rows[k + 1].fields[2], u("-1"));
        }
        r = hy3tool({"to-hy3", path("out.csv"), path("back.hy3")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(slurp(path("back.hy3")), file);
    }

    // A spreadsheet saves what it shows, the names themselves as plain fields,
    // here in code page 932; to-hy3 takes them as they are. (A name that has
    // the wrapped form itself cannot be told from a wrapped one once saved so.)
    QString shown = header() + u("\r\n");
    QStringList saved;
    for (const Name& n : names) {
        const QString name = u(n.name);
        if (name.startsWith(u("=\"")) && name.endsWith(QChar(u'"')))
            continue;
        saved.append(name);
        shown += csv::formatRow({name, u("1")}) + u("\r\n");
    }
    spit(path("shown.csv"), cp932::fromUnicode(shown));
    const ToolRun r = hy3tool({"to-hy3", path("shown.csv"), path("shown.hy3")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<hy3::Record> back = stopsIn(slurp(path("shown.hy3")));
    ASSERT_EQ(back.size(), size_t(saved.size()));
    for (size_t k = 0; k < back.size(); ++k)
        EXPECT_EQ(back[k].name, saved[qsizetype(k)]);
}

TEST_F(Hy3Tool, EveryCommandSaysWhatItMadeInOneLine)
{
    spit(path("in.csv"), (header() + "\n" + line(u("駅前"), "1") + "\n" + line(u("市役所前"), "2", {"170"}) + "\n"
                          + line(u("終点"), "3", {"190", "170"}) + "\n")
                             .toUtf8());
    struct Case {
        QStringList args;
        QString says;
    };
    const Case cases[] = {
        {{"to-hy3", path("in.csv"), path("1.hy3")}, path("1.hy3") + u(": 3 停留所\n")},
        {{"to-csv", path("1.hy3"), path("1.csv")}, path("1.csv") + u(": 3 停留所\n")},
        {{"to-csv", "--excel", path("1.hy3"), path("1x.csv")}, path("1x.csv") + u(": 3 停留所\n")},
        {{"check", path("1.hy3")}, path("1.hy3") + u(": 3 停留所\n")},
        {{"template", "5", path("t.csv")}, path("t.csv") + u(": 5 停留所\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = hy3tool(c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.says);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

TEST_F(Hy3Tool, TakesTheConfigOptionOfTheOtherProgramsAndUsesNothingThere)
{
    // A configuration folder with settings and a reading dictionary in it:
    // route data depends on neither.
    const QString config = path("run-config");
    ASSERT_TRUE(QDir().mkdir(config));
    spit(config + "/tabrino.in4", "settings");
    spit(config + "/tabrino-yomi.txt", u("駅前,エキマエ\n").toUtf8());
    struct Case {
        QStringList args;
        QString made; // the file the command writes, if any
    };
    const Case cases[] = {
        {{"template", "4", path("t.csv")}, path("t.csv")},
        {{"to-hy3", path("t.csv"), path("t.hy3")}, path("t.hy3")},
        {{"to-csv", "--excel", path("t.hy3"), path("back.csv")}, path("back.csv")},
        {{"check", path("t.hy3")}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun plain = hy3tool(c.args);
        ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
        const QByteArray made = c.made.isEmpty() ? QByteArray() : slurp(c.made);
        const QStringList withOption[] = {QStringList{"--config", config} + c.args,
                                          c.args + QStringList{"--config=" + config}};
        for (const QStringList& args : withOption) {
            SCOPED_TRACE(args.join(' ').toStdString());
            if (!c.made.isEmpty()) {
                QFile::remove(c.made);
            }
            const ToolRun r = hy3tool(args);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(r.out, plain.out);
            EXPECT_EQ(r.err, plain.err);
            if (!c.made.isEmpty()) {
                EXPECT_EQ(slurp(c.made), made);
            }
        }
    }
    EXPECT_EQ(QDir(config).entryList(QDir::Files, QDir::Name),
              (QStringList{"tabrino-yomi.txt", "tabrino.in4"}))
        << "nothing is written there";
    EXPECT_TRUE(hy3tool({"help"}).out.contains(u("--config フォルダー")));
}

TEST_F(Hy3Tool, HelpExplainsTheCommandsAndEveryColumn)
{
    const ToolRun r = hy3tool({"help"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.isEmpty());
    // The commands, and what each column of a stop's row does in the program.
    for (const char* says : {"to-csv", "--excel", "to-hy3", "template", "check", "停留所名", "停名表示", "整理券番号",
                             "整理券プレビュー", "1～24", "25～150", "-1", "深夜料金", "ゼロ表示モード",
                             "送り・戻し時のサウンド", "列目の値を", "見出し行", "Shift_JIS", "0として", "=\"…\""}) {
        EXPECT_TRUE(r.out.contains(u(says))) << says;
    }
    // The usage text after wrong arguments is the same explanation.
    EXPECT_EQ(hy3tool({"halp"}).err, r.out);
}

namespace {
// A shell line run by bash with the tool as $0: pipes and names in bytes
// that a QProcess argument could not carry.
filefaults::Run shell(const QString& script, const QString& workingDir)
{
    QProcess p;
    p.setWorkingDirectory(workingDir);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral(HY3TOOL_PATH)});
    return filefaults::waitFor(p, 60000);
}
} // namespace

TEST_F(Hy3Tool, OutputIntoStdoutAPipeOrADeviceGoesThroughAndNothingIsReplaced)
{
    ASSERT_EQ(hy3tool({"template", "301", path("big.csv")}).exitCode, 0);
    ASSERT_EQ(hy3tool({"to-hy3", path("big.csv"), path("big.hy3")}).exitCode, 0);
    const QByteArray csv = slurp(path("big.csv"));
    ASSERT_GT(csv.size(), 100000) << "more than a pipe holds, so that `head` leaves before the end";
    // The user's own /dev/stdout, by a link from here.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/stdout"), path("stdout")));

    // Into stdout: the CSV itself, the line saying what was made on stderr.
    filefaults::Run r = shell(QStringLiteral("\"$0\" template 301 stdout"), dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromUtf8(csv));
    EXPECT_EQ(r.err, u("stdout: 301 停留所\n"));
    // A reader that stops early ends the tool quietly, as any filter.
    r = shell(QStringLiteral("set -o pipefail; \"$0\" to-csv --excel big.hy3 stdout | head -c 100 | wc -c"),
              dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), u("100"));
    EXPECT_EQ(r.err, QString());
    EXPECT_EQ(QFileInfo(path("stdout")).symLinkTarget(), QStringLiteral("/dev/stdout"));

    const bool devices = filefaults::makeDevice(path("null"), S_IFCHR, 1, 3)
                         && filefaults::makeDevice(path("full"), S_IFCHR, 1, 7);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    struct Case {
        const char* what;
        const char* script;
        bool needsDevices;
        int exitCode;
        const char* out;
        const char* err; // a part of stderr
    };
    const Case cases[] = {
        {"a null device", "\"$0\" template 3 null", true, 0, "null: 3 停留所\n", ""},
        {"a full device", "\"$0\" template 3 full", true, 1, "", "書き込めません: full"},
        // The reader holds the pipe open first; the CSV fits in what the pipe holds.
        {"a pipe with a reader", "exec 3<>fifo; \"$0\" template 3 fifo >said && head -c 1469 <&3 | wc -c && cat said; rm said",
         false, 0, "1469\nfifo: 3 停留所\n", ""},
        {"a pipe without one", "\"$0\" template 3 fifo", false, 1, "", "読み出す側のいないパイプ"},
        {"a folder", "\"$0\" template 3 .", false, 1, "", "フォルダー"},
    };
    for (const Case& c : cases) {
        if (c.needsDevices && !devices)
            continue;
        SCOPED_TRACE(c.what);
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        r = shell(QString::fromUtf8(c.script), dir.path());
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_EQ(r.out, u(c.out));
        }
        EXPECT_TRUE(r.err.contains(u(c.err))) << r.err.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    }
    for (const char* name : {"null", "full"}) {
        if (devices) {
            EXPECT_FALSE(QFileInfo(path(u(name))).isFile()) << name << " is still a device";
        }
    }
    EXPECT_FALSE(QFileInfo(path("fifo")).isFile());
    if (!devices)
        GTEST_SKIP() << "no device node can be made here (mknod needs root): only stdout, pipes and a folder";
}

TEST_F(Hy3Tool, ANameThatIsNotUtf8IsOpenedAsGiven)
{
    ASSERT_EQ(hy3tool({"template", "3", path("a.csv")}).exitCode, 0);
    const filefaults::Run r = shell(QStringLiteral("\"$0\" to-hy3 a.csv $'7.hy\\xff' && \"$0\" check $'7.hy\\xff'"
                                                   " && \"$0\" to-csv --excel $'7.hy\\xff' $'b\\x89\\x77.csv' && cmp a.csv $'b\\x89\\x77.csv';"
                                                   " s=$?; rm -f $'7.hy\\xff' $'b\\x89\\x77.csv'; exit $s"),
                                    dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}
