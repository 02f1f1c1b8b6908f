#pragma once
// The announcement file <route>tp.csv: code page 932 text, one announcement a
// line: the text, the step flag and the sound flag. A text holding a comma is
// in double quotes. A file saved as UTF-8 (what editors on Linux save) is
// read as UTF-8.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

struct TapeRecord {
    QString Text;
    short StepFlag = 0;  // 1: the tape button also steps the fare display
    short SoundFlag = 0; // 1..3: which pre-announcement sound, when chosen by flag
    bool operator==(const TapeRecord&) const = default;
};

namespace tapefile {
enum class Encoding {
    Cp932,
    Utf8WithBom, // began with the UTF-8 byte-order mark, which is not part of the first text
    Utf8,        // no mark, but valid UTF-8 holding kana, kanji or other characters from U+0800 up
};

struct Parsed {
    std::vector<TapeRecord> records;
    int badLine = 0; // 1-based line that is not a text and two numbers; 0 when good
    Encoding encoding = Encoding::Cp932;
    bool ok() const { return badLine == 0 && !records.empty(); }
};

// How the bytes of an announcement file are read. Without a byte-order mark,
// valid UTF-8 counts only when it holds a character of three bytes or more:
// every kana and kanji is one. Pairs of half-width katakana in code page 932
// can be valid two-byte UTF-8 by chance (ﾊｲ is CA B2), while an ordinary code
// page 932 line breaks UTF-8 at its first kana, kanji or full-width sign,
// whose lead byte 81-9F cannot begin a UTF-8 character.
Encoding encodingOf(const QByteArray& bytes);

// Blank lines are skipped. A line that is not a text and two integers (blanks
// around the numbers allowed), a quote left open, or a file without a single
// entry makes the whole file fail.
Parsed parse(const QByteArray& bytes);
} // namespace tapefile
