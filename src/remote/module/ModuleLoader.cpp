// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the remote module (RemoteModule.h): the functions of
// RemoteService.h, each passed on to the module, which is opened at the
// first of them (when the server is first turned on). Without the module, or
// without a library it needs, there is no server, and whoever asked for one
// is told why (RemoteControl.cpp shows it in a box).
#include "remote/module/RemoteModule.h"
#include "platform/ModuleFile.h"

#include <mutex>

namespace {

constexpr const char kModuleFile[] = "libtabrino-remote.so";

// $TABRINO_REMOTE_MODULE names the module itself (tests); otherwise it is the
// installed one beside the program's private libraries, else the one in the
// program's own folder (the build tree).
QString modulePath()
{
    QString installed, built;
#ifdef TABRINO_REMOTE_MODULE_RELATIVE
    installed = QStringLiteral(TABRINO_REMOTE_MODULE_RELATIVE);
#endif
#ifdef TABRINO_REMOTE_MODULE_BUILT
    built = QStringLiteral(TABRINO_REMOTE_MODULE_BUILT);
#endif
    return modulefile::locate("TABRINO_REMOTE_MODULE", QLatin1String(kModuleFile), installed, built);
}

QString g_why; // why the module could not be opened

const remote::RemoteModuleFunctions* module()
{
    static const remote::RemoteModuleFunctions* functions = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        functions = modulefile::open<remote::RemoteModuleFunctions>(modulePath(), TABRINO_REMOTE_MODULE_ENTRY,
                                                                    remote::kRemoteModuleInterface, &g_why);
    });
    return functions;
}

} // namespace

std::unique_ptr<remote::Service> remote::createServer(Console console, QString* why)
{
    if (const RemoteModuleFunctions* m = module())
        return m->createServer(std::move(console), why);
    if (why)
        *why = g_why;
    return nullptr;
}

QByteArray remote::loadToken(const QString& configDir)
{
    const RemoteModuleFunctions* m = module();
    return m ? m->loadToken(configDir) : QByteArray();
}

QString remote::localNetworkAddress()
{
    const RemoteModuleFunctions* m = module();
    return m ? m->localNetworkAddress() : QString();
}

QImage remote::qrCode(const QByteArray& text, int scale)
{
    const RemoteModuleFunctions* m = module();
    return m ? m->qrCode(text, scale) : QImage();
}
