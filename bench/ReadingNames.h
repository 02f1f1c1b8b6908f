// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real names of bench/data/ (name, TAB, published reading, and for towns
// TAB and the city they are in), for the reading measures.
#include <QFile>
#include <QString>

#include <vector>

#ifndef TABRINO_SOURCE_DIR
#define TABRINO_SOURCE_DIR "."
#endif

namespace readingnames {

struct Name {
    QString written, kana;
    QString city; // empty where the list gives none
};

inline QString dataFolder()
{
    return QStringLiteral(TABRINO_SOURCE_DIR "/bench/data/");
}

// `file` in bench/data/, empty when it cannot be read.
inline std::vector<Name> readList(const QString& file)
{
    std::vector<Name> out;
    QFile f(dataFolder() + file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('\t');
        if ((parts.size() == 2 || parts.size() == 3) && !line.startsWith('#'))
            out.push_back({QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1]),
                           parts.size() == 3 ? QString::fromUtf8(parts[2]) : QString()});
    }
    return out;
}

} // namespace readingnames
