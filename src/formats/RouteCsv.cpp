// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/RouteCsv.h"

#include "formats/Csv.h"

#include <algorithm>
#include <limits>

namespace {
// Written as the first header field and compared exactly in isHeader, so both sides must keep
// using this one constant.
const QString kNameTitle = QStringLiteral("停留所名");
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool isBlank(const QString& field)
{
    return field.trimmed().isEmpty();
}

// ="…" with every quote inside doubled: the form a spreadsheet shows as the text inside.
bool isWrapped(const QString& field)
{
    // Two characters are not enough: in =" the opening quote would also pass as the closing one.
    // The shortest wrapped field is ="", the empty name.
    if (field.size() < 3 || !field.startsWith(u"=\"") || !field.endsWith(u'"'))
        return false;
    for (qsizetype i = 2; i < field.size() - 1; ++i) {
        if (field[i] != u'"')
            continue;
        // A quote inside needs a partner before the closing quote: ="a""b" passes, while ="a"b"
        // fails because b follows the quote. A quote directly before the closing one has no
        // partner either.
        if (i + 1 >= field.size() - 1 || field[i + 1] != u'"')
            return false;
        ++i;
    }
    return true;
}

QString wrapped(const QString& name)
{
    return u'=' + csv::quoted(name);
}

// What a spreadsheet takes for the start of a formula (= + - @, also after a
// tab or CR) or strips as its text marker (').
bool spreadsheetWouldChange(const QString& name)
{
    // Reading name[0] needs a first character.
    if (name.isEmpty())
        return false;
    switch (name[0].unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
    case u'\'': return true;
    default: return false;
    }
}
} // namespace

QStringList routecsv::headerFields()
{
    // The two titles and the column numbers make 152 fields, the same count and order that write
    // gives each stop.
    QStringList h{kNameTitle, QStringLiteral("整理券番号")};
    for (int i = 1; i <= hy3::kColumns; ++i)
        h.append(QString::number(i));
    return h;
}

QString routecsv::nameField(const QString& name, Style style)
{
    // A name that already looks wrapped is wrapped again in either style. Otherwise nameOfField
    // would strip it on reading, and a stop really named ="a" would come back as a.
    if (isWrapped(name) || (style == Style::Spreadsheet && spreadsheetWouldChange(name)))
        return wrapped(name);
    return name;
}

QString routecsv::nameOfField(const QString& field)
{
    if (!isWrapped(field))
        return field;
    QString name;
    // The equals sign and the two outer quotes are never part of the name, so this is the most it
    // can need.
    name.reserve(field.size() - 3);
    for (qsizetype i = 2; i < field.size() - 1; ++i) {
        name.append(field[i]);
        // Skipping without a look is right only because isWrapped has already proved that each
        // inner quote is paired.
        if (field[i] == u'"')
            ++i; // the second quote of a pair
    }
    return name;
}

bool routecsv::isHeader(const QStringList& fields)
{
    const QString ticket = fields.size() >= 2 ? fields[1].trimmed() : QString();
    // With no ticket title only the exact name title makes a header, so a stop whose ticket number
    // was left blank is still read as a stop.
    if (ticket.isEmpty())
        return !fields.isEmpty() && fields[0] == kNameTitle;
    // One digit anywhere makes the row data, so a mistyped number is reported later and not
    // skipped as a title. isDigit also accepts full-width digits, which parseNumber then refuses.
    return std::none_of(ticket.begin(), ticket.end(), [](QChar c) { return c.isDigit(); });
}

bool routecsv::isEmptyRow(const QStringList& fields)
{
    // A row without fields counts as empty too, so read can rely on fields[0] once this test is
    // passed.
    return std::all_of(fields.begin(), fields.end(), isBlank);
}

// Changes out only when it returns Ok. Blank text is a valid 0.
routecsv::NumberResult routecsv::parseNumber(const QString& text, std::int16_t& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        out = 0;
        return NumberResult::Ok;
    }
    qsizetype i = 0;
    bool negative = false;
    if (t[i] == u'+' || t[i] == u'-') {
        negative = t[i] == u'-';
        ++i;
    }
    if (i >= t.size())
        return NumberResult::NotInteger;
    long long v = 0;
    bool big = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < u'0' || c > u'9')
            return NumberResult::NotInteger;
        // Once the value passes 100000 it stops growing, so no length of digits can overflow it.
        // The loop still runs to the end, so 999999x is NotInteger and not OutOfRange.
        if (!big) {
            v = v * 10 + (c.unicode() - u'0');
            big = v > 100000;
        }
    }
    // The sign is applied before the range test, so -32768 is accepted while 32768 is not.
    if (negative)
        v = -v;
    if (big || v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
        return NumberResult::OutOfRange;
    out = std::int16_t(v);
    return NumberResult::Ok;
}

// Goes through the whole text and collects every problem it meets, but hands out records only if
// there were none.
routecsv::Stops routecsv::read(QStringView text)
{
    Stops result;
    std::vector<hy3::Record> records;
    for (const csv::Row& row : csv::parse(text)) {
        if (row.malformed) {
            result.problems.push_back({row.line, Problem::Kind::Malformed, 0, QString(), 0});
            // A malformed row uses up the chance of a header: a title row after it is parsed as a
            // stop.
            result.anyRow = true;
            continue;
        }
        if (isEmptyRow(row.fields))
            continue;
        if (!result.anyRow) {
            result.anyRow = true;
            if (isHeader(row.fields)) {
                result.headerSkipped = true;
                continue;
            }
        }
        const qsizetype given = row.fields.size();
        qsizetype used = given; // blank fields at the end are no extra columns
        while (used > 0 && isBlank(row.fields[used - 1]))
            --used;
        // The test uses the count without trailing blanks, but the problem reports the full count
        // as given.
        if (used > kFields) {
            result.problems.push_back({row.line, Problem::Kind::TooManyFields, 0, QString(), given});
            continue;
        }

        bool good = true;
        // Index k belongs to field k, so numbers[0] stays unused. Fields missing from a short row
        // keep the 0 set here.
        std::int16_t numbers[kFields] = {};
        for (int k = 1; k < std::min<qsizetype>(given, kFields); ++k) {
            const NumberResult r = parseNumber(row.fields[k], numbers[k]);
            if (r == NumberResult::Ok)
                continue;
            // The row goes on after a bad number, so its other fields and its name are checked in
            // the same pass.
            good = false;
            result.problems.push_back({row.line,
                                       r == NumberResult::NotInteger ? Problem::Kind::NotInteger
                                                                     : Problem::Kind::OutOfRange,
                                       k, row.fields[k], 0});
        }
        std::array<std::int16_t, hy3::kColumns> columns{};
        // Field 2 is the first column: numbers[2] lands in columns[0], which is column(1).
        std::copy(numbers + 2, numbers + kFields, columns.begin());
        const QString name = nameOfField(row.fields[0]);
        std::optional<hy3::Record> rec = hy3::makeRecord(name, numbers[1], columns);
        if (!rec) {
            result.problems.push_back({row.line, Problem::Kind::NameNotCp932, 0, name, 0});
            continue;
        }
        // The limit applies to the encoded bytes, not the characters, and can only be tested after
        // encoding. hy3::write would throw Overflow for such a name.
        if (rec->nameBytes.size() > qsizetype(std::numeric_limits<std::uint16_t>::max())) {
            result.problems.push_back({row.line, Problem::Kind::NameTooLong, 0, name, rec->nameBytes.size()});
            continue;
        }
        if (good)
            records.push_back(std::move(*rec));
    }
    if (result.problems.empty())
        result.records = std::move(records);
    return result;
}

QByteArray routecsv::write(const std::vector<hy3::Record>& records, Style style)
{
    // Each row, the header included, ends with a line feed, so the text also ends with one.
    QString text = csv::formatRow(headerFields()) + u'\n';
    QStringList fields;
    for (const hy3::Record& r : records) {
        fields.clear();
        fields.append(nameField(r.name, style));
        fields.append(QString::number(r.ticketNumber));
        for (std::int16_t v : r.columns)
            fields.append(QString::number(v));
        text += csv::formatRow(fields);
        text += u'\n';
    }
    QByteArray bytes = style == Style::Spreadsheet ? kUtf8Bom : QByteArray();
    return bytes + text.toUtf8();
}

std::vector<hy3::Record> routecsv::templateStops(int n)
{
    constexpr int kFirstFare = 170, kFareStep = 20, kHighestFare = 2000;
    std::vector<hy3::Record> stops;
    // An n out of range gives an empty list and no error.
    if (n < 1 || n > kRouteRows)
        return stops;
    stops.reserve(size_t(n));
    for (int r = 1; r <= n; ++r) {
        std::array<std::int16_t, hy3::kColumns> columns{};
        // Stop r gets fares for the stops before it, dearer the farther back they are: for r = 4
        // the cells 1 to 3 hold 210, 190 and 170. Stop 1 has none. From 92 steps on the sum would
        // be 2010 or more and is held at 2000.
        for (int i = 1; i < r && i <= kFareCells; ++i)
            columns[size_t(i - 1)] = std::int16_t(std::min(kFirstFare + kFareStep * (r - i - 1), kHighestFare));
        // Plain kanji and digits: code page 932 always holds the name.
        stops.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(r), std::int16_t(r), columns));
    }
    return stops;
}
