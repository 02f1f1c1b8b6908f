// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a whole file that comes from outside the program (route data,
// announcements, the settings file, the reading dictionary, a plug-in, the
// tools' inputs). Only a regular file is read: a pipe would block the
// program, a device such as /dev/zero would never end. A file larger than the
// reader's bound is refused before any of it is read, so a huge (or sparse)
// file costs neither time nor memory.
#include <QByteArray>
#include <QString>

namespace fileio {

// Far above any route, announcement, dictionary or settings file the program
// or a person makes, far below what would strain the memory.
inline constexpr qint64 kMaxInputBytes = 64LL * 1024 * 1024;

enum class ReadStatus {
    Ok,
    NotFound,   // no such file, or a folder on the way is missing
    CannotOpen, // it exists but cannot be opened (permissions, a name too long ...)
    NotRegular, // a folder, a pipe, a device, a socket
    TooLarge,   // holds more than the bound
    ReadError,  // opened, but reading failed
};

struct ReadResult {
    ReadStatus status = ReadStatus::ReadError;
    QByteArray bytes; // the whole file when ok(), empty otherwise
    int error = 0;    // errno of a failed open or read, 0 otherwise
    bool ok() const { return status == ReadStatus::Ok; }
};

// Reads the file at `path` whole, when it is a regular file of at most
// `maxBytes` bytes. The type is tested before the file is opened, so a pipe
// or a device is never opened at all (and so never blocks or wakes anything),
// and tested again on what was opened. Symbolic links are followed and judged
// by what they point at. The name goes to the system byte for byte
// (fileio::encodeName).
ReadResult readFile(const QString& path, qint64 maxBytes = kMaxInputBytes);

// True when a regular file exists at the path, taken literally: wildcards are
// not expanded, folders do not count, the name is taken byte for byte.
bool isPlainFile(const QString& path);

// Why a read failed, in Japanese, for the tools' messages.
QString describe(const ReadResult& result, qint64 maxBytes = kMaxInputBytes);

} // namespace fileio
