// SPDX-License-Identifier: GPL-3.0-or-later
// Drive file reader: any bytes parse or are refused naming a line, and a
// drive that parses is written back to text that reads as the same drive.
#include "app/DriveFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const drive::Parsed p = drive::parse(bytes);
    if (!p.drive) {
        if (p.line < 1 || !p.error.startsWith(QStringLiteral("%1行目: ").arg(p.line)))
            __builtin_trap();
        return 0;
    }
    const drive::Parsed back = drive::parse(drive::write(*p.drive));
    if (!back.drive || !(*back.drive == *p.drive))
        __builtin_trap();
    return 0;
}
