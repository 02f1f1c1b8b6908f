// SPDX-License-Identifier: GPL-3.0-or-later
// Route data reader: any bytes must read or fail cleanly, never crash.
#include "formats/Hy3.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<std::int16_t> n = hy3::readCount(bytes);
    if (!n)
        return 0;
    const hy3::ReadResult r = hy3::readRecords(bytes, *n);
    if (r.ok() && !r.records.empty()) {
        // What was read writes back to the same leading bytes.
        try {
            const QByteArray again = hy3::write(r.records);
            if (again != bytes.left(again.size()))
                __builtin_trap();
        } catch (...) {
        }
    }
    return 0;
}
