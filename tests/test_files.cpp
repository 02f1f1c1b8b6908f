// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole files, on real files, pipes, devices and a real
// file-size limit; and paths through code page 932.
#include "FileFaults.h"

#include "core/Cp932.h"
#include "core/Cp932Path.h"
#include "core/FileRead.h"
#include "core/FileWrite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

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
