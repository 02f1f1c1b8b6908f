// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a whole file: every file the program and its tools write goes
// through here. The bytes go to a new file beside the old one, unbuffered so
// that a full disk fails the write itself rather than a flush no one checks,
// and the new file replaces the old one only once all of it is written; any
// failure leaves the old file as it was.
#include <QByteArray>
#include <QString>

namespace fileio {

enum class WriteMode {
    // Always through a new file beside the old one.
    Atomic,
    // As Atomic; but when the folder takes no new file (read-only, while the
    // file itself is writable), the file is rewritten in place. A failure
    // then may leave it cut short: for files that would otherwise never be
    // saved at all.
    InPlaceIfFolderIsReadOnly,
};

struct WriteResult {
    enum Stage { None, Open, Write, Commit };
    Stage failedAt = None;
    QString error; // the system's description of the failure
    bool ok() const { return failedAt == None; }
};

WriteResult writeFile(const QString& path, const QByteArray& bytes, WriteMode mode = WriteMode::Atomic);

} // namespace fileio
