// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The announcement file <route>tp.csv: code page 932 text, one announcement a
// line: the text, the step flag and the sound flag. A text holding a comma is
// in double quotes. A file saved as UTF-8 (what editors on Linux save) is
// read as UTF-8.
#include "formats/TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

struct TapeRecord {
    QString text;
    short stepFlag = 0;  // 1: the tape button also steps the fare display
    short soundFlag = 0; // 1..3: which pre-announcement sound, when chosen by flag
    bool operator==(const TapeRecord&) const = default;
};

namespace tapefile {
using Encoding = textenc::Encoding;

struct Parsed {
    std::vector<TapeRecord> records;
    int badLine = 0; // 1-based line that is not a text and two numbers; 0 when good
    Encoding encoding = Encoding::Cp932;
    bool ok() const { return badLine == 0 && !records.empty(); }
};

// How the bytes of an announcement file are read: textenc::guess.
Encoding encodingOf(const QByteArray& bytes);

// Blank lines are skipped. A line that is not a text and two integers (blanks
// around the numbers allowed), a quote left open, or a file without a single
// entry makes the whole file fail.
Parsed parse(const QByteArray& bytes);
} // namespace tapefile
