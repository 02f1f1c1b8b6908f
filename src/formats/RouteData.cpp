// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/RouteData.h"

#include "formats/FileRead.h"
#include "formats/Hy3.h"
#include "formats/RtError.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace {
constexpr int kTypeMismatch = 13;

std::int16_t toInt16(long long value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw RtError(rterr::Overflow);
    return std::int16_t(value);
}

// A text stored into a numeric field: an integer with optional blanks around it.
long long textToInteger(const QString& value)
{
    const QString t = value.trimmed();
    bool ok = false;
    const long long v = t.toLongLong(&ok);
    if (!ok) {
        // Digits too many for 64 bits are still a number, just far too big.
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (digits.match(t).hasMatch())
            throw RtError(rterr::Overflow);
        throw RtError(kTypeMismatch, QStringLiteral("型が一致しません。"));
    }
    return v;
}
} // namespace

std::int16_t& FareRecord::column(int i)
{
    if (i < 1 || i > int(columns.size()))
        throw RtError(rterr::SubscriptOutOfRange);
    return columns[size_t(i - 1)];
}

std::int16_t FareRecord::column(int i) const
{
    if (i < 1 || i > int(columns.size()))
        throw RtError(rterr::SubscriptOutOfRange);
    return columns[size_t(i - 1)];
}

RouteData::RouteData() : table_(size_t(kRows))
{
}

FareRecord& RouteData::fareRecord(int row)
{
    if (row < 1 || row > kRows)
        throw RtError(rterr::SubscriptOutOfRange);
    return table_[size_t(row - 1)];
}

const FareRecord& RouteData::fareRecord(int row) const
{
    if (row < 1 || row > kRows)
        throw RtError(rterr::SubscriptOutOfRange);
    return table_[size_t(row - 1)];
}

void RouteData::clearTable()
{
    for (FareRecord& r : table_)
        r = FareRecord{};
}

void RouteData::checkCell(int row, int column) const
{
    if (row < 1 || row > kRows || column < 1 || column > kFields)
        throw RtError(rterr::SubscriptOutOfRange);
}

void RouteData::setField(int row, int column, const QString& value)
{
    checkCell(row, column);
    if (column == 1) {
        table_[size_t(row - 1)].stopName = value;
        return;
    }
    setField(row, column, textToInteger(value));
}

void RouteData::setField(int row, int column, long long value)
{
    checkCell(row, column);
    FareRecord& r = table_[size_t(row - 1)];
    if (column == 1) {
        r.stopName = QString::number(value);
        return;
    }
    const std::int16_t v = toInt16(value);
    if (column == 2)
        r.ticketNumber = v;
    else
        r.columns[size_t(column - 3)] = v;
}

QString RouteData::leadingDigits(const QString& routeNumber)
{
    // Val() skips blanks, tabs and line feeds wherever they stand.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    qsizetype i = 0;
    const qsizetype n = routeNumber.size();
    while (i < n && blank(routeNumber[i]))
        ++i;
    // A sign is read and dropped: file names carry none.
    if (i < n && (routeNumber[i] == u'+' || routeNumber[i] == u'-'))
        ++i;
    QString digits;
    for (; i < n; ++i) {
        const QChar c = routeNumber[i];
        if (blank(c))
            continue;
        if (c < u'0' || c > u'9')
            break;
        if (digits.isEmpty() && c == u'0')
            continue; // leading zeros go
        digits.append(c);
    }
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    return digits;
}

long long RouteData::leadingNumber(const QString& text, long long cap)
{
    long long v = 0;
    for (QChar c : leadingDigits(text)) {
        v = v * 10 + (c.unicode() - u'0');
        if (v >= cap)
            return cap; // digits beyond any route or section
    }
    return v;
}

QString RouteData::routeFileName(const QString& routeNumber)
{
    return leadingDigits(routeNumber) + QStringLiteral(".hy3");
}

QString RouteData::joinFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    // A folder written the Windows way is continued the same way, so that a
    // message shows the path as the user would write it.
    const bool windowsWay = folder.contains(u'\\') && !folder.contains(u'/');
    return folder + (windowsWay ? u'\\' : u'/') + name;
}

RouteData::FareFile RouteData::FareFile::open(const QString& path)
{
    // Reading never creates a missing file; a pipe or a device is no route
    // file (it would block, or never end), and one far larger than any route
    // is refused as the memory it would take.
    fileio::ReadResult file = fileio::readFile(path);
    switch (file.status) {
    case fileio::ReadStatus::Ok: break;
    case fileio::ReadStatus::NotFound:
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            throw RtError(rterr::PathNotFound);
        throw RtError(rterr::FileNotFound);
    case fileio::ReadStatus::TooLarge: throw RtError(rterr::OutOfMemory);
    case fileio::ReadStatus::CannotOpen:
    case fileio::ReadStatus::NotRegular:
    case fileio::ReadStatus::ReadError: throw RtError(rterr::PathFileAccess);
    }
    const std::optional<std::int16_t> n = hy3::readCount(file.bytes);
    if (!n)
        throw RtError(rterr::InputPastEnd);
    return FareFile(std::move(file.bytes), *n);
}

void RouteData::FareFile::transfer(RouteData& data)
{
    hy3::ReadResult read = hy3::readRecords(bytes_, count_);
    incompleteRecord_ = read.badRecord;
    // A short file must not leave a half-new table behind as if it were good.
    if (!read.ok())
        throw RtError(read.error);

    data.clearTable();
    int e = 1;
    for (const hy3::Record& r : read.records) {
        data.setField(e, 1, r.name);
        data.setField(e, 2, r.ticketNumber);
        for (int c = 3; c <= kFields; ++c)
            data.setField(e, c, r.columns[size_t(c - 3)]);
        ++e;
    }
}
