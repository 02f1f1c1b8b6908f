// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/FileName.h"

namespace {
// Only bytes from 0x80 up are ever added to this, as sequenceLength accepts each lower byte as a
// sequence of its own; so encodeName takes back 0x80..0xFF and no other offset.
constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at bytes[i] (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF), 0 when there is none.
int sequenceLength(const QByteArray& bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0; };
    const unsigned char b = at(i);
    int n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        // After 0xE0 a lower second byte would be overlong; after 0xED a higher one would spell a
        // surrogate. So ED B2 80 is refused and escaped byte by byte, not read as the escape
        // U+DC80.
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    if (i + n > bytes.size() || at(i + 1) < lo || at(i + 1) > hi)
        return 0;
    for (int k = 2; k < n; ++k)
        if (!isContinuation(at(i + k)))
            return 0;
    return n;
}

// Checks nothing: encodeName must keep surrogates out. U+3042 gives E3 81 82.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}
} // namespace

QString fileio::decodeName(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const int n = sequenceLength(bytes, i);
        if (n == 0) {
            text.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
            // Steps over one byte only, so valid text right after a broken sequence still decodes.
            ++i;
            continue;
        }
        text.append(QString::fromUtf8(bytes.constData() + i, n));
        i += n;
    }
    return text;
}

QByteArray fileio::encodeName(const QString& name)
{
    QByteArray out;
    // Three bytes per UTF-16 unit is the most needed: a surrogate pair takes four for two.
    out.reserve(name.size() * 3);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name[i].unicode();
        // Pairs must be tested before escapes, since a low half can lie in the escape range:
        // U+1F480 is D83D DC80, and its DC80 is no escaped byte.
        if (QChar::isHighSurrogate(u) && i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, name[i + 1].unicode()));
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            out.append(char(u - kEscapeBase));
        } else if (QChar::isSurrogate(u)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}
