#include "settings/mdlIniIo.h"

#include "controls/ChimeiCtl_B.h"
#include "controls/Z_Degit.h"
#include "core/MsgBox.h"
#include "core/Program.h"
#include "core/RtError.h"
#include "core/frmCtl.h"
#include "panel/Form1.h"
#include "settings/frmOption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
void applyToCells(Form1& panel, const settings::SettingsRecord& rec)
{
    const auto& colours = rec.DegitColor.Command8;
    for (int i = 1; i <= settings::kCellCount; ++i) {
        Z_Degit* d = panel.Degit[size_t(i)];
        const settings::DegitSetInfo& e = rec.DegitSet[size_t(i - 1)];
        d->setZeroMode(e.ZeroMode);
        d->setShift(e.Shift);
        d->setFillZero(e.FillZero);
        d->setBackColor(colours[0]);
        d->setBaseForeColor(colours[1]);
        d->setDegitForeColor(colours[2]);
        d->setValue(QStringLiteral(" "));
    }
    for (Z_Degit* d : panel.TimeDegit) {
        d->setBackColor(colours[0]);
        d->setBaseForeColor(colours[1]);
        d->setDegitForeColor(colours[2]);
    }
    panel.ChimeiCtl->setBackColor(rec.Chimei.Command9[0]);
    panel.ChimeiCtl->setForeColor(rec.Chimei.Command9[1]);
}
} // namespace

settings::SettingsRecord& mdlIniIo::Record()
{
    static settings::SettingsRecord record;
    return record;
}

std::array<OleColor, 17>& mdlIniIo::CustColors()
{
    return Record().CustColors;
}

QString mdlIniIo::IniFileName(const Program& prog)
{
    QString name = prog.exeDir;
    if (!name.endsWith(u'/'))
        name += u'/';
    return name + prog.exeName + QStringLiteral(".in4");
}

void mdlIniIo::LoadIni(Program& prog)
{
    settings::SettingsRecord& rec = Record();
    // Each run starts from an empty record with its 24 cells; nothing of an
    // earlier load (or of a missing file) carries over.
    rec = settings::SettingsRecord{};

    const QString name = IniFileName(prog);
    // Only a plain file can hold settings: a folder or a pipe of that name is
    // no file of ours (and opening a pipe would wait for a writer).
    if (!QFileInfo(name).isFile())
        return;
    {
        // The existence test: a file that cannot be opened counts as missing.
        QFile probe(name);
        if (!probe.open(QIODevice::ReadOnly))
            return;
    }

    try {
        QByteArray bytes;
        {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly))
                throw RtError(rterr::PathFileAccess);
            // No layout uses more than this; a larger file is read as far as it goes.
            bytes = file.read(settings::kMaxRecordSize);
            if (file.error() != QFileDevice::NoError)
                throw deviceIoError();
        }
        rec = settings::readRecord(bytes);

        Form1& panel = prog.form1();
        applyToCells(panel, rec);
        frmOption& opt = prog.option();
        opt.SetOptionInfo();
        prog.ctl().SetCtrlDataInfo();
        panel.SetFormInfo();
        opt.SetProp();
    } catch (const RtError& e) {
        vb::MsgBox(failureText(e.number(), e.description()) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()"),
                   vb::vbOKOnly);
    } catch (const std::bad_alloc&) {
        const RtError e(rterr::OutOfMemory);
        vb::MsgBox(failureText(e.number(), e.description()) + QStringLiteral("\r\nモジュール:mdlIniIo.LoadIni()"),
                   vb::vbOKOnly);
    }
}

void mdlIniIo::SaveIni(Program& prog)
{
    SaveIni(prog, [](QIODevice& file, const QByteArray& bytes) { return file.write(bytes); });
}

void mdlIniIo::SaveIni(Program& prog, const Writer& write)
{
    settings::SettingsRecord& rec = Record();
    try {
        rec.DegitSet = {};
        Form1& panel = prog.form1();
        for (int i = 1; i <= settings::kCellCount; ++i) {
            const Z_Degit* d = panel.Degit[size_t(i)];
            settings::DegitSetInfo& e = rec.DegitSet[size_t(i - 1)];
            e.ZeroMode = std::int16_t(d->ZeroMode());
            e.Shift = std::int16_t(d->Shift());
            e.FillZero = std::int16_t(d->FillZero());
        }
        prog.option().GetOptionInfo();
        prog.ctl().GetCtrlDataInfo();
        panel.GetFormInfo();

        const QByteArray bytes = settings::writeRecord(rec);
        // The new content goes to a file beside the old one and replaces it
        // only when complete, so a failed save never costs the last settings.
        const QString name = IniFileName(prog);
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly))
            throw openError(name);
        if (write(file, bytes) != bytes.size()) {
            file.cancelWriting();
            throw deviceIoError();
        }
        if (!file.commit())
            throw deviceIoError();
    } catch (const RtError& e) {
        vb::MsgBox(failureText(e.number(), e.description()), vb::vbOKOnly);
    } catch (const std::bad_alloc&) {
        const RtError e(rterr::OutOfMemory);
        vb::MsgBox(failureText(e.number(), e.description()), vb::vbOKOnly);
    }
}
