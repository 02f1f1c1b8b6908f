// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the console takes from a ticket plug-in when it is chosen or restored:
// the size of the ticket preview and the company names offered for it.
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace ticketplugin {

struct PreviewSetup {
    QSize previewSize;
    // The plug-in's company names, in its order; empty for one that offers
    // no choice of company.
    QStringList companyNames;
};

// Nothing when the path is empty or names no well-formed plug-in.
std::optional<PreviewSetup> previewSetup(const QString& path);

} // namespace ticketplugin
