// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The offscreen platform says so for every raise() and window mask it cannot
// do; headless runs (the tests, the guide's pictures) drop that noise and keep
// every other message.
#include <QString>
#include <QtGlobal>

namespace platform {
inline void quietOffscreenNotices()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (msg.startsWith(QLatin1String("This plugin does not support")))
            return;
        qt_message_output(type, ctx, msg);
    });
}
} // namespace platform
