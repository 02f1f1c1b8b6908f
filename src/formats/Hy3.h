// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The route data file <route>.hy3 as bytes: a signed 16-bit little-endian stop
// count N, then N stop records of
//   u16 L, L name bytes (code page 932, no terminator), i16 ticketNumber, 150 × i16 column.
// Pure functions over a byte array; opening and reading files is RouteData's job
// and the converter's (tools/hy3tool.cpp).
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace hy3 {

constexpr int kColumns = 150;
constexpr qsizetype kCountBytes = 2;
// A record without its name bytes: name length, ticketNumber and the 150 columns.
constexpr qsizetype kFixedRecordBytes = 2 + 2 + 2 * kColumns; // 304

struct Record {
    // The name exactly as stored; the writer writes these bytes.
    QByteArray nameBytes;
    // The name decoded from code page 932; undecodable bytes show as U+FFFD.
    QString name;
    // False when some name bytes did not decode (the route still loads).
    bool nameClean = true;
    std::int16_t ticketNumber = 0;
    // columns[i - 1] is column(i).
    std::array<std::int16_t, kColumns> columns{};

    // 1-based column access, i = 1..150; outside that range throws RtError(9).
    std::int16_t& column(int i);
    std::int16_t column(int i) const;

    bool operator==(const Record&) const = default;
};

// The part of a record in which the file ended.
enum class Field { None, NameLength, Name, TicketNumber, Columns };

struct ReadResult {
    // All N records when ok(); always empty otherwise, never a partial list.
    std::vector<Record> records;
    // 0, or rterr::InputPastEnd when the file ends before N complete records.
    int error = 0;
    // 1-based number of the incomplete record, 0 when all are complete.
    int badRecord = 0;
    Field badField = Field::None;
    // Offset just past the last complete record (for the trailing-bytes check).
    qsizetype end = kCountBytes;

    bool ok() const { return error == 0; }
};

// The stop count N, or nothing when the file is shorter than the 2 count bytes.
std::optional<std::int16_t> readCount(const QByteArray& file);

// Reads n records starting right after the count. n <= 0 reads nothing and
// succeeds (the caller refuses such counts before). Bytes after the n-th
// record are left alone. Linear in the file size.
ReadResult readRecords(const QByteArray& file, int n);

// The file made of these records: count, then each record with its nameBytes.
// Throws RtError(6) when there are more than 32767 records or a name is longer
// than 65535 bytes, which the format cannot hold.
QByteArray write(const std::vector<Record>& records);

// The name bytes for a Unicode name, or nothing when code page 932 cannot hold
// the text exactly (so that reading it back would give another name).
std::optional<QByteArray> encodeName(const QString& name);

// A record whose name is set from Unicode text (bytes and decoded form agree);
// nothing when encodeName refuses the text.
std::optional<Record> makeRecord(const QString& name, std::int16_t seiriNum,
                                 const std::array<std::int16_t, kColumns>& columns);

} // namespace hy3
