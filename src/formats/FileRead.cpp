// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/FileRead.h"

#include "formats/FileName.h"


#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
fileio::ReadResult failed(fileio::ReadStatus status, int error = 0)
{
    fileio::ReadResult r;
    r.status = status;
    r.error = error;
    return r;
}

// Closes the descriptor whatever way the read ends.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

fileio::ReadResult fileio::readFile(const QString& path, qint64 maxBytes)
{
    const QByteArray name = encodeName(path);
    // The type is judged before the file is opened: opening a device does
    // something (a tape rewinds, a pipe's writer is woken).
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int e = errno;
        return failed(e == ENOENT || e == ENOTDIR ? ReadStatus::NotFound : ReadStatus::CannotOpen, e);
    }
    if (!S_ISREG(st.st_mode))
        return failed(ReadStatus::NotRegular);
    if (st.st_size > maxBytes)
        return failed(ReadStatus::TooLarge);

    // O_NONBLOCK: should the name be swapped for a pipe after the test above,
    // the open still returns at once, and the second test refuses what was
    // opened. A regular file put in its place is read: a file saved by
    // renaming a new one over it is still that file.
    const Fd f{::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) {
        const int e = errno;
        return failed(e == ENOENT || e == ENOTDIR ? ReadStatus::NotFound : ReadStatus::CannotOpen, e);
    }
    if (::fstat(f.fd, &st) != 0)
        return failed(ReadStatus::ReadError, errno);
    if (!S_ISREG(st.st_mode))
        return failed(ReadStatus::NotRegular);
    if (st.st_size > maxBytes)
        return failed(ReadStatus::TooLarge);

    // The size is only a hint (files under /proc say 0, a file may grow while
    // it is read): read to the end, but never past the bound.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size, 0), maxBytes) + 1));
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                return failed(ReadStatus::TooLarge);
            bytes.resize(qsizetype(std::min<qint64>(got * 2 + 4096, maxBytes + 1)));
        }
        const ssize_t n = ::read(f.fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(ReadStatus::ReadError, errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > maxBytes)
        return failed(ReadStatus::TooLarge);
    bytes.truncate(qsizetype(got));
    ReadResult r;
    r.status = ReadStatus::Ok;
    r.bytes = std::move(bytes);
    return r;
}

QString fileio::describe(const ReadResult& result, qint64 maxBytes)
{
    switch (result.status) {
    case ReadStatus::Ok: return QString();
    case ReadStatus::NotFound: return QStringLiteral("ファイルがありません");
    case ReadStatus::NotRegular: return QStringLiteral("通常のファイルではありません");
    case ReadStatus::TooLarge: return QStringLiteral("%1バイトを超えるファイルは読みません").arg(maxBytes);
    case ReadStatus::CannotOpen:
    case ReadStatus::ReadError: break;
    }
    return QString::fromLocal8Bit(std::strerror(result.error));
}

bool fileio::isPlainFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
