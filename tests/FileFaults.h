// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real file faults for tests: a file-size limit (what a full disk looks like
// to a writer), pipes and devices that would block or never end, huge sparse
// files, and permissions that also bite when the suite runs as root.
#include "formats/FileWrite.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <mutex>
#include <optional>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace filefaults {

// Lowers this process's file-size limit to `bytes` and ignores SIGXFSZ, so a
// write past the limit fails with EFBIG as a write to a full disk fails with
// ENOSPC. Only the soft limit moves (raising a hard limit back needs a
// privilege the suite may not have); both are restored on destruction.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction_);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
    bool ok_ = false;
};

struct Run {
    bool finished = false; // ended by itself, in time, without a signal
    int exitCode = -1;
    QString out, err;
};

// Waits for a started program to end, killing it after `timeoutMs`.
inline Run waitFor(QProcess& p, int timeoutMs)
{
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    } else {
        r.finished = p.exitStatus() == QProcess::NormalExit;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs a program, with the file-size limit (and SIGXFSZ ignored) in the child
// only when `limit` is given. With `permissionsApply` the child runs without
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH (dropped from its bounding set, so
// a root child does not get them back at exec), as PermissionsApply does here.
inline Run run(const QString& program, const QStringList& args, std::optional<rlim_t> limit = std::nullopt,
               int timeoutMs = 60000, bool permissionsApply = false)
{
    QProcess p;
    if (limit || permissionsApply) {
        p.setChildProcessModifier([limit, permissionsApply] {
            if (limit) {
                ::signal(SIGXFSZ, SIG_IGN); // stays ignored across exec
                rlimit l{};
                getrlimit(RLIMIT_FSIZE, &l);
                l.rlim_cur = *limit;
                setrlimit(RLIMIT_FSIZE, &l);
            }
            if (permissionsApply) {
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
            }
        });
    }
    p.start(program, args);
    return waitFor(p, timeoutMs);
}

// Runs a program in `workingDir` with the environment `env`.
inline Run runIn(const QString& workingDir, const QProcessEnvironment& env, const QString& program,
                 const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDir);
    p.start(program, args);
    return waitFor(p, timeoutMs);
}

// A named pipe at `path`. A reader that blocks on it (in open or read) would
// hang the test; after `patienceMs` the watchdog opens the pipe for writing and
// closes it again, so the reader sees the end of the data and the test can
// fail on hadToUnblock() instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& path, int patienceMs = 5000)
        : path_(QFile::encodeName(path)), patience_(patienceMs)
    {
        created_ = ::mkfifo(path_.constData(), 0600) == 0;
        thread_ = std::thread([this] { watch(); });
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;
    bool created() const { return created_; }
    bool hadToUnblock() const { return unblocked_.load(); }

private:
    void watch()
    {
        std::unique_lock lock(m_);
        while (!cv_.wait_for(lock, std::chrono::milliseconds(patience_), [this] { return stop_; })) {
            // Succeeds only while a reader holds the pipe open.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                unblocked_ = true;
                ::close(fd);
            }
        }
    }

    QByteArray path_;
    int patience_;
    bool created_ = false;
    std::atomic<bool> unblocked_{false};
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

// A file of `bytes` length that takes no space on the disk.
inline bool makeSparseFile(const QString& path, qint64 bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, off_t(bytes)) == 0;
    ::close(fd);
    return ok;
}

// Drops CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from this thread's effective
// capabilities, so that permissions apply to root as to anyone; restored on
// destruction. Does nothing for a process that holds neither.
class PermissionsApply {
public:
    PermissionsApply()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~PermissionsApply()
    {
        if (dropped_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// A device node (S_IFCHR or S_IFBLK) at `path`: needs the privilege to make
// one, which a test without it skips for.
inline bool makeDevice(const QString& path, mode_t type, unsigned major, unsigned minor)
{
    return ::mknod(QFile::encodeName(path).constData(), type | 0666, makedev(major, minor)) == 0;
}

// A child process that runs `body` and stops itself (SIGSTOP) when a write
// reaches `point`, so that a test can kill it there, or let it go on.
class WriterStoppedAt {
public:
    WriterStoppedAt(fileio::testhook::Point point, const std::function<void()>& body)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            stopAt() = point;
            fileio::testhook::set([](fileio::testhook::Point p) {
                if (p == stopAt())
                    ::raise(SIGSTOP);
            });
            body();
            ::_exit(0);
        }
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_) {
            stopped_ = WIFSTOPPED(status);
            ended_ = !stopped_;
        }
    }
    ~WriterStoppedAt() { kill(); }
    WriterStoppedAt(const WriterStoppedAt&) = delete;
    WriterStoppedAt& operator=(const WriterStoppedAt&) = delete;
    // It reached the point (and has done nothing past it yet).
    bool stopped() const { return stopped_; }
    pid_t pid() const { return pid_; }
    // kill -9 where it stands.
    void kill() { end(SIGKILL); }
    // Lets it go on to its end; true when it ended by itself with status 0.
    bool resume()
    {
        if (!stopped_)
            return false;
        ::kill(pid_, SIGCONT);
        int status = 0;
        ended_ = true;
        return ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static fileio::testhook::Point& stopAt()
    {
        static fileio::testhook::Point point;
        return point;
    }
    void end(int signal)
    {
        if (pid_ <= 0 || ended_)
            return;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
    }
    pid_t pid_ = -1;
    bool stopped_ = false;
    bool ended_ = true;
};

} // namespace filefaults
