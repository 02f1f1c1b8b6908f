// SPDX-License-Identifier: GPL-3.0-or-later
// Ticket plug-in reader: any bytes are a well-formed plug-in or refused, and a
// plug-in's preview size always lies within what the pane accepts.
#include "ticket/PluginFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const plugin4sp::ParseResult r = plugin4sp::parse(bytes);
    if (r.plugin) {
        const TicketPluginInfo& i = r.plugin->info;
        if (i.previewWidth < 0 || i.previewWidth > 2000 || i.previewHeight < 0 || i.previewHeight > 2000)
            __builtin_trap();
    }
    return 0;
}
