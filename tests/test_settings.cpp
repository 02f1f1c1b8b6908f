// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: its byte layout, loading it into the windows and saving
// them back, through real windows and real files in a temporary folder.
#include "FileFaults.h"
#include "TestSupport.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "formats/Cp932.h"
#include "formats/RtError.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "formats/SettingsRecord.h"
#include "windows/options/OptionsWindow.h"
#include "app/SettingsSession.h"
#include "app/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// The settings file as the layout table lists it, built here field by field
// without the program's writer. Fields 1 to 70 are numbered as in the table;
// the 17 custom colours, the cell count and the 24 cells follow.
class LayoutFile {
public:
    enum Kind { Short, Long, Text };

    static int cust(int k) { return 70 + k; }                      // k = 1..17
    static constexpr int kCount = 88;
    static int cell(int i, int part) { return 89 + 3 * (i - 1) + part; } // part 0 Shift, 1 ZeroMode, 2 FillZero
    static constexpr int kLast = 89 + 3 * 24 - 1;

    // The values that stand when no settings file exists.
    LayoutFile(const QByteArray& date, qint64 ctlLeft, qint64 ctlTop)
    {
        fields_.resize(kLast + 1);
        auto kinds = [this](int from, int to, Kind k) {
            for (int n = from; n <= to; ++n)
                fields_[size_t(n)].kind = k;
        };
        kinds(1, 2, Text);
        kinds(3, 3, Short);
        kinds(4, 6, Long);
        kinds(7, 16, Short);
        kinds(17, 19, Text);
        kinds(20, 22, Long);
        kinds(23, 32, Short);
        kinds(33, 34, Long);
        kinds(35, 36, Short);
        kinds(37, 38, Text);
        kinds(39, 42, Short);
        kinds(43, 43, Text);
        kinds(44, 44, Short);
        kinds(45, 47, Text);
        kinds(48, 51, Short);
        kinds(52, 55, Text);
        kinds(56, 56, Short);
        kinds(57, 57, Text);
        kinds(58, 60, Short);
        kinds(61, 61, Text);
        kinds(62, 62, Short);
        kinds(63, 64, Long);
        kinds(65, 66, Short);
        kinds(67, 87, Long);
        kinds(kCount, kLast, Short);

        // Colours as stored, 0x00BBGGRR.
        num(3, 1);
        num(4, 0xFFFFFF);
        num(5, 0xC0FFC0);
        num(6, 0xC0FFC0);
        for (int n : {9, 11, 13, 15})
            num(n, -1);
        num(20, 0x808080);
        num(21, 0x969696);
        num(22, 0x72D2F8); // #F8D272
        num(33, 0x808080);
        num(34, 0x00FFFF); // #FFFF00
        num(35, -1);
        num(39, -1);
        num(42, -1);
        num(48, -1);
        num(50, -1);
        num(58, -1);
        text(61, date);
        num(63, 1);
        num(67, ctlLeft);
        num(68, ctlTop);
        num(kCount, 24);
    }

    LayoutFile& num(int n, qint64 v)
    {
        fields_[size_t(n)].num = v;
        return *this;
    }
    LayoutFile& text(int n, const QByteArray& cp932)
    {
        fields_[size_t(n)].text = cp932;
        return *this;
    }

    // The file whose fields come from this one as far as its first `cut` bytes
    // hold them whole, and from `rest` after that.
    LayoutFile heldUpTo(qsizetype cut, const LayoutFile& rest) const
    {
        LayoutFile out = rest;
        qsizetype end = 0;
        for (int n = 1; n <= kLast; ++n) {
            const Field& f = fields_[size_t(n)];
            end += f.kind == Short ? 2 : f.kind == Long ? 4 : 2 + f.text.size();
            if (end > cut)
                break;
            out.fields_[size_t(n)] = f;
        }
        return out;
    }

    qint64 numAt(int n) const { return fields_[size_t(n)].num; }
    const QByteArray& textAt(int n) const { return fields_[size_t(n)].text; }

    QByteArray bytes() const
    {
        QByteArray out;
        auto le = [&out](qint64 v, int width) {
            for (int k = 0; k < width; ++k)
                out.append(char((quint64(v) >> (8 * k)) & 0xFF));
        };
        for (int n = 1; n <= kLast; ++n) {
            const Field& f = fields_[size_t(n)];
            switch (f.kind) {
            case Short: le(f.num, 2); break;
            case Long: le(f.num, 4); break;
            case Text:
                le(f.text.size(), 2);
                out.append(f.text);
                break;
            }
        }
        return out;
    }

private:
    struct Field {
        Kind kind = Short;
        qint64 num = 0;
        QByteArray text;
    };
    std::vector<Field> fields_;
};

// Shift_JIS bytes of "漢字".
const QByteArray kKanji("\x8A\xBF\x8E\x9A", 4);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString hexDiff(const QByteArray& got, const QByteArray& want)
{
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i])
            return QStringLiteral("first difference at byte %1: %2 instead of %3")
                .arg(i)
                .arg(quint8(got[i]), 2, 16, QChar(u'0'))
                .arg(quint8(want[i]), 2, 16, QChar(u'0'));
    return QStringLiteral("sizes %1 and %2").arg(got.size()).arg(want.size());
}

const QString kLoadModule = QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()");

} // namespace

class SettingsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        prog->configDir = dir.path();
    }

    QString iniPath() const { return dir.filePath(QStringLiteral("tabrino.in4")); }
    // A configuration folder that cannot be made: a file stands in its way.
    QString unmakeableFolder()
    {
        const QString file = dir.filePath(QStringLiteral("file"));
        if (!QFileInfo::exists(file)) {
            EXPECT_TRUE(writeAll(file, "x"));
        }
        return file + QStringLiteral("/settings");
    }

    // The defaults of a run on this screen, as the first save would write them:
    // the console stands at the bottom-right corner with its outer size.
    LayoutFile defaults(QSize outer = QSize(ConsoleWindow::kClientWidth, ConsoleWindow::kClientHeight))
    {
        const QSize screen = platform::screenSize();
        return LayoutFile(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")).toLatin1(),
                          (screen.width() - outer.width()) * 15, (screen.height() - outer.height()) * 15);
    }

    void startWith(const QByteArray& file)
    {
        ASSERT_TRUE(writeAll(iniPath(), file));
        prog->start();
    }

    QTemporaryDir dir;
};

// ---------------------------------------------------------------------------
// The record over bytes.

TEST(SettingsRecordBytes, ShortBytesReadAsZeroAndEmptyPastTheirEnd)
{
    settings::SettingsRecord full;
    full.folders.routeFolder = QStringLiteral("abc");
    full.folders.announcementFolder = QStringLiteral("de");
    full.panel.autoTicketLabels = 1;
    full.panel.labelColours = {0x010203, 0x040506, 0x070809};
    full.console.scrollSpeed = 1000;
    full.console.scrollPause = 2000;
    full.customColours[16] = 0x123456;
    for (auto& d : full.cells)
        d = {1, 2, 3};
    const QByteArray bytes = settings::writeRecord(full);
    ASSERT_EQ(bytes.size(), settings::kEmptyTextsSize + 5);

    struct Case {
        const char* what;
        qsizetype length;
        QString text0, text1;
        std::int16_t check1;
        OleColor colour0;
    };
    const Case cases[] = {
        {"nothing at all", 0, QString(), QString(), 0, 0},
        {"one byte of the first count", 1, QString(), QString(), 0, 0},
        {"first text cut inside its bytes", 4, QString(), QString(), 0, 0},
        {"first text whole", 5, QStringLiteral("abc"), QString(), 0, 0},
        {"both texts, half of the check", 10, QStringLiteral("abc"), QStringLiteral("de"), 0, 0},
        {"up to the first colour", 11, QStringLiteral("abc"), QStringLiteral("de"), 1, 0},
        {"the first colour whole", 15, QStringLiteral("abc"), QStringLiteral("de"), 1, 0x010203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const settings::ReadResult read = settings::readRecord(bytes.left(c.length));
        EXPECT_FALSE(read.complete());
        const settings::SettingsRecord& r = read.record;
        EXPECT_EQ(r.folders.routeFolder, c.text0);
        EXPECT_EQ(r.folders.announcementFolder, c.text1);
        EXPECT_EQ(r.panel.autoTicketLabels, c.check1);
        EXPECT_EQ(r.panel.labelColours[0], c.colour0);
        // Everything after the cut is zero.
        EXPECT_EQ(r.panel.labelColours[2], 0u);
        EXPECT_EQ(r.console.scrollPause, 0);
        EXPECT_EQ(r.customColours[16], 0u);
        EXPECT_EQ(r.cells[23].fillZero, 0);
    }

    // Cut inside the last cell: the cells before it are whole.
    const settings::ReadResult cut = settings::readRecord(bytes.left(bytes.size() - 1));
    const settings::SettingsRecord& r = cut.record;
    EXPECT_EQ(r.cells[22].fillZero, 3);
    EXPECT_EQ(r.cells[23].zeroMode, 2);
    EXPECT_EQ(r.cells[23].fillZero, 0);
    EXPECT_EQ(cut.fields, settings::kFieldCount - 1);
    EXPECT_TRUE(settings::readRecord(bytes).complete());
    EXPECT_EQ(settings::readRecord(bytes + "trailing").fields, settings::kFieldCount);
}

TEST(SettingsRecordBytes, FieldsPastTheEndKeepTheValuesTheReaderStartsFrom)
{
    settings::SettingsRecord base;
    base.folders.routeFolder = QStringLiteral("base0");
    base.folders.announcementFolder = QStringLiteral("base1");
    base.panel.labelColours = {0x0A0A0A, 0x0B0B0B, 0x0C0C0C};
    base.console.scrollSpeed = 7;
    base.console.scrollPause = 8;
    base.cells[23] = {4, 5, 6};
    settings::SettingsRecord file;
    file.folders.routeFolder = QStringLiteral("abc");
    file.folders.announcementFolder = QStringLiteral("de");
    file.panel.autoTicketLabels = 1;
    file.panel.labelColours = {0x010203, 0x040506, 0x070809};
    const QByteArray bytes = settings::writeRecord(file);

    // Both texts, the check and the first colour whole, the second cut.
    const settings::ReadResult read = settings::readRecord(bytes.left(5 + 4 + 2 + 4 + 2), base);
    EXPECT_EQ(read.fields, 4);
    EXPECT_EQ(read.record.folders.announcementFolder, QStringLiteral("de"));
    EXPECT_EQ(read.record.panel.autoTicketLabels, 1);
    EXPECT_EQ(read.record.panel.labelColours[0], 0x010203u);
    EXPECT_EQ(read.record.panel.labelColours[1], 0x0B0B0Bu);
    EXPECT_EQ(read.record.panel.labelColours[2], 0x0C0C0Cu);
    EXPECT_EQ(read.record.console.scrollPause, 8);
    EXPECT_EQ(read.record.cells[23].fillZero, 6);
}

TEST(SettingsRecordBytes, TheCellCountIsReadButAlwaysWrittenAs24)
{
    settings::SettingsRecord rec;
    rec.cells[23] = {3, 2, 1};
    QByteArray bytes = settings::writeRecord(rec);
    const qsizetype countAt = bytes.size() - 2 - 24 * 6;
    ASSERT_EQ(bytes.mid(countAt, 2), QByteArray("\x18\x00", 2));
    bytes[countAt] = 5;

    const settings::SettingsRecord back = settings::readRecord(bytes).record;
    EXPECT_EQ(back.cellCount, 5);
    EXPECT_EQ(back.cells[23].shift, 3) << "still 24 cells after a different count";
    EXPECT_EQ(back.cells[23].fillZero, 1);
    EXPECT_EQ(settings::writeRecord(back).mid(countAt, 2), QByteArray("\x18\x00", 2));
}

TEST(SettingsRecordBytes, TextsCountBytesInCodePage932)
{
    settings::SettingsRecord rec;
    rec.folders.routeFolder = QStringLiteral("abc漢字");
    rec.sounds.preAnnouncementByFlag[2] = QStringLiteral("ｱ"); // one byte in this code page
    const QByteArray bytes = settings::writeRecord(rec);
    EXPECT_EQ(bytes.size(), settings::kEmptyTextsSize + 7 + 1);
    EXPECT_EQ(bytes.left(9), QByteArray("\x07\x00" "abc", 5) + kKanji);

    const settings::SettingsRecord back = settings::readRecord(bytes).record;
    EXPECT_EQ(back.folders.routeFolder, QStringLiteral("abc漢字"));
    EXPECT_EQ(back.sounds.preAnnouncementByFlag[2], QStringLiteral("ｱ"));
}

TEST(SettingsRecordBytes, ATextTooLongForItsCountIsRefused)
{
    settings::SettingsRecord rec;
    rec.ticketPreview.pluginPath = QString(0x10000, QChar(u'a'));
    try {
        (void)settings::writeRecord(rec);
        ADD_FAILURE() << "a count of 65536 was written";
    } catch (const RtError& e) {
        EXPECT_EQ(e.number(), rterr::Overflow);
    }
    rec.ticketPreview.pluginPath.chop(1);
    EXPECT_EQ(settings::writeRecord(rec).size(), settings::kEmptyTextsSize + 0xFFFF);
}

// ---------------------------------------------------------------------------
// Saving.

TEST_F(SettingsTest, FirstSaveOfAnUnchangedRunIsTheDefaultsFile)
{
    prog->start();
    const QString date = prog->options().fixedDateLabel->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$")).match(date).hasMatch()) << date.toStdString();
    EXPECT_FALSE(QFileInfo::exists(iniPath())) << "loading never creates the file";

    settingssession::save(*prog);

    LayoutFile want = defaults(platform::frameSize(&prog->console()));
    want.text(61, date.toLatin1());
    const QByteArray got = readAll(iniPath());
    EXPECT_EQ(got.size(), 392);
    EXPECT_TRUE(got == want.bytes()) << hexDiff(got, want.bytes()).toStdString();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsTest, ShutdownWritesTheFileOnceConfirmed)
{
    prog->start();
    prog->options().routeFolder.pathEdit->setText(QStringLiteral("abc漢字"));
    prog->options().onOkClicked();
    answers = {QStringLiteral("はい(&Y)")};
    EXPECT_TRUE(prog->console().close());
    const QByteArray got = readAll(iniPath());
    EXPECT_EQ(got.size(), 392 + 7);
    EXPECT_EQ(got.left(9), QByteArray("\x07\x00" "abc", 5) + kKanji) << "three ASCII characters and two kanji: 7 bytes";
}

TEST_F(SettingsTest, ShorterTextsLeaveAFileExactlyAsLongAsItsContent)
{
    LayoutFile file = defaults();
    file.text(1, QByteArray(300, 'x')).text(57, QByteArray(200, 'y'));
    startWith(file.bytes());
    ASSERT_TRUE(boxes.empty());
    ASSERT_EQ(prog->options().routeFolder.pathEdit->text().size(), 300);
    prog->options().routeFolder.pathEdit->clear();
    prog->options().ticketPluginEdit->clear();
    prog->options().onOkClicked();
    settingssession::save(*prog);
    EXPECT_EQ(QFileInfo(iniPath()).size(), 382 + 10);
}

TEST_F(SettingsTest, AFailedWriteKeepsThePreviousFileByteForByte)
{
    prog->start();
    settingssession::save(*prog);
    const QByteArray before = readAll(iniPath());
    ASSERT_EQ(before.size(), 392);

    // The new file is longer than the old one and than the room left on the "disk".
    const QString folder = QStringLiteral("/新しいフォルダー/") + QString(300, QChar(u'x'));
    const qsizetype newSize = 392 + cp932::fromUnicode(folder).size();
    ASSERT_EQ(newSize, 710);
    prog->options().routeFolder.pathEdit->setText(folder);
    prog->options().onOkClicked();
    prog->console().scrollSpeedBar->setLogicalValue(500);
    struct Case {
        const char* what;
        rlim_t room;
    };
    const Case cases[] = {
        {"no room at all", 0},
        {"room for part of the new content", 200},
        {"room for all but the end", 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        answers = {QStringLiteral("OK")};
        {
            filefaults::FileSizeLimit full(c.room);
            ASSERT_TRUE(full.ok());
            settingssession::save(*prog);
        }
        EXPECT_TRUE(readAll(iniPath()) == before) << hexDiff(readAll(iniPath()), before).toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("tabrino.in4")})
            << "no half-written file is left beside it";
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("エラー Code:57\r\n内容:デバイス I/O エラーです。"));
        EXPECT_EQ(boxes[0].title, QStringLiteral("タブリノDor4"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    }

    // With room again the same save goes through.
    boxes.clear();
    settingssession::save(*prog);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readAll(iniPath()).size(), newSize);
}

TEST_F(SettingsTest, AFolderThatTakesNoNewFileStillSavesIntoTheFileThere)
{
    prog->start();
    settingssession::save(*prog);
    ASSERT_EQ(readAll(iniPath()).size(), 392);
    prog->options().routeFolder.pathEdit->setText(QStringLiteral("/data/hy3"));
    prog->options().onOkClicked();

    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    {
        filefaults::PermissionsApply asAnyone;
        // Permissions do not bite everywhere (a privileged user, some file systems).
        const QString probe = dir.filePath(QStringLiteral("probe"));
        const bool folderTakesFiles = QFile(probe).open(QIODevice::WriteOnly);
        if (!folderTakesFiles) {
            answers = {QStringLiteral("OK")};
            settingssession::save(*prog);
        }
        ::chmod(folder.constData(), 0755);
        if (folderTakesFiles) {
            QFile::remove(probe);
            GTEST_SKIP() << "a read-only folder still takes new files here";
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
    EXPECT_EQ(readAll(iniPath()).left(11), QByteArray("\x09\x00/data/hy3", 11));
    EXPECT_EQ(readAll(iniPath()).size(), 392 + 9);
}

TEST_F(SettingsTest, AKillDuringASaveInPlaceLeavesTheOldOrTheNewSettingsWhole)
{
    prog->start();
    const QString oldFolder = QStringLiteral("/old/") + QString(200, QChar(u'o'));
    const QString newFolder = QStringLiteral("/new"); // shorter: the old file's end must go
    prog->options().routeFolder.pathEdit->setText(oldFolder);
    prog->options().onOkClicked();
    settingssession::save(*prog);
    const QByteArray oldBytes = readAll(iniPath());
    ASSERT_EQ(oldBytes.size(), 392 + 205);
    prog->options().routeFolder.pathEdit->setText(newFolder);
    prog->options().onOkClicked();

    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    using fileio::testhook::Point;
    struct Case {
        const char* what;
        Point point;
        QString loaded;
    };
    const Case cases[] = {
        {"killed with the file open", Point::InPlaceOpened, oldFolder},
        {"killed with the new bytes over the old, not yet cut", Point::InPlaceWritten, newFolder},
        {"killed when cut, not yet synced", Point::InPlaceCut, newFolder},
    };
    bool folderTakesFiles = false;
    {
        filefaults::PermissionsApply asAnyone; // the child inherits it
        const QString probe = dir.filePath(QStringLiteral("probe"));
        folderTakesFiles = QFile(probe).open(QIODevice::WriteOnly);
        for (const Case& c : cases) {
            if (folderTakesFiles)
                break;
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(writeAll(iniPath(), oldBytes)); // the file itself takes writes
            {
                filefaults::WriterStoppedAt save(c.point, [&] { settingssession::save(*prog); });
                ASSERT_TRUE(save.stopped()) << "the save did not reach the point";
                save.kill();
            }
            // The next start reads whole settings, without a message.
            EXPECT_TRUE(settings::readRecord(readAll(iniPath())).complete());
            prog->options().routeFolder.pathEdit->setText(QStringLiteral("/before the load"));
            prog->options().onOkClicked();
            boxes.clear();
            settingssession::load(*prog);
            EXPECT_TRUE(boxes.empty()) << boxes[0].text.toStdString();
            EXPECT_EQ(prog->options().routeFolder.pathEdit->text().toStdString(), c.loaded.toStdString());
            prog->options().routeFolder.pathEdit->setText(newFolder);
            prog->options().onOkClicked();
        }
        ::chmod(folder.constData(), 0755);
        if (folderTakesFiles) {
            QFile::remove(probe);
            GTEST_SKIP() << "a read-only folder still takes new files here";
        }
    }
    // Saved whole once it may end.
    boxes.clear();
    settingssession::save(*prog);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(readAll(iniPath()).size(), 392 + 4);
}

TEST_F(SettingsTest, AFileThatCannotBeCreatedIsReportedWithoutAModuleLine)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        QString text;
    };
    const Case cases[] = {
        {"the name is taken by a folder",
         [this] { ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tabrino.in4"))); },
         QStringLiteral("エラー Code:75\r\n内容:パス名が無効です。")},
        {"the configuration folder cannot be made",
         [this] { prog->configDir = unmakeableFolder(); },
         QStringLiteral("エラー Code:75\r\n内容:設定フォルダ %1 を作成できません。").arg(unmakeableFolder())},
    };
    prog->start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        c.prepare();
        answers = {QStringLiteral("OK")};
        settingssession::save(*prog);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    }
    EXPECT_TRUE(QFileInfo(iniPath()).isDir());
}

TEST_F(SettingsTest, AFailedSaveAtShutdownStillEndsTheProgram)
{
    prog->configDir = unmakeableFolder();
    prog->start();
    answers = {QStringLiteral("はい(&Y)"), QStringLiteral("OK")};
    EXPECT_TRUE(prog->console().close());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("エラー Code:75\r\n内容:設定フォルダ %1 を作成できません。").arg(unmakeableFolder()));
    EXPECT_TRUE(prog->ended());
    EXPECT_EQ(exitStatus, std::vector<int>{0});
}

// ---------------------------------------------------------------------------
// Loading.

TEST_F(SettingsTest, AMissingOrUnusableFileIsSilentAndTheDefaultsStay)
{
    struct Case {
        const char* what;
        std::function<void(Program&)> prepare;
    };
    const Case cases[] = {
        {"no file", [](Program&) {}},
        {"the configuration folder is gone", [this](Program& p) { p.configDir = dir.filePath(QStringLiteral("gone")); }},
        {"the name is a folder",
         [this](Program& p) {
             QDir(dir.path()).mkpath(QStringLiteral("folder/tabrino.in4"));
             p.configDir = dir.filePath(QStringLiteral("folder"));
         }},
        {"the name is a pipe",
         [this](Program& p) {
             QDir(dir.path()).mkdir(QStringLiteral("pipe"));
             ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe/tabrino.in4"))).constData(), 0600), 0);
             p.configDir = dir.filePath(QStringLiteral("pipe"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        p.exeName = QStringLiteral("tabrino");
        p.configDir = dir.path();
        p.exeDir = exeDir.path(); // nor one beside the executable
        c.prepare(p);
        p.start();
        EXPECT_TRUE(boxes.empty());
        PanelWindow& f = p.panel();
        for (int i = 1; i <= 24; ++i)
            EXPECT_EQ(f.fareCells[size_t(i)]->value(), DigitValue(0)) << "cell " << i << " keeps the 0 of start-up";
        EXPECT_TRUE(p.options().autoTicketLabelsCheck->isChecked());
        EXPECT_TRUE(p.options().ticketLabelsFrame->isEnabled());
        EXPECT_TRUE(p.options().autoPicturesChoice->isChecked());
        EXPECT_EQ(p.options().stripFontList->currentIndex(), -1);
        EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(0, 0));
        const QSize screen = platform::screenSize();
        EXPECT_EQ(p.console().frameGeometry().bottomRight(), QPoint(screen.width() - 1, screen.height() - 1));
        EXPECT_EQ(SettingsFile::customColours(), (std::array<OleColor, 17>{}));
        EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("tabrino.in4"))).isFile());
    }
}

namespace {
// Non-default values in every field, each one the controls can hold.
LayoutFile everyFieldChanged(LayoutFile f)
{
    f.text(1, "/data/hy3").text(2, QByteArray("/data/") + kKanji);
    f.num(3, 0).num(4, 0x112233).num(5, 0x445566).num(6, 0x778899).num(7, 11).num(8, 1);
    // Per-state pictures, user panels everywhere.
    f.num(9, 0).num(10, -1).num(11, 0).num(12, -1).num(13, 0).num(14, -1).num(15, 0).num(16, -1);
    f.text(17, "/p/off.bmp").text(18, "/p/on1.gif").text(19, QByteArray("/p/") + kKanji + ".jpg");
    f.num(20, 0x0000FF).num(21, 0x00FF00).num(22, 0xFF0000);
    f.num(23, 1).num(24, 23).num(25, 1).num(26, 1).num(27, 5).num(28, 1).num(29, 7).num(30, 1).num(31, 149).num(32, 9);
    f.num(33, 0x202020).num(34, 0x0080FF).num(35, 4).num(36, 1);
    f.text(37, "/s/route.wav").text(38, "/s/reset.mp3");
    f.num(39, 0).num(40, -1).num(41, -1).num(42, 0);
    f.text(43, "/s/step.wav").num(44, 149).text(45, "/s/1.wav").text(46, "/s/2.wav").text(47, "/s/3.mid");
    f.num(48, 0).num(49, -1).num(50, 0).num(51, -1);
    f.text(52, "/s/pre.wav").text(53, "/s/p1.wav").text(54, "/s/p2.wav").text(55, "\xB1\xB2.wav"); // half-width kana
    f.num(56, 1).text(57, "/plugins/ticket.4SP").num(58, 0).num(59, 0).num(60, -1).text(61, "2009/03/05");
    f.num(62, 1).num(63, 1000).num(64, 2500).num(65, 1).num(66, 1).num(67, 100 * 15).num(68, 200 * 15);
    f.num(69, 30 * 15).num(70, 40 * 15);
    for (int k = 1; k <= 17; ++k)
        f.num(LayoutFile::cust(k), 0x010101 * k);
    for (int i = 1; i <= 24; ++i) {
        f.num(LayoutFile::cell(i, 0), i % 4);       // Shift, within the 4 positions
        f.num(LayoutFile::cell(i, 1), (i + 1) % 4); // ZeroMode 0..3
        f.num(LayoutFile::cell(i, 2), i % 5);       // FillZero 0..4
    }
    return f;
}
} // namespace

TEST_F(SettingsTest, EveryFieldSurvivesALoadAndASave)
{
    const QByteArray file = everyFieldChanged(defaults()).bytes();
    startWith(file);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text.toStdString();

    settingssession::save(*prog);
    const QByteArray got = readAll(iniPath());
    EXPECT_TRUE(got == file) << hexDiff(got, file).toStdString();
}

// Each field read from the file lands in the control the layout table names.
class MirrorTest : public SettingsTest {
protected:
    void expectMirrors(const LayoutFile& file)
    {
        startWith(file.bytes());
        ASSERT_TRUE(boxes.empty());
        OptionsWindow& o = prog->options();
        ConsoleWindow& c = prog->console();
        PanelWindow& f = prog->panel();
        auto check = [](QAbstractButton* b) { return [b]() -> qint64 { return b->isChecked() ? 1 : 0; }; };
        auto option = [](QAbstractButton* b) { return [b]() -> qint64 { return b->isChecked() ? -1 : 0; }; };
        auto list = [](QComboBox* b) { return [b]() -> qint64 { return b->currentIndex(); }; };
        auto colour = [](GraphicalButton* b) { return [b]() -> qint64 { return b->backColor(); }; };
        auto text = [](QLineEdit* e) { return [e] { return e->text(); }; };

        const std::vector<std::pair<int, std::function<QString()>>> texts = {
            {1, text(o.routeFolder.pathEdit)},
            {2, text(o.announcementFolder.pathEdit)},
            {17, text(o.statePictures[0].pathEdit)},
            {18, text(o.statePictures[1].pathEdit)},
            {19, text(o.statePictures[2].pathEdit)},
            {37, text(o.routeSetSound.pathEdit)},
            {38, text(o.resetSound.pathEdit)},
            {43, text(o.stepSound.pathEdit)},
            {45, text(o.stepSoundsByValue[0].pathEdit)},
            {46, text(o.stepSoundsByValue[1].pathEdit)},
            {47, text(o.stepSoundsByValue[2].pathEdit)},
            {52, text(o.preAnnouncementSound.pathEdit)},
            {53, text(o.preAnnouncementSoundsByFlag[0].pathEdit)},
            {54, text(o.preAnnouncementSoundsByFlag[1].pathEdit)},
            {55, text(o.preAnnouncementSoundsByFlag[2].pathEdit)},
            {57, text(o.ticketPluginEdit)},
            {61, [&o] { return o.fixedDateLabel->text(); }},
        };
        for (const auto& [n, read] : texts)
            EXPECT_EQ(read(), cp932::toUnicode(file.textAt(n))) << "field " << n;

        const std::vector<std::pair<int, std::function<qint64()>>> numbers = {
            {3, check(o.autoTicketLabelsCheck)},
            {4, colour(o.labelColourButtons[0])},
            {5, colour(o.labelColourButtons[1])},
            {6, colour(o.labelColourButtons[2])},
            {7, list(o.labelSchemeList)},
            {8, check(o.zeroPadLabelsCheck)},
            {9, option(o.autoPicturesChoice)},
            {10, option(o.perStatePicturesChoice)},
            {11, option(o.statePictures[0].builtInChoice)},
            {12, option(o.statePictures[0].userChoice)},
            {13, option(o.statePictures[1].builtInChoice)},
            {14, option(o.statePictures[1].userChoice)},
            {15, option(o.statePictures[2].builtInChoice)},
            {16, option(o.statePictures[2].userChoice)},
            {20, colour(o.digitBackButton)},
            {21, colour(o.digitUnlitButton)},
            {22, colour(o.digitLitButton)},
            {23, check(o.showStopNumberCheck)},
            {24, list(o.stopNumberCellList)},
            {25, check(o.countStopsFromZeroCheck)},
            {26, check(o.showTicketNumberCheck)},
            {27, list(o.ticketNumberCellList)},
            {28, check(o.showRouteNumberCheck)},
            {29, list(o.routeNumberCellList)},
            {30, check(o.showColumnValueCheck)},
            {31, list(o.valueColumnList)},
            {32, list(o.columnValueCellList)},
            {33, colour(o.stripBackButton)},
            {34, colour(o.stripLitButton)},
            {35, list(o.stripFontList)},
            {36, check(o.stripBoldCheck)},
            {39, option(o.stepSoundAlwaysChoice)},
            {40, option(o.stepSoundByColumnChoice)},
            {41, option(o.stepSoundWaitChoice)},
            {42, option(o.stepSoundOverlapChoice)},
            {44, list(o.stepSoundColumnList)},
            {48, option(o.preAnnouncementAlwaysChoice)},
            {49, option(o.preAnnouncementByFlagChoice)},
            {50, option(o.preAnnouncementWaitChoice)},
            {51, option(o.preAnnouncementOverlapChoice)},
            {56, check(o.ticketPreviewCheck)},
            {58, option(o.systemDateChoice)},
            {59, option(o.routeSetDateChoice)},
            {60, option(o.fixedDateChoice)},
            {62, [&c]() -> qint64 { return qint64(c.backPanel); }},
            {63, [&c]() -> qint64 { return c.scrollSpeedBar->logicalValue(); }},
            {64, [&c]() -> qint64 { return c.scrollPauseBar->logicalValue(); }},
            {65, check(c.lateNightFareCheck)},
            {66, check(c.previewToggle)},
            {67, [&c]() -> qint64 { return c.frameGeometry().x() * 15; }},
            {68, [&c]() -> qint64 { return c.frameGeometry().y() * 15; }},
            {69, [&f]() -> qint64 { return f.frameGeometry().x() * 15; }},
            {70, [&f]() -> qint64 { return f.frameGeometry().y() * 15; }},
        };
        for (const auto& [n, read] : numbers)
            EXPECT_EQ(read(), file.numAt(n)) << "field " << n;

        for (int k = 1; k <= 17; ++k)
            EXPECT_EQ(SettingsFile::customColours()[size_t(k - 1)], file.numAt(LayoutFile::cust(k)))
                << "custom colour " << k;
        for (int i = 1; i <= 24; ++i) {
            const SegmentDigit* d = f.fareCells[size_t(i)];
            EXPECT_EQ(d->shift(), file.numAt(LayoutFile::cell(i, 0))) << "cell " << i;
            EXPECT_EQ(d->zeroMode(), file.numAt(LayoutFile::cell(i, 1))) << "cell " << i;
            EXPECT_EQ(d->fillZero(), file.numAt(LayoutFile::cell(i, 2))) << "cell " << i;
        }
    }
};

TEST_F(MirrorTest, EveryChangedField)
{
    expectMirrors(everyFieldChanged(defaults()));
}

TEST_F(MirrorTest, AnotherPatternOfBoxesAndChoices)
{
    // Neighbouring boxes and choices that differ here and agree in the file
    // above, so that no two of them can be mixed up unseen.
    LayoutFile file = everyFieldChanged(defaults());
    file.num(3, 1).num(8, 0).num(23, 1).num(25, 0).num(26, 0).num(28, 1).num(30, 0).num(36, 0);
    file.num(9, -1).num(10, 0).num(13, -1).num(14, 0);
    file.num(39, -1).num(40, 0).num(48, -1).num(49, 0).num(50, -1).num(51, 0);
    file.num(56, 0).num(58, 0).num(59, -1).num(60, 0).num(62, 0).num(65, 0).num(66, 1);
    expectMirrors(file);
}

TEST_F(SettingsTest, ALoadReachesThePanelAndTheStatesThatFollowTheControls)
{
    startWith(everyFieldChanged(defaults()).bytes());
    ASSERT_TRUE(boxes.empty());
    OptionsWindow& o = prog->options();
    ConsoleWindow& c = prog->console();
    PanelWindow& f = prog->panel();

    for (int i = 1; i <= 24; ++i) {
        SCOPED_TRACE(i);
        const SegmentDigit* d = f.fareCells[size_t(i)];
        EXPECT_EQ(d->value(), DigitValue(QStringLiteral(" "))) << "blank until a route is set";
        EXPECT_EQ(d->shift(), i % 4);
        EXPECT_EQ(d->zeroMode(), (i + 1) % 4);
        EXPECT_EQ(d->fillZero(), i % 5);
        EXPECT_EQ(d->backColor(), 0x0000FFu);
        EXPECT_EQ(d->unlitColor(), 0x00FF00u);
        EXPECT_EQ(d->litColor(), 0xFF0000u);
    }
    EXPECT_EQ(f.fareCells[0]->value(), DigitValue(0)) << "the spare cell is not touched";
    EXPECT_EQ(f.clockCells[1]->litColor(), 0xFF0000u);
    EXPECT_EQ(o.digitPreview->backColor(), 0x0000FFu);
    EXPECT_EQ(f.stopNameStrip->backColor(), 0x202020u);
    EXPECT_EQ(f.stopNameStrip->dotColor(), 0x0080FFu);

    // Handlers ran as for the user's own clicks.
    EXPECT_FALSE(o.ticketLabelsFrame->isEnabled());
    for (const auto& row : o.statePictures)
        EXPECT_TRUE(row.frame->isEnabled() && !row.frame->isHidden());
    EXPECT_TRUE(o.stopNumberCellList->isEnabled() && o.countStopsFromZeroCheck->isEnabled()
                && o.valueColumnList->isEnabled());
    EXPECT_EQ(c.scrollSpeedValue->text(), QStringLiteral("1000"));
    EXPECT_EQ(c.scrollPauseValue->text(), QStringLiteral("2500"));
    EXPECT_EQ(f.stopNameStrip->scrollSpeed(), 1000);
    EXPECT_EQ(f.stopNameStrip->scrollPauseMs(), 2500);
    EXPECT_EQ(c.backPanel, ConsoleWindow::EntryPanel::Keypad);
    const QObjectList& kids = c.children();
    EXPECT_LT(kids.indexOf(c.keypadPanel), kids.indexOf(c.digitListPanel)) << "the keypad went to the back";

    // The windows stand where they were left, and SetProp applied the options.
    EXPECT_EQ(c.frameGeometry().topLeft(), QPoint(100, 200));
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(30, 40));
    EXPECT_FALSE(f.ticketLabels[1]->isVisibleTo(&f)) << "Check1 cleared hides the labels";
    EXPECT_TRUE(f.stopNameStrip->fontBold());
    EXPECT_EQ(o.fixedDateLabel->text(), QStringLiteral("2009/03/05"));
    EXPECT_EQ(o.announcementFolder.pathEdit->text(), QStringLiteral("/data/漢字"));
}

TEST_F(SettingsTest, TheStripScrollsAsTheBarsSayFromTheStart)
{
    // Also where nothing changes a bar: the console's design and the file
    // may give a bar the value it already has.
    struct Start {
        const char* what;
        bool withFile;
        qint64 speed, wait;
    };
    const Start starts[] = {
        {"no settings file", false, 1, 0},
        {"the bars as designed", true, 1, 0},
        {"only the speed changed", true, 700, 0},
        {"only the pause changed", true, 1, 3000},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.what);
        QFile::remove(iniPath());
        if (s.withFile) {
            ASSERT_TRUE(writeAll(iniPath(), defaults().num(63, s.speed).num(64, s.wait).bytes()));
        }
        Program p;
        p.exeName = QStringLiteral("tabrino");
        p.configDir = dir.path();
        p.start();
        ASSERT_TRUE(boxes.empty());
        const ConsoleWindow& c = p.console();
        EXPECT_EQ(c.scrollSpeedBar->logicalValue(), s.speed);
        EXPECT_EQ(c.scrollPauseBar->logicalValue(), s.wait);
        EXPECT_EQ(c.scrollSpeedValue->text(), QString::number(s.speed));
        EXPECT_EQ(c.scrollPauseValue->text(), QString::number(s.wait));
        EXPECT_EQ(p.panel().stopNameStrip->scrollSpeed(), s.speed);
        EXPECT_EQ(p.panel().stopNameStrip->scrollPauseMs(), s.wait);
    }
}

TEST_F(SettingsTest, AutomaticLabelsClearedInTheFileDisableTheLabelFrame)
{
    startWith(defaults().num(3, 0).bytes());
    ASSERT_TRUE(boxes.empty());
    EXPECT_FALSE(prog->options().autoTicketLabelsCheck->isChecked());
    EXPECT_FALSE(prog->options().ticketLabelsFrame->isEnabled());
    EXPECT_FALSE(prog->panel().ticketLabels[24]->isVisibleTo(&prog->panel()));
}

TEST_F(SettingsTest, TheCustomColoursComeBackToTheChooserAndGoOutAsItLeftThem)
{
    // The console wholly on the screen, where start-up leaves it as the file says
    // (the client size of defaults() would put the frame's edge past the corner).
    LayoutFile file = defaults().num(67, 15 * 100).num(68, 15 * 100);
    std::array<OleColor, 17> block{};
    for (int k = 1; k <= 17; ++k) {
        block[size_t(k - 1)] = OleColor(0x0F0000 + k);
        file.num(LayoutFile::cust(k), block[size_t(k - 1)]);
    }
    startWith(file.bytes());
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(SettingsFile::customColours(), block);

    // The chooser keeps a new custom colour in the block during the run.
    SettingsFile::customColours()[4] = 0xABCDEF;
    file.num(LayoutFile::cust(5), 0xABCDEF);
    settingssession::save(*prog);
    const QByteArray got = readAll(iniPath());
    const QByteArray want = file.bytes();
    EXPECT_TRUE(got == want) << hexDiff(got, want).toStdString();
}

TEST_F(SettingsTest, PositionsBetweenPixelsGoToTheNearestPixel)
{
    startWith(defaults().num(69, 100).num(70, 37).bytes());
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(prog->panel().frameGeometry().topLeft(), QPoint(7, 2));
    prog->panel().storeInRecord(SettingsFile::record());
    EXPECT_EQ(SettingsFile::record().panelPosition.left, 105);
    EXPECT_EQ(SettingsFile::record().panelPosition.top, 30);
}

TEST_F(SettingsTest, AnOutOfRangeLabellingSchemeStopsTheLoadAtField7)
{
    LayoutFile file = defaults();
    file.text(1, "/data/hy3").text(2, "/data/tp").num(3, 0).num(4, 0x010101).num(5, 0x020202).num(6, 0x030303);
    file.num(7, 12).num(8, 1).num(9, 0).num(10, -1).num(69, 450);
    answers = {QStringLiteral("OK")};
    startWith(file.bytes());

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("エラー Code:380\r\n内容:プロパティの値が無効です。") + kLoadModule);
    EXPECT_EQ(boxes[0].title, QStringLiteral("タブリノDor4"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);

    OptionsWindow& o = prog->options();
    // Applied before the failure.
    EXPECT_EQ(o.routeFolder.pathEdit->text(), QStringLiteral("/data/hy3"));
    EXPECT_EQ(o.announcementFolder.pathEdit->text(), QStringLiteral("/data/tp"));
    EXPECT_FALSE(o.autoTicketLabelsCheck->isChecked());
    EXPECT_FALSE(o.ticketLabelsFrame->isEnabled());
    EXPECT_EQ(o.labelColourButtons[0]->backColor(), 0x010101u);
    EXPECT_EQ(o.labelColourButtons[2]->backColor(), 0x030303u);
    EXPECT_EQ(prog->panel().fareCells[1]->value(), DigitValue(QStringLiteral(" ")));
    // Not reached.
    EXPECT_EQ(o.labelSchemeList->currentIndex(), 0);
    EXPECT_FALSE(o.zeroPadLabelsCheck->isChecked());
    EXPECT_TRUE(o.autoPicturesChoice->isChecked());
    EXPECT_EQ(prog->panel().frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_TRUE(prog->panel().ticketLabels[1]->isVisibleTo(&prog->panel())) << "SetProp is skipped";
}

struct RefusedValue {
    const char* what;
    int field;
    qint64 value;
    int number;
    const char* description;
};

class RefusedValueTest : public SettingsTest, public ::testing::WithParamInterface<RefusedValue> {};

TEST_P(RefusedValueTest, StopsTheLoadWithTheModuleLineAndSkipsTheRest)
{
    const RefusedValue& p = GetParam();
    LayoutFile file = defaults();
    file.text(1, "/data/hy3").num(3, 0).num(69, 450);
    file.num(p.field, p.value);
    answers = {QStringLiteral("OK")};
    startWith(file.bytes());

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("エラー Code:%1\r\n内容:").arg(p.number) + QString::fromUtf8(p.description) +
                                 kLoadModule);
    EXPECT_EQ(prog->options().routeFolder.pathEdit->text(), QStringLiteral("/data/hy3"));
    EXPECT_EQ(prog->panel().frameGeometry().topLeft(), QPoint(0, 0)) << "the panel window is not moved";
    EXPECT_TRUE(prog->panel().ticketLabels[1]->isVisibleTo(&prog->panel())) << "SetProp is skipped";
    EXPECT_EQ(prog->console().backPanel, ConsoleWindow::EntryPanel::DigitLists)
        << "no entry panel number but 0 and 1 is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedValueTest,
    ::testing::Values(
        RefusedValue{"labelling list past its items", 7, 12, 380, "プロパティの値が無効です。"},
        RefusedValue{"labelling list below nothing selected", 7, -2, 380, "プロパティの値が無効です。"},
        RefusedValue{"check box in the grey state", 8, 2, 380, "プロパティの値が無効です。"},
        RefusedValue{"information cell past 24", 24, 24, 380, "プロパティの値が無効です。"},
        RefusedValue{"font option past its five", 35, 5, 380, "プロパティの値が無効です。"},
        RefusedValue{"data column past 150", 44, 150, 380, "プロパティの値が無効です。"},
        RefusedValue{"scroll speed below its range", 63, 0, 380, "プロパティの値が無効です。"},
        RefusedValue{"scroll interval above its range", 64, 3001, 380, "プロパティの値が無効です。"},
        RefusedValue{"scroll speed beyond a short", 63, 70000, 6, "オーバーフローしました。"},
        RefusedValue{"an entry panel that does not exist", 62, 2, 9, "インデックスが有効範囲にありません。"}),
    [](const ::testing::TestParamInfo<RefusedValue>& info) {
        return "Field" + std::to_string(info.param.field) + "_" + std::to_string(info.index);
    });

TEST_F(SettingsTest, AReadErrorStopsTheLoadBeforeAnythingIsApplied)
{
    // Reading a process's own memory from address 0 fails with an I/O error.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), iniPath()));
    answers = {QStringLiteral("OK")};
    prog->start();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("エラー Code:57\r\n内容:デバイス I/O エラーです。") + kLoadModule);
    EXPECT_EQ(prog->panel().fareCells[1]->value(), DigitValue(0)) << "the cells keep start-up's 0";
    EXPECT_TRUE(prog->options().autoTicketLabelsCheck->isChecked());
}

TEST_F(SettingsTest, AFileShorterThanARecordKeepsTheDefaultsPastItsEndAndSaysSo)
{
    const LayoutFile changed = everyFieldChanged(defaults());
    const QByteArray full = changed.bytes();
    struct Case {
        const char* what;
        qsizetype cut;
    };
    const Case cases[] = {
        {"an empty file", 0},
        {"cut inside the first text", 4},
        {"cut inside the digit colours", 100},
        {"cut after the scroll bars", full.size() - (2 + 2 + 4 * 4 + 17 * 4 + 2 + 24 * 6)},
        {"all but the last byte", full.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        ASSERT_TRUE(writeAll(iniPath(), full.left(c.cut)));
        Program p;
        p.exeName = QStringLiteral("tabrino");
        p.configDir = dir.path();
        answers = {QStringLiteral("OK")};
        p.start();

        ASSERT_EQ(boxes.size(), 1u) << "the short file is reported, once";
        EXPECT_EQ(boxes[0].text, QStringLiteral("エラー Code:62\r\n内容:ファイルにこれ以上データがありません。") + kLoadModule);
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);

        // What the file holds is applied, the defaults stand for the rest, and
        // the panel shows it: no black digits or stop names from missing fields.
        const LayoutFile want = changed.heldUpTo(c.cut, defaults(platform::frameSize(&p.console())));
        PanelWindow& f = p.panel();
        for (int i = 1; i <= 24; ++i) {
            EXPECT_EQ(f.fareCells[size_t(i)]->backColor(), want.numAt(20)) << "cell " << i;
            EXPECT_EQ(f.fareCells[size_t(i)]->unlitColor(), want.numAt(21)) << "cell " << i;
            EXPECT_EQ(f.fareCells[size_t(i)]->litColor(), want.numAt(22)) << "cell " << i;
            EXPECT_EQ(f.fareCells[size_t(i)]->fillZero(), want.numAt(LayoutFile::cell(i, 2))) << "cell " << i;
        }
        EXPECT_EQ(f.stopNameStrip->backColor(), want.numAt(33));
        EXPECT_EQ(f.stopNameStrip->dotColor(), want.numAt(34));
        EXPECT_EQ(p.console().scrollSpeedBar->logicalValue(), want.numAt(63));
        EXPECT_EQ(f.ticketLabels[1]->isVisibleTo(&f), want.numAt(3) == 1) << "SetProp applied the options";

        // At exit the file holds exactly that: nothing the user did not make.
        settingssession::save(p);
        const QByteArray got = readAll(iniPath());
        EXPECT_TRUE(got == want.bytes()) << hexDiff(got, want.bytes()).toStdString();
        EXPECT_EQ(boxes.size(), 1u);
    }
}

TEST_F(SettingsTest, AShortFileWithARefusedValueReportsOnlyTheRefusal)
{
    const QByteArray full = everyFieldChanged(defaults()).num(7, 12).bytes();
    answers = {QStringLiteral("OK")};
    startWith(full.left(100));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("エラー Code:380\r\n内容:プロパティの値が無効です。") + kLoadModule);
    EXPECT_EQ(prog->options().routeFolder.pathEdit->text(), QStringLiteral("/data/hy3"))
        << "applied before the refusal";
    EXPECT_EQ(prog->options().labelSchemeList->currentIndex(), 0);
}

// ---------------------------------------------------------------------------
// Paths in code page 932.

namespace {
QString existingOrNot(const QString& path)
{
    return path + (QFileInfo::exists(path) ? QStringLiteral(" (exists)") : QStringLiteral(" (not on disk)"));
}
} // namespace

TEST_F(SettingsTest, PathsWithTheWaveDashFamilyComeBackAsTheyStandOnDisk)
{
    // Each of these has one code in code page 932, which reads back as another
    // character (〜 U+301C as ～ U+FF5E, and so on); Linux input methods type
    // the first form.
    const QString names[] = {
        QStringLiteral("運賃\u301Cデータ"), QStringLiteral("a\u2016b"), QStringLiteral("\u22121"),
        QStringLiteral("\u00A2"),          QStringLiteral("\u00A3"),   QStringLiteral("\u00AC"),
        QStringLiteral("x\u2014y"),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = dir.filePath(name + QStringLiteral("/") + name + QStringLiteral("2"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString sound = folder + QStringLiteral("/") + name + QStringLiteral(".wav");
        ASSERT_TRUE(writeAll(sound, "RIFF"));
        {
            Program p;
            p.exeName = QStringLiteral("tabrino");
            p.configDir = dir.path();
            p.start();
            p.options().routeFolder.pathEdit->setText(folder);
            p.options().routeSetSound.pathEdit->setText(sound);
            p.options().onOkClicked();
            settingssession::save(p);
        }
        const QByteArray bytes = readAll(iniPath());
        const QByteArray stored = cp932::fromUnicode(folder);
        EXPECT_FALSE(stored.contains('?'));
        EXPECT_EQ(bytes.mid(2, stored.size()), stored);

        Program q;
        q.exeName = QStringLiteral("tabrino");
        q.configDir = dir.path();
        q.start();
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(q.options().routeFolder.pathEdit->text().toStdString(), folder.toStdString())
            << existingOrNot(q.options().routeFolder.pathEdit->text()).toStdString();
        EXPECT_EQ(q.options().routeSetSound.pathEdit->text().toStdString(), sound.toStdString());
    }
}
