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
// Characters that code page 932 cannot hold become "?", as the ANSI conversion does.
QByteArray fromUnicode(const QString& text);
// True when decode and encode give back exactly these bytes (no lossy or duplicate codes).
bool roundTrips(const QByteArray& bytes);
} // namespace cp932
