// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/WindowsPath.h"

#include "formats/FileName.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <sys/stat.h>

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

QString asciiLowered(const QString& name)
{
    QString lowered = name;
    for (QChar& c : lowered)
        c = QChar(asciiLower(c.unicode()));
    return lowered;
}

// What a folder holds for one name of a path: the name itself, or else the
// names that differ from it only in ASCII letter case.
struct Lookup {
    bool exact = false;
    QStringList folded;
};
// Nothing when the folder is no folder that can be listed.
using FolderLookup = std::function<std::optional<Lookup>(const QString& folder, const QString& name)>;

// A folder's names, indexed for the rule's two questions.
struct FolderIndex {
    QSet<QString> names;
    QMultiHash<QString, QString> byLowered;

    explicit FolderIndex(const QStringList& list)
    {
        names.reserve(list.size());
        byLowered.reserve(list.size());
        for (const QString& n : list) {
            names.insert(n);
            byLowered.insert(asciiLowered(n), n);
        }
    }
    Lookup lookup(const QString& name) const
    {
        if (names.contains(name))
            return {true, {}};
        return {false, byLowered.values(asciiLowered(name))};
    }
};

// What stat tells of a folder. Adding, removing or renaming an entry sets
// its modification and change times; another folder put in its place has
// another inode (or device).
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    off_t size = 0;
    nlink_t links = 0;

    static std::optional<FolderStamp> of(const QString& folder)
    {
        struct stat st {};
        if (::stat(fileio::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return std::nullopt;
        return FolderStamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, st.st_size, st.st_nlink};
    }
    bool operator==(const FolderStamp& o) const
    {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec
            && changed.tv_nsec == o.changed.tv_nsec && size == o.size && links == o.links;
    }
};

// Byte for byte: a name that is not UTF-8 is found as the command line gave it.
bool existsAsWritten(const QString& path)
{
    struct stat st {};
    return ::stat(fileio::encodeName(path).constData(), &st) == 0;
}

std::atomic<quint64> listings{0};

QStringList listFolder(const QString& folder)
{
    ++listings;
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The folders' listings, each kept while its folder's stamp stays as it was
// when it was listed: a sound folder of 100,000 files is read once, not at
// every key press that names a sound in another case (or a missing one).
//
// A file system keeps times to some granularity (ext4 to the kernel's tick,
// FAT to two seconds): a change within the same tick as the listing could
// leave the stamp as it was. So a listing taken less than kSettle after its
// folder last changed is used once and taken again at the next look-up; once
// the folder has been still for that long, a later change shows in its times.
// What remains: a folder whose times are not the local clock's (a network
// file system whose server's clock runs behind by more than kSettle) can keep
// an old listing until its folder changes again.
class FolderCache {
public:
    std::optional<Lookup> lookup(const QString& folder, const QString& name)
    {
        const std::optional<FolderStamp> stamp = FolderStamp::of(folder);
        if (!stamp)
            return std::nullopt;
        std::shared_ptr<const FolderIndex> index;
        {
            std::lock_guard lock(mutex_);
            auto it = entries_.find(folder);
            if (it != entries_.end() && it->stamp == *stamp && it->settled) {
                it->lastUse = ++uses_;
                index = it->index;
            }
        }
        if (!index) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            index = std::make_shared<const FolderIndex>(listFolder(folder));
            // The stamp was taken before the listing: a change while listing shows at the next look-up.
            const bool settled = now.tv_sec - stamp->modified.tv_sec > kSettleSeconds;
            std::lock_guard lock(mutex_);
            if (entries_.size() >= kFolders && !entries_.contains(folder))
                dropLeastRecentlyUsed();
            entries_.insert(folder, Entry{*stamp, settled, index, ++uses_});
        }
        return index->lookup(name);
    }

private:
    static constexpr qint64 kSettleSeconds = 2;
    static constexpr qsizetype kFolders = 32;
    struct Entry {
        FolderStamp stamp;
        bool settled = false;
        std::shared_ptr<const FolderIndex> index;
        quint64 lastUse = 0;
    };
    void dropLeastRecentlyUsed()
    {
        auto oldest = entries_.begin();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        entries_.erase(oldest);
    }

    std::mutex mutex_;
    QHash<QString, Entry> entries_; // by the folder as the rule names it
    quint64 uses_ = 0;
};

FolderCache& folderCache()
{
    static FolderCache cache;
    return cache;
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

namespace {

winpath::Resolved resolveBy(const QString& path, const FolderLookup& lookup)
{
    using winpath::Match;
    winpath::Resolved r;
    if (path.isEmpty())
        return r;
    if (winpath::isDrivePath(path)) {
        r.path = path;
        r.drivePath = true;
        return r;
    }
    // Empty parts stay, so that joining gives back the same separators (a
    // leading "/", doubled or trailing ones).
    QStringList parts = winpath::withSlashes(path).split(u'/');
    bool folded = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts[i];
        if (part.isEmpty() || part == u"." || part == u"..")
            continue;
        const std::optional<Lookup> found = lookup(folderOf(parts, i), part);
        if (!found) {
            r.path = parts.join(u'/');
            return r; // not found: the reader says what is wrong with the folder
        }
        if (found->exact)
            continue;
        QStringList matches = found->folded;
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

} // namespace

winpath::Resolved winpath::resolve(const QString& path, const FolderLister& list)
{
    return resolveBy(path, [&list](const QString& folder, const QString& name) -> std::optional<Lookup> {
        const std::optional<QStringList> names = list(folder);
        if (!names)
            return std::nullopt;
        if (names->contains(name))
            return Lookup{true, {}};
        Lookup l;
        for (const QString& n : *names)
            if (sameIgnoringAsciiCase(n, name))
                l.folded.append(n);
        return l;
    });
}

winpath::Resolved winpath::resolve(const QString& path)
{
    if (path.isEmpty() || isDrivePath(path))
        return resolve(path, [](const QString&) { return std::nullopt; });
    // The common case costs one look-up; it also finds a file in a folder
    // that may be passed through but not listed. A name made here with "\"
    // in it is found as it is.
    if (existsAsWritten(path))
        return Resolved{Match::Exact, path, {}, false};
    const QString slashed = withSlashes(path);
    if (slashed != path && existsAsWritten(slashed))
        return Resolved{Match::Exact, slashed, {}, false};
    return resolveBy(path, [](const QString& folder, const QString& name) -> std::optional<Lookup> {
        // A name that is there as it is needs no listing: one stat, and the
        // folders on the way (the home folder, /tmp) are never read.
        const QString entry = folder == u"/" ? folder + name : folder + u'/' + name;
        struct stat st {};
        if (::lstat(fileio::encodeName(entry).constData(), &st) == 0)
            return Lookup{true, {}};
        return folderCache().lookup(folder, name);
    });
}

quint64 winpath::folderListings()
{
    return listings;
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
