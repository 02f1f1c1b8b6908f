// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/TapeFile.h"

#include "formats/Cp932.h"
#include "formats/Csv.h"

namespace {
std::optional<short> flag(const QString& field)
{
    bool ok = false;
    const int v = field.trimmed().toInt(&ok);
    // The range test comes before the cast: 32768 fits an int but would turn into -32768 as a
    // short. An empty field leaves ok false and is refused too.
    if (!ok || v < -32768 || v > 32767)
        return std::nullopt;
    return short(v);
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
} // namespace

tapefile::Encoding tapefile::encodingOf(const QByteArray& bytes)
{
    return textenc::guess(bytes);
}

namespace {
QString decode(const QByteArray& bytes, tapefile::Encoding encoding)
{
    switch (encoding) {
    case tapefile::Encoding::Cp932: break;
    // This case arises only for bytes that start with the mark, so cutting its three bytes cannot
    // run past the end.
    case tapefile::Encoding::Utf8WithBom: return QString::fromUtf8(bytes.sliced(kUtf8Bom.size()));
    case tapefile::Encoding::Utf8: return QString::fromUtf8(bytes);
    }
    return cp932::toUnicode(bytes);
}
} // namespace

tapefile::Parsed tapefile::parse(const QByteArray& bytes)
{
    Parsed result;
    result.encoding = encodingOf(bytes);
    const QString text = decode(bytes, result.encoding);
    for (const csv::Row& row : csv::parse(text)) {
        if (row.blank)
            continue;
        std::optional<short> step, sound;
        // Both values stay empty for a malformed row or a wrong field count, so the one test below
        // covers these as well as bad numbers.
        if (!row.malformed && row.fields.size() == 3) {
            step = flag(row.fields[1]);
            sound = flag(row.fields[2]);
        }
        if (!step || !sound) {
            result.badLine = row.line;
            // Good rows before the bad one are dropped too, so a caller never gets part of a file.
            result.records.clear();
            return result;
        }
        result.records.push_back({row.fields[0], *step, *sound});
    }
    return result;
}
