// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/AnnouncementTape.h"

#include "companion/Companion.h"
#include "core/RouteData.h"
#include "core/FileRead.h"
#include "core/WindowsPath.h"
#include "core/Program.h"
#include "core/ConsoleWindow.h"
#include "settings/OptionsModel.h"
#include "sound/AudioStatus.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SoundChannels.h"


namespace {
struct TapeState {
    std::vector<TapeRecord> entries; // entries 1..entryCount() at [0..entryCount() - 1]
    long index = 0;                  // the entry last spoken, 0 before the first
    std::unique_ptr<SpeechEngine> engine;
    bool usable = false;             // the speech engine started
    AnnouncementTape::EngineFactory factory;
    QString loadNote; // what the last load found, for the tape frame's tooltip
};

TapeState& state()
{
    static TapeState s;
    return s;
}

bool onVista()
{
    return companion::osName() == QStringLiteral("Windows Vista");
}

// The tape frame's tooltip after a load: the file looked for and what became of it.
QString loadNote(const winpath::Resolved& where, const fileio::ReadResult& file, const tapefile::Parsed& parsed)
{
    const QString shown = winpath::shownPath(where);
    if (where.match == winpath::Match::Ambiguous)
        return QStringLiteral("案内ファイル: %1\n%2").arg(shown, winpath::ambiguityNote(where));
    QString what;
    switch (file.status) {
    case fileio::ReadStatus::Ok:
        if (parsed.badLine > 0)
            what = QStringLiteral("%1行目の形式が正しくありません（文章,送りフラグ,サウンドフラグ）").arg(parsed.badLine);
        else if (parsed.records.empty())
            what = QStringLiteral("案内が1件もありません");
        else
            what = QStringLiteral("%1件の案内%2")
                       .arg(parsed.records.size())
                       .arg(parsed.encoding == tapefile::Encoding::Cp932 ? QString() : QStringLiteral("（UTF-8）"));
        break;
    case fileio::ReadStatus::NotFound: what = QStringLiteral("見つかりません"); break;
    case fileio::ReadStatus::NotRegular: what = QStringLiteral("通常のファイルではありません"); break;
    case fileio::ReadStatus::TooLarge:
        what = QStringLiteral("大きすぎます（%1バイトまで）").arg(fileio::kMaxInputBytes);
        break;
    case fileio::ReadStatus::CannotOpen:
    case fileio::ReadStatus::ReadError:
        what = QStringLiteral("読めません（%1）").arg(fileio::describe(file));
        break;
    }
    return QStringLiteral("案内ファイル: %1\n%2").arg(shown, what);
}

// The tape frame's tooltip: why there is no sound, when there is none, above
// what the last load found.
QString withAudioNote(const QString& text)
{
    const QString note = sound::unavailableNote();
    if (note.isEmpty())
        return text;
    return text.isEmpty() ? note : note + u'\n' + text;
}

// The console's 送り tooltip names the entry a press speaks next.
void showNext(Program& prog)
{
    prog.console().showNextAnnouncement();
}

} // namespace

void AnnouncementTape::setEngineFactory(EngineFactory factory)
{
    state().factory = std::move(factory);
}

void AnnouncementTape::start(Program& prog)
{
    TapeState& s = state();
    s.entries.clear();
    s.index = 0;
    s.engine.reset();
    ConsoleWindow& ctl = prog.console();
    if (!onVista())
        s.engine = s.factory ? s.factory() : speech::createEngine();
    s.usable = bool(s.engine);
    ctl.showSpeechAvailable(s.usable);
    if (!sound::unavailableNote().isEmpty())
        ctl.setTapeTooltip(withAudioNote(s.loadNote));
    showNext(prog);
}

void AnnouncementTape::release(Program&)
{
    state().engine.reset();
}

AnnouncementTape::Pending AnnouncementTape::read(const QString& folder, const QString& routeFileBase)
{
    Pending pending;
    if (onVista())
        return pending;
    pending.read = true;
    // Only a regular file of a sensible size: a pipe would block the route set.
    // Named as on Windows: any letter case, "\" between folders.
    const winpath::ReadByName file =
        winpath::readFile(RouteData::joinFolder(folder, routeFileBase + QStringLiteral("tp.csv")));
    tapefile::Parsed parsed;
    if (file.file.ok())
        parsed = tapefile::parse(file.file.bytes);
    pending.ok = parsed.ok();
    pending.note = loadNote(file.where, file.file, parsed);
    if (pending.ok)
        pending.entries = std::move(parsed.records);
    return pending;
}

void AnnouncementTape::take(Program& prog, Pending pending)
{
    if (!pending.read)
        return;
    TapeState& s = state();
    ConsoleWindow& ctl = prog.console();
    s.loadNote = pending.note;
    ctl.setTapeTooltip(withAudioNote(s.loadNote));
    // A failed load leaves no announcements: the old route's must not speak for the new one.
    s.entries = std::move(pending.entries);
    // The route's stops are read as units: the same name the same in every sentence.
    QStringList stops;
    const RouteData& route = prog.route();
    for (int row = 1; row <= route.stopCount && row <= RouteData::kRows; ++row)
        stops << route.fareRecord(row).stopName;
    speech::setStopNames(pending.ok ? stops : QStringList());
    s.index = 0;
    showNext(prog);
    if (!pending.ok) {
        ctl.setTapeEnabled(false);
        return;
    }
    if (s.usable) {
        ctl.setTapeEnabled(true);
        ctl.setTapeButtonsEnabled(true);
    }
}

void AnnouncementTape::load(Program& prog, const QString& folder, const QString& routeFileBase)
{
    take(prog, read(folder, routeFileBase));
}

void AnnouncementTape::next(Program& prog)
{
    TapeState& s = state();
    s.index += 1;
    const bool pastLast = s.index > entryCount();
    if (pastLast)
        s.index = entryCount();
    showNext(prog);
    if (pastLast)
        return;
    const Options& opt = prog.optionsModel().options();
    const QString sound = opt.preAnnouncementSoundFor(soundFlag(s.index));
    if (!sound.isEmpty())
        SoundChannels::play(sound, QStringLiteral("S3"), opt.preAnnouncementWaits ? -1 : 0, 0);
    speak(s.index);
}

void AnnouncementTape::back(Program& prog)
{
    TapeState& s = state();
    s.index -= 1;
    const bool beforeFirst = s.index < 1;
    if (beforeFirst)
        s.index = 1;
    showNext(prog);
    if (beforeFirst)
        return;
    const Options& opt = prog.optionsModel().options();
    // Back always chooses by the entry's flag, whichever way the options say.
    const QString sound = opt.preAnnouncementSoundFor(soundFlag(s.index), true);
    if (!sound.isEmpty())
        SoundChannels::play(sound, QStringLiteral("S2"), opt.preAnnouncementWaits ? -1 : 0, 0);
    speak(s.index);
}

void AnnouncementTape::speak(long index)
{
    TapeState& s = state();
    if (!s.engine || index < 1 || index > entryCount())
        return;
    s.engine->stop();
    s.engine->speak(s.entries[size_t(index - 1)].Text);
    if (s.engine->status() == -1)
        s.engine->stop();
}

void AnnouncementTape::stop()
{
    if (state().engine)
        state().engine->stop();
}

void AnnouncementTape::adjust(Program& prog)
{
    if (state().engine)
        state().engine->adjust(&prog.console(), QStringLiteral("音声の調節"));
}

long AnnouncementTape::currentIndex() { return state().index; }
QString AnnouncementTape::entryText(long index)
{
    return index >= 1 && index <= entryCount() ? state().entries[size_t(index - 1)].Text : QString();
}
long AnnouncementTape::entryCount() { return long(state().entries.size()); }

int AnnouncementTape::stepFlag(long index)
{
    return index >= 1 && index <= entryCount() ? state().entries[size_t(index - 1)].StepFlag : 0;
}

int AnnouncementTape::soundFlag(long index)
{
    return index >= 1 && index <= entryCount() ? state().entries[size_t(index - 1)].SoundFlag : 0;
}

bool AnnouncementTape::isUsable() { return state().usable; }
