// SPDX-License-Identifier: GPL-3.0-or-later
#include "gtfs/FeedFiles.h"

#include "formats/FileName.h"
#include "formats/FileRead.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <zip.h>

#include <memory>

namespace {

// Whole division rounds down: 1,572,864 bytes show as 1 MB, anything below 1,048,576 as 0 MB.
QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

QString tooLarge(const QString& name, qint64 maxBytes)
{
    return QStringLiteral("%1 が大きすぎます（展開すると %2 を超えます）。").arg(name, megabytes(maxBytes));
}

// The folder, "" for the top, that holds the GTFS files among these names, or
// an error: the files must not be spread over several folders.
struct Root {
    QString folder;
    QString error;
};

// name is a GTFS file at the top ("stops.txt") or one folder down
// ("feed/stops.txt"); *folder gets "" or "feed/".
bool gtfsName(const QString& name, QString* folder, QString* file)
{
    static const QSet<QString> known(gtfs::fileNames().cbegin(), gtfs::fileNames().cend());
    const QStringList parts = name.split(u'/');
    // "a/b/stops.txt" has three parts and is refused. The match respects case, so "Stops.txt" is
    // not known.
    if (parts.size() > 2 || !known.contains(parts.last()))
        return false;
    // "/stops.txt" splits into an empty part and a known name; without this test it would count as
    // lying in a folder called "/".
    if (parts.size() == 2 && (parts[0].isEmpty() || parts[0] == u"." || parts[0] == u".."))
        return false;
    *folder = parts.size() == 2 ? parts[0] + u'/' : QString();
    *file = parts.last();
    return true;
}

// Files at the top win even when folders hold some too: "stops.txt" beside "old/stops.txt" gives
// "". No GTFS name at all also gives "" without an error, and the readers then return a feed with
// neither files nor error.
Root findRoot(const QStringList& names)
{
    QStringList folders;
    for (const QString& name : names) {
        QString folder, file;
        if (gtfsName(name, &folder, &file) && !folders.contains(folder))
            folders << folder;
    }
    if (folders.contains(QString()) || folders.isEmpty())
        return {};
    if (folders.size() > 1) {
        // Sorted so that the message does not depend on the order in which the names were listed.
        folders.sort();
        return {QString(), QStringLiteral("GTFS のファイルが複数のフォルダーにあります（%1）。どの路線のものか決められません。")
                               .arg(folders.join(QStringLiteral("、")))};
    }
    return {folders[0], QString()};
}

struct ZipCloser {
    // Discarding closes the archive without writing anything back, which suits one opened
    // read-only.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Picks the root folder from the names alone, then unpacks only the known files in it. An error
// midway leaves the files read so far in the result, so error has to be looked at before files.
gtfs::FeedFiles readZip(const QString& path, qint64 maxBytes)
{
    gtfs::FeedFiles out;
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(fileio::encodeName(path).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        // A failed open leaves no archive to ask for its message, only the code. The text belongs
        // to e, so it is copied into the QString before zip_error_fini releases it.
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        out.error = QStringLiteral("ZIP ファイルとして開けません: %1（%2）").arg(path, QString::fromUtf8(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return out;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    QStringList names;
    std::vector<zip_uint64_t> indexOf;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        // A name that cannot be had still takes its place as an empty string, which matches no
        // GTFS file, so names and indexOf stay in step.
        names << (raw ? QString::fromUtf8(raw) : QString());
        indexOf.push_back(zip_uint64_t(i));
    }
    const Root root = findRoot(names);
    if (!root.error.isEmpty()) {
        out.error = root.error;
        return out;
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString folder, file;
        if (!gtfsName(names[i], &folder, &file) || folder != root.folder)
            continue;
        // Only entries of the root folder get here, so the same file means the same full name
        // twice; neither copy is preferred.
        if (out.files.count(file)) {
            out.error = QStringLiteral("ZIP の中に %1 が2つあります。").arg(names[i]);
            return out;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // Refuses by the stated size before unpacking anything. An entry without a stated size
        // goes on to the loop below, which counts for itself.
        if (zip_stat_index(archive.get(), indexOf[size_t(i)], 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size > zip_uint64_t(maxBytes)) {
            out.error = tooLarge(names[i], maxBytes);
            return out;
        }
        // Declared inside the loop, so the entry is closed before the archive on every return.
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive.get(), indexOf[size_t(i)], 0));
        if (!entry) {
            out.error = QStringLiteral("ZIP の中の %1 を読めません（%2）。")
                            .arg(names[i], QString::fromUtf8(zip_strerror(archive.get())));
            return out;
        }
        // The size in the archive's directory is the archive's word only:
        // the bound holds for what actually comes out.
        QByteArray bytes;
        constexpr qint64 kChunk = 1 << 20;
        for (;;) {
            // One byte more than allowed may be read, to tell a full file from one too large. With
            // maxBytes 10, a file of 10 bytes is followed by a read of 1 that gives 0 and ends the
            // loop; an 11th byte trips the test below. As that test keeps the size within
            // maxBytes, room is at least 1 and a result of 0 can only mean the end.
            const qint64 room = std::min<qint64>(kChunk, maxBytes + 1 - bytes.size());
            const qsizetype at = bytes.size();
            bytes.resize(at + room);
            const zip_int64_t got = zip_fread(entry.get(), bytes.data() + at, zip_uint64_t(room));
            if (got < 0) {
                out.error = QStringLiteral("ZIP の中の %1 を読めません（%2）。")
                                .arg(names[i], QString::fromUtf8(zip_file_strerror(entry.get())));
                return out;
            }
            // A read may give less than was asked for; the unused tail has to go before the size
            // is tested or the next read appends.
            bytes.resize(at + got);
            if (bytes.size() > maxBytes) {
                out.error = tooLarge(names[i], maxBytes);
                return out;
            }
            if (got == 0)
                break;
        }
        out.files.emplace(file, std::move(bytes));
    }
    return out;
}

gtfs::FeedFiles readFolder(const QString& path, qint64 maxBytes)
{
    gtfs::FeedFiles out;
    QStringList names;
    const QDir top(path);
    for (const QString& f : top.entryList(QDir::Files))
        names << f;
    // One level down is as deep as gtfsName accepts. Joining with "/" gives these names the form
    // of ZIP entries, so findRoot treats both alike.
    for (const QString& d : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& f : QDir(top.filePath(d)).entryList(QDir::Files))
            names << d + u'/' + f;
    const Root root = findRoot(names);
    if (!root.error.isEmpty()) {
        out.error = root.error;
        return out;
    }
    // Goes through the known names rather than the listing; a file that is not there is left out
    // without an error.
    for (const QString& file : gtfs::fileNames()) {
        const QString where = top.filePath(root.folder + file);
        const fileio::ReadResult r = fileio::readFile(where, maxBytes);
        if (r.status == fileio::ReadStatus::NotFound)
            continue;
        if (r.status == fileio::ReadStatus::TooLarge) {
            out.error = tooLarge(where, maxBytes);
            return out;
        }
        if (!r.ok()) {
            out.error = QStringLiteral("%1 を読めません（%2）。").arg(where, fileio::describe(r, maxBytes));
            return out;
        }
        out.files.emplace(file, r.bytes);
    }
    return out;
}

} // namespace

// Both readers take their names from here: gtfsName builds its set from this list once, and
// readFolder walks it.
const QStringList& gtfs::fileNames()
{
    static const QStringList names = {
        QStringLiteral("agency.txt"),          QStringLiteral("stops.txt"),       QStringLiteral("routes.txt"),
        QStringLiteral("trips.txt"),           QStringLiteral("stop_times.txt"),  QStringLiteral("fare_attributes.txt"),
        QStringLiteral("fare_rules.txt"),      QStringLiteral("translations.txt"), QStringLiteral("feed_info.txt"),
    };
    return names;
}

gtfs::FeedFiles gtfs::readFeed(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        FeedFiles out;
        out.error = QStringLiteral("フィードがありません: %1").arg(path);
        return out;
    }
    // Whatever exists and is not a folder is tried as a ZIP file, whatever its name; another kind
    // of file gets its error from zip_open.
    return info.isDir() ? readFolder(path, maxBytes) : readZip(path, maxBytes);
}
