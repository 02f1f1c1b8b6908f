// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole files, on real files, pipes, devices, a real
// file-size limit and real kills; names byte for byte; the program's own
// configuration files and pictures by real runs; and paths through code page 932.
#include "FileFaults.h"

#include "formats/Cp932.h"
#include "formats/Cp932Path.h"
#include "formats/FileName.h"
#include "formats/FileRead.h"
#include "formats/FileWrite.h"
#include "formats/Hy3.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace {

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(FileRead, OnlyRegularFilesWithinTheBoundAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    using fileio::ReadStatus;

    ASSERT_TRUE(writeAll(at("ten"), "0123456789"));
    ASSERT_TRUE(writeAll(at("empty"), QByteArray()));
    ASSERT_TRUE(QFile::link(at("ten"), at("link-to-ten")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero")));
    ASSERT_TRUE(filefaults::makeSparseFile(at("sparse"), 3LL * 1024 * 1024 * 1024));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    filefaults::FifoWatchdog fifo(at("fifo"));
    ASSERT_TRUE(fifo.created());
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), at("mem")));

    struct Case {
        const char* what;
        QString path;
        qint64 bound;
        ReadStatus status;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a small file", at("ten"), 100, ReadStatus::Ok, "0123456789"},
        {"exactly the bound", at("ten"), 10, ReadStatus::Ok, "0123456789"},
        {"one byte over the bound", at("ten"), 9, ReadStatus::TooLarge, {}},
        {"an empty file", at("empty"), 100, ReadStatus::Ok, {}},
        {"a link to a file", at("link-to-ten"), 100, ReadStatus::Ok, "0123456789"},
        {"missing", at("missing"), 100, ReadStatus::NotFound, {}},
        {"a file where a folder should be", at("ten") + QStringLiteral("/x"), 100, ReadStatus::NotFound, {}},
        {"the empty name", QString(), 100, ReadStatus::NotFound, {}},
        {"a folder", at("folder"), 100, ReadStatus::NotRegular, {}},
        {"a pipe", at("fifo"), 100, ReadStatus::NotRegular, {}},
        {"a link to /dev/zero", at("zero"), fileio::kMaxInputBytes, ReadStatus::NotRegular, {}},
        {"a sparse file of 3 GB", at("sparse"), fileio::kMaxInputBytes, ReadStatus::TooLarge, {}},
        // A file whose size says 0 is still read to its end: here the read fails.
        {"memory that cannot be read", at("mem"), 100, ReadStatus::ReadError, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QElapsedTimer t;
        t.start();
        const fileio::ReadResult r = fileio::readFile(c.path, c.bound);
        EXPECT_EQ(int(r.status), int(c.status));
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_FALSE(fileio::describe(r, c.bound).isEmpty() && !r.ok());
    }
    EXPECT_FALSE(fifo.hadToUnblock()) << "the read waited on the pipe";
    // /proc files say 0 bytes and still have content.
    const fileio::ReadResult self = fileio::readFile(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(self.ok());
    EXPECT_TRUE(self.bytes.contains("Name:"));
}

TEST(FileRead, AFileThatCannotBeOpenedIsTold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(writeAll(path, "x"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    fileio::ReadResult r;
    {
        filefaults::PermissionsApply asAnyone;
        r = fileio::readFile(path);
    }
    if (r.ok())
        GTEST_SKIP() << "permissions do not apply here";
    EXPECT_EQ(int(r.status), int(fileio::ReadStatus::CannotOpen));
    EXPECT_EQ(r.error, EACCES);
}

TEST(FileWrite, AFullDiskKeepsTheOldFileAndLeavesNothingBehind)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    ASSERT_TRUE(writeAll(path, "the old content"));
    // Small and large writes: below and above Qt's buffer of 16 KiB.
    for (const qsizetype size : {qsizetype(100), qsizetype(100000)}) {
        for (const rlim_t room : {rlim_t(0), rlim_t(size / 2), rlim_t(size - 1)}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, room for " << room);
            fileio::WriteResult r;
            {
                filefaults::FileSizeLimit full(room);
                ASSERT_TRUE(full.ok());
                r = fileio::writeFile(path, QByteArray(size, 'n'));
            }
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(r.failedAt, fileio::WriteResult::Write);
            EXPECT_FALSE(r.error.isEmpty());
            EXPECT_EQ(readAll(path), QByteArray("the old content"));
            EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.bin")});
        }
    }
    const fileio::WriteResult r = fileio::writeFile(path, QByteArray(100000, 'n'));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(readAll(path), QByteArray(100000, 'n'));
}

TEST(FileWrite, AFolderThatTakesNoNewFileIsRewrittenInPlaceOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/file");
    ASSERT_TRUE(writeAll(path, "old"));
    const QByteArray folderName = QFile::encodeName(folder);
    ASSERT_EQ(::chmod(folderName.constData(), 0555), 0);
    fileio::WriteResult atomic, inPlace, missing;
    bool folderTakesFiles = false;
    {
        filefaults::PermissionsApply asAnyone;
        QFile probe(folder + QStringLiteral("/probe"));
        folderTakesFiles = probe.open(QIODevice::WriteOnly);
        if (!folderTakesFiles) {
            atomic = fileio::writeFile(path, "atomic");
            inPlace = fileio::writeFile(path, "in place", fileio::WriteMode::InPlaceIfFolderIsReadOnly);
            missing = fileio::writeFile(folder + QStringLiteral("/new"), "x",
                                        fileio::WriteMode::InPlaceIfFolderIsReadOnly);
        }
    }
    ::chmod(folderName.constData(), 0755);
    if (folderTakesFiles)
        GTEST_SKIP() << "a read-only folder still takes new files here";
    EXPECT_EQ(atomic.failedAt, fileio::WriteResult::Open);
    EXPECT_TRUE(inPlace.ok()) << inPlace.error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("in place"));
    EXPECT_EQ(missing.failedAt, fileio::WriteResult::Open) << "no file to rewrite";
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("file")});
}

// ---------------------------------------------------------------------------

TEST(Cp932Paths, JisFormsTakeTheCodesTheirWindowsFormsDecodeFrom)
{
    struct Case {
        char16_t jis, windows;
        const char* bytes;
    };
    const Case cases[] = {
        {u'\u301C', u'\uFF5E', "\x81\x60"}, {u'\u2016', u'\u2225', "\x81\x61"}, {u'\u2212', u'\uFF0D', "\x81\x7C"},
        {u'\u00A2', u'\uFFE0', "\x81\x91"}, {u'\u00A3', u'\uFFE1', "\x81\x92"}, {u'\u00AC', u'\uFFE2', "\x81\xCA"},
        {u'\u2014', u'\u2015', "\x81\x5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.jis));
        EXPECT_EQ(cp932::fromUnicode(QString(QChar(c.jis))), QByteArray(c.bytes));
        EXPECT_EQ(cp932::fromUnicode(QString(QChar(c.windows))), QByteArray(c.bytes));
        EXPECT_EQ(cp932::toUnicode(QByteArray(c.bytes)), QString(QChar(c.windows)));
        EXPECT_TRUE(cp932::canEncode(QString(QChar(c.jis))));
    }
}

TEST(Cp932Paths, WhatTheSettingsFileCannotHold)
{
    struct Case {
        const char* what;
        QString text;
        bool storable;
    };
    const Case cases[] = {
        {"ASCII", QStringLiteral("/data/route 1"), true},
        {"kanji and kana", QStringLiteral("/運賃データ/ｱｲｳ"), true},
        {"a question mark of its own", QStringLiteral("/why?"), true},
        {"the wave dash typed on Linux", QStringLiteral("/a\u301Cb"), true},
        {"an accented letter", QStringLiteral("/Café"), false},
        {"Hangul", QStringLiteral("/서울"), false},
        {"an emoji", QStringLiteral("/🚌"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cp932::canEncode(c.text), c.storable);
    }
}

TEST(Cp932Paths, ACharacterWithoutACodeBecomesOneQuestionMark)
{
    // Beyond the BMP a character is two UTF-16 units; a stray half of a pair
    // (text cut in the middle of one) is a character of its own.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString high(QChar(char16_t(0xD83D))), low(QChar(char16_t(0xDE00)));
    struct Case {
        const char* what;
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a character of the BMP", QStringLiteral("a서b"), "a?b"},
        {"a character beyond the BMP", QStringLiteral("a") + emoji + QStringLiteral("b"), "a?b"},
        {"two of them", emoji + emoji, "??"},
        {"one at the end", QStringLiteral("a") + emoji, "a?"},
        {"between kanji", QStringLiteral("駅") + emoji + QStringLiteral("前"), "\x89\x77?\x91\x4F"},
        {"a high half alone", QStringLiteral("a") + high + QStringLiteral("b"), "a?b"},
        {"a high half before a pair", QStringLiteral("a") + high + emoji + QStringLiteral("b"), "a??b"},
        {"a low half alone", QStringLiteral("a") + low + QStringLiteral("b"), "a?b"},
        {"a high half at the end", QStringLiteral("a") + high, "a?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cp932::fromUnicode(c.text), c.bytes);
        EXPECT_FALSE(cp932::canEncode(c.text));
    }
}

TEST(Cp932Paths, AnEntryWithTheSameBytesIsFound)
{
    const QStringList entries{QStringLiteral("other"), QStringLiteral("a\u301Cb"), QStringLiteral("a\uFF5Ec")};
    EXPECT_EQ(cp932path::sameCodeEntry(QStringLiteral("a\uFF5Eb"), entries), QStringLiteral("a\u301Cb"));
    EXPECT_EQ(cp932path::sameCodeEntry(QStringLiteral("a\u301Cc"), entries), QStringLiteral("a\uFF5Ec"));
    EXPECT_EQ(cp932path::sameCodeEntry(QStringLiteral("a\uFF5Ed"), entries), std::nullopt);
    EXPECT_EQ(cp932path::sameCodeEntry(QStringLiteral("other"), entries), std::nullopt) << "only another entry";
    // Two names that both become "?" are not the same name.
    EXPECT_EQ(cp932path::sameCodeEntry(QStringLiteral("서"), {QStringLiteral("울")}), std::nullopt);
}

TEST(Cp932Paths, APathReadBackFindsItsFoldersAndFileOnDisk)
{
    QTemporaryDir dir;
    const QString onDisk = dir.filePath(QStringLiteral("〜1/a\u2212b/c\u2014.wav"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(onDisk).path()));
    ASSERT_TRUE(writeAll(onDisk, "x"));
    auto readBack = [](const QString& p) { return cp932::toUnicode(cp932::fromUnicode(p)); };
    ASSERT_NE(readBack(onDisk), onDisk);

    EXPECT_EQ(cp932path::onDisk(readBack(onDisk)).toStdString(), onDisk.toStdString());
    EXPECT_EQ(cp932path::onDisk(onDisk), onDisk);
    // Separators stay as they were.
    const QString folder = QFileInfo(onDisk).path() + QStringLiteral("/");
    EXPECT_EQ(cp932path::onDisk(readBack(folder)).toStdString(), folder.toStdString());
    // A part that is not there in either form ends the search; the rest stays as read.
    const QString missing = readBack(dir.filePath(QStringLiteral("〜1/none/〜")));
    EXPECT_EQ(cp932path::onDisk(missing).toStdString(),
              dir.filePath(QStringLiteral("〜1/none/\uFF5E")).toStdString());
    EXPECT_EQ(cp932path::onDisk(QString()), QString());

    // Relative to the current folder.
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(cp932path::onDisk(QStringLiteral("\uFF5E1/a\uFF0Db")).toStdString(), "〜1/a\u2212b");
    QDir::setCurrent(here);
}

// ---------------------------------------------------------------------------
// Names byte for byte.

TEST(FileNames, EveryByteStringComesBackAndUtf8ReadsAsUtf8)
{
    // Every string of one or two bytes, and the same within a longer name.
    for (int a = 0; a < 256; ++a) {
        for (int b = -1; b < 256; ++b) {
            QByteArray bytes(1, char(a));
            if (b >= 0)
                bytes.append(char(b));
            for (const QByteArray& name : {bytes, QByteArray("駅") + bytes + QByteArray("x")}) {
                const QString text = fileio::decodeName(name);
                ASSERT_EQ(fileio::encodeName(text), name) << a << " " << b;
                if (QString::fromUtf8(name).toUtf8() == name) { // valid UTF-8
                    ASSERT_EQ(text, QString::fromUtf8(name)) << a << " " << b;
                }
            }
        }
    }
    struct Case {
        const char* what;
        QByteArray bytes;
        QString text;
    };
    const auto esc = [](std::initializer_list<char16_t> units) {
        QString s;
        for (char16_t u : units)
            s.append(QChar(u));
        return s;
    };
    const Case cases[] = {
        {"kana", "\xe3\x81\x82", QStringLiteral("あ")},
        {"beyond the BMP", "\xf0\x9f\x9a\x8c", QString::fromUcs4(U"\U0001F68C")},
        {"the last code point", "\xf4\x8f\xbf\xbf", QString::fromUcs4(U"\U0010FFFF")},
        {"a lone byte", "7.hy\xff", QStringLiteral("7.hy") + esc({0xDCFF})},
        {"Shift_JIS", "\x89\x77", esc({0xDC89, 0x77})},
        {"overlong", "\xc0\xaf", esc({0xDCC0, 0xDCAF})},
        {"an encoded surrogate", "\xed\xa0\x80", esc({0xDCED, 0xDCA0, 0xDC80})},
        {"past U+10FFFF", "\xf4\x90\x80\x80", esc({0xDCF4, 0xDC90, 0xDC80, 0xDC80})},
        {"cut short", "\xe3\x81", esc({0xDCE3, 0xDC81})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fileio::decodeName(c.bytes), c.text);
        EXPECT_EQ(fileio::encodeName(c.text), c.bytes);
    }
    // A lone surrogate that decoding never makes has no byte of its own.
    EXPECT_EQ(fileio::encodeName(esc({u'a', 0xD800, u'b'})), QByteArray("a\xef\xbf\xbd" "b"));
}

TEST(FileNames, ANameThatIsNotUtf8IsReadAndWrittenAsGiven)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray raw = folder + "/7.hy\xff";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);

    const QString name = fileio::decodeName(raw);
    EXPECT_TRUE(fileio::isPlainFile(name));
    const fileio::ReadResult r = fileio::readFile(name);
    EXPECT_TRUE(r.ok()) << fileio::describe(r).toStdString();
    EXPECT_EQ(r.bytes, QByteArray("abc"));

    ASSERT_TRUE(fileio::writeFile(name, "new").ok());
    const fileio::ReadResult again = fileio::readFile(name);
    EXPECT_EQ(again.bytes, QByteArray("new"));
    // Written into the same entry, not one with U+FFFD in its name (Qt lists
    // neither: the folder is read here as the system gives it).
    QByteArrayList names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.append(QByteArray(e->d_name));
        ::closedir(d);
    }
    EXPECT_EQ(names, QByteArrayList{QByteArray("7.hy\xff")});
    ::unlink(raw.constData()); // QTemporaryDir could not remove it
}

// ---------------------------------------------------------------------------
// What a reader opens.

TEST(FileRead, OpensNothingThatIsNotARegularFile)
{
    QTemporaryDir dir;
    auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    filefaults::FifoWatchdog fifo(at("fifo"));
    ASSERT_TRUE(fifo.created());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const bool devices = filefaults::makeDevice(at("zero"), S_IFCHR, 1, 5);
    ASSERT_TRUE(writeAll(at("file"), "x"));

    // inotify hears every open of what it watches, at the open itself.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    struct Case {
        const char* what;
        QString path;
        fileio::ReadStatus status;
        bool opened;
    };
    std::vector<Case> cases = {
        {"a pipe", at("fifo"), fileio::ReadStatus::NotRegular, false},
        {"a folder", at("folder"), fileio::ReadStatus::NotRegular, false},
        {"a regular file (the check that the watch hears)", at("file"), fileio::ReadStatus::Ok, true},
    };
    if (devices)
        cases.push_back({"a character device", at("zero"), fileio::ReadStatus::NotRegular, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int wd = inotify_add_watch(watch, QFile::encodeName(c.path).constData(), IN_OPEN);
        ASSERT_GE(wd, 0);
        EXPECT_EQ(int(fileio::readFile(c.path).status), int(c.status));
        char events[4096];
        const ssize_t n = ::read(watch, events, sizeof events);
        EXPECT_EQ(n > 0, c.opened);
        inotify_rm_watch(watch, wd);
        while (::read(watch, events, sizeof events) > 0) { // the removal's own event
        }
    }
    ::close(watch);
    EXPECT_FALSE(fifo.hadToUnblock());
    if (!devices)
        GTEST_SKIP() << "no device node can be made here (mknod needs root)";
}

// ---------------------------------------------------------------------------
// What a writer does with what is at the name.

namespace {
// A reader that holds the pipe open before anyone writes (a writer that finds
// none is refused), and reads all until the last writer is gone.
struct PipeReader {
    explicit PipeReader(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        readEnd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        // Our own writer keeps the pipe from ending before the one under test comes.
        keepOpen = ::open(name.constData(), O_WRONLY);
        ::fcntl(readEnd, F_SETFL, 0);
        thread = std::thread([this] {
            char buf[4096];
            for (ssize_t n; (n = ::read(readEnd, buf, sizeof buf)) > 0;)
                got.append(buf, n);
        });
    }
    QByteArray finish()
    {
        ::close(keepOpen);
        thread.join();
        ::close(readEnd);
        return got;
    }
    int readEnd = -1, keepOpen = -1;
    QByteArray got;
    std::thread thread;
};

// The kind of what stands at `path`, the link itself not followed.
mode_t kindAt(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
} // namespace

TEST(FileWrite, ADeviceOrAPipeIsWrittenIntoOrRefusedAndNeverReplaced)
{
    QTemporaryDir dir;
    auto at = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const bool devices = filefaults::makeDevice(at("null"), S_IFCHR, 1, 3)
                         && filefaults::makeDevice(at("full"), S_IFCHR, 1, 7)
                         && filefaults::makeDevice(at("disk"), S_IFBLK, 7, 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo-read")).constData(), 0600), 0);
    filefaults::FifoWatchdog unread(at("fifo-unread"));
    ASSERT_TRUE(unread.created());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sockName = QFile::encodeName(at("socket"));
    ASSERT_LT(size_t(sockName.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockName.constData(), size_t(sockName.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_TRUE(QFile::link(at("fifo-read"), at("link-to-fifo")));

    const QByteArray bytes(100000, 'b');
    struct Case {
        const char* what;
        const char* name;
        bool needsDevices;
        bool ok;
        const char* why; // a part of the message, when refused
    };
    const Case cases[] = {
        {"a null device takes the bytes", "null", true, true, ""},
        {"a full device fails with its error", "full", true, false, ""},
        {"a block device is refused", "disk", true, false, "ブロックデバイス"},
        {"a pipe with a reader gets the bytes", "fifo-read", false, true, ""},
        {"through a link, the pipe gets them", "link-to-fifo", false, true, ""},
        {"a pipe nobody reads is refused at once", "fifo-unread", false, false, "読み出す側のいないパイプ"},
        {"a folder is refused", "folder", false, false, "フォルダー"},
        {"a socket is refused", "socket", false, false, "ソケット"},
    };
    for (const Case& c : cases) {
        if (c.needsDevices && !devices)
            continue;
        SCOPED_TRACE(c.what);
        const QString path = at(c.name);
        const mode_t before = kindAt(path);
        std::optional<PipeReader> reader;
        if (kindAt(QFileInfo(path).canonicalFilePath()) == S_IFIFO && std::strcmp(c.name, "fifo-unread") != 0)
            reader.emplace(path);
        const fileio::WriteResult r = fileio::writeFile(path, bytes);
        const QByteArray got = reader ? reader->finish() : QByteArray();
        EXPECT_EQ(r.ok(), c.ok) << r.error.toStdString();
        EXPECT_FALSE(r.readerClosed);
        if (!c.ok) {
            EXPECT_FALSE(r.error.isEmpty());
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.why))) << r.error.toStdString();
        }
        if (reader) {
            EXPECT_EQ(got, bytes);
        }
        EXPECT_EQ(kindAt(path), before) << "what was there is still there";
    }
    ::close(sock);
    EXPECT_FALSE(unread.hadToUnblock()) << "the write waited for a reader";
    // Nothing of ours was left beside them.
    EXPECT_EQ(entries(dir.path()).filter(QStringLiteral("tabrino")), QStringList());
    if (!devices)
        GTEST_SKIP() << "no device node can be made here (mknod needs root): only pipes, a folder and a socket";
}

TEST(FileWrite, APipeWhoseReaderLeavesIsToldApartFromAFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // The reader takes one byte and goes: the rest of a write larger than the
    // pipe holds meets no reader. The process goes on (no SIGPIPE ends it).
    // Our own writer holds the pipe from before the write until after it.
    const QByteArray name = QFile::encodeName(path);
    const int readEnd = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readEnd, 0);
    const int ours = ::open(name.constData(), O_WRONLY);
    ASSERT_GE(ours, 0);
    ::fcntl(readEnd, F_SETFL, 0);
    std::thread reader([readEnd] {
        char c;
        while (::read(readEnd, &c, 1) < 0) { // a byte, or the end of all writers
        }
        ::close(readEnd);
    });
    const fileio::WriteResult r = fileio::writeFile(path, QByteArray(1 << 20, 'p'));
    ::close(ours);
    reader.join();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.failedAt, fileio::WriteResult::Write);
    EXPECT_TRUE(r.readerClosed);
    EXPECT_EQ(kindAt(path), mode_t(S_IFIFO));
}

TEST(FileWrite, ALinkToARegularFileStaysALink)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("real")), link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(writeAll(file, "old"));
    ASSERT_TRUE(QFile::link(file, link));
    ASSERT_TRUE(fileio::writeFile(link, "new").ok());
    EXPECT_EQ(kindAt(link), mode_t(S_IFLNK));
    EXPECT_EQ(readAll(file), QByteArray("new"));
    // A link to nothing is not made into a file.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dir.filePath(QStringLiteral("dangling"))));
    EXPECT_EQ(fileio::writeFile(dir.filePath(QStringLiteral("dangling")), "x").failedAt, fileio::WriteResult::Open);
    EXPECT_EQ(kindAt(dir.filePath(QStringLiteral("dangling"))), mode_t(S_IFLNK));
}

// ---------------------------------------------------------------------------
// Kills and writers at once.

TEST(FileWrite, AWriteKilledBeforeItsRenameLeavesWhatTheNextWriteRemoves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    ASSERT_TRUE(writeAll(path, "old"));
    {
        filefaults::WriterStoppedAt writer(fileio::testhook::Point::PendingWritten,
                                           [&] { fileio::writeFile(path, "killed"); });
        ASSERT_TRUE(writer.stopped()) << "the write did not reach the point before its rename";
        writer.kill();
    }
    EXPECT_EQ(readAll(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()).size(), 2) << "the pending file stays after a kill";
    EXPECT_TRUE(QFileInfo::exists(fileio::pendingFileName(path)));

    ASSERT_TRUE(fileio::writeFile(path, "next").ok());
    EXPECT_EQ(readAll(path), QByteArray("next"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.wav")});
}

TEST(FileWrite, WhatIsNotOurPendingFileIsNeverTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    const QString pending = fileio::pendingFileName(path);
    const QString other = dir.filePath(QStringLiteral("other"));
    struct Case {
        const char* what;
        std::function<bool()> make;
        mode_t kind;
    };
    const Case cases[] = {
        {"a link to another file", [&] { return QFile::link(other, pending); }, S_IFLNK},
        {"another name of another file",
         [&] { return ::link(QFile::encodeName(other).constData(), QFile::encodeName(pending).constData()) == 0; },
         S_IFREG},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(pending).constData(), 0600) == 0; }, S_IFIFO},
        {"a folder", [&] { return QDir().mkdir(pending); }, S_IFDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(other, "someone else's"));
        ASSERT_TRUE(writeAll(path, "old"));
        ASSERT_TRUE(c.make());
        const fileio::WriteResult r = fileio::writeFile(path, "new");
        EXPECT_EQ(r.failedAt, fileio::WriteResult::Open);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(readAll(path), QByteArray("old"));
        EXPECT_EQ(readAll(other), QByteArray("someone else's"));
        EXPECT_EQ(kindAt(pending), c.kind);
        QFile::remove(pending);
        QDir().rmdir(pending);
    }
}

TEST(FileWrite, TwoWritersAtOnceTakeTurns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // The first stops with its pending file written and locked.
    filefaults::WriterStoppedAt first(fileio::testhook::Point::PendingWritten,
                                      [&] { fileio::writeFile(path, "first"); });
    ASSERT_TRUE(first.stopped());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fileio::pendingFileName(path)).constData(), &st), 0);

    fileio::WriteResult second;
    std::thread writer([&] { second = fileio::writeFile(path, "second"); });
    // Waits until the second writer waits for the lock (the kernel lists it
    // under the first's lock with "->").
    const QByteArray inode = ":" + QByteArray::number(qulonglong(st.st_ino)) + " ";
    bool waiting = false;
    for (int i = 0; i < 60000 && !waiting; ++i) {
        QFile locks(QStringLiteral("/proc/locks"));
        if (locks.open(QIODevice::ReadOnly))
            for (const QByteArray& line : locks.readAll().split('\n'))
                waiting = waiting || (line.contains("->") && line.contains(inode));
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(waiting) << "the second writer never waited for the first";
    EXPECT_TRUE(first.resume());
    writer.join();
    EXPECT_TRUE(second.ok()) << second.error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("second")) << "the later write is the one that stays";
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.csv")});
}

TEST(FileWrite, InPlaceAFullDiskFailsBeforeAnyOldByteIsLost)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/file");
    ASSERT_TRUE(writeAll(path, QByteArray(300, 'o')));
    const QByteArray folderName = QFile::encodeName(folder);
    ASSERT_EQ(::chmod(folderName.constData(), 0555), 0);
    fileio::WriteResult r;
    bool folderTakesFiles = false;
    {
        filefaults::PermissionsApply asAnyone;
        QFile probe(folder + QStringLiteral("/probe"));
        folderTakesFiles = probe.open(QIODevice::WriteOnly);
        filefaults::FileSizeLimit full(1000);
        ASSERT_TRUE(full.ok());
        if (!folderTakesFiles)
            r = fileio::writeFile(path, QByteArray(5000, 'n'), fileio::WriteMode::InPlaceIfFolderIsReadOnly);
    }
    ::chmod(folderName.constData(), 0755);
    if (folderTakesFiles)
        GTEST_SKIP() << "a read-only folder still takes new files here";
    EXPECT_EQ(r.failedAt, fileio::WriteResult::Write);
    EXPECT_EQ(readAll(path), QByteArray(300, 'o'));
}

TEST(FileWrite, InPlaceAKilledWriteLeavesTheNewBytesAndOnlyLineFeedsAfterThem)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/tabrino-speech.ini");
    const QByteArray oldText = "[voice]\nrate=150\npitch=40\nvolume=80\n", newText = "[voice]\nrate=90\n";
    ASSERT_TRUE(writeAll(path, oldText));
    const QByteArray folderName = QFile::encodeName(folder);
    ASSERT_EQ(::chmod(folderName.constData(), 0555), 0);
    using fileio::testhook::Point;
    struct Case {
        const char* what;
        Point point;
        QByteArray left;
    };
    const Case cases[] = {
        {"open", Point::InPlaceOpened, oldText},
        // Blank lines, never "pitch=40" of the old text coming back.
        {"written, not cut", Point::InPlaceWritten, newText + QByteArray(oldText.size() - newText.size(), '\n')},
        {"cut, not synced", Point::InPlaceCut, newText},
    };
    bool folderTakesFiles = false;
    {
        filefaults::PermissionsApply asAnyone;
        QFile probe(folder + QStringLiteral("/probe"));
        folderTakesFiles = probe.open(QIODevice::WriteOnly);
        for (const Case& c : cases) {
            if (folderTakesFiles)
                break;
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(writeAll(path, oldText));
            filefaults::WriterStoppedAt writer(
                c.point, [&] { fileio::writeFile(path, newText, fileio::WriteMode::InPlaceIfFolderIsReadOnly); });
            ASSERT_TRUE(writer.stopped());
            writer.kill();
            EXPECT_EQ(readAll(path), c.left);
        }
    }
    ::chmod(folderName.constData(), 0755);
    if (folderTakesFiles)
        GTEST_SKIP() << "a read-only folder still takes new files here";
}

// ---------------------------------------------------------------------------
// The program's own configuration files and outputs, by a real run.

TEST(ConfigurationFiles, APipeInPlaceOfAnyNeverHoldsUpAStartOrARender)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkdir(config));
    std::array<std::int16_t, hy3::kColumns> columns{};
    columns[0] = 170;
    std::vector<hy3::Record> stops;
    for (int k = 1; k <= 3; ++k)
        stops.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), columns));
    const QString route = dir.filePath(QStringLiteral("1.hy3"));
    ASSERT_TRUE(writeAll(route, hy3::write(stops)));
    const QString picture = dir.filePath(QStringLiteral("out.png"));

    struct Case {
        const char* name;
        bool start; // also a normal start (the settings file: its save at the end would be refused)
    };
    const Case cases[] = {
        {"tabrino-panel.ini", true},
        {"tabrino-speech.ini", true},
        {"tabrino-yomi.txt", true},
        {"tabrino.in4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QDir(config).filePath(QString::fromLatin1(c.name));
        QFile::remove(name); // as an earlier start saved it
        filefaults::FifoWatchdog fifo(name);
        ASSERT_TRUE(fifo.created());
        filefaults::Run r = filefaults::run(
            QStringLiteral(TABRINO_PATH),
            {QStringLiteral("--config"), config, QStringLiteral("--render"), route, QStringLiteral("1"),
             QStringLiteral("2"), picture},
            std::nullopt, 120000);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(readAll(picture).startsWith("\x89PNG"));
        QFile::remove(picture);
        if (c.start) {
            r = filefaults::run(QStringLiteral(TABRINO_PATH),
                                {QStringLiteral("--config"), config, QStringLiteral("--quit-after-start")},
                                std::nullopt, 120000);
            EXPECT_TRUE(r.finished);
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        EXPECT_FALSE(fifo.hadToUnblock()) << "a reader waited on the pipe";
        EXPECT_EQ(kindAt(name), mode_t(S_IFIFO));
        QFile::remove(name);
    }
}

TEST(ConfigurationFiles, APictureGoesIntoADeviceOrAPipeAndNeverOverIt)
{
    QTemporaryDir dir;
    std::array<std::int16_t, hy3::kColumns> columns{};
    std::vector<hy3::Record> stops;
    for (int k = 1; k <= 3; ++k)
        stops.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), columns));
    const QString route = dir.filePath(QStringLiteral("1.hy3"));
    ASSERT_TRUE(writeAll(route, hy3::write(stops)));
    const QString config = dir.path();
    auto render = [&](const QString& out) {
        return filefaults::run(QStringLiteral(TABRINO_PATH),
                               {QStringLiteral("--config"), config, QStringLiteral("--render"), route,
                                QStringLiteral("1"), QStringLiteral("2"), out},
                               std::nullopt, 120000);
    };
    // Into a pipe: its reader gets the picture.
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    {
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        PipeReader reader(fifo);
        const filefaults::Run r = render(fifo);
        const QByteArray got = reader.finish();
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(got.startsWith("\x89PNG"));
        EXPECT_EQ(kindAt(fifo), mode_t(S_IFIFO));
    }
    // Into a pipe whose reader stops early, as `| head -c 1`: no fault. The
    // sheet of many stops is more than a pipe holds.
    {
        std::vector<hy3::Record> many;
        for (int k = 1; k <= 100; ++k)
            many.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), columns));
        ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("2.hy3")), hy3::write(many)));
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/stdout"), dir.filePath(QStringLiteral("stdout.png"))));
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("set -o pipefail; \"$0\" --config . --sheet 2.hy3 stdout.png | head -c 1 | wc -c"),
                 QStringLiteral(TABRINO_PATH)});
        const filefaults::Run r = filefaults::waitFor(p, 120000);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), QStringLiteral("1"));
        EXPECT_FALSE(r.err.contains(QStringLiteral("書き込めません"))) << r.err.toStdString();
    }
    // Into a full device: its error, a failure, and the device stays.
    const QString full = dir.filePath(QStringLiteral("full.png"));
    if (!filefaults::makeDevice(full, S_IFCHR, 1, 7))
        GTEST_SKIP() << "no device node can be made here (mknod needs root)";
    const filefaults::Run r = render(full);
    EXPECT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("画像を書き込めません"))) << r.err.toStdString();
    EXPECT_EQ(kindAt(full), mode_t(S_IFCHR));
}
