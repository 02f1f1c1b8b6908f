// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/TextEncoding.h"

#include "formats/Cp932.h"

#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Stateless: a character cut off at the end is an error, not left pending.
std::optional<QString> utf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The 1-based line holding the first byte the decoder refuses. LF is never
// part of a character in either encoding (a code page 932 trail byte is 40 or
// above), so each line decodes on its own as it does within the whole.
template <typename Clean>
int firstBadLine(QByteArrayView bytes, Clean clean)
{
    int line = 1;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        if (!clean(bytes.sliced(start, end - start)))
            return line;
        start = end + 1;
        ++line;
    }
    return 0;
}

int firstBadUtf8Line(QByteArrayView bytes)
{
    return firstBadLine(bytes, [](QByteArrayView line) { return utf8(line).has_value(); });
}
} // namespace

textenc::Encoding textenc::guess(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return Encoding::Utf8WithBom;
    const std::optional<QString> text = utf8(bytes);
    if (!text)
        return Encoding::Cp932;
    // Surrogates stand for characters of four bytes.
    for (const QChar c : *text)
        if (c.unicode() >= 0x800)
            return Encoding::Utf8;
    return Encoding::Cp932;
}

textenc::Decoded textenc::decodeStrict(const QByteArray& bytes)
{
    Decoded result;
    result.encoding = guess(bytes);
    switch (result.encoding) {
    case Encoding::Utf8WithBom: {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(kUtf8Bom.size());
        if (std::optional<QString> text = utf8(rest))
            result.text = std::move(*text);
        else
            result.badLine = firstBadUtf8Line(bytes);
        return result;
    }
    case Encoding::Utf8: result.text = *utf8(bytes); return result;
    case Encoding::Cp932: break;
    }
    cp932::Decoded sjis = cp932::decode(bytes);
    if (sjis.clean) {
        result.text = std::move(sjis.text);
        return result;
    }
    if (std::optional<QString> text = utf8(bytes)) {
        result.encoding = Encoding::Utf8;
        result.text = std::move(*text);
        return result;
    }
    const int cp932Line
        = firstBadLine(bytes, [](QByteArrayView line) { return cp932::decode(line.toByteArray()).clean; });
    // Some line is bad in both; at least the first.
    result.badLine = std::max({firstBadUtf8Line(bytes), cp932Line, 1});
    return result;
}
