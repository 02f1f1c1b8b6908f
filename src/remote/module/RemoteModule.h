// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The remote module (libtabrino-remote.so): the server and everything that
// calls Qt Network, HTTP Server, WebSockets and libqrencode, built as a
// module the program opens when the server is first turned on
// (ModuleLoader.cpp), so that a run that never turns it on loads none of
// those libraries. Tests and benchmarks link the same code instead.
#include "remote/RemoteService.h"

namespace remote {

// Raised whenever the table below changes its shape or meaning.
inline constexpr int kRemoteModuleInterface = 1;

// What the module gives the program; see RemoteService.h for each function.
struct RemoteModuleFunctions {
    int interface;       // kRemoteModuleInterface of the module's build
    const char* version; // the program's version the module was built with
    std::unique_ptr<Service> (*createServer)(Console console, QString* why);
    QByteArray (*loadToken)(const QString& configDir);
    QString (*localNetworkAddress)();
    QImage (*qrCode)(const QByteArray& text, int scale);
};

} // namespace remote

// The module's one exported symbol: its table, or null when it was built for
// another interface than `interface`.
#define TABRINO_REMOTE_MODULE_ENTRY "tabrino_remote_module"
extern "C" {
using TabrinoRemoteModuleEntry = const remote::RemoteModuleFunctions* (*)(int interface);
}
