// SPDX-License-Identifier: GPL-3.0-or-later
// Route CSV reader: any bytes must read or be refused cleanly, and what reads
// writes back, in both styles, to text that reads to the same stops.
#include "formats/RouteCsv.h"
#include "formats/TextEncoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const textenc::Decoded text = textenc::decodeStrict(bytes);
    if (text.ok() != (text.badLine == 0))
        __builtin_trap();
    if (!text.ok())
        return 0;
    const routecsv::Stops stops = routecsv::read(text.text);
    if (!stops.ok() && !stops.records.empty())
        __builtin_trap();
    if (!stops.ok())
        return 0;
    for (routecsv::Style style : {routecsv::Style::Plain, routecsv::Style::Spreadsheet}) {
        const textenc::Decoded again = textenc::decodeStrict(routecsv::write(stops.records, style));
        if (!again.ok() || routecsv::read(again.text).records != stops.records)
            __builtin_trap();
    }
    return 0;
}
