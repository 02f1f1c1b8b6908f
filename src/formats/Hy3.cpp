// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Hy3.h"

#include "formats/Cp932.h"
#include "formats/RtError.h"

#include <limits>

namespace {
// Casting through uint8_t first keeps a byte such as 0xFF from widening as -1 and setting the
// upper bits; the bytes 34 12 give 0x1234. Two bytes must be there to read, which both callers of
// these helpers check beforehand.
std::uint16_t u16At(const char* p)
{
    return std::uint16_t(std::uint8_t(p[0]) | (std::uint16_t(std::uint8_t(p[1])) << 8));
}

std::int16_t i16At(const char* p)
{
    return std::int16_t(u16At(p));
}

// Low byte first, the order u16At reads. Signed fields arrive cast to uint16_t, so -1 goes out as
// FF FF and i16At gives -1 again.
void putU16(QByteArray& out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
} // namespace

std::int16_t& hy3::Record::column(int i)
{
    if (i < 1 || i > kColumns)
        throw RtError(rterr::SubscriptOutOfRange);
    return columns[size_t(i - 1)];
}

std::int16_t hy3::Record::column(int i) const
{
    if (i < 1 || i > kColumns)
        throw RtError(rterr::SubscriptOutOfRange);
    return columns[size_t(i - 1)];
}

std::optional<std::int16_t> hy3::readCount(const QByteArray& file)
{
    if (file.size() < kCountBytes)
        return std::nullopt;
    return i16At(file.constData());
}

// Walks the bytes with one offset, pos, and tests what is left before each part is read, so a
// short file ends in fail with the record and part it stopped at.
hy3::ReadResult hy3::readRecords(const QByteArray& file, int n)
{
    ReadResult result;
    if (n <= 0)
        return result;

    const char* data = file.constData();
    const qsizetype size = file.size();
    qsizetype pos = kCountBytes;
    std::vector<Record> records;
    // A bogus count must not make us reserve for records the file cannot hold.
    records.reserve(size_t(std::min<qsizetype>(n, std::max<qsizetype>(0, size - pos) / kFixedRecordBytes + 1)));

    auto fail = [&](int record, Field field) {
        ReadResult bad;
        bad.error = rterr::InputPastEnd;
        bad.badRecord = record;
        bad.badField = field;
        bad.end = pos;
        return bad;
    };

    for (int e = 1; e <= n; ++e) {
        // With a file shorter than the count bytes the difference is negative, so record 1 fails
        // here before data is touched.
        if (size - pos < 2)
            return fail(e, Field::NameLength);
        const qsizetype len = u16At(data + pos);
        pos += 2;
        if (size - pos < len)
            return fail(e, Field::Name);
        Record r;
        // This constructor copies the bytes, so the record does not depend on the file's buffer
        // afterwards. A length of 0 gives an empty name.
        r.nameBytes = QByteArray(data + pos, len);
        pos += len;
        if (size - pos < 2)
            return fail(e, Field::TicketNumber);
        r.ticketNumber = i16At(data + pos);
        pos += 2;
        if (size - pos < 2 * kColumns)
            return fail(e, Field::Columns);
        for (int c = 0; c < kColumns; ++c)
            r.columns[size_t(c)] = i16At(data + pos + 2 * c);
        pos += 2 * kColumns;

        // The decoded text is for display and comparison; nameBytes stays untouched beside it, so
        // a name that does not decode is still written back byte for byte.
        cp932::Decoded d = cp932::decode(r.nameBytes);
        r.name = std::move(d.text);
        r.nameClean = d.clean;
        records.push_back(std::move(r));
    }
    result.records = std::move(records);
    result.end = pos;
    return result;
}

QByteArray hy3::write(const std::vector<Record>& records)
{
    // The count is read back as signed: 32768 records would come back as -32768.
    if (records.size() > size_t(std::numeric_limits<std::int16_t>::max()))
        throw RtError(rterr::Overflow);
    qsizetype total = kCountBytes;
    for (const Record& r : records) {
        if (r.nameBytes.size() > qsizetype(std::numeric_limits<std::uint16_t>::max()))
            throw RtError(rterr::Overflow);
        // An exact size, so the appends below need no regrowth: one record with a 6-byte name
        // gives 2 + 304 + 6 = 312.
        total += kFixedRecordBytes + r.nameBytes.size();
    }
    QByteArray out;
    out.reserve(total);
    putU16(out, std::uint16_t(records.size()));
    for (const Record& r : records) {
        putU16(out, std::uint16_t(r.nameBytes.size()));
        out.append(r.nameBytes);
        putU16(out, std::uint16_t(r.ticketNumber));
        for (std::int16_t v : r.columns)
            putU16(out, std::uint16_t(v));
    }
    return out;
}

std::optional<QByteArray> hy3::encodeName(const QString& name)
{
    // Encoding alone reports no loss here, so the bytes are decoded again and compared with the
    // text.
    QByteArray bytes = cp932::fromUnicode(name);
    cp932::Decoded back = cp932::decode(bytes);
    // "?" stands in for characters the code page lacks; only an exact return is safe.
    if (!back.clean || back.text != name)
        return std::nullopt;
    return bytes;
}

std::optional<hy3::Record> hy3::makeRecord(const QString& name, std::int16_t seiriNum,
                                           const std::array<std::int16_t, kColumns>& columns)
{
    std::optional<QByteArray> bytes = encodeName(name);
    if (!bytes)
        return std::nullopt;
    Record r;
    r.nameBytes = *bytes;
    r.name = name;
    r.nameClean = true;
    r.ticketNumber = seiriNum;
    r.columns = columns;
    return r;
}
