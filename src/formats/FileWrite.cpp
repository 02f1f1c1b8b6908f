// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/FileWrite.h"

#include "formats/FileName.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fileio::WriteResult;
using fileio::testhook::Point;

fileio::testhook::Hook g_hook = nullptr;

void reach(Point point)
{
    if (g_hook)
        g_hook(point);
}

// Closes the descriptor whatever way the write ends.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

QString systemError(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

WriteResult failed(WriteResult::Stage stage, const QString& error)
{
    WriteResult r;
    r.failedAt = stage;
    r.error = error;
    return r;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// All of `size` bytes from `offset` on (or at the descriptor's position when
// `offset` is negative), through short counts and interruptions; errno is
// kept when it fails.
bool writeAll(int fd, const char* data, qint64 size, off_t offset = -1)
{
    qint64 done = 0;
    while (done < size) {
        const size_t chunk = size_t(std::min<qint64>(size - done, SSIZE_MAX));
        const ssize_t n = offset < 0 ? ::write(fd, data + done, chunk) : ::pwrite(fd, data + done, chunk, offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// While a pipe is written, SIGPIPE is held for this thread so that a reader
// who closed it (`| head`) is an EPIPE the caller hears of, not the end of the
// process; a SIGPIPE these writes raised is taken back before it is let go.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld()
    {
        sigset_t pending;
        sigpending(&pending);
        if (!alreadyPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t pipe_{}, old_{};
    bool alreadyPending_ = false;
};

// The descriptor of this process's standard output or error when `st` is the
// pipe, socket or terminal behind it: /dev/stdout names it, but a socket
// cannot be opened by its name at all. -1 otherwise.
int standardStream(const struct stat& st, bool* isOutput)
{
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat s {};
        if (::fstat(stream, &s) != 0 || !sameFile(s, st))
            continue;
        if (S_ISFIFO(s.st_mode) || S_ISSOCK(s.st_mode) || ::isatty(stream)) {
            *isOutput = stream == STDOUT_FILENO;
            return ::fcntl(stream, F_DUPFD_CLOEXEC, 0);
        }
    }
    return -1;
}

// A device or a pipe: the bytes go into it as a shell's ">" would send them;
// it is never replaced.
WriteResult writeThrough(const QByteArray& name, const struct stat& st, const QByteArray& bytes)
{
    if (S_ISDIR(st.st_mode))
        return failed(WriteResult::Open, QStringLiteral("フォルダーです。ファイルの名前を指定してください"));
    if (S_ISBLK(st.st_mode))
        return failed(WriteResult::Open, QStringLiteral("ブロックデバイス（ディスク）には書き込みません"));
    bool toStandardOutput = false;
    Fd fd(standardStream(st, &toStandardOutput));
    if (fd.fd < 0) {
        if (S_ISSOCK(st.st_mode))
            return failed(WriteResult::Open, QStringLiteral("ソケットには書き込めません"));
        // O_NONBLOCK: a pipe that nobody reads fails at once (ENXIO) instead
        // of waiting for a reader that may never come.
        fd.reset(::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.fd < 0) {
            const int e = errno;
            if (e == ENXIO && S_ISFIFO(st.st_mode))
                return failed(WriteResult::Open, QStringLiteral("読み出す側のいないパイプです"));
            return failed(WriteResult::Open, systemError(e));
        }
        struct stat opened {};
        if (::fstat(fd.fd, &opened) != 0 || !sameFile(opened, st))
            return failed(WriteResult::Open, QStringLiteral("開く間に別のファイルに置き換わりました"));
        // Once open, a slow reader is waited for, as by any writer into a pipe.
        ::fcntl(fd.fd, F_SETFL, ::fcntl(fd.fd, F_GETFL) & ~O_NONBLOCK);
    }
    bool written = false;
    int e = 0;
    {
        const PipeSignalHeld held;
        written = writeAll(fd.fd, bytes.constData(), bytes.size());
        e = errno;
    }
    WriteResult r;
    r.toStandardOutput = toStandardOutput;
    if (!written) {
        r.failedAt = WriteResult::Write;
        r.readerClosed = e == EPIPE;
        r.error = e == EPIPE ? QStringLiteral("読み出す側がパイプを閉じました") : systemError(e);
    }
    return r;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// ".out.csv.tabrino-new" beside out.csv. A name too long for the pending
// file's additions is shortened and told apart by a digest of the whole.
QByteArray pendingName(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    QByteArray base = target.mid(slash + 1);
    static const QByteArray suffix(".tabrino-new");
    if (base.size() + 1 + suffix.size() > NAME_MAX)
        base = base.left(NAME_MAX - 1 - suffix.size() - 17) + '~'
               + QCryptographicHash::hash(base, QCryptographicHash::Sha1).toHex().left(16);
    return folder + '.' + base + suffix;
}

// The pending file of `target`, open, locked and still at its name: made
// anew, or the one a killed write left, taken over. -1 with errno set when it
// cannot be made; -2 when something that is not such a file has the name.
int openPending(const QByteArray& pending)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Fd fd(::open(pending.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
        if (fd.fd < 0)
            return errno == ELOOP || errno == ENXIO ? -2 : -1;
        struct stat held {};
        if (::fstat(fd.fd, &held) != 0)
            return -1;
        // Only a plain file of ours with no other name is taken over.
        if (!S_ISREG(held.st_mode) || held.st_uid != ::geteuid() || held.st_nlink != 1)
            return -2;
        while (::flock(fd.fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return -1;
        }
        // Another writer held it before us and has since renamed it into
        // place (or removed it): what we locked is no longer the pending file.
        struct stat now {};
        if (::stat(pending.constData(), &now) == 0 && sameFile(now, held)) {
            const int f = fd.fd;
            fd.fd = -1;
            return f;
        }
    }
    errno = EAGAIN;
    return -1;
}

// The file rewritten in place: see WriteMode::InPlaceIfFolderIsReadOnly.
WriteResult rewriteInPlace(const QByteArray& name, const struct stat& st, const QByteArray& bytes)
{
    Fd fd(::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0)
        return failed(WriteResult::Open, systemError(errno));
    struct stat opened {};
    if (::fstat(fd.fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(opened, st))
        return failed(WriteResult::Open, QStringLiteral("開く間に別のファイルに置き換わりました"));
    while (::flock(fd.fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return failed(WriteResult::Open, systemError(errno));
    }
    reach(Point::InPlaceOpened);
    const qint64 oldSize = ::fstat(fd.fd, &opened) == 0 ? qint64(opened.st_size) : 0;

    // Nothing of the old file is touched until the new bytes surely fit: a
    // file-size limit cuts a write short part-way, and a full disk shows in
    // the reservation of the room (where the file system makes one).
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && rlim_t(bytes.size()) > limit.rlim_cur)
        return failed(WriteResult::Write, systemError(EFBIG));
    if (!bytes.isEmpty() && ::fallocate(fd.fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        return failed(WriteResult::Write, systemError(errno));

    // One write, so a kill finds either all of it or none (the kernel stops a
    // write for a fatal signal only between pages, and the files written in
    // place are well within one). Where the new bytes are fewer, line feeds
    // fill out the old length: until the cut, the file reads as the new
    // content followed by blank lines, never by the old content's tail.
    QByteArray over = bytes;
    if (oldSize > bytes.size())
        over.append(QByteArray(qsizetype(oldSize - bytes.size()), '\n'));
    if (!writeAll(fd.fd, over.constData(), over.size(), 0))
        return failed(WriteResult::Write, systemError(errno));
    reach(Point::InPlaceWritten);
    if (::ftruncate(fd.fd, off_t(bytes.size())) != 0)
        return failed(WriteResult::Commit, systemError(errno));
    reach(Point::InPlaceCut);
    if (::fsync(fd.fd) != 0)
        return failed(WriteResult::Commit, systemError(errno));
    return {};
}

// A regular file, or a name where nothing is: a new file beside it replaces it.
WriteResult replaceFile(const QByteArray& name, const struct stat* existing, const QByteArray& bytes,
                        fileio::WriteMode mode)
{
    // Through a symbolic link, the file it points at is replaced; the link stays.
    QByteArray target = name;
    struct stat link {};
    if (existing && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* real = ::realpath(name.constData(), nullptr);
        if (!real)
            return failed(WriteResult::Open, systemError(errno));
        target = QByteArray(real);
        std::free(real);
    }
    const QByteArray pending = pendingName(target);
    Fd fd(openPending(pending));
    if (fd.fd == -2)
        return failed(WriteResult::Open,
                      QStringLiteral("作業用の名前 %1 に、このプログラムのものではないファイルがあります")
                          .arg(fileio::decodeName(pending)));
    if (fd.fd < 0) {
        const int e = errno;
        if (mode == fileio::WriteMode::InPlaceIfFolderIsReadOnly && existing
            && (e == EACCES || e == EPERM || e == EROFS))
            return rewriteInPlace(target, *existing, bytes);
        return failed(WriteResult::Open, systemError(e));
    }
    // Locked and ours from here: on any failure the pending file goes.
    auto abandon = [&](WriteResult::Stage stage, const QString& error) {
        ::unlink(pending.constData());
        return failed(stage, error);
    };
    if (::ftruncate(fd.fd, 0) != 0)
        return abandon(WriteResult::Write, systemError(errno));
    if (existing)
        ::fchmod(fd.fd, existing->st_mode & 07777);
    if (!writeAll(fd.fd, bytes.constData(), bytes.size()))
        return abandon(WriteResult::Write, systemError(errno));
    if (::fsync(fd.fd) != 0)
        return abandon(WriteResult::Commit, systemError(errno));
    reach(Point::PendingWritten);
    // A device or a pipe put at the name meanwhile is not replaced either.
    struct stat now {};
    if (::stat(target.constData(), &now) == 0 && !S_ISREG(now.st_mode))
        return abandon(WriteResult::Commit, QStringLiteral("書き込む間に通常のファイルではないものに置き換わりました"));
    if (::rename(pending.constData(), target.constData()) != 0)
        return abandon(WriteResult::Commit, systemError(errno));
    // The rename itself on the disk, so a power cut does not lose the new name.
    const Fd folder(::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd >= 0)
        ::fsync(folder.fd);
    return {};
}

} // namespace

fileio::WriteResult fileio::writeFile(const QString& path, const QByteArray& bytes, WriteMode mode)
{
    const QByteArray name = encodeName(path);
    if (name.isEmpty())
        return failed(WriteResult::Open, systemError(ENOENT));
    struct stat st {};
    if (::stat(name.constData(), &st) == 0)
        return S_ISREG(st.st_mode) ? replaceFile(name, &st, bytes, mode) : writeThrough(name, st, bytes);
    const int e = errno;
    if (e != ENOENT)
        return failed(WriteResult::Open, systemError(e));
    struct stat link {};
    if (::lstat(name.constData(), &link) == 0)
        return failed(WriteResult::Open, QStringLiteral("リンク先がありません"));
    return replaceFile(name, nullptr, bytes, mode);
}

QString fileio::pendingFileName(const QString& path)
{
    return decodeName(pendingName(encodeName(path)));
}

void fileio::testhook::set(Hook hook)
{
    g_hook = hook;
}

QString fileio::datedFileName(const QString& base, const QString& extension, const QDateTime& at, int n)
{
    const QString stamp = at.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return n <= 1 ? QStringLiteral("%1-%2%3").arg(base, stamp, extension)
                  : QStringLiteral("%1-%2-%3%4").arg(base, stamp, QString::number(n), extension);
}

fileio::DatedWrite fileio::writeDated(const QString& folder, const std::function<QString(int n)>& nameOf,
                                      const QByteArray& bytes)
{
    DatedWrite out;
    out.path = folder;
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return out;
    out.path.clear();
    for (int n = 1; out.path.isEmpty() || QFileInfo::exists(out.path); ++n)
        out.path = QDir(folder).filePath(nameOf(n));
    const WriteResult written = writeFile(out.path, bytes);
    out.ok = written.ok();
    out.error = written.error;
    return out;
}
