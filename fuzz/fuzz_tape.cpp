// SPDX-License-Identifier: GPL-3.0-or-later
// Announcement file reader: any bytes must parse or fail cleanly.
#include "formats/TapeFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const tapefile::Parsed p = tapefile::parse(bytes);
    if (p.ok() && p.badLine != 0)
        __builtin_trap();
    return 0;
}
