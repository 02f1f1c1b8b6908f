#include "sound/mdlZ_Tape.h"

#include "companion/Companion.h"
#include "core/DataIo.h"
#include "core/FileRead.h"
#include "core/Program.h"
#include "core/frmCtl.h"
#include "settings/frmOption.h"
#include "sound/SpeechEngine.h"
#include "sound/SoundChannels.h"

namespace {
struct TapeState {
    std::vector<TapeRecord> TapeData; // entries 1..TapeCount at [0..TapeCount-1]
    long TapeIndex = 0;
    std::unique_ptr<SpeechEngine> TapeEngine;
    int TapeUsable = 0;
    mdlZ_Tape::EngineFactory factory;
};

TapeState& state()
{
    static TapeState s;
    return s;
}

bool onVista()
{
    return GetOsInfo() == QStringLiteral("Windows Vista");
}

void setTapeButtons(frmCtl& ctl, bool on)
{
    for (QWidget* b : {static_cast<QWidget*>(ctl.cmdTapeNext), static_cast<QWidget*>(ctl.cmdTapeBack),
                       static_cast<QWidget*>(ctl.cmdTapeStop), static_cast<QWidget*>(ctl.cmdTapeSet)})
        b->setEnabled(on);
}

QString soundByFlag(frmOption& opt, int flag)
{
    return flag >= 1 && flag <= 3 ? opt.txtSelectSound[size_t(3 + flag)]->text() : QString();
}
} // namespace

void mdlZ_Tape::setEngineFactory(EngineFactory factory)
{
    state().factory = std::move(factory);
}

void mdlZ_Tape::TapeInit(Program& prog)
{
    TapeState& s = state();
    s.TapeData.clear();
    s.TapeIndex = 0;
    s.TapeEngine.reset();
    frmCtl& ctl = prog.ctl();
    if (!onVista())
        s.TapeEngine = s.factory ? s.factory() : speech::createEngine();
    if (s.TapeEngine) {
        ctl.grpZ_Tape->setEnabled(true);
        ctl.grpZ_Tape->setTitle(QStringLiteral("音合使用可"));
        s.TapeUsable = -1;
        return;
    }
    s.TapeUsable = 0;
    ctl.grpZ_Tape->setTitle(QStringLiteral("音合使用不可"));
    ctl.grpZ_Tape->setEnabled(false);
}

void mdlZ_Tape::TapeRelease(Program&)
{
    state().TapeEngine.reset();
}

void mdlZ_Tape::TapeLoad(Program& prog, const QString& folder, const QString& keitou)
{
    if (onVista())
        return;
    TapeState& s = state();
    frmCtl& ctl = prog.ctl();
    // Only a regular file of a sensible size: a pipe would block the route set.
    const fileio::ReadResult file = fileio::readFile(DataIo::joinFolder(folder, keitou + QStringLiteral("tp.csv")));
    tapefile::Parsed parsed;
    if (file.ok())
        parsed = tapefile::parse(file.bytes);
    const bool ok = parsed.ok();
    // A failed load leaves no announcements: the old route's must not speak for the new one.
    s.TapeData = ok ? std::move(parsed.records) : std::vector<TapeRecord>{};
    s.TapeIndex = 0;
    if (!ok) {
        ctl.grpZ_Tape->setEnabled(false);
        return;
    }
    if (s.TapeUsable == -1) {
        ctl.grpZ_Tape->setEnabled(true);
        setTapeButtons(ctl, true);
    }
}

void mdlZ_Tape::TapeNext(Program& prog)
{
    TapeState& s = state();
    s.TapeIndex += 1;
    if (s.TapeIndex > TapeGetCount()) {
        s.TapeIndex = TapeGetCount();
        return;
    }
    frmOption& opt = prog.option();
    const QString sound = opt.Option2[2]->isChecked() ? opt.txtSelectSound[3]->text()
                                                       : soundByFlag(opt, TapeGetSound(s.TapeIndex));
    if (!sound.isEmpty())
        SoundChannels::play(sound, QStringLiteral("S3"), opt.Option7[0]->isChecked() ? -1 : 0, 0);
    TapeSpeak(s.TapeIndex);
}

void mdlZ_Tape::TapeBack(Program& prog)
{
    TapeState& s = state();
    s.TapeIndex -= 1;
    if (s.TapeIndex < 1) {
        s.TapeIndex = 1;
        return;
    }
    frmOption& opt = prog.option();
    // Back always chooses by the entry's flag, whichever way the options say.
    const QString sound = soundByFlag(opt, TapeGetSound(s.TapeIndex));
    if (!sound.isEmpty())
        SoundChannels::play(sound, QStringLiteral("S2"), opt.Option7[0]->isChecked() ? -1 : 0, 0);
    TapeSpeak(s.TapeIndex);
}

void mdlZ_Tape::TapeSpeak(long index)
{
    TapeState& s = state();
    if (!s.TapeEngine || index < 1 || index > TapeGetCount())
        return;
    s.TapeEngine->stop();
    s.TapeEngine->speak(s.TapeData[size_t(index - 1)].Text);
    if (s.TapeEngine->status() == -1)
        s.TapeEngine->stop();
}

void mdlZ_Tape::TapeStop()
{
    if (state().TapeEngine)
        state().TapeEngine->stop();
}

void mdlZ_Tape::TapeAdjust(Program& prog)
{
    if (state().TapeEngine)
        state().TapeEngine->adjust(&prog.ctl(), QStringLiteral("音声の調節"));
}

long mdlZ_Tape::TapeGetIndex() { return state().TapeIndex; }
long mdlZ_Tape::TapeGetCount() { return long(state().TapeData.size()); }

int mdlZ_Tape::TapeGetStep(long index)
{
    return index >= 1 && index <= TapeGetCount() ? state().TapeData[size_t(index - 1)].StepFlag : 0;
}

int mdlZ_Tape::TapeGetSound(long index)
{
    return index >= 1 && index <= TapeGetCount() ? state().TapeData[size_t(index - 1)].SoundFlag : 0;
}

int mdlZ_Tape::TapeUsable() { return state().TapeUsable; }
