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
        const PlgInfo& i = r.plugin->info;
        if (i.PrevWidth < 0 || i.PrevWidth > 2000 || i.PrevHeight < 0 || i.PrevHeight > 2000)
            __builtin_trap();
    }
    return 0;
}
