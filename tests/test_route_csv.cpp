// SPDX-License-Identifier: GPL-3.0-or-later
// The route data as spreadsheet text and the encoding of text files, apart from
// the tool that uses them.
#include "formats/Cp932.h"
#include "formats/Csv.h"
#include "formats/RouteCsv.h"
#include "formats/TextEncoding.h"

#include <gtest/gtest.h>

namespace {
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const QByteArray kBom("\xEF\xBB\xBF");
} // namespace

TEST(TextEncoding, DecodeStrictTakesUtf8OrCodePage932AndNamesTheBadLine)
{
    using E = textenc::Encoding;
    auto sjis = [](const char* utf8) { return cp932::fromUnicode(QString::fromUtf8(utf8)); };
    struct Case {
        const char* what;
        QByteArray bytes;
        E encoding;
        const char* text; // UTF-8; ignored when refused
        int badLine;
    };
    const Case cases[] = {
        {"nothing", "", E::Cp932, "", 0},
        {"ASCII", "a,1\r\nb,2\r\n", E::Cp932, "a,1\r\nb,2\r\n", 0},
        {"UTF-8", "駅前,1\n", E::Utf8, "駅前,1\n", 0},
        {"UTF-8 with a byte-order mark", kBom + "駅前,1\n", E::Utf8WithBom, "駅前,1\n", 0},
        {"a byte-order mark alone", kBom, E::Utf8WithBom, "", 0},
        {"code page 932", sjis("①髙島屋前～,1\r\n"), E::Cp932, "①髙島屋前～,1\r\n", 0},
        {"half-width katakana that is also two-byte UTF-8", "\xCA\xB2,1\n", E::Cp932, "ﾊｲ,1\n", 0},
        // E3 81 82 is あ in UTF-8; the EA that ends the file begins a character that never comes.
        {"code page 932 that is UTF-8 but for its last byte", sjis(",1\n縺れ"), E::Cp932, ",1\n縺れ", 0},
        // Two-byte UTF-8 alone reads as half-width katakana where it can (the rule
        // the announcement files share): é is ﾃｩ.
        {"two-byte UTF-8 that is code page 932 too", "Caf\xC3\xA9\n", E::Cp932, "Cafﾃｩ\n", 0},
        {"two-byte UTF-8 that code page 932 cannot read", "\xC4\x80,1\n", E::Utf8, "Ā,1\n", 0},
        {"a byte neither reads", "a\r\n\xFF\r\n", E::Cp932, "", 2},
        {"a lead byte cut off at the end", "a\nb\nc\x81", E::Cp932, "", 3},
        {"UTF-8 gets further", "駅前\n市役所前\n中央\n\xFF\n", E::Cp932, "", 4},
        {"code page 932 gets further", sjis("駅前\r\n市役所前\r\n") + "\x81\x20\r\n", E::Cp932, "", 3},
        {"after a byte-order mark only UTF-8 counts", kBom + "a\n" + sjis("駅前") + "\n", E::Utf8WithBom, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const textenc::Decoded d = textenc::decodeStrict(c.bytes);
        EXPECT_EQ(d.badLine, c.badLine);
        EXPECT_EQ(d.ok(), c.badLine == 0);
        if (d.ok()) {
            EXPECT_EQ(int(d.encoding), int(c.encoding));
            EXPECT_EQ(d.text, u(c.text));
        } else {
            EXPECT_TRUE(d.text.isEmpty());
        }
    }
}

TEST(RouteCsv, EveryNameComesBackFromItsFieldInBothStyles)
{
    // Every name of up to four characters from those that matter in front.
    const QString alphabet = u("=+-@\t\r'\"駅 a");
    std::vector<QString> names{QString()};
    for (size_t from = 0; names[from].size() < 4; ++from)
        for (QChar c : alphabet)
            names.push_back(names[from] + c);
    ASSERT_GT(names.size(), 10000u);
    const QString dangerous = u("=+-@\t\r'");
    int failures = 0;
    for (const QString& name : names) {
        for (routecsv::Style style : {routecsv::Style::Plain, routecsv::Style::Spreadsheet}) {
            const QString field = routecsv::nameField(name, style);
            // Through the CSV writer and reader, as in a file.
            const std::vector<csv::Row> rows = csv::parse(csv::formatRow({field, u("1")}) + u("\n"));
            const bool back = rows.size() == 1 && rows[0].fields.size() == 2
                              && routecsv::nameOfField(rows[0].fields[0]) == name;
            const bool wrapped = field.startsWith(u("=\"")) && field.endsWith(QChar(u'"')) && field.size() >= 3;
            // A spreadsheet takes nothing but the wrapped form for a formula.
            const bool text = style == routecsv::Style::Plain || wrapped || field.isEmpty()
                              || !dangerous.contains(field[0]);
            // Only what needs it is wrapped.
            const bool minimal = wrapped || field == name;
            if ((!back || !text || !minimal) && ++failures <= 5)
                ADD_FAILURE() << "name " << name.toStdString() << " field " << field.toStdString()
                              << (style == routecsv::Style::Plain ? " plain" : " spreadsheet");
        }
    }
    EXPECT_EQ(failures, 0);

    const std::pair<const char*, const char*> fields[] = {
        {"=\"駅前\"", "駅前"},         {"=\"say \"\"hi\"\"\"", "say \"hi\""}, {"=\"\"", ""},
        {"=\"a\"b\"", "=\"a\"b\""},   {"=\"", "=\""},                         {"=駅前", "=駅前"},
        {" =\"駅前\"", " =\"駅前\""}, {"'駅前", "'駅前"},
    };
    for (const auto& [field, name] : fields)
        EXPECT_EQ(routecsv::nameOfField(u(field)), u(name)) << field;
}

TEST(RouteCsv, AFirstRowIsAHeaderOnlyWhenNoStopCouldBeIt)
{
    const std::pair<QStringList, bool> rows[] = {
        {routecsv::headerFields(), true},
        {{u("停留所名"), u("整理券番号")}, true},
        {{u("停留所名")}, true},
        {{u("停留所名"), u(" ")}, true},
        {{u("名前"), u("整理券")}, true},
        {{u("name"), u("ticket"), u("1")}, true},
        {{u(""), u("券")}, true},
        {{u("停留所名"), u("1")}, false},
        {{u("駅前"), u("1")}, false},
        {{u("駅前"), u("")}, false},
        {{u("駅前")}, false},
        {{u("駅前"), u("-5")}, false},
        {{u("駅前"), u("1a")}, false},
        {{u("駅前"), u("１")}, false}, // a full-width digit is still a digit
        {{u("駅前"), u("第2")}, false},
    };
    for (const auto& [fields, header] : rows)
        EXPECT_EQ(routecsv::isHeader(fields), header) << fields.join(QChar(u',')).toStdString();
}

TEST(RouteCsv, NumbersAreSixteenBitIntegersAndBlankIsZero)
{
    using R = routecsv::NumberResult;
    const std::tuple<const char*, R, int> cases[] = {
        {"", R::Ok, 0},
        {"  ", R::Ok, 0},
        {"0", R::Ok, 0},
        {"-0", R::Ok, 0},
        {"+7", R::Ok, 7},
        {" 5 ", R::Ok, 5},
        {"-1", R::Ok, -1},
        {"32767", R::Ok, 32767},
        {"-32768", R::Ok, -32768},
        {"0032767", R::Ok, 32767},
        {"32768", R::OutOfRange, 0},
        {"-32769", R::OutOfRange, 0},
        {"99999999999999999999", R::OutOfRange, 0},
        {"+", R::NotInteger, 0},
        {"-", R::NotInteger, 0},
        {"1a", R::NotInteger, 0},
        {"1.0", R::NotInteger, 0},
        {"1 2", R::NotInteger, 0},
        {"１", R::NotInteger, 0},
        {"=\"1\"", R::NotInteger, 0},
    };
    for (const auto& [text, result, value] : cases) {
        SCOPED_TRACE(text);
        std::int16_t v = 12345;
        EXPECT_EQ(int(routecsv::parseNumber(u(text), v)), int(result));
        if (result == R::Ok) {
            EXPECT_EQ(v, value);
        }
    }
}

TEST(RouteCsv, ReadReportsEveryBadFieldWithItsLine)
{
    using K = routecsv::Problem::Kind;
    QString longName(40000, QChar(u'駅'));
    struct Expect {
        int line;
        K kind;
        int field;
    };
    const std::pair<QString, std::vector<Expect>> cases[] = {
        {u("駅前,1\n\"市役所前,2\n"), {{2, K::Malformed, 0}}},
        {u("駅前,1\n\"市役所\"前,2\n"), {{2, K::Malformed, 0}}},
        {u("駅前,1") + QStringLiteral(",0").repeated(151) + u("\n"), {{1, K::TooManyFields, 0}}},
        {u("駅前,1\n市役所前,x,170,1.5\n"), {{2, K::NotInteger, 1}, {2, K::NotInteger, 3}}},
        {u("駅前,1\r\n市役所前,2,40000\r\n"), {{2, K::OutOfRange, 2}}},
        {u("서울,1\n"), {{1, K::NameNotCp932, 0}}},
        {longName + u(",1\n"), {{1, K::NameTooLong, 0}}},
        {u("\"駅\n前\",1\n,,\n市役所前,二\n"), {{4, K::NotInteger, 1}}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.left(40).toStdString());
        const routecsv::Stops s = routecsv::read(text);
        EXPECT_FALSE(s.ok());
        EXPECT_TRUE(s.records.empty());
        ASSERT_EQ(s.problems.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(s.problems[k].line, expected[k].line);
            EXPECT_EQ(int(s.problems[k].kind), int(expected[k].kind));
            EXPECT_EQ(s.problems[k].field, expected[k].field);
        }
    }
    // What the messages quote.
    const std::tuple<QString, QString, qsizetype> quoted[] = {
        {u("駅前,1") + QStringLiteral(",0").repeated(151) + u("\n"), QString(), 153},
        {u("駅前,1\n市役所前,x\n"), u("x"), 0},
        {u("駅前,1\n市役所前, 1.5 \n"), u(" 1.5 "), 0},
        {longName + u(",1\n"), longName, 80000},
    };
    for (const auto& [text, quotes, count] : quoted) {
        const routecsv::Stops s = routecsv::read(text);
        ASSERT_EQ(s.problems.size(), 1u);
        EXPECT_EQ(s.problems[0].text, quotes);
        EXPECT_EQ(s.problems[0].count, count);
    }

    // A file of nothing at all, or of empty rows, says so.
    for (const char* nothing : {"", "\n\n", ",,,\r\n, ,\r\n"}) {
        const routecsv::Stops s = routecsv::read(u(nothing));
        EXPECT_TRUE(s.ok()) << nothing;
        EXPECT_FALSE(s.anyRow) << nothing;
    }
    EXPECT_TRUE(routecsv::read(routecsv::headerFields().join(QChar(u','))).anyRow);
    EXPECT_TRUE(routecsv::read(routecsv::headerFields().join(QChar(u','))).headerSkipped);
}

TEST(RouteCsv, WrittenFilesReadBackToTheSameRecords)
{
    std::vector<hy3::Record> records;
    const char* names[] = {"駅前", "", " 空白 ", "a,b", "say \"hi\"", "改\n行", "=1+1", "'", "=\"x\"", "ｽｸﾛｰﾙ①"};
    std::int16_t k = 0;
    for (const char* name : names) {
        std::array<std::int16_t, hy3::kColumns> columns{};
        columns[0] = std::int16_t(-32768 + k);
        columns[149] = std::int16_t(32767 - k);
        columns[size_t(k)] = -1;
        std::optional<hy3::Record> r = hy3::makeRecord(u(name), k, columns);
        ASSERT_TRUE(r) << name;
        records.push_back(*r);
        ++k;
    }
    for (routecsv::Style style : {routecsv::Style::Plain, routecsv::Style::Spreadsheet}) {
        SCOPED_TRACE(style == routecsv::Style::Plain ? "plain" : "spreadsheet");
        const QByteArray bytes = routecsv::write(records, style);
        EXPECT_EQ(bytes.startsWith(kBom), style == routecsv::Style::Spreadsheet);
        const textenc::Decoded text = textenc::decodeStrict(bytes);
        ASSERT_TRUE(text.ok());
        EXPECT_TRUE(text.text.startsWith(routecsv::headerFields().join(QChar(u',')) + QChar(u'\n')));
        const routecsv::Stops s = routecsv::read(text.text);
        ASSERT_TRUE(s.ok());
        EXPECT_TRUE(s.headerSkipped);
        EXPECT_EQ(s.records, records);
    }
    EXPECT_EQ(routecsv::write({}, routecsv::Style::Plain), (routecsv::headerFields().join(QChar(u',')) + QChar(u'\n')).toUtf8());
}

TEST(RouteCsv, TemplateFaresDependOnTheStopsTravelled)
{
    for (int n : {0, -1, 302})
        EXPECT_TRUE(routecsv::templateStops(n).empty()) << n;
    for (int n : {1, 3, 30, 301}) {
        SCOPED_TRACE(n);
        const std::vector<hy3::Record> stops = routecsv::templateStops(n);
        ASSERT_EQ(int(stops.size()), n);
        int highest = 0;
        for (int r = 1; r <= n; ++r) {
            const hy3::Record& s = stops[size_t(r - 1)];
            ASSERT_EQ(s.name, u("停留所") + QString::number(r));
            ASSERT_EQ(s.nameBytes, cp932::fromUnicode(s.name));
            ASSERT_EQ(s.ticketNumber, r);
            for (int i = 1; i <= hy3::kColumns; ++i) {
                const int fare = s.column(i);
                if (i >= r || i > 24) {
                    ASSERT_EQ(fare, 0) << r << "/" << i;
                    continue;
                }
                const int travelled = r - i;
                if (travelled == 1) {
                    ASSERT_EQ(fare, 170) << r << "/" << i;
                } else {
                    // The same distance costs the same from every stop.
                    const int before = stops[size_t(r - 2)].column(i);
                    ASSERT_TRUE(fare == before + 20 || fare == 2000) << r << "/" << i << ": " << fare;
                    if (i < 24) {
                        ASSERT_EQ(stops[size_t(r - 2)].column(i), s.column(i + 1)) << r << "/" << i;
                    }
                }
                highest = std::max(highest, fare);
            }
        }
        EXPECT_LE(highest, 2000);
        if (n == 301) {
            EXPECT_EQ(highest, 2000);
        }
    }
}
