// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// An absolute folder keeps its place; a relative one is joined to the current directory and
// tidied, so "../x" started from /home/a becomes /home/x.
QString absolute(const QString& folder)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}
} // namespace

QString configfolder::chosen(const QString& option)
{
    if (!option.isEmpty())
        return absolute(option);
    const QString variable = qEnvironmentVariable(kVariable);
    if (!variable.isEmpty())
        return absolute(variable);
    // Relative values are invalid by the XDG base directory rule, and would
    // put the settings wherever the program happened to be started.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as an empty string, which is not absolute either, so unset and
    // relative values share this fallback.
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/tabrino"));
}

// Call it before anything reads these variables: a value already taken from the environment is not
// corrected.
void configfolder::dropRelativeBaseFolders()
{
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        if (qEnvironmentVariableIsSet(name) && !QDir::isAbsolutePath(qEnvironmentVariable(name)))
            qunsetenv(name);
    }
    for (const char* name : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS"}) {
        if (!qEnvironmentVariableIsSet(name))
            continue;
        // With "/etc/xdg:conf" only "/etc/xdg" is kept and written back. Empty entries alone cause
        // no rewrite, since they are missing from both lists compared below.
        const QStringList all = qEnvironmentVariable(name).split(u':', Qt::SkipEmptyParts);
        QStringList kept;
        for (const QString& folder : all)
            if (QDir::isAbsolutePath(folder))
                kept << folder;
        // With no absolute entry left the variable is removed, not set to an empty list.
        if (kept.isEmpty())
            qunsetenv(name);
        else if (kept != all)
            qputenv(name, QFile::encodeName(kept.join(u':')));
    }
}

bool configfolder::make(const QString& folder)
{
    // The second test makes success mean that a folder really stands there.
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}
