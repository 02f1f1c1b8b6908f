// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ModuleFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

// Finds the program's shared-library modules and loads them with dlopen. locate picks the path,
// openEntry loads the file and looks up its entry, and on success the caller holds the handle, to
// be passed to close if the table turns out not to match.
#define TABRINO_STR2(x) #x
// Two steps, because # quotes its argument unexpanded: the outer macro first turns the version
// macro into its number.
#define TABRINO_STR(x) TABRINO_STR2(x)

namespace modulefile {

QString locate(const char* variable, const QString& fileName, const QString& installedRelative, const QString& built)
{
    const QString chosen = qEnvironmentVariable(variable);
    // Taken without checking that the file exists; openEntry reports a wrong path.
    if (!chosen.isEmpty())
        return chosen;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!installedRelative.isEmpty()) {
        const QString installed = QDir::cleanPath(exeDir + u'/' + installedRelative + u'/' + fileName);
        if (QFileInfo::exists(installed))
            return installed;
    }
    const QString beside = exeDir + u'/' + fileName;
    if (!built.isEmpty() && !QFileInfo::exists(beside))
        return built;
    // Also the answer when no file was found and built is empty, so openEntry names this path as
    // missing.
    return beside;
}

const char* programVersion()
{
    return TABRINO_STR(TABRINO_VERSION_MAJOR) "." TABRINO_STR(TABRINO_VERSION_MINOR) "." TABRINO_STR(
        TABRINO_VERSION_PATCH);
}

QString notThisVersion(const QString& path)
{
    // One arg call fills both places, so a "%2" inside the path is not replaced.
    return QStringLiteral("%1 はこの版（%2）のものではありません")
        .arg(QDir::toNativeSeparators(path), QLatin1String(programVersion()));
}

void* openEntry(const QString& path, const char* entryName, void** handle, QString* why)
{
    *handle = nullptr;
    if (!QFileInfo::exists(path)) {
        *why = QStringLiteral("%1 がありません").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    // Local: its symbols are for its table only.
    void* opened = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
    if (!opened) {
        *why = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    void* entry = dlsym(opened, entryName);
    if (!entry) {
        *why = notThisVersion(path);
        dlclose(opened);
        return nullptr;
    }
    *handle = opened;
    return entry;
}

void close(void* handle)
{
    if (handle)
        dlclose(handle);
}

} // namespace modulefile
