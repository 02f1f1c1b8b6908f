// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The files of a GTFS feed (GTFS-JP, 標準的なバス情報フォーマット) as bytes,
// from the .zip as published or from the folder it was unpacked into. A feed
// is outside input: only the .txt files GTFS names are read, each by its
// name, at the top of the archive or one folder down; nothing in the archive
// ever becomes a path on the disk, and no file is taken beyond a bound, so an
// archive that unpacks to gigabytes fails with a message instead of filling
// the memory.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace gtfs {

// Far above the stop_times.txt of any operator's feed.
inline constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

// The GTFS files the import reads.
const QStringList& fileNames();

struct FeedFiles {
    // By GTFS name ("stops.txt"): the files the feed has.
    std::map<QString, QByteArray> files;
    // Why the feed could not be read, in Japanese; empty when it could.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// A folder is read as a folder, anything else as a zip archive. The files lie
// at its top, or all of them in one folder right below it.
FeedFiles readFeed(const QString& path, qint64 maxBytes = kMaxFileBytes);

} // namespace gtfs
