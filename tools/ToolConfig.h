// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tools' --config: the configuration folder chosen by the program's own
// rule (configfolder::chosen: --config, else TABRINO_CONFIG_DIR, else
// ~/.config/tabrino), so a tool given the option a run was given reads that
// run's files, build/run-config's for `make run`.
#include "ToolOutput.h"
#include "formats/ConfigFolder.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <optional>

namespace tool {

// Takes "--config DIR" and "--config=DIR" out of `args`, the last one
// winning as with the program, and returns the folder chosen. A folder named
// on the command line must be there: the tools only read from it, and a
// mistyped one would silently read nothing. Nothing, after saying why, when
// no folder follows the option or the one named is not there.
inline std::optional<QString> takeConfigFolder(QStringList& args)
{
    static const QString name = QStringLiteral("--config");
    std::optional<QString> option;
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == name) {
            const bool last = i + 1 == args.size();
            option = last ? QString() : args[i + 1];
            args.remove(i, last ? 1 : 2);
        } else if (args[i].startsWith(name + u'=')) {
            option = args[i].mid(name.size() + 1);
            args.remove(i);
        } else {
            ++i;
        }
    }
    if (option && option->isEmpty()) {
        err(QStringLiteral("--config の後に設定フォルダーを指定してください。"));
        return std::nullopt;
    }
    const QString folder = configfolder::chosen(option.value_or(QString()));
    if (option && !QFileInfo(folder).isDir()) {
        err(QStringLiteral("設定フォルダーがありません: %1").arg(folder));
        return std::nullopt;
    }
    return folder;
}

} // namespace tool
