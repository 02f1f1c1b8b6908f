// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileWrite.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

fileio::WriteResult fileio::writeFile(const QString& path, const QByteArray& bytes, WriteMode mode)
{
    WriteResult r;
    QSaveFile file(path);
    file.setDirectWriteFallback(mode == WriteMode::InPlaceIfFolderIsReadOnly);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        r.failedAt = WriteResult::Open;
        r.error = file.errorString();
        return r;
    }
    // Unbuffered, a short count is the failure itself (the file-size limit, a
    // full disk); Qt does not flag a write that stopped part-way as an error.
    if (file.write(bytes) != bytes.size()) {
        const int cause = errno;
        r.failedAt = WriteResult::Write;
        r.error = file.error() != QFileDevice::NoError ? file.errorString()
                                                       : QString::fromLocal8Bit(std::strerror(cause));
        file.cancelWriting();
        return r;
    }
    if (!file.commit()) {
        r.failedAt = WriteResult::Commit;
        r.error = file.errorString();
    }
    return r;
}
