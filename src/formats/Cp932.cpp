// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Cp932.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <utility>

namespace {
// iconv descriptors are stateful; one per direction, used under a lock.
struct Converter {
    // Holds iconv_t(-1) when iconv does not know the conversion; decode and encode test for that
    // before use. It never changes after construction, so that test needs no lock.
    iconv_t cd;
    std::mutex lock;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

Converter& decoder()
{
    // Naming the byte order keeps iconv from writing a byte order mark, which would otherwise show
    // up as a character in the text.
    static Converter c("UTF-16LE", "CP932");
    return c;
}
Converter& encoder()
{
    static Converter c("CP932", "UTF-16LE");
    return c;
}

void appendUtf16(QString& out, const char* buf, size_t bytes)
{
    out.append(QStringView(reinterpret_cast<const char16_t*>(buf), qsizetype(bytes / 2)));
}
} // namespace

cp932::Decoded cp932::decode(const QByteArray& bytes)
{
    Decoded result;
    Converter& c = decoder();
    // Without a converter each byte becomes the Latin-1 character of the same value, and the
    // result counts as not clean even for plain ASCII.
    if (c.cd == reinterpret_cast<iconv_t>(-1)) {
        result.text = QString::fromLatin1(bytes);
        result.clean = false;
        return result;
    }
    std::lock_guard guard(c.lock);
    // Puts the shared descriptor back to its initial state, so nothing left by an earlier call
    // affects this one.
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char buf[512];
    while (inLeft > 0) {
        char* out = buf;
        size_t outLeft = sizeof buf;
        // iconv moves in and inLeft past what it converted, even when it stops with an error. The
        // output made up to that point is therefore appended before the error is looked at.
        size_t r = iconv(c.cd, &in, &inLeft, &out, &outLeft);
        appendUtf16(result.text, buf, sizeof buf - outLeft);
        if (r == size_t(-1)) {
            // Only the buffer is full (512 bytes hold 256 UTF-16 units): go round again with it
            // empty, from where the input stopped.
            if (errno == E2BIG)
                continue;
            // EILSEQ or a lead byte cut off at the end: mark one byte and go on.
            result.text.append(QChar(0xFFFD));
            result.clean = false;
            // Skipping a single byte gives the next one its own chance: 0x81 0x20 yields U+FFFD
            // and then a space, not one mark for both.
            ++in;
            --inLeft;
            iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return result;
}

QString cp932::toUnicode(const QByteArray& bytes)
{
    return decode(bytes).text;
}

namespace {
// Two Unicode forms for one code: the JIS form is written as the Windows form.
QString windowsForms(const QString& text)
{
    static constexpr std::pair<char16_t, char16_t> kForms[] = {
        {u'\u301C', u'\uFF5E'}, {u'\u2016', u'\u2225'}, {u'\u2212', u'\uFF0D'}, {u'\u00A2', u'\uFFE0'},
        {u'\u00A3', u'\uFFE1'}, {u'\u00AC', u'\uFFE2'}, {u'\u2014', u'\u2015'},
    };
    QString out = text;
    // One unit replaces one unit, so the length stays the same. No Windows form is itself a JIS
    // form in the table, so a replaced character is not replaced twice.
    for (QChar& c : out)
        for (const auto& [jis, windows] : kForms)
            if (c.unicode() == jis)
                c = QChar(windows);
    return out;
}

struct Encoded {
    QByteArray bytes;
    bool clean = true; // false when some character had no code and became "?"
};

Encoded encode(const QString& unicode)
{
    Encoded result;
    Converter& c = encoder();
    if (c.cd == reinterpret_cast<iconv_t>(-1))
        return {unicode.toLatin1(), false};
    const QString text = windowsForms(unicode);
    std::lock_guard guard(c.lock);
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    // Points into text, which must stay unchanged until the loop ends.
    const char* base = reinterpret_cast<const char*>(text.utf16());
    char* in = const_cast<char*>(base);
    // iconv counts bytes, and each UTF-16 unit is two.
    size_t inLeft = size_t(text.size()) * 2;
    char buf[512];
    while (inLeft > 0) {
        char* out = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(c.cd, &in, &inLeft, &out, &outLeft);
        result.bytes.append(buf, qsizetype(sizeof buf - outLeft));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // One character that has no code: write "?". A character beyond
            // the BMP is a surrogate pair, two units; a stray half is one.
            result.bytes.append('?');
            result.clean = false;
            // A surrogate pair is skipped whole, 4 bytes for one "?"; skipping 2 would leave its
            // second half to produce another.
            size_t skip = 2;
            if (inLeft >= 4) {
                const char16_t* unit = reinterpret_cast<const char16_t*>(in);
                if (QChar::isHighSurrogate(unit[0]) && QChar::isLowSurrogate(unit[1]))
                    skip = 4;
            }
            skip = std::min(skip, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return result;
}
} // namespace

QByteArray cp932::fromUnicode(const QString& text)
{
    return encode(text).bytes;
}

// Does the full conversion and drops the bytes. An empty text passes, unless there is no
// converter, when every text fails.
bool cp932::canEncode(const QString& text)
{
    return encode(text).clean;
}

bool cp932::roundTrips(const QByteArray& bytes)
{
    Decoded d = decode(bytes);
    // A clean decode is not enough: two codes can decode to one character, and encoding gives back
    // just one of them.
    return d.clean && fromUnicode(d.text) == bytes;
}
