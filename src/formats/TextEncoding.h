// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The encoding of a text file that may come from Windows or from Linux: code
// page 932 (Shift_JIS, what Windows programs and spreadsheets on Japanese
// Windows save) or UTF-8 (what editors on Linux save, with or without a
// byte-order mark). Pure functions over bytes.
#include <QByteArray>
#include <QString>

namespace textenc {
enum class Encoding {
    Cp932,
    Utf8WithBom, // began with the UTF-8 byte-order mark, which is not part of the text
    Utf8,        // no mark, but valid UTF-8 holding kana, kanji or other characters from U+0800 up
};

// How the bytes are to be read. Without a byte-order mark, valid UTF-8 counts
// only when it holds a character of three bytes or more: every kana and kanji
// is one. Pairs of half-width katakana in code page 932 can be valid two-byte
// UTF-8 by chance (ﾊｲ is CA B2), while an ordinary code page 932 line breaks
// UTF-8 at its first kana, kanji or full-width sign, whose lead byte 81-9F
// cannot begin a UTF-8 character.
Encoding guess(const QByteArray& bytes);

struct Decoded {
    QString text; // without the byte-order mark
    Encoding encoding = Encoding::Cp932;
    // 1-based line (lines end in LF) that neither encoding can read; 0 when the text is good.
    int badLine = 0;
    bool ok() const { return badLine == 0; }
};

// Reads the bytes by guess() and accepts them only when every byte decodes.
// Bytes guessed as code page 932 that do not decode there but are valid UTF-8
// are UTF-8 after all. Bytes that are neither name the line at which the
// reading that gets further stops: the line a user has to look at, whichever
// encoding the file was meant to be in. After a byte-order mark only UTF-8
// counts. text is empty when the bytes are refused.
Decoded decodeStrict(const QByteArray& bytes);
} // namespace textenc
