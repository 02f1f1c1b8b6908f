// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operating state of a run and the route fare table, with the reader that
// fills the table from a route data file (<route>.hy3, format in core/Hy3.h).
//
// A route set uses it in this order:
//
//   RouteData& d = ...;
//   QString path = RouteData::joinFolder(fareFolder, RouteData::routeFileName(routeText));
//   RouteData::FareFile file = RouteData::FareFile::open(path); // RtError 53 / 76 / 75 / 62
//   ... refuse N = 0 or a section not below N (nothing read yet) ...
//   RouteData loaded;
//   file.transfer(loaded);                                // RtError 62 / 9
//   d.takeTable(loaded);
//   d.routeNumber = routeText;  d.section = section;  d.stopCount = file.count(); ...
//
// A refused route thus leaves the run's state and table as they were.
//
// Every failure is an RtError with its number and standard Japanese description.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct FareRecord {
    QString stopName;
    std::int16_t ticketNumber = 0;
    // columns[i - 1] is column(i).
    std::array<std::int16_t, 150> columns{};

    // 1-based, i = 1..150; outside that range throws RtError(9).
    std::int16_t& column(int i);
    std::int16_t column(int i) const;

    bool operator==(const FareRecord&) const = default;
};

struct RouteData {
    static constexpr int kRows = 301;   // fareRecord rows 1..301
    static constexpr int kFields = 152; // 1 stopName, 2 ticketNumber, 3..152 column(1..150)

    RouteData();

    // Operating state; everything starts as 0 or the empty text.
    QString routeNumber;        // route number text as entered, leading zeros kept
    std::int16_t section = 0;   // section, 1..300 once a route set has run
    std::int16_t stopIndex = 0; // current stop, from 0; its row is stopIndex + 1
    std::int16_t stopCount = 0; // stop records of the route the table holds (1..301 once set)

    // The route fare table, rows 1..301; another row throws RtError(9).
    FareRecord& fareRecord(int row);
    const FareRecord& fareRecord(int row) const;

    // Every row: empty name, ticketNumber 0, all columns 0.
    void clearTable();
    // The table becomes the one `from` holds; `from` gets the one this held.
    void takeTable(RouteData& from) { table_.swap(from.table_); }

    // Stores one field: column 1 stopName, 2 ticketNumber, 3..152 column(column - 2).
    // A row outside 1..301 or a column outside 1..152 throws RtError(9); a value
    // outside the signed 16-bit range throws RtError(6); nothing is stored then.
    // A number given for column 1 is stored as its decimal text; a text given for
    // a numeric column must be an integer (surrounding blanks allowed), otherwise
    // RtError(13).
    void setField(int row, int column, const QString& value);
    void setField(int row, int column, long long value);

    // The route data file's name for a route number: the text read as a number
    // (blanks skipped, ASCII digits read up to the first other character, as the
    // old Val() did) in plain decimal digits, then ".hy3". "007" -> "7.hy3",
    // "00012" -> "12.hy3", "" -> "0.hy3".
    static QString routeFileName(const QString& routeNumber);
    // The same reading as plain decimal digits without leading zeros ("0" when
    // none), and as a number that stops at `cap`. The route set reads the
    // section, and the ticket drawing the route, this one way.
    static QString leadingDigits(const QString& text);
    static long long leadingNumber(const QString& text, long long cap);

    // folder + name with one separator between: "/" is added ("\" to a folder
    // written with "\" and no "/") unless the folder is empty (a bare name,
    // relative to the current directory) or already ends with "/" or "\".
    static QString joinFolder(const QString& folder, const QString& name);

    // A route data file read in two phases, so that the count can be checked
    // before the table is touched.
    class FareFile {
    public:
        // Phase 1: opens the file for reading (never creating it), reads it whole
        // and its count N. Missing file: RtError(53); missing folder: RtError(76);
        // no regular file (a folder, a pipe, a device) or any other failure to
        // open or read (no permission): RtError(75); a file larger than
        // fileio::kMaxInputBytes: RtError(7), without reading it; a file
        // shorter than the count: RtError(62).
        static FareFile open(const QString& path);

        // N as the file announces it; may be 0, negative or above 301.
        std::int16_t count() const { return count_; }

        // Phases 3 to 5: reads the N records, then clears the table and stores
        // them field by field, row after row, in file order.
        // A file that ends before N complete records: RtError(62) and the table
        // is untouched (incompleteRecord() then says which record, 1-based).
        // N above 301: rows 1..301 are filled, then RtError(9) for row 302.
        // N <= 0 clears the table and stores nothing.
        void transfer(RouteData& data);

        // 1-based number of the record at which the last transfer found the file
        // short, 0 otherwise.
        int incompleteRecord() const { return incompleteRecord_; }

    private:
        FareFile(QByteArray bytes, std::int16_t count) : bytes_(std::move(bytes)), count_(count) {}
        QByteArray bytes_;
        std::int16_t count_ = 0;
        int incompleteRecord_ = 0;
    };

private:
    void checkCell(int row, int column) const;
    std::vector<FareRecord> table_;
};
