// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsFile.h"

#include "formats/ConfigFolder.h"
#include "formats/Cp932Path.h"
#include "formats/FileRead.h"
#include "formats/FileWrite.h"
#include "platform/MessageBox.h"
#include "app/Program.h"
#include "formats/RtError.h"
#include "formats/OptionsModel.h"

#include <QDir>
#include <QFileInfo>
#include <new>

namespace {
// The old runtime's number for a failed read or write of a file.
constexpr int kDeviceIoError = 57;

RtError deviceIoError()
{
    return RtError(kDeviceIoError, QStringLiteral("デバイス I/O エラーです。"));
}

// Why the new file could not be created: its folder is missing, or it cannot be written there.
RtError openError(const QString& name)
{
    return RtError(QFileInfo(name).absoluteDir().exists() ? rterr::PathFileAccess : rterr::PathNotFound);
}

// The settings file's name in a folder: a "/" unless the folder ends with one.
QString fileIn(QString folder, const Program& prog)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + prog.exeName + QStringLiteral(".in4");
}

QString failureText(int number, const QString& description)
{
    return QStringLiteral("エラー Code:") + QString::number(number) + QStringLiteral("\r\n内容:") + description;
}

// A path stored in code page 932 may come back in another Unicode form than
// the one its folder or file has on disk; it takes the form on disk.
void keepPathsOnDisk(settings::SettingsRecord& rec)
{
    auto fix = [](QString& path) { path = cp932path::onDisk(path); };
    fix(rec.folders.routeFolder);
    fix(rec.folders.announcementFolder);
    for (QString& p : rec.panel.picturePaths)
        fix(p);
    settings::SoundInfo& sd = rec.sounds;
    for (QString* p : {&sd.routeSet, &sd.reset, &sd.preAnnouncement, &sd.step})
        fix(*p);
    for (QString& p : sd.preAnnouncementByFlag)
        fix(p);
    for (QString& p : sd.stepByValue)
        fix(p);
    fix(rec.ticketPreview.pluginPath);
}
} // namespace

settings::SettingsRecord& SettingsFile::record()
{
    static settings::SettingsRecord record;
    return record;
}

std::array<OleColor, 17>& SettingsFile::customColours()
{
    return record().customColours;
}

QString SettingsFile::fileName(const Program& prog)
{
    return fileIn(prog.configDir, prog);
}

QString SettingsFile::formerFileName(const Program& prog)
{
    return fileIn(prog.exeDir, prog);
}

Options SettingsFile::readHeldOptions(OptionsModel& model, const settings::SettingsRecord& rec,
                                     const std::function<void()>& pictureRead)
{
    Options o = model.options();
    auto read = [&](void (*part)(const settings::SettingsRecord&, Options&)) {
        try {
            part(rec, o);
        } catch (...) {
            model.hold(o);
            throw;
        }
        model.hold(o);
    };
    read(settings::readPictureOptions);
    pictureRead();
    read(settings::readOtherOptions);
    return o;
}

void SettingsFile::load(const Program& prog, Target& target)
{
    settings::SettingsRecord& rec = record();
    // Each run starts from an empty record with its 24 cells; nothing of an
    // earlier load (or of a missing file) carries over.
    rec = settings::SettingsRecord{};

    // The existence test: no file, or nothing that can be read as one (a
    // folder or a pipe of that name, a file that cannot be opened), is silent.
    // A configuration folder without one takes the file that older versions
    // kept beside the executable: read, never changed; the shutdown saves it
    // into the configuration folder, and later runs read that.
    using fileio::ReadStatus;
    fileio::ReadResult file = fileio::readFile(fileName(prog));
    if (file.status == ReadStatus::NotFound)
        file = fileio::readFile(formerFileName(prog));
    if (file.status == ReadStatus::NotFound || file.status == ReadStatus::CannotOpen
        || file.status == ReadStatus::NotRegular) {
        target.noFile();
        return;
    }

    try {
        if (file.status == ReadStatus::TooLarge)
            throw RtError(rterr::OutOfMemory);
        if (!file.ok())
            throw deviceIoError();
        // Fields the file does not hold keep what the target holds now (the
        // defaults of start-up), never zeros that would turn the panel black.
        target.store(rec);
        const settings::ReadResult read = settings::readRecord(file.bytes, rec);
        rec = read.record;
        keepPathsOnDisk(rec);
        target.apply(rec);
        if (!read.complete())
            throw RtError(rterr::InputPastEnd);
    } catch (const RtError& e) {
        msgbox::show(failureText(e.number(), e.description()) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()"),
                   msgbox::OkOnly);
    } catch (const std::bad_alloc&) {
        const RtError e(rterr::OutOfMemory);
        msgbox::show(failureText(e.number(), e.description()) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()"),
                   msgbox::OkOnly);
    }
}

void SettingsFile::save(const Program& prog, Target& source)
{
    try {
        source.store(record());
        const QByteArray bytes = settings::writeRecord(record());
        // The configuration folder is made when first written into.
        if (!configfolder::make(prog.configDir))
            throw RtError(rterr::PathFileAccess,
                          QStringLiteral("設定フォルダ %1 を作成できません。").arg(QDir::toNativeSeparators(prog.configDir)));
        // The new content replaces the old file only when complete, so a failed
        // save never costs the last settings. A folder that takes no new file
        // (while the file itself may be written) gets the file rewritten in
        // place rather than never saved; a kill there leaves the old record or
        // the new one followed by line feeds, and the reader takes the record
        // from the file's start to its own end (its texts carry their lengths,
        // its counts are fixed), so what follows it is never read.
        const QString name = fileName(prog);
        const fileio::WriteResult written =
            fileio::writeFile(name, bytes, fileio::WriteMode::InPlaceIfFolderIsReadOnly);
        if (written.failedAt == fileio::WriteResult::Open)
            throw openError(name);
        if (!written.ok())
            throw deviceIoError();
    } catch (const RtError& e) {
        msgbox::show(failureText(e.number(), e.description()), msgbox::OkOnly);
    } catch (const std::bad_alloc&) {
        const RtError e(rterr::OutOfMemory);
        msgbox::show(failureText(e.number(), e.description()), msgbox::OkOnly);
    }
}
