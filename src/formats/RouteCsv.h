// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The route data as comma-separated text for editing in a spreadsheet
// (tools/hy3tool.cpp): a header line 停留所名,整理券番号,1,…,150, then one stop
// a line: name, ticket number, column 1 to column 150.
//
// Writing gives every field of every record, so that reading gives back the
// same records. Reading takes what spreadsheets and hand edits make: the
// header may be left out, a row may stop after any field, a blank number is 0,
// a row of nothing but blank fields carries no stop. Pure functions over text
// and records; decoding the file's bytes is textenc::decodeStrict's job.
#include "formats/Hy3.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace routecsv {

// Name, ticket number and the 150 columns.
constexpr int kFields = 2 + hy3::kColumns;
// The fare cells: column i is the fare shown in cell i.
constexpr int kFareCells = 24;
// The program's fare table holds no more stops than this.
constexpr int kRouteRows = 301;

// 停留所名,整理券番号,1,…,150
QStringList headerFields();

enum class Style {
    // UTF-8 without a byte-order mark; names as they are.
    Plain,
    // UTF-8 with a byte-order mark, so that a spreadsheet opens it without
    // mojibake, and no name is ever taken for a formula.
    Spreadsheet,
};

// The name field as written. A cell ="…" holds the text between its quotes
// (with "" for one quote), which is how a spreadsheet shows it: a name that a
// spreadsheet would take for a formula or strip (one beginning with = + - @,
// a tab, CR or an apostrophe) is written in that form in the Spreadsheet
// style; in both styles a name that itself has that form is wrapped once more,
// so that reading gives back exactly the name.
QString nameField(const QString& name, Style style);

// The name a field holds: the text inside ="…", any other field as it is.
QString nameOfField(const QString& field);

// True for the first row of a file when it is a header rather than a stop:
// its second field (the ticket number's) is text without a single digit (整理券番号,
// 券番), or its first field is 停留所名 and its second is blank or missing. A
// stop's ticket number is a number or blank, so no stop row is mistaken for a
// header unless its name is 停留所名 and its ticket number is left blank.
bool isHeader(const QStringList& fields);

// True when every field is blank (empty or spaces): such rows carry no stop.
bool isEmptyRow(const QStringList& fields);

// A number field: blanks around, an optional sign, ASCII digits; a blank
// field is 0.
enum class NumberResult { Ok, NotInteger, OutOfRange };
NumberResult parseNumber(const QString& text, std::int16_t& out);

struct Problem {
    enum class Kind {
        Malformed,     // a quote left open or text after a closing quote
        TooManyFields, // fields after the 152nd that are not blank; count says how many fields
        NotInteger,    // field, text
        OutOfRange,    // field, text
        NameNotCp932,  // the name has a character code page 932 cannot hold
        NameTooLong,   // count says how many bytes
    };
    int line = 0; // 1-based line on which the row starts
    Kind kind = Kind::Malformed;
    int field = 0; // 0-based: 0 the name, 1 the ticket number, 2.. the columns
    QString text;
    qsizetype count = 0;
};

struct Stops {
    // Every stop when problems is empty; empty otherwise, never a partial list.
    std::vector<hy3::Record> records;
    std::vector<Problem> problems;
    bool headerSkipped = false;
    // False when the text holds no row with anything in it.
    bool anyRow = false;
    bool ok() const { return problems.empty(); }
};

// Reads decoded text. Fields missing at the end of a row and blank number
// fields are 0. Names are taken as written (blanks kept), through nameOfField.
Stops read(QStringView text);

// The file for these records in the style: the header, then one line per
// record with all 152 fields, lines ending in LF. The records' names must be
// ones that come back from code page 932 exactly (cp932::roundTrips).
QByteArray write(const std::vector<hy3::Record>& records, Style style);

// A starting point for a route of n stops (1..kRouteRows): stops 停留所1 … 停留所n
// with ticket numbers 1 … n, and at stop r the fare of ticket i (i < r, i up to
// 24) rising with the stops travelled, 170 for one stop and 20 more for each
// further stop up to 2000; a ticket not yet issued, or issued at this very
// stop, has 0. Columns 25 to 150 are 0.
std::vector<hy3::Record> templateStops(int n);

} // namespace routecsv
