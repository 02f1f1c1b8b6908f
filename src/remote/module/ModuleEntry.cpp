// SPDX-License-Identifier: GPL-3.0-or-later
// The remote module's entry point. Everything else in the module is hidden:
// its calls to its own functions stay inside it, whatever the program exports
// under the same names (ModuleLoader.cpp).
#include "remote/module/RemoteModule.h"

#define TABRINO_STR2(x) #x
#define TABRINO_STR(x) TABRINO_STR2(x)

namespace {
const remote::RemoteModuleFunctions kFunctions = {
    remote::kRemoteModuleInterface,
    TABRINO_STR(TABRINO_VERSION_MAJOR) "." TABRINO_STR(TABRINO_VERSION_MINOR) "." TABRINO_STR(TABRINO_VERSION_PATCH),
    &remote::createServer,
    &remote::loadToken,
    &remote::localNetworkAddress,
    &remote::qrCode,
};
} // namespace

extern "C" __attribute__((visibility("default"))) const remote::RemoteModuleFunctions* tabrino_remote_module(int interface)
{
    return interface == remote::kRemoteModuleInterface ? &kFunctions : nullptr;
}
