// SPDX-License-Identifier: GPL-3.0-or-later
#include "remote/RemoteService.h"

namespace remote {

std::optional<quint16> portArgument(const QStringList& words)
{
    if (words.isEmpty())
        return kDefaultPort;
    if (words.size() != 1)
        return std::nullopt;
    bool ok = false;
    const int port = words.front().toInt(&ok);
    // Comparing with the number written back turns away other spellings that toInt accepts:
    // "08765" and "+8765" both parse as 8765 but differ from "8765" as text, so they give no port.
    if (!ok || port < 1024 || port > 65535 || words.front() != QString::number(port))
        return std::nullopt;
    return quint16(port);
}

std::optional<QString> cellValue(const QString& shown)
{
    const QString t = shown.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

} // namespace remote
