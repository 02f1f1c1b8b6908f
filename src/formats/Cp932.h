// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts in files and in the byte-wise text functions are code page 932 (Shift_JIS
// with the Windows extensions); inside the program they are Unicode.
#include <QByteArray>
#include <QString>

namespace cp932 {
struct Decoded {
    QString text;
    bool clean = true; // false when some bytes did not decode and show as U+FFFD
};
// Bytes that do not decode become U+FFFD, one per offending byte; the rest still decodes.
Decoded decode(const QByteArray& bytes);
QString toUnicode(const QByteArray& bytes);
// Characters that code page 932 cannot hold become "?", as the ANSI conversion
// does. The JIS forms that Linux input methods type (〜 U+301C, ‖ U+2016,
// − U+2212, ¢ U+00A2, £ U+00A3, ¬ U+00AC, — U+2014) take the codes of the
// forms Windows uses (～ U+FF5E, ∥ U+2225, － U+FF0D, ￠ U+FFE0, ￡ U+FFE1,
// ￢ U+FFE2, ― U+2015), which are the forms decoding gives back.
QByteArray fromUnicode(const QString& text);
// True when every character of the text has a code in code page 932.
bool canEncode(const QString& text);
// True when decode and encode give back exactly these bytes (no lossy or duplicate codes).
bool roundTrips(const QByteArray& bytes);
} // namespace cp932
