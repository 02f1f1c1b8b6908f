// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ConfigFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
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
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tabrino");
}

bool configfolder::make(const QString& folder)
{
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}
