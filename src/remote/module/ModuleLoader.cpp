// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the remote module (RemoteModule.h): the functions of
// RemoteService.h, each passed on to the module, which is opened at the
// first of them (when the server is first turned on). Without the module, or
// without a library it needs, there is no server, and whoever asked for one
// is told why (RemoteControl.cpp shows it in a box).
#include "remote/module/RemoteModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

#include <mutex>

#define TABRINO_STR2(x) #x
#define TABRINO_STR(x) TABRINO_STR2(x)

namespace {

constexpr const char kModuleFile[] = "libtabrino-remote.so";
constexpr const char kVersion[] =
    TABRINO_STR(TABRINO_VERSION_MAJOR) "." TABRINO_STR(TABRINO_VERSION_MINOR) "." TABRINO_STR(TABRINO_VERSION_PATCH);

// $TABRINO_REMOTE_MODULE names the module itself (tests); otherwise it is the
// installed one beside the program's private libraries, else the one in the
// program's own folder (the build tree).
QString modulePath()
{
    const QString chosen = qEnvironmentVariable("TABRINO_REMOTE_MODULE");
    if (!chosen.isEmpty())
        return chosen;
    const QString exeDir = QCoreApplication::applicationDirPath();
#ifdef TABRINO_REMOTE_MODULE_RELATIVE
    const QString installed =
        QDir::cleanPath(exeDir + QStringLiteral("/" TABRINO_REMOTE_MODULE_RELATIVE "/") + QLatin1String(kModuleFile));
    if (QFileInfo::exists(installed))
        return installed;
#endif
    const QString beside = exeDir + u'/' + QLatin1String(kModuleFile);
#ifdef TABRINO_REMOTE_MODULE_BUILT
    // A program of the build tree that lies elsewhere in it (the benchmarks).
    if (!QFileInfo::exists(beside))
        return QStringLiteral(TABRINO_REMOTE_MODULE_BUILT);
#endif
    return beside;
}

// The module's table, or null with the reason in *why.
const remote::RemoteModuleFunctions* open(const QString& path, QString* why)
{
    if (!QFileInfo::exists(path)) {
        *why = QStringLiteral("%1 がありません").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    // Local: its symbols are for this table only. Its libraries stay loaded
    // for the process, as linked ones would.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *why = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<TabrinoRemoteModuleEntry>(dlsym(handle, TABRINO_REMOTE_MODULE_ENTRY));
    const remote::RemoteModuleFunctions* functions = entry ? entry(remote::kRemoteModuleInterface) : nullptr;
    if (!functions || qstrcmp(functions->version, kVersion) != 0) {
        *why = QStringLiteral("%1 はこの版（%2）のものではありません").arg(QDir::toNativeSeparators(path),
                                                                         QLatin1String(kVersion));
        dlclose(handle);
        return nullptr;
    }
    return functions;
}

QString g_why; // why the module could not be opened

const remote::RemoteModuleFunctions* module()
{
    static const remote::RemoteModuleFunctions* functions = nullptr;
    static std::once_flag once;
    std::call_once(once, [] { functions = open(modulePath(), &g_why); });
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
