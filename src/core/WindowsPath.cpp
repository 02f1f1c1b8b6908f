// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WindowsPath.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Equal but for the case of ASCII letters: Windows folds more, but names made
// there for this program are ASCII where case matters (7.HY3, KEY.WAV), and
// folding kana or full-width letters could join names that differ.
bool sameIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
            return false;
    return true;
}

// The folder that holds parts[i], as the lister takes it.
QString folderOf(const QStringList& parts, qsizetype i)
{
    if (i == 0)
        return QStringLiteral(".");
    const QString upTo = parts.mid(0, i).join(u'/');
    return upTo.isEmpty() ? QStringLiteral("/") : upTo;
}

} // namespace

QString winpath::withSlashes(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

bool winpath::isDrivePath(const QString& path)
{
    if (path.size() < 2 || path[1] != u':')
        return false;
    const char16_t letter = asciiLower(path[0].unicode());
    return letter >= u'a' && letter <= u'z' && (path.size() == 2 || path[2] == u'\\' || path[2] == u'/');
}

winpath::Resolved winpath::resolve(const QString& path, const FolderLister& list)
{
    Resolved r;
    if (path.isEmpty())
        return r;
    if (isDrivePath(path)) {
        r.path = path;
        r.drivePath = true;
        return r;
    }
    // Empty parts stay, so that joining gives back the same separators (a
    // leading "/", doubled or trailing ones).
    QStringList parts = withSlashes(path).split(u'/');
    bool folded = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts[i];
        if (part.isEmpty() || part == u"." || part == u"..")
            continue;
        const std::optional<QStringList> names = list(folderOf(parts, i));
        if (!names) {
            r.path = parts.join(u'/');
            return r; // not found: the reader says what is wrong with the folder
        }
        if (names->contains(part))
            continue;
        QStringList matches;
        for (const QString& name : *names)
            if (sameIgnoringAsciiCase(name, part))
                matches.append(name);
        if (matches.size() != 1) {
            std::sort(matches.begin(), matches.end());
            r.match = matches.isEmpty() ? Match::NotFound : Match::Ambiguous;
            r.candidates = matches;
            r.path = parts.join(u'/');
            return r;
        }
        parts[i] = matches.front();
        folded = true;
    }
    r.match = folded ? Match::CaseFolded : Match::Exact;
    r.path = parts.join(u'/');
    return r;
}

winpath::Resolved winpath::resolve(const QString& path)
{
    if (path.isEmpty() || isDrivePath(path))
        return resolve(path, [](const QString&) { return std::nullopt; });
    // The common case costs one look-up; it also finds a file in a folder
    // that may be passed through but not listed. A name made here with "\"
    // in it is found as it is.
    if (QFileInfo::exists(path))
        return Resolved{Match::Exact, path, {}, false};
    const QString slashed = withSlashes(path);
    if (slashed != path && QFileInfo::exists(slashed))
        return Resolved{Match::Exact, slashed, {}, false};
    return resolve(path, [](const QString& folder) -> std::optional<QStringList> {
        if (!QFileInfo(folder).isDir())
            return std::nullopt;
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    });
}

QString winpath::shownPath(const Resolved& r)
{
    return r.drivePath ? r.path : QFileInfo(r.path).absoluteFilePath();
}

QString winpath::candidateList(const Resolved& r)
{
    return r.candidates.join(QStringLiteral("、"));
}

winpath::ReadByName winpath::readFile(const QString& path, qint64 maxBytes)
{
    ReadByName r{resolve(path), {}};
    r.file.status = fileio::ReadStatus::NotFound;
    if (r.where.match != Match::Ambiguous && !r.where.drivePath)
        r.file = fileio::readFile(r.where.path, maxBytes);
    return r;
}

QString winpath::describe(const ReadByName& read, qint64 maxBytes)
{
    if (read.where.match == Match::Ambiguous)
        return ambiguityNote(read.where);
    return fileio::describe(read.file, maxBytes);
}

QString winpath::ambiguityNote(const Resolved& r)
{
    return QStringLiteral("大文字と小文字だけが違う名前が複数あります（%1）").arg(candidateList(r));
}
