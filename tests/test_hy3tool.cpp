// The route data tool, run as a real process, and the sample routes it builds.
#include "FileFaults.h"
#include "core/Csv.h"
#include "core/RouteData.h"
#include "core/Hy3.h"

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
        {"good two stops", le16(2) + ekimae + shiyakusho, 0, "停留所数: 2"},
        {"301 stops is still good", many.left(2 + 301 * 305).replace(0, 2, le16(301)), 0, "停留所数: 301"},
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
        {"too few fields", header() + "\n" + good + "\n" + u("市役所前,2,170") + "\n", "3行目"},
        {"too many fields", header() + "\n" + good + "\n" + line(u("市役所前"), "2", tooMany) + "\n", "3行目"},
        {"not an integer", header() + "\n" + good + "\n" + line(u("市役所前"), "2", {"abc"}) + "\n", "3行目"},
        {"a fraction", header() + "\n" + good + "\n" + line(u("市役所前"), "2", {"170.5"}) + "\n", "3行目"},
        {"an empty number", header() + "\n" + good + "\n" + line(u("市役所前"), "") + "\n", "3行目"},
        {"above 16 bits", header() + "\n" + good + "\n" + line(u("市役所前"), "2", {"32768"}) + "\n", "3行目"},
        {"below 16 bits", header() + "\n" + good + "\n" + line(u("市役所前"), "-32769") + "\n", "3行目"},
        {"far too big", header() + "\n" + good + "\n" + line(u("市役所前"), "2", {"99999999999999999999"}) + "\n", "3行目"},
        {"name outside code page 932", header() + "\n" + good + "\n" + line(u("서울역"), "2") + "\n", "3行目"},
        {"emoji in the name", header() + "\n" + good + "\r\n" + line(u("駅前🚌"), "2") + "\r\n", "3行目"},
        {"quote left open", header() + "\n" + good + "\n" + u("\"市役所前,2") + "\n", "3行目"},
        {"header missing", good + "\n" + line(u("市役所前"), "2") + "\n", "1行目"},
        {"nothing at all", QString(), "見出し"},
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

    // Not UTF-8 at all (a Shift_JIS CSV): refused, nothing written.
    spit(path("sjis.csv"), header().toUtf8() + "\n" + QByteArray::fromHex("8977914F") + ",1\n");
    EXPECT_EQ(hy3tool({"to-hy3", path("sjis.csv"), path("new.hy3")}).exitCode, 1);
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
        {"to-hy3", "a", "b", "c"},
        {"check"},
        {"convert", "a", "b"},
    };
    for (const QStringList& args : cases) {
        const ToolRun r = hy3tool(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(u("使い方"))) << args.join(' ').toStdString();
    }
}
