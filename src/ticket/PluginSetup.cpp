// SPDX-License-Identifier: GPL-3.0-or-later
#include "ticket/PluginSetup.h"

#include "ticket/PluginFormat.h"

// Loads and parses the plug-in at `path` afresh on every call, keeping just the preview size and,
// when companyCount is positive, the company names; a failed load yields nothing.
std::optional<ticketplugin::PreviewSetup> ticketplugin::previewSetup(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const plugin4sp::ParseResult r = plugin4sp::load(path);
    if (!r.plugin)
        return std::nullopt;
    const TicketPluginInfo& info = r.plugin->info;
    PreviewSetup setup;
    setup.previewSize = QSize(info.previewWidth, info.previewHeight);
    if (info.companyCount > 0)
        setup.companyNames = r.plugin->companies;
    return setup;
}
