// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names between the system's bytes and the program's text, losing
// nothing. A Linux file name is any bytes; most are UTF-8, but one copied from
// an old disk or an archive may hold bytes that are not, and Qt's own mapping
// turns each such byte into U+FFFD, so the name typed exactly on a command
// line no longer names the file. Here a byte that does not decode becomes the
// lone surrogate U+DC80..U+DCFF (0x80..0xFF) and goes back to the same byte:
// the names the command line gives open what they name.
#include <QByteArray>
#include <QString>

namespace fileio {

// The text of a file name given as bytes (argv, a folder entry). Valid UTF-8
// decodes as usual; every other byte b becomes U+DC00 + b.
QString decodeName(const QByteArray& bytes);

// The bytes of a name: the inverse of decodeName, and UTF-8 for any other
// text. A lone surrogate that decodeName never makes is written as U+FFFD.
QByteArray encodeName(const QString& name);

} // namespace fileio
