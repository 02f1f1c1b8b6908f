// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Comma-separated text, RFC 4180 style: a field in double quotes may hold
// commas, line breaks and doubled quotes (""). Lines end in CR LF or LF; the
// last line may have no line end. Works on text already decoded; the caller
// chooses the file's encoding.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace csv {

struct Row {
    QStringList fields;
    // 1-based line on which the row starts (a quoted line break spans lines).
    int line = 0;
    // The line holds no characters at all; fields is then one empty field.
    // Reported rather than dropped so that each caller decides what a blank means.
    bool blank = false;
    // A quote left open at the end of the text, or characters between a closing
    // quote and the next comma or line end. The fields hold a best reading
    // (the stray characters are kept, an open quote runs to the end).
    bool malformed = false;
};

// Splits the whole text into rows in one linear pass. An empty text has no rows;
// a final line end does not start another row.
std::vector<Row> parse(QStringView text);

// The field as it must be written: quoted, with quotes doubled, when it holds a
// comma, a quote, CR or LF; unchanged otherwise.
QString formatField(const QString& field);

// The field in double quotes with its quotes doubled, whatever it holds.
QString quoted(const QString& field);

// The fields joined with commas, each formatted; no line end.
QString formatRow(const QStringList& fields);

} // namespace csv
