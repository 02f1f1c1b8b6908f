#include "core/DataIo.h"

#include "core/FileRead.h"
#include "core/Hy3.h"
#include "core/RtError.h"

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

std::int16_t& FareRecord::Col(int i)
{
    if (i < 1 || i > int(cols.size()))
        throw RtError(rterr::SubscriptOutOfRange);
    return cols[size_t(i - 1)];
}

std::int16_t FareRecord::Col(int i) const
{
    if (i < 1 || i > int(cols.size()))
        throw RtError(rterr::SubscriptOutOfRange);
    return cols[size_t(i - 1)];
}

DataIo::DataIo() : table_(size_t(kRows)) {}

FareRecord& DataIo::FareTable(int row)
{
    if (row < 1 || row > kRows)
        throw RtError(rterr::SubscriptOutOfRange);
    return table_[size_t(row - 1)];
}

const FareRecord& DataIo::FareTable(int row) const
{
    if (row < 1 || row > kRows)
        throw RtError(rterr::SubscriptOutOfRange);
    return table_[size_t(row - 1)];
}

void DataIo::ClearFareData()
{
    for (FareRecord& r : table_)
        r = FareRecord{};
}

void DataIo::checkCell(int row, int column) const
{
    if (row < 1 || row > kRows || column < 1 || column > kFields)
        throw RtError(rterr::SubscriptOutOfRange);
}

void DataIo::SetFareData(int row, int column, const QString& value)
{
    checkCell(row, column);
    if (column == 1) {
        table_[size_t(row - 1)].Chimei = value;
        return;
    }
    SetFareData(row, column, textToInteger(value));
}

void DataIo::SetFareData(int row, int column, long long value)
{
    checkCell(row, column);
    FareRecord& r = table_[size_t(row - 1)];
    if (column == 1) {
        r.Chimei = QString::number(value);
        return;
    }
    const std::int16_t v = toInt16(value);
    if (column == 2)
        r.SeiriNum = v;
    else
        r.cols[size_t(column - 3)] = v;
}

QString DataIo::valDigits(const QString& keitouNum)
{
    // Val() skips blanks, tabs and line feeds wherever they stand.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    qsizetype i = 0;
    const qsizetype n = keitouNum.size();
    while (i < n && blank(keitouNum[i]))
        ++i;
    // A sign is read and dropped: file names carry none.
    if (i < n && (keitouNum[i] == u'+' || keitouNum[i] == u'-'))
        ++i;
    QString digits;
    for (; i < n; ++i) {
        const QChar c = keitouNum[i];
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

long long DataIo::valNumber(const QString& text, long long cap)
{
    long long v = 0;
    for (QChar c : valDigits(text)) {
        v = v * 10 + (c.unicode() - u'0');
        if (v >= cap)
            return cap; // digits beyond any route or section
    }
    return v;
}

QString DataIo::hy3FileName(const QString& keitouNum)
{
    return valDigits(keitouNum) + QStringLiteral(".hy3");
}

QString DataIo::joinFolder(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'/' + name;
}

DataIo::FareFile DataIo::FareFile::open(const QString& path)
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

void DataIo::FareFile::transfer(DataIo& data)
{
    hy3::ReadResult read = hy3::readRecords(bytes_, count_);
    incompleteRecord_ = read.badRecord;
    // A short file must not leave a half-new table behind as if it were good.
    if (!read.ok())
        throw RtError(read.error);

    data.ClearFareData();
    int e = 1;
    for (const hy3::Record& r : read.records) {
        data.SetFareData(e, 1, r.name);
        data.SetFareData(e, 2, r.SeiriNum);
        for (int c = 3; c <= kFields; ++c)
            data.SetFareData(e, c, r.cols[size_t(c - 3)]);
        ++e;
    }
}
