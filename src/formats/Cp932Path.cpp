// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Cp932Path.h"

#include "formats/Cp932.h"

#include <QDir>
#include <QFileInfo>

std::optional<QString> cp932path::sameCodeEntry(const QString& name, const QStringList& entries)
{
    // Characters without a code all turn into "?", so without this test, and the same one on each
    // entry, unrelated names could compare equal.
    if (!cp932::canEncode(name))
        return std::nullopt;
    const QByteArray bytes = cp932::fromUnicode(name);
    for (const QString& e : entries)
        if (e != name && cp932::canEncode(e) && cp932::fromUnicode(e) == bytes)
            return e;
    return std::nullopt;
}

QString cp932path::onDisk(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    // Split on "/" keeping empty parts, so that joining gives back the same
    // separators (a leading "/", doubled or trailing ones).
    QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty() || part == u"." || part == u"..")
            continue;
        // Earlier parts may already be replaced, so each part is looked up in the folder as it
        // really stands on disk.
        const QString upTo = parts.mid(0, i + 1).join(u'/');
        if (QFileInfo::exists(upTo))
            continue;
        // In an absolute path part 0 is empty and was skipped, so "." serves relative paths only;
        // for part 1 of "/a" this gives "/".
        const QString folder = i == 0 ? QStringLiteral(".") : parts.mid(0, i).join(u'/') + u'/';
        const std::optional<QString> entry =
            sameCodeEntry(part, QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        // Nothing can be found below a missing part; earlier replacements stay and the rest is
        // kept as given.
        if (!entry)
            break;
        parts[i] = *entry;
    }
    return parts.join(u'/');
}
