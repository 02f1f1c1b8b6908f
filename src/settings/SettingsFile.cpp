#include "settings/SettingsFile.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "core/Cp932Path.h"
#include "core/FileRead.h"
#include "core/FileWrite.h"
#include "core/MsgBox.h"
#include "core/Program.h"
#include "core/RtError.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelWindow.h"
#include "settings/OptionsWindow.h"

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

QString failureText(int number, const QString& description)
{
    return QStringLiteral("エラー Code:") + QString::number(number) + QStringLiteral("\r\n内容:") + description;
}

// Step 4 and 5 of the load: the cells take the loaded digit settings and
// colours, and the fare cells go blank until a route is set.
void applyToCells(PanelWindow& panel, const settings::SettingsRecord& rec)
{
    const auto& colours = rec.DegitColor.Command8;
    for (int i = 1; i <= settings::kCellCount; ++i) {
        SegmentDigit* d = panel.Degit[size_t(i)];
        const settings::DegitSetInfo& e = rec.DegitSet[size_t(i - 1)];
        d->setZeroMode(e.ZeroMode);
        d->setShift(e.Shift);
        d->setFillZero(e.FillZero);
        d->setBackColor(colours[0]);
        d->setUnlitColor(colours[1]);
        d->setLitColor(colours[2]);
        d->setValue(QStringLiteral(" "));
    }
    for (SegmentDigit* d : panel.TimeDegit) {
        d->setBackColor(colours[0]);
        d->setUnlitColor(colours[1]);
        d->setLitColor(colours[2]);
    }
    panel.ChimeiCtl->setBackColor(rec.Chimei.Command9[0]);
    panel.ChimeiCtl->setForeColor(rec.Chimei.Command9[1]);
}
// The record from the controls: the cells' digit settings, then the options,
// the console and the panel window.
void fromControls(Program& prog)
{
    settings::SettingsRecord& rec = SettingsFile::Record();
    rec.DegitSet = {};
    PanelWindow& panel = prog.panel();
    for (int i = 1; i <= settings::kCellCount; ++i) {
        const SegmentDigit* d = panel.Degit[size_t(i)];
        settings::DegitSetInfo& e = rec.DegitSet[size_t(i - 1)];
        e.ZeroMode = std::int16_t(d->ZeroMode());
        e.Shift = std::int16_t(d->Shift());
        e.FillZero = std::int16_t(d->FillZero());
    }
    prog.options().GetOptionInfo();
    prog.console().GetCtrlDataInfo();
    panel.GetFormInfo();
}

// A path stored in code page 932 may come back in another Unicode form than
// the one its folder or file has on disk; it takes the form on disk.
void keepPathsOnDisk(settings::SettingsRecord& rec)
{
    auto fix = [](QString& path) { path = cp932path::onDisk(path); };
    for (QString& p : rec.Folder.Text2)
        fix(p);
    for (QString& p : rec.Panel.txtSelectPanel)
        fix(p);
    for (QString& p : rec.Sound.txtSelectSound)
        fix(p);
    fix(rec.Preview.txtSeiriPlgDir);
}
} // namespace

settings::SettingsRecord& SettingsFile::Record()
{
    static settings::SettingsRecord record;
    return record;
}

std::array<OleColor, 17>& SettingsFile::CustColors()
{
    return Record().CustColors;
}

QString SettingsFile::IniFileName(const Program& prog)
{
    QString name = prog.exeDir;
    if (!name.endsWith(u'/'))
        name += u'/';
    return name + prog.exeName + QStringLiteral(".in4");
}

void SettingsFile::LoadIni(Program& prog)
{
    settings::SettingsRecord& rec = Record();
    // Each run starts from an empty record with its 24 cells; nothing of an
    // earlier load (or of a missing file) carries over.
    rec = settings::SettingsRecord{};

    // The existence test: no file, or nothing that can be read as one (a
    // folder or a pipe of that name, a file that cannot be opened), is silent.
    const fileio::ReadResult file = fileio::readFile(IniFileName(prog));
    using fileio::ReadStatus;
    if (file.status == ReadStatus::NotFound || file.status == ReadStatus::CannotOpen
        || file.status == ReadStatus::NotRegular)
        return;

    try {
        if (file.status == ReadStatus::TooLarge)
            throw RtError(rterr::OutOfMemory);
        if (!file.ok())
            throw deviceIoError();
        // Fields the file does not hold keep what the controls hold now (the
        // defaults of start-up), never zeros that would turn the panel black.
        fromControls(prog);
        const settings::ReadResult read = settings::readRecord(file.bytes, rec);
        rec = read.record;
        keepPathsOnDisk(rec);

        PanelWindow& panel = prog.panel();
        applyToCells(panel, rec);
        OptionsWindow& opt = prog.options();
        opt.SetOptionInfo();
        prog.console().SetCtrlDataInfo();
        panel.SetFormInfo();
        opt.SetProp();
        if (!read.complete())
            throw RtError(rterr::InputPastEnd);
    } catch (const RtError& e) {
        vb::MsgBox(failureText(e.number(), e.description()) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()"),
                   vb::vbOKOnly);
    } catch (const std::bad_alloc&) {
        const RtError e(rterr::OutOfMemory);
        vb::MsgBox(failureText(e.number(), e.description()) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()"),
                   vb::vbOKOnly);
    }
}

void SettingsFile::SaveIni(Program& prog)
{
    try {
        fromControls(prog);
        const QByteArray bytes = settings::writeRecord(Record());
        // The new content replaces the old file only when complete, so a failed
        // save never costs the last settings. A folder that takes no new file
        // (while the file itself may be written) gets the file rewritten in
        // place rather than never saved.
        const QString name = IniFileName(prog);
        const fileio::WriteResult written =
            fileio::writeFile(name, bytes, fileio::WriteMode::InPlaceIfFolderIsReadOnly);
        if (written.failedAt == fileio::WriteResult::Open)
            throw openError(name);
        if (!written.ok())
            throw deviceIoError();
    } catch (const RtError& e) {
        vb::MsgBox(failureText(e.number(), e.description()), vb::vbOKOnly);
    } catch (const std::bad_alloc&) {
        const RtError e(rterr::OutOfMemory);
        vb::MsgBox(failureText(e.number(), e.description()), vb::vbOKOnly);
    }
}
