// SPDX-License-Identifier: GPL-3.0-or-later
// The ticket plug-in: the *.4SP reader, the NW-7 barcode, the drawing, the
// plug-in page of the options window and the preview pane of the console.
#include "TestSupport.h"

#include "companion/Companion.h"
#include "ticket/TicketPlugin.h"
#include "platform/Faces.h"
#include "formats/Hy3.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/options/OptionsWindow.h"
#include "app/SettingsSession.h"
#include "ticket/Barcode.h"
#include "ticket/PluginFormat.h"
#include "ticket/PluginSetup.h"
#include "ticket/TicketDraw.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <cstring>
#include <sys/stat.h>

namespace {

QString examplePath(const char* name)
{
    return QStringLiteral(TABRINO_SOURCE_DIR "/examples/plugins/") + QString::fromLatin1(name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QStringList items(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// A small well-formed plug-in; the malformed cases below each change one thing.
const char kBase[] = "TABRINO-4SP 1\n"            // 1
                     "[info]\n"                   // 2
                     "Head = 0\n"                 // 3
                     "PrevWidth = 100\n"          // 4
                     "PrevHeight = 40\n"          // 5
                     "CanDate = 1\n"              // 6
                     "CanTime = 0\n"              // 7
                     "CanKeitou = 1\n"            // 8
                     "CanChimei = 1\n"            // 9
                     "CanBarcode = 1\n"           // 10
                     "BarcodeCount = 1\n"         // 11
                     "KeitouMax = 99\n"           // 12
                     "BarcodeMode = 1\n"          // 13
                     "StopFrom = 1\n"             // 14
                     "StopTo = 50\n"              // 15
                     "CorpCount = 1\n"            // 16
                     "[companies]\n"              // 17
                     "テスト交通\n"               // 18
                     "[layout]\n"                 // 19
                     "text x=0 y=0 w=100 h=20 field=chimei\n" // 20
                     "barcode x=2 y=22 h=16 data=both\n";     // 21

} // namespace

// ---- the reader ------------------------------------------------------------

TEST(PluginFormat, ExamplesAreWellFormed)
{
    const auto standard = plugin4sp::load(examplePath("standard.4SP"));
    ASSERT_TRUE(standard.plugin) << standard.line << ": " << standard.error.toStdString();
    const TicketPluginInfo& s = standard.plugin->info;
    EXPECT_EQ(s.previewWidth, 220);
    EXPECT_EQ(s.previewHeight, 110);
    EXPECT_EQ(s.printsBarcodes, 1);
    EXPECT_EQ(s.barcodeCount, 2);
    EXPECT_EQ(s.maxRouteNumber, 999);
    EXPECT_EQ(s.barcodeMode, 0);
    EXPECT_EQ(s.companyCount, 3);
    EXPECT_EQ(standard.plugin->companies,
              (QStringList{QStringLiteral("タブリノ交通"), QStringLiteral("タブリノ観光バス"), QStringLiteral("タブリノ市営バス")}));
    EXPECT_EQ(standard.plugin->ground, QColor(QStringLiteral("#FFF6E0")));
    EXPECT_TRUE(standard.plugin->remarks.startsWith(QStringLiteral("タブリノ標準の整理券です。\n")));
    EXPECT_TRUE(standard.plugin->remarks.contains(QStringLiteral("\n\n下段のバーコード"))) << "inner blank line kept";
    EXPECT_FALSE(standard.plugin->remarks.endsWith(u'\n'));

    const auto simple = plugin4sp::load(examplePath("simple.4SP"));
    ASSERT_TRUE(simple.plugin) << simple.line << ": " << simple.error.toStdString();
    EXPECT_EQ(simple.plugin->info.printsBarcodes, 0);
    EXPECT_EQ(simple.plugin->info.companyCount, 0);
    EXPECT_TRUE(simple.plugin->companies.isEmpty());
    EXPECT_EQ(simple.plugin->ground, QColor(Qt::white)) << "no ground item: white";
}

TEST(PluginFormat, DocumentedExampleIsTheShippedPlugin)
{
    const QString doc = QString::fromUtf8(readAll(QStringLiteral(TABRINO_SOURCE_DIR "/docs/ticket-plugins.md")));
    const qsizetype start = doc.indexOf(QStringLiteral("```\nTABRINO-4SP 1\n"));
    ASSERT_GE(start, 0);
    const qsizetype end = doc.indexOf(QStringLiteral("```"), start + 4);
    ASSERT_GT(end, start);
    EXPECT_EQ(doc.mid(start + 4, end - start - 4), QString::fromUtf8(readAll(examplePath("standard.4SP"))));
}

TEST(PluginFormat, MalformedFilesAreRefusedAtTheirFault)
{
    const QByteArray base(kBase);
    ASSERT_TRUE(plugin4sp::parse(base).plugin) << plugin4sp::parse(base).error.toStdString();

    struct Case {
        const char* name;
        QByteArray from; // replaced once in the base
        QByteArray to;
        int line; // where the reader must report it; 0 for the whole file
    };
    const Case cases[] = {
        {"wrong first line", "TABRINO-4SP 1", "TABRINO-4SX 1", 1},
        {"other version", "TABRINO-4SP 1", "TABRINO-4SP 2", 1},
        {"no first line", "TABRINO-4SP 1\n", "", 1},
        {"missing value", "CanTime = 0\n", "", 2},
        {"values outside any section", "[info]\n", "", 2},
        {"non-numeric value", "PrevHeight = 40", "PrevHeight = 4O", 5},
        {"fractional value", "KeitouMax = 99", "KeitouMax = 9.5", 12},
        {"empty value", "StopTo = 50", "StopTo =", 15},
        {"value beyond 32 bits", "Head = 0", "Head = 2147483648", 3},
        {"unknown value", "Head = 0", "Header = 0", 3},
        {"value given twice", "Head = 0\n", "Head = 0\nHead = 1\n", 4},
        {"negative preview width", "PrevWidth = 100", "PrevWidth = -100", 4},
        {"preview wider than 2000", "PrevWidth = 100", "PrevWidth = 2001", 4},
        {"preview without height", "PrevHeight = 40", "PrevHeight = 0", 5},
        {"flag neither 0 nor 1", "CanDate = 1", "CanDate = 2", 6},
        {"CorpCount not the names", "CorpCount = 1", "CorpCount = 2", 16},
        {"BarcodeCount not the barcodes", "BarcodeCount = 1", "BarcodeCount = 2", 11},
        {"barcode count without barcodes", "CanBarcode = 1", "CanBarcode = 0", 11},
        {"barcode item without CanBarcode", "CanBarcode = 1\nBarcodeCount = 1", "CanBarcode = 0\nBarcodeCount = 0", 0},
        {"stop range upside down", "StopTo = 50", "StopTo = 0", 14},
        {"unknown barcode mode", "BarcodeMode = 1", "BarcodeMode = 2", 13},
        {"unknown item", "barcode x=2", "qrcode x=2", 21},
        {"unknown attribute", "data=both", "data=both angle=90", 21},
        {"missing attribute", " h=16 data", " data", 21},
        {"unknown barcode data", "data=both", "data=all", 21},
        {"wide not wider", "data=both", "data=both narrow=3 wide=3", 21},
        {"unknown field", "field=chimei", "field=fare", 20},
        {"coordinate beyond 2000", "w=100 h=20", "w=2001 h=20", 20},
        {"text without value or field", " field=chimei", "", 20},
        {"text with value and field", "field=chimei", "field=chimei value=\"x\"", 20},
        {"prefix on a fixed text", "field=chimei", "value=\"x\" prefix=\"y\"", 20},
        {"unterminated quote", "field=chimei", "value=\"駅前", 20},
        {"bad colour", "field=chimei", "field=chimei color=#12345", 20},
        {"attribute twice", "field=chimei", "field=chimei size=9 size=10", 20},
        {"unknown section", "[layout]", "[drawing]", 19},
        {"section twice", "[layout]", "[companies]", 19},
        {"second ground", "[layout]\n", "[layout]\nground color=#FFFFFF\nground color=#000000\n", 21},
        {"bytes not UTF-8", "テスト交通", "\xFF\xFE", 0},
        {"NUL byte", "テスト交通", QByteArray("a\0b", 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(base.count(c.from), 1) << "the case must change one place";
        QByteArray bytes = base;
        bytes.replace(c.from, c.to);
        const plugin4sp::ParseResult r = plugin4sp::parse(bytes);
        EXPECT_FALSE(r.plugin);
        EXPECT_EQ(r.line, c.line) << r.error.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
    }
    EXPECT_FALSE(plugin4sp::parse(QByteArray()).plugin);
}

TEST(PluginFormat, WrittenVariantsThatAreStillWellFormed)
{
    const QByteArray base(kBase);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray crlf = base;
    crlf.replace("\n", "\r\n");
    QByteArray reordered = base;
    reordered.replace("[companies]\nテスト交通\n", "");
    reordered.replace("TABRINO-4SP 1\n", "TABRINO-4SP 1\n[companies]\nテスト交通\n");
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" + base},
        {"CR LF line ends", crlf},
        {"comments, blank lines and spaces",
         QByteArray(base).replace("[info]\n", "# a note\n\n  [info]  \n   # indented note\n")},
        {"signed numbers", QByteArray(base).replace("Head = 0", "Head=-7").replace("StopTo = 50", "StopTo = +50")},
        {"sections in another order", reordered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plugin4sp::ParseResult r = plugin4sp::parse(c.bytes);
        ASSERT_TRUE(r.plugin) << r.line << ": " << r.error.toStdString();
        EXPECT_EQ(r.plugin->info.previewWidth, 100);
        EXPECT_EQ(r.plugin->info.lastStopNumber, 50);
        EXPECT_EQ(r.plugin->companies, QStringList{QStringLiteral("テスト交通")});
    }
    EXPECT_EQ(plugin4sp::parse(cases[3].bytes).plugin->info.head, -7);
}

TEST(PluginFormat, RemarksAndQuotedTextAreTakenAsWritten)
{
    QByteArray bytes(kBase);
    bytes.replace("[companies]",
                  "[remarks]\n\n# 行頭の#も本文\n[注意]\n括弧の行も本文\n   字下げも本文\n\n[companies]");
    bytes.replace("field=chimei", "value=\"引用符\\\"と\\\\ 空白\"");
    const plugin4sp::ParseResult r = plugin4sp::parse(bytes);
    ASSERT_TRUE(r.plugin) << r.line << ": " << r.error.toStdString();
    EXPECT_EQ(r.plugin->remarks, QStringLiteral("# 行頭の#も本文\n[注意]\n括弧の行も本文\n   字下げも本文"));
    const auto* text = std::get_if<plugin4sp::TextItem>(&r.plugin->items.at(0));
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->field);
    EXPECT_EQ(text->value, QStringLiteral("引用符\"と\\ 空白"));
    EXPECT_EQ(text->face, QStringLiteral("ＭＳ ゴシック")) << "the default face";
}

TEST(PluginFormat, FilesAreReadOnlyWhenRegularAndSmall)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A valid plug-in padded with comment lines to a given size.
    auto padded = [](qint64 size) {
        QByteArray bytes(kBase);
        const QByteArray line = "#" + QByteArray(99, 'x') + "\n";
        while (bytes.size() + line.size() + 2 <= size)
            bytes += line;
        bytes += "#" + QByteArray(size - bytes.size() - 2, 'x') + "\n";
        EXPECT_EQ(bytes.size(), size);
        return bytes;
    };
    const QString atLimit = dir.filePath(QStringLiteral("limit.4SP"));
    const QString over = dir.filePath(QStringLiteral("over.4SP"));
    writeFile(atLimit, padded(plugin4sp::kMaxBytes));
    writeFile(over, padded(plugin4sp::kMaxBytes + 1));

    EXPECT_TRUE(plugin4sp::load(atLimit).plugin) << "1 MiB exactly is allowed";
    EXPECT_FALSE(plugin4sp::load(over).plugin);
    EXPECT_FALSE(plugin4sp::parse(padded(plugin4sp::kMaxBytes + 1)).plugin) << "the pure reader checks the size too";
    EXPECT_FALSE(plugin4sp::load(dir.path()).plugin) << "a folder";
    EXPECT_FALSE(plugin4sp::load(dir.filePath(QStringLiteral("missing.4SP"))).plugin);
    EXPECT_FALSE(plugin4sp::load(QStringLiteral("/dev/zero")).plugin) << "a device never ends";
    const QString pipe = dir.filePath(QStringLiteral("pipe.4SP"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(plugin4sp::load(pipe).plugin) << "a pipe is refused without waiting for a writer";
    EXPECT_FALSE(plugin4sp::load(QString()).plugin);
}

TEST(PluginFormat, InformationCallFillsTheRecordOrLeavesItZeroed)
{
    TicketPluginInfo info;
    info.previewWidth = 55;
    info.companyCount = 9;
    EXPECT_EQ(ticketplugin::readTicketPluginInfo(examplePath("nothing-here.4SP"), info), 0);
    const TicketPluginInfo zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0) << "the record starts zeroed";

    ASSERT_NE(ticketplugin::readTicketPluginInfo(examplePath("simple.4SP"), info), 0);
    EXPECT_EQ(info.previewWidth, 200);
    EXPECT_EQ(info.previewHeight, 80);
    EXPECT_EQ(info.printsDate, 1);
    EXPECT_EQ(info.printsTime, 0);
    EXPECT_EQ(info.printsStopName, 1);
    EXPECT_EQ(info.companyCount, 0);
}

// ---- NW-7 ------------------------------------------------------------------

namespace {
// EN 798 as widths (1 narrow, 2 wide), independent of the drawing's table.
const std::pair<char, const char*> kNw7[] = {
    {'0', "1111122"}, {'1', "1111221"}, {'2', "1112112"}, {'3', "2211111"}, {'4', "1121121"},
    {'5', "2111121"}, {'6', "1211112"}, {'7', "1211211"}, {'8', "1221111"}, {'9', "2112111"},
    {'A', "1122121"}, {'B', "1212112"}, {'C', "1112122"}, {'D', "1112221"},
};

// Reads the NW-7 symbol on one row of an image between two columns: the runs of
// dark pixels and light pixels, as characters. Empty when there are no bars;
// "?" for a character that does not read.
QString readBarcode(const QImage& img, int y, int x0, int x1, int narrow, int wide)
{
    std::vector<std::pair<bool, int>> runs;
    for (int x = x0; x < x1; ++x) {
        const bool dark = qGray(img.pixel(x, y)) < 128;
        if (!runs.empty() && runs.back().first == dark)
            ++runs.back().second;
        else
            runs.push_back({dark, 1});
    }
    while (!runs.empty() && !runs.front().first)
        runs.erase(runs.begin());
    while (!runs.empty() && !runs.back().first)
        runs.pop_back();
    QString out;
    for (size_t i = 0; i < runs.size(); i += 8) {
        std::string widths;
        for (size_t k = i; k < i + 7 && k < runs.size(); ++k)
            widths += runs[k].second == narrow ? '1' : runs[k].second == wide ? '2' : '?';
        if (i + 7 < runs.size() && runs[i + 7].second != narrow)
            return out + u'?'; // the gap between characters is one narrow space
        char c = '?';
        for (const auto& [ch, w] : kNw7)
            if (widths == w)
                c = ch;
        out += QLatin1Char(c);
    }
    return out;
}
} // namespace

TEST(Nw7, ElementsOfASymbol)
{
    // A: 0011010, 5: 1000010, then the stop A.
    const std::vector<int> expected = {1, 1, 3, 3, 1, 3, 1, /*gap*/ 1, 3, 1, 1, 1, 1, 3, 1, /*gap*/ 1,
                                       1, 1, 3, 3, 1, 3, 1};
    EXPECT_EQ(codabar::elements(QStringLiteral("A5A"), 1, 3), expected);
    EXPECT_EQ(codabar::elements(QStringLiteral("B-$:/.+D"), 2, 5).size(), 8u * 7 + 7);

    for (const char* bad : {"", "A", "123", "A12", "12A", "A1B2A", "A1xA", "a1a"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(codabar::elements(QString::fromLatin1(bad), 1, 3).empty());
    }
}

TEST(Nw7, DigitsForRouteAndStop)
{
    TicketPluginInfo info;
    info.maxRouteNumber = 999;
    info.firstStopNumber = 1;
    info.lastStopNumber = 99;
    using plugin4sp::BarcodeData;
    struct Case {
        int mode;
        BarcodeData data;
        std::int32_t routeNumber;
        int stop;
        const char* digits;
    };
    const Case cases[] = {
        {0, BarcodeData::Route, 12, 5, "0120"}, // outbound: route, flag 0
        {0, BarcodeData::Route, 999, 5, "9990"},
        {0, BarcodeData::Route, 1011, 5, "0121"}, // return: route + maxRouteNumber, flag 1
        {0, BarcodeData::Route, 1998, 5, "9991"},
        {0, BarcodeData::Route, 1999, 5, ""}, // beyond the return range
        {0, BarcodeData::Route, 0, 5, ""},
        {1, BarcodeData::Route, 12, 5, "012"}, // serial: the number itself
        {1, BarcodeData::Route, 1000, 5, ""},
        {0, BarcodeData::Stop, 12, 5, "05"},
        {0, BarcodeData::Stop, 12, 99, "99"},
        {0, BarcodeData::Stop, 12, 100, ""},
        {0, BarcodeData::Stop, 12, 0, ""},     // below firstStopNumber
        {0, BarcodeData::Stop, 5000, 7, "07"}, // the stop part needs no route
        {0, BarcodeData::Both, 12, 5, "012005"},
        {1, BarcodeData::Both, 7, 42, "00742"},
        {1, BarcodeData::Both, 7, 420, ""},
        {1, BarcodeData::Both, -3, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << int(c.data) << " " << c.routeNumber << " " << c.stop);
        info.barcodeMode = c.mode;
        EXPECT_EQ(ticketdraw::barcodeDigits(info, c.data, c.routeNumber, c.stop), QString::fromLatin1(c.digits));
    }
    info.maxRouteNumber = 2147483647; // the return range must not overflow
    info.barcodeMode = 0;
    EXPECT_EQ(ticketdraw::barcodeDigits(info, BarcodeData::Route, 2147483647, 1), QStringLiteral("21474836470"));
}

// ---- the drawing -----------------------------------------------------------

class TicketDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto r = plugin4sp::load(standard);
        ASSERT_TRUE(r.plugin);
        plugin = *r.plugin;
    }
    QImage draw(const QString& path, const QString& stopName, std::int32_t routeNumber = 12, int stop = 5,
                int corp = -1, QSize size = QSize(220, 110))
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        ticketplugin::drawTicket(path, &img, stopName, QStringLiteral("03-05-2009"), QStringLiteral("12:34:56"), routeNumber, 17,
                              std::int16_t(stop), std::int16_t(corp));
        return img;
    }
    const plugin4sp::TextItem& fieldItem(plugin4sp::Field field)
    {
        for (const plugin4sp::Item& it : plugin.items)
            if (const auto* t = std::get_if<plugin4sp::TextItem>(&it); t && t->field == field)
                return *t;
        ADD_FAILURE() << "no such field in standard.4SP";
        static plugin4sp::TextItem none;
        return none;
    }
    // Pixels in the rectangle not of the ticket's ground.
    int ink(const QImage& img, const QRect& r)
    {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += QColor(img.pixel(x, y)) != plugin.ground;
        return n;
    }

    const QString standard = examplePath("standard.4SP");
    plugin4sp::Plugin plugin;
};

TEST_F(TicketDrawTest, StopNameIsDrawnInItsFaceAndPlace)
{
    const QString name = QStringLiteral("市役所前");
    const QImage withName = draw(standard, name);
    const QImage without = draw(standard, QString());
    ASSERT_NE(withName, without);

    // The same name drawn by hand over the nameless ticket gives the same picture.
    const plugin4sp::TextItem& item = fieldItem(plugin4sp::Field::StopName);
    EXPECT_EQ(ink(without, item.rect), 0) << "an empty name leaves its place blank";
    QImage reference = without;
    {
        QPainter p(&reference);
        QFont font = faces::font(QStringLiteral("ＭＳ ゴシック"), 9, true);
        font.setPixelSize(14);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(80, 38, 136, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    }
    EXPECT_EQ(reference, withName);
    EXPECT_EQ(item.rect, QRect(80, 38, 136, 18));
}

TEST_F(TicketDrawTest, EveryFieldAndTheGroundShow)
{
    const QImage img = draw(standard, QStringLiteral("駅前"));
    using plugin4sp::Field;
    for (Field f : {Field::Company, Field::TicketNumber, Field::RouteNumber, Field::StopName, Field::Date, Field::Time}) {
        SCOPED_TRACE(int(f));
        EXPECT_GT(ink(img, fieldItem(f).rect), 10);
    }
    EXPECT_EQ(QColor(img.pixel(76, 50)), QColor(QStringLiteral("#FFF6E0"))) << "the coloured ground";
    EXPECT_EQ(QColor(img.pixel(0, 50)), QColor(QStringLiteral("#804000"))) << "the border";
    EXPECT_EQ(QColor(img.pixel(110, 19)), QColor(QStringLiteral("#804000"))) << "the rule under the company";

    // The surface beyond the preview is left alone.
    const QImage big = draw(standard, QStringLiteral("駅前"), 12, 5, -1, QSize(300, 150));
    EXPECT_EQ(QColor(big.pixel(250, 50)), QColor(Qt::white));
    EXPECT_EQ(QColor(big.pixel(50, 130)), QColor(Qt::white));
    EXPECT_EQ(big.copy(0, 0, 220, 110), img);
}

TEST_F(TicketDrawTest, BarcodesCarryRouteFlagAndStop)
{
    struct Case {
        std::int32_t routeNumber;
        int stop;
        const char* route; // as read off the route barcode; "" for none
        const char* stopCode;
    };
    const Case cases[] = {
        {12, 5, "A0120A", "A05A"},
        {1011, 5, "A0121A", "A05A"}, // the return of route 12
        {0, 99, "", "A99A"},         // a route it cannot encode prints no route barcode
        {12, 100, "A0120A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.routeNumber << " " << c.stop);
        const QImage img = draw(standard, QStringLiteral("駅前"), c.routeNumber, c.stop);
        EXPECT_EQ(readBarcode(img, 93, 2, 126, 1, 3), QString::fromLatin1(c.route));
        EXPECT_EQ(readBarcode(img, 93, 126, 218, 1, 3), QString::fromLatin1(c.stopCode));
    }
}

TEST_F(TicketDrawTest, CompanyIndexChoosesTheName)
{
    const QRect corp = fieldItem(plugin4sp::Field::Company).rect;
    const QImage none = draw(standard, QString(), 12, 5, -1).copy(corp);
    EXPECT_EQ(draw(standard, QString(), 12, 5, 0).copy(corp), none) << "-1 shows the first company";
    EXPECT_NE(draw(standard, QString(), 12, 5, 1).copy(corp), none);
    EXPECT_NE(draw(standard, QString(), 12, 5, 2).copy(corp), draw(standard, QString(), 12, 5, 1).copy(corp));
    EXPECT_EQ(draw(standard, QString(), 12, 5, 3).copy(corp), none) << "an index it lacks shows the first";
}

// The stop name comes from the route data, whose names may be thousands of
// characters long: a text shows at most kMaxTextChars of them.
TEST_F(TicketDrawTest, ATextShowsAtMostItsLongestLength)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.4SP"));
    writeFile(path, QByteArray("TABRINO-4SP 1\n[info]\nHead = 0\nPrevWidth = 2000\nPrevHeight = 20\nCanDate = 0\n"
                               "CanTime = 0\nCanKeitou = 0\nCanChimei = 1\nCanBarcode = 0\nBarcodeCount = 0\n"
                               "KeitouMax = 0\nBarcodeMode = 0\nStopFrom = 0\nStopTo = 0\nCorpCount = 0\n[layout]\n"
                               "text x=0 y=0 w=2000 h=20 field=chimei prefix=\"[\" size=10\n"));
    const QSize size(2000, 20);
    auto name = [](int n) { return QString(n, QChar(u'1')); };
    const QImage longest = draw(path, name(plugin4sp::kMaxTextChars - 1), 12, 5, -1, size);
    ASSERT_NE(longest, draw(path, name(plugin4sp::kMaxTextChars - 2), 12, 5, -1, size))
        << "one character more shows within the rectangle";
    EXPECT_EQ(draw(path, name(plugin4sp::kMaxTextChars), 12, 5, -1, size), longest);
    EXPECT_EQ(draw(path, name(65535), 12, 5, -1, size), longest);
}

TEST_F(TicketDrawTest, SomethingNotAPluginDrawsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath(QStringLiteral("bad.4SP"));
    writeFile(bad, readAll(standard).replace("PrevWidth    = 220", "PrevWidth    = 2200"));
    for (const QString& path : {bad, dir.filePath(QStringLiteral("missing.4SP")), QString(), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        QImage img(220, 110, QImage::Format_RGB32);
        img.fill(QColor(1, 2, 3));
        const QImage before = img;
        ticketplugin::drawTicket(path, &img, QStringLiteral("駅前"), QStringLiteral("03-05-2009"),
                              QStringLiteral("12:34:56"), 12, 3, 3, -1);
        EXPECT_EQ(img, before);
    }
    ticketplugin::drawTicket(standard, nullptr, QString(), QString(), QString(), 1, 1, 1, -1); // no surface: no crash
}

// ---- the page and the pane -------------------------------------------------

namespace {
const QStringList kSimpleLines = {
    QStringLiteral("日付の印字 ---> 可能"),   QStringLiteral("時刻の印字 ---> 不可"),
    QStringLiteral("系統番号の印字 ---> 不可"), QStringLiteral("停名の印字 ---> 可能"),
    QStringLiteral("バーコード印字 ---> 不可"), QStringLiteral("社名切り替え:---> 不可"),
};
const QStringList kStandardLines = {
    QStringLiteral("日付の印字 ---> 可能"),
    QStringLiteral("時刻の印字 ---> 可能"),
    QStringLiteral("系統番号の印字 ---> 可能"),
    QStringLiteral("停名の印字 ---> 可能"),
    QStringLiteral("バーコード印字 ---> 可能"),
    QStringLiteral("バーコード本数 ---> 2"),
    QStringLiteral("バーコード系統方式 ---> 系統番号＋往復フラグ"),
    QStringLiteral("設定可能な系統範囲 ---> 1 ～ 999"),
    QStringLiteral("停留所認識範囲 ---> 1 ～ 99"),
    QStringLiteral("社名切り替え:---> 可能"),
};
const QStringList kStandardCompanies = {QStringLiteral("タブリノ交通"), QStringLiteral("タブリノ観光バス"),
                                        QStringLiteral("タブリノ市営バス")};
} // namespace

// What the console takes from a plug-in, read from the plug-in files with no
// window: the preview's size and the company names, as the file gives them.
TEST(PluginSetup, PreviewSizeAndCompanyNamesFromThePluginFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray standard = readAll(examplePath("standard.4SP"));
    auto variant = [&](const char* name, QByteArray bytes) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        writeFile(path, bytes);
        return path;
    };
    const QString two = variant("two.4SP", QByteArray(standard)
                                               .replace("タブリノ交通\nタブリノ観光バス\nタブリノ市営バス\n", "第二交通\n第二観光\n")
                                               .replace("CorpCount    = 3", "CorpCount    = 2")
                                               .replace("PrevWidth    = 220", "PrevWidth    = 210"));
    const QString broken = variant("broken.4SP", QByteArray(standard).replace("TABRINO-4SP 1", "TABRINO-4SP 9"));
    struct Row {
        const char* name;
        QString path;
        bool read;
        QSize size;
        QStringList companies;
    };
    const Row rows[] = {
        {"simple: no companies", examplePath("simple.4SP"), true, QSize(200, 80), {}},
        {"standard", examplePath("standard.4SP"), true, QSize(220, 110), kStandardCompanies},
        {"the file's own names and size", two, true, QSize(210, 110), {QStringLiteral("第二交通"), QStringLiteral("第二観光")}},
        {"empty path", QString(), false, {}, {}},
        {"missing file", dir.filePath(QStringLiteral("nothing-here.4SP")), false, {}, {}},
        {"not a plug-in of this version", broken, false, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::optional<ticketplugin::PreviewSetup> setup = ticketplugin::previewSetup(r.path);
        ASSERT_EQ(setup.has_value(), r.read);
        if (!setup)
            continue;
        EXPECT_EQ(setup->previewSize, r.size);
        EXPECT_EQ(setup->companyNames, r.companies);
    }
}

class PluginPageTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        prog->start();
        o = &prog->options();
        c = &prog->console();
    }

    // Answers the plug-in chooser with `path`, or cancels it when `path` is empty.
    // The chooser's button is usable only while the preview is in use.
    void choose(const QString& path)
    {
        o->ticketPreviewCheck->setChecked(true);
        int shown = 0;
        onDialog = [&](QDialog* d) {
            ++shown;
            auto* fd = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->windowTitle(), QStringLiteral("プラグインの選択"));
            auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            EXPECT_EQ(items(types), QStringList{QStringLiteral("整理券プラグイン(*.4SP)")});
            auto* box = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_NE(box, nullptr);
            if (!path.isEmpty()) {
                // Typing into the focused name box lets go of the file selected in
                // the list; offscreen the box never has the focus, so that goes first.
                if (auto* list = d->findChild<QAbstractItemView*>(QStringLiteral("listView")))
                    list->clearSelection();
                d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
            }
            const auto role = path.isEmpty() ? QDialogButtonBox::RejectRole : QDialogButtonBox::AcceptRole;
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == role) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button";
        };
        o->ticketPluginChooseButton->click();
        onDialog = nullptr;
        EXPECT_EQ(shown, 1);
    }

    // What the page and the pane show, to compare before and after.
    struct PageState {
        QString path;
        QStringList lines;
        QString remarks;
        QStringList companies;
        QSize pane;
        bool operator==(const PageState&) const = default;
    };
    PageState state()
    {
        return {o->ticketPluginEdit->text(), items(o->pluginPropertiesList), o->pluginNotesText->toPlainText(),
                items(c->companyList), c->ticketPreview->size()};
    }

    QString secondPlugin()
    {
        const QString path = dir.filePath(QStringLiteral("second.4SP"));
        QByteArray bytes = readAll(standard);
        bytes.replace("タブリノ交通\nタブリノ観光バス\nタブリノ市営バス\n", "第二交通\n第二観光\n");
        bytes.replace("CorpCount    = 3", "CorpCount    = 2");
        bytes.replace("PrevWidth    = 220", "PrevWidth    = 210");
        writeFile(path, bytes);
        return path;
    }

    QString notAPlugin()
    {
        const QString path = dir.filePath(QStringLiteral("broken.4SP"));
        writeFile(path, readAll(standard).replace("TABRINO-4SP 1", "TABRINO-4SP 9"));
        return path;
    }

    QTemporaryDir dir;
    const QString standard = examplePath("standard.4SP");
    const QString simple = examplePath("simple.4SP");
    OptionsWindow* o = nullptr;
    ConsoleWindow* c = nullptr;
};

TEST_F(PluginPageTest, CapabilityListsRemarksPaneAndCompanies)
{
    EXPECT_EQ(o->loadTicketPlugin(simple), 2);
    EXPECT_EQ(items(o->pluginPropertiesList), kSimpleLines);
    EXPECT_EQ(
        o->pluginNotesText->toPlainText(),
        QStringLiteral(
            "整理券番号・乗車停留所・日付だけを印字する簡易な整理券です。\nバーコードと社名の切り替えはありません。"));
    EXPECT_EQ(c->ticketPreview->size(), QSize(200, 80));
    EXPECT_EQ(c->companyList->count(), 0) << "no companies: the list stays empty";

    EXPECT_EQ(o->loadTicketPlugin(standard), 2);
    EXPECT_EQ(items(o->pluginPropertiesList), kStandardLines);
    EXPECT_TRUE(o->pluginNotesText->toPlainText().startsWith(QStringLiteral("タブリノ標準の整理券です。")));
    EXPECT_EQ(c->ticketPreview->size(), QSize(220, 110));
    EXPECT_EQ(items(c->companyList), kStandardCompanies);
    EXPECT_EQ(c->companyList->currentIndex(), -1) << "no company chosen yet";
    EXPECT_TRUE(o->ticketPluginEdit->text().isEmpty()) << "SetPlgin itself leaves the path to its caller";
}

TEST_F(PluginPageTest, EmptyOrInvalidPathChangesNothing)
{
    ASSERT_EQ(o->loadTicketPlugin(standard), 2);
    const PageState before = state();
    EXPECT_EQ(o->loadTicketPlugin(QString()), 0);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(o->loadTicketPlugin(notAPlugin()), 0);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(boxes.empty()) << "SetPlgin shows no message of its own";
}

TEST_F(PluginPageTest, ChoosingReplacesTheCompaniesAndTheCrossKeepsThem)
{
    choose(standard);
    EXPECT_EQ(o->ticketPluginEdit->text(), standard);
    EXPECT_EQ(items(c->companyList), kStandardCompanies);

    const QString second = secondPlugin();
    choose(second);
    EXPECT_EQ(o->ticketPluginEdit->text(), second);
    EXPECT_EQ(items(c->companyList), (QStringList{QStringLiteral("第二交通"), QStringLiteral("第二観光")}));
    EXPECT_EQ(c->ticketPreview->size(), QSize(210, 110));

    o->ticketPluginClearButton->click();
    EXPECT_TRUE(o->ticketPluginEdit->text().isEmpty());
    EXPECT_EQ(o->pluginPropertiesList->count(), 0);
    EXPECT_TRUE(o->pluginNotesText->toPlainText().isEmpty());
    EXPECT_EQ(items(c->companyList), (QStringList{QStringLiteral("第二交通"), QStringLiteral("第二観光")}));
    EXPECT_EQ(c->ticketPreview->size(), QSize(210, 110)) << "the pane keeps its size";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PluginPageTest, CancelledChooserLeavesEverything)
{
    choose(standard);
    c->companyList->setCurrentIndex(1);
    const PageState before = state();
    choose(QString());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(c->companyList->currentIndex(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PluginPageTest, NotAPluginShowsTheLoadErrorAndKeepsThePath)
{
    choose(standard);
    const QStringList lines = items(o->pluginPropertiesList);
    answers = {QStringLiteral("OK")};
    choose(notAPlugin());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("プラグインロードエラー"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(o->ticketPluginEdit->text(), standard);
    EXPECT_EQ(items(o->pluginPropertiesList), lines);
    EXPECT_EQ(c->companyList->count(), 0) << "the company list is cleared before the plug-in is read";
}

namespace {
// A plug-in with the largest preview and the given layout lines and companies;
// barcodeCount follows the barcodes in the layout.
QByteArray boundedPlugin(const QByteArray& layout, const QStringList& companies = {})
{
    const int barcodes = int(layout.count("barcode "));
    QByteArray b = "TABRINO-4SP 1\n[info]\nHead = 0\nPrevWidth = 2000\nPrevHeight = 2000\nCanDate = 1\nCanTime = 1\n"
                   "CanKeitou = 1\nCanChimei = 1\nCanBarcode = 1\nBarcodeCount = " +
                   QByteArray::number(std::max(barcodes, 1)) +
                   "\nKeitouMax = 999\nBarcodeMode = 0\nStopFrom = 1\nStopTo = 99\nCorpCount = " +
                   QByteArray::number(companies.size()) + "\n[companies]\n";
    for (const QString& name : companies)
        b += name.toUtf8() + "\n";
    b += "[layout]\n" + layout;
    if (barcodes == 0)
        b += "barcode x=2000 y=0 h=1 data=stop\n"; // covers nothing: x at the preview's right edge
    return b;
}

QByteArray repeated(const QByteArray& line, qint64 n)
{
    QByteArray out;
    for (qint64 i = 0; i < n; ++i)
        out += line;
    return out;
}

// Items of a kind (box or text) whose rectangles cover exactly `area` pixels:
// whole 2000 × 2000 ones, then the rest.
QByteArray rectsOf(const QByteArray& kind, qint64 area, const QByteArray& attrs)
{
    auto item = [&](qint64 w, qint64 h) {
        return kind + " x=0 y=0 w=" + QByteArray::number(w) + " h=" + QByteArray::number(h) + " " + attrs + "\n";
    };
    const qint64 full = qint64(plugin4sp::kMaxPixels) * plugin4sp::kMaxPixels;
    QByteArray out = repeated(item(2000, 2000), area / full);
    const qint64 rest = area % full;
    if (rest / 2000 > 0)
        out += item(2000, rest / 2000);
    if (rest % 2000 > 0)
        out += item(rest % 2000, 1);
    return out;
}

QByteArray boxesOf(qint64 area)
{
    return rectsOf("box", area, "fill=#FF0000");
}

QByteArray textsOf(qint64 area)
{
    return rectsOf("text", area, "value=\"a\"");
}

QByteArray chars(qint64 n)
{
    return QString(qsizetype(n), QChar(u'券')).toUtf8();
}
} // namespace

// Every bound on what a plug-in draws, just met and just passed, through the reader
// and through the chooser, which tells the user that a plug-in beyond one is no plug-in.
TEST_F(PluginPageTest, PluginsBeyondTheDrawingBoundsAreNotPlugins)
{
    using namespace plugin4sp;
    const int items = kMaxItems - 1; // the filler barcode of boundedPlugin is an item too
    // A horizontal rule of length L and width W covers (L + W) × W pixels.
    const QByteArray rule = "line x1=0 y1=5 x2=1950 y2=5 width=50\n";
    const qint64 ruleArea = (1950 + 50) * 50;
    // A barcode covers its height times the width from its x to the preview's right edge.
    const QByteArray tallBarcode = "barcode x=1000 y=0 h=2000 data=both\n";
    const qint64 barcodeArea = 1000 * 2000;
    struct Row {
        const char* what;
        QByteArray layout;
        QStringList companies;
        bool accepted;
    };
    const Row rows[] = {
        {"items at the bound", repeated("line x1=0 y1=0 x2=0 y2=0\n", items), {}, true},
        {"one item more", repeated("line x1=0 y1=0 x2=0 y2=0\n", items + 1), {}, false},
        {"barcodes at the bound", repeated("barcode x=0 y=0 h=1 data=stop\n", kMaxBarcodes), {}, true},
        {"one barcode more", repeated("barcode x=0 y=0 h=1 data=stop\n", kMaxBarcodes + 1), {}, false},
        {"boxes covering the drawn area", boxesOf(kMaxDrawnArea), {}, true},
        {"boxes covering one pixel more", boxesOf(kMaxDrawnArea + 1), {}, false},
        {"rules and boxes covering the drawn area", repeated(rule, 20) + boxesOf(kMaxDrawnArea - 20 * ruleArea), {},
         true},
        {"rules and boxes one pixel more", repeated(rule, 20) + boxesOf(kMaxDrawnArea - 20 * ruleArea + 1), {}, false},
        {"barcodes and boxes covering the drawn area",
         repeated(tallBarcode, 3) + boxesOf(kMaxDrawnArea - 3 * barcodeArea), {}, true},
        {"barcodes and boxes one pixel more", repeated(tallBarcode, 3) + boxesOf(kMaxDrawnArea - 3 * barcodeArea + 1),
         {}, false},
        {"texts covering the text area", textsOf(kMaxTextArea), {}, true},
        {"texts covering one pixel more", textsOf(kMaxTextArea + 1), {}, false},
        {"texts and boxes covering the drawn area", textsOf(kMaxTextArea) + boxesOf(kMaxDrawnArea - kMaxTextArea), {},
         true},
        {"texts and boxes one pixel more", textsOf(kMaxTextArea) + boxesOf(kMaxDrawnArea - kMaxTextArea + 1), {},
         false},
        {"text at the largest size", "text x=0 y=0 w=100 h=100 value=\"a\" size=" + QByteArray::number(kMaxTextSize) + "\n",
         {}, true},
        {"text a pixel larger",
         "text x=0 y=0 w=100 h=100 value=\"a\" size=" + QByteArray::number(kMaxTextSize + 1) + "\n", {}, false},
        {"fixed text at the longest", "text x=0 y=0 w=9 h=9 value=\"" + chars(kMaxTextChars) + "\"\n", {}, true},
        {"fixed text a character longer", "text x=0 y=0 w=9 h=9 value=\"" + chars(kMaxTextChars + 1) + "\"\n", {},
         false},
        {"prefix and suffix at the longest",
         "text x=0 y=0 w=9 h=9 field=stop prefix=\"" + chars(kMaxTextChars) + "\" suffix=\"" + chars(kMaxTextChars) +
             "\"\n",
         {}, true},
        {"prefix a character longer", "text x=0 y=0 w=9 h=9 field=stop prefix=\"" + chars(kMaxTextChars + 1) + "\"\n",
         {}, false},
        {"suffix a character longer", "text x=0 y=0 w=9 h=9 field=stop suffix=\"" + chars(kMaxTextChars + 1) + "\"\n",
         {}, false},
        {"company name at the longest", "", {QString::fromUtf8(chars(kMaxTextChars))}, true},
        {"company name a character longer", "", {QStringLiteral("交通"), QString::fromUtf8(chars(kMaxTextChars + 1))},
         false},
    };
    choose(standard);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const QByteArray bytes = boundedPlugin(r.layout, r.companies);
        const ParseResult parsed = parse(bytes);
        EXPECT_EQ(bool(parsed.plugin), r.accepted) << parsed.line << ": " << parsed.error.toStdString();
        if (!r.accepted) {
            EXPECT_FALSE(parsed.error.isEmpty());
        }

        const QString path = dir.filePath(QStringLiteral("bound.4SP"));
        writeFile(path, bytes);
        TicketPluginInfo info;
        EXPECT_EQ(ticketplugin::readTicketPluginInfo(path, info) != 0, r.accepted);
        boxes.clear();
        o->ticketPluginEdit->setText(standard);
        if (!r.accepted)
            answers = {QStringLiteral("OK")};
        choose(path);
        if (r.accepted) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(o->ticketPluginEdit->text(), path);
        } else {
            EXPECT_EQ(boxes.size(), 1u);
            for (const SeenBox& box : boxes) {
                EXPECT_EQ(box.text, QStringLiteral("指定したファイルはプラグインでないか、内容が不正です"));
                EXPECT_EQ(box.title, QStringLiteral("プラグインロードエラー"));
                EXPECT_EQ(box.icon, QMessageBox::Critical);
            }
            EXPECT_EQ(o->ticketPluginEdit->text(), standard);
            answers.clear();
        }
    }
}

TEST_F(PluginPageTest, UseBoxShowsAndHidesBothFramesKeepingThePlugin)
{
    EXPECT_TRUE(o->ticketPluginFrame->isHidden());
    EXPECT_TRUE(o->ticketDateFrame->isHidden());
    EXPECT_FALSE(o->ticketPluginFrame->isEnabled());
    EXPECT_FALSE(o->ticketDateFrame->isEnabled());

    o->ticketPreviewCheck->setChecked(true); // from code, as the settings load does
    EXPECT_FALSE(o->ticketPluginFrame->isHidden());
    EXPECT_FALSE(o->ticketDateFrame->isHidden());
    EXPECT_TRUE(o->ticketPluginFrame->isEnabled());
    EXPECT_TRUE(o->ticketDateFrame->isEnabled());

    choose(standard);
    const PageState before = state();
    o->ticketPreviewCheck->click();
    EXPECT_FALSE(o->ticketPreviewCheck->isChecked());
    EXPECT_TRUE(o->ticketPluginFrame->isHidden());
    EXPECT_TRUE(o->ticketDateFrame->isHidden());
    EXPECT_FALSE(o->ticketPluginFrame->isEnabled());
    EXPECT_FALSE(o->ticketDateFrame->isEnabled());
    EXPECT_EQ(state(), before);
}

TEST_F(PluginPageTest, FixedDateComesFromTheDateDialog)
{
    const QString start = o->fixedDateLabel->text();
    o->ticketPreviewCheck->setChecked(true);
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        onDialog = [&](QDialog* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("Call_dlg111"));
            auto* cal = d->findChild<QCalendarWidget*>(QStringLiteral("calendar"));
            ASSERT_NE(cal, nullptr);
            cal->setSelectedDate(QDate(2009, 3, 5));
            d->findChild<QPushButton*>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"))->click();
        };
        o->chooseDateButton->click();
        EXPECT_EQ(o->fixedDateLabel->text(), ok ? QStringLiteral("2009/03/05") : start);
    }
}

TEST_F(PluginPageTest, PreviewToggleOpensAndClosesThePane)
{
    EXPECT_EQ(c->width(), 353);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        c->previewToggle->click();
        EXPECT_TRUE(c->previewToggle->isChecked());
        EXPECT_EQ(c->width(), 600 - ConsoleWindow::kBorderWidth);
        EXPECT_EQ(c->previewToggle->text(), QStringLiteral("<<"));
        EXPECT_EQ(c->previewToggle->toolTip(), QStringLiteral("整理券プレビューを隠します"));
        EXPECT_GE(c->width(), c->ticketPreview->geometry().right()) << "the pane comes into view";

        c->previewToggle->click();
        EXPECT_FALSE(c->previewToggle->isChecked());
        EXPECT_EQ(c->width(), 359 - ConsoleWindow::kBorderWidth);
        EXPECT_EQ(c->previewToggle->text(), QStringLiteral(">>"));
        EXPECT_EQ(c->previewToggle->toolTip(), QStringLiteral("整理券プレビューを開きます"));
    }
    c->previewToggle->setChecked(true); // restored from the settings
    EXPECT_EQ(c->width(), 594);
}

// The console's home is the bottom-right corner: widening it there must not push
// the preview past the screen's edge, and closing the preview brings it home.
TEST_F(PluginPageTest, OpeningThePreviewKeepsTheConsoleOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint home = c->frameGeometry().topLeft();
    ASSERT_EQ(c->frameGeometry().right(), area.right()) << "start-up puts the console at the corner";
    const int widening = 600 - 359;

    struct Row {
        const char* what;
        QPoint at;         // where the console stands before opening
        QPoint open;       // where it stands with the preview open
        QPoint moveOpen;   // where the user moves it while open; null: not moved
        QPoint closed;     // where it stands once closed again
    };
    const QPoint left(area.left() + 10, home.y());
    const Row rows[] = {
        {"at its home corner", home, home - QPoint(widening, 0), QPoint(), home},
        {"with room to widen", left, left, QPoint(), left},
        {"1 pixel short of room", home - QPoint(widening - 1, 0), home - QPoint(widening, 0), QPoint(),
         home - QPoint(widening - 1, 0)},
        {"moved by the user while open", home, home - QPoint(widening, 0), QPoint(50, 60), QPoint(50, 60)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        c->move(r.at);
        c->previewToggle->click();
        ASSERT_TRUE(c->previewToggle->isChecked());
        EXPECT_EQ(c->width(), 600 - ConsoleWindow::kBorderWidth);
        EXPECT_TRUE(area.contains(c->frameGeometry())) << "the whole preview is in view";
        EXPECT_EQ(c->frameGeometry().topLeft(), r.open);
        if (!r.moveOpen.isNull())
            c->move(r.moveOpen);
        c->previewToggle->click();
        EXPECT_EQ(c->width(), 359 - ConsoleWindow::kBorderWidth);
        EXPECT_EQ(c->frameGeometry().topLeft(), r.closed);
    }

    // Saved open at home, the next run opens it moved as before, and closing it brings it home.
    c->move(home);
    c->previewToggle->click();
    settingssession::save(*prog);
    ASSERT_TRUE(boxes.empty());
    Program next;
    next.exeName = prog->exeName;
    next.configDir = prog->configDir;
    next.exeDir = prog->exeDir;
    next.start();
    ASSERT_TRUE(next.console().previewToggle->isChecked());
    EXPECT_EQ(next.console().frameGeometry().topLeft(), home - QPoint(widening, 0));
    next.console().previewToggle->click();
    EXPECT_EQ(next.console().frameGeometry().topLeft(), home);
}

TEST_F(PluginPageTest, RightButtonMenuCopiesThePreviewAsAnImage)
{
    ASSERT_EQ(o->loadTicketPlugin(standard), 2);
    c->previewToggle->setChecked(true);
    PictureBox* pane = c->ticketPreview;
    pane->clearPicture();
    ticketplugin::drawTicket(standard, &pane->image(), QStringLiteral("駅前"), QStringLiteral("03-05-2009"),
                          QStringLiteral("12:34:56"), 12, 3, 3, -1);

    auto press = [&](Qt::MouseButton button) {
        const QPointF at(20, 30);
        QMouseEvent e(QEvent::MouseButtonPress, at, pane->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(pane, &e);
    };
    press(Qt::LeftButton);
    EXPECT_FALSE(c->previewMenu->isVisible()) << "only the right button";
    press(Qt::RightButton);
    EXPECT_TRUE(c->previewMenu->isVisible());
    EXPECT_EQ(c->previewMenu->actions(), QList<QAction*>{c->previewCopyAction});
    EXPECT_EQ(c->previewCopyAction->text(), QStringLiteral("コピー(&C)"));
    c->previewMenu->hide();

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("前の内容"));
    c->previewCopyAction->trigger();
    const QImage copied = clipboard->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), QSize(220, 110));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), pane->image().convertToFormat(QImage::Format_RGB32));
    EXPECT_NE(QColor(copied.pixel(76, 50)), QColor(Qt::white)) << "the ticket, not a blank";
}

// ---- the preview at every composition ---------------------------------------

class PreviewCompositionTest : public PluginPageTest {
protected:
    void SetUp() override
    {
        PluginPageTest::SetUp();
        std::vector<hy3::Record> records;
        for (int k = 1; k <= 4; ++k) {
            std::array<std::int16_t, hy3::kColumns> cols{};
            for (int i = 0; i < hy3::kColumns; ++i)
                cols[size_t(i)] = std::int16_t(10 * k + i);
            records.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(20 + k), cols));
        }
        writeFile(dir.filePath(QStringLiteral("7.hy3")), hy3::write(records));
        o->routeFolder.pathEdit->setText(dir.path());
        o->onOkClicked();
    }
    void setRoute(const char* route, const char* section)
    {
        auto key = [&](const char* keys) {
            for (const char* p = keys; *p; ++p)
                c->keypadKeys[size_t(*p - '0')]->click();
        };
        c->keypadKeys[10]->click();
        key(route);
        c->keypadKeys[11]->click();
        key(section);
        c->keypadResetButton->click();
    }
    // The ticket as the plug-in draws it for a stop, on a blank pane.
    QImage expected(const QString& path, const QString& stopName, const QString& date, int ticketNumber, int stop)
    {
        QImage img(c->ticketPreview->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        ticketplugin::drawTicket(path, &img, stopName, date, QStringLiteral("00:00:00"), 7, std::int16_t(ticketNumber),
                              std::int16_t(stop), -1);
        return img;
    }
    bool blank(const QImage& img)
    {
        QImage white(img.size(), img.format());
        white.fill(Qt::white);
        return img == white;
    }
};

TEST_F(PreviewCompositionTest, DrawnForEachStopOnlyWhileTheBoxIsTicked)
{
    // The simple plug-in prints no time, so its preview is the same whenever drawn.
    choose(simple);
    o->ticketPreviewCheck->setChecked(true);
    o->fixedDateChoice->setChecked(true);
    o->fixedDateLabel->setText(QStringLiteral("2009/03/05"));
    o->onOkClicked();

    setRoute("7", "2");
    ASSERT_TRUE(boxes.empty());
    const QImage& pane = c->ticketPreview->image();
    EXPECT_FALSE(blank(pane));
    EXPECT_EQ(pane, expected(simple, QStringLiteral("停留所2"), QStringLiteral("2009/03/05"), 22, 2));

    c->stepForwardButton->click(); // the next stop
    EXPECT_EQ(c->ticketPreview->image(),
              expected(simple, QStringLiteral("停留所3"), QStringLiteral("2009/03/05"), 23, 3));

    o->systemDateChoice->setChecked(true); // today's date, month-day-year
    o->onOkClicked();
    c->stepBackButton->click();
    EXPECT_EQ(c->ticketPreview->image(),
              expected(simple, QStringLiteral("停留所2"), QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")),
                       22, 2));

    o->ticketPreviewCheck->setChecked(false);
    o->onOkClicked();
    c->stepForwardButton->click();
    EXPECT_TRUE(blank(c->ticketPreview->image())) << "cleared at the composition and left blank";
}

TEST_F(PreviewCompositionTest, APathThatIsNotAPluginLeavesThePaneBlank)
{
    choose(simple);
    o->ticketPreviewCheck->setChecked(true);
    o->onOkClicked();
    setRoute("7", "1");
    ASSERT_FALSE(blank(c->ticketPreview->image()));
    o->ticketPluginEdit->setText(notAPlugin()); // typed in by hand
    o->onOkClicked();
    c->stepForwardButton->click();
    EXPECT_TRUE(blank(c->ticketPreview->image()));
}
