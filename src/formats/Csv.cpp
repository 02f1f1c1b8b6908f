// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Csv.h"

// Never fails: bad quoting only marks its row as malformed, and the text read is kept. A line end
// after the last row adds no further row, so "a\n" gives one.
std::vector<csv::Row> csv::parse(QStringView text)
{
    std::vector<Row> rows;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;

    while (i < n) {
        Row row;
        // The line the row starts on; a quoted field may carry the row over several lines.
        row.line = line;
        QString field;
        bool rowDone = false;

        // A line with no characters before its line end.
        if (text[i] == u'\n' || (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')) {
            i += text[i] == u'\r' ? 2 : 1;
            ++line;
            row.blank = true;
            // A blank line still gets one empty field, so every row has at least one.
            row.fields.append(QString());
            rows.push_back(std::move(row));
            continue;
        }

        while (!rowDone) {
            // One field, starting at i.
            field.clear();
            // A quote opens a quoted field only as its first character; in a"b it is ordinary
            // text.
            const bool quoted = i < n && text[i] == u'"';
            if (quoted) {
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar c = text[i];
                    if (c == u'"') {
                        // A doubled quote stands for one: "a""b" in the file gives a"b.
                        if (i + 1 < n && text[i + 1] == u'"') {
                            field.append(u'"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // A line end inside quotes belongs to the field, but is counted to keep later
                    // line numbers right.
                    if (c == u'\n')
                        ++line;
                    field.append(c);
                    ++i;
                }
                if (!closed)
                    row.malformed = true;
            }
            // The unquoted part, or whatever stands after a closing quote.
            const qsizetype start = i;
            // A lone carriage return is no line end here and stays in the field.
            while (i < n && text[i] != u',' && text[i] != u'\n'
                   && !(text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n'))
                ++i;
            if (i > start) {
                // Text after a closing quote is joined on: "ab"c gives abc in a malformed row.
                if (quoted)
                    row.malformed = true;
                field.append(text.mid(start, i - start));
            }
            row.fields.append(field);

            if (i >= n) {
                rowDone = true;
            } else if (text[i] == u',') {
                ++i;
                // A comma at the very end still has an empty field after it.
                if (i >= n) {
                    // Added here because the outer loop ends with the text: "a," gives two fields,
                    // the second empty.
                    row.fields.append(QString());
                    rowDone = true;
                }
            } else {
                i += text[i] == u'\r' ? 2 : 1;
                ++line;
                rowDone = true;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Quotes only where parse would otherwise split or misread the field. A lone carriage return is
// quoted too, although parse would accept it bare.
QString csv::formatField(const QString& field)
{
    bool needs = false;
    for (QChar c : field) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            needs = true;
            break;
        }
    }
    return needs ? quoted(field) : field;
}

QString csv::quoted(const QString& field)
{
    QString out;
    out.reserve(field.size() + 2);
    out.append(u'"');
    for (QChar c : field) {
        if (c == u'"')
            out.append(u'"');
        out.append(c);
    }
    out.append(u'"');
    return out;
}

// Writes no line end; that is left to the caller. The fields a and b,c give a,"b,c". An empty list
// and a single empty field both give an empty string.
QString csv::formatRow(const QStringList& fields)
{
    QString out;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (k)
            out.append(u',');
        out.append(formatField(fields[k]));
    }
    return out;
}
