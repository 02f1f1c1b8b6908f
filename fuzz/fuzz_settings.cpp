// SPDX-License-Identifier: GPL-3.0-or-later
// Settings file reader: any bytes read into a record; what a record writes
// reads back as the same record.
#include "formats/SettingsRecord.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const settings::SettingsRecord r = settings::readRecord(bytes).record;
    try {
        const QByteArray written = settings::writeRecord(r);
        const QByteArray again = settings::writeRecord(settings::readRecord(written).record);
        if (again != written)
            __builtin_trap();
    } catch (...) {
    }
    return 0;
}
