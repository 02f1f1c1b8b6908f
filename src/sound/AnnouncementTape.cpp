// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/AnnouncementTape.h"

#include "formats/RouteData.h"
#include "formats/FileRead.h"
#include "formats/WindowsPath.h"
#include "formats/OptionsModel.h"
#include "sound/AudioStatus.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SoundChannels.h"

namespace {
AnnouncementTape::EngineFactory& engineFactory()
{
    static AnnouncementTape::EngineFactory factory;
    return factory;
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

// Why there is no sound, when there is none, above what the last load found.
QString withAudioNote(const QString& text)
{
    const QString note = sound::unavailableNote();
    if (note.isEmpty())
        return text;
    return text.isEmpty() ? note : note + u'\n' + text;
}

} // namespace

AnnouncementTape::AnnouncementTape(const OptionsModel& options, QObject* parent) : QObject(parent), options_(options)
{
}

AnnouncementTape::~AnnouncementTape() = default;

void AnnouncementTape::setEngineFactory(EngineFactory factory)
{
    engineFactory() = std::move(factory);
}

void AnnouncementTape::start()
{
    engine_.reset();
    engine_ = engineFactory() ? engineFactory()() : speech::createEngine();
    usable_ = bool(engine_);
    emit usableChanged(usable_);
    reportNote();
}

void AnnouncementTape::release()
{
    engine_.reset();
}

AnnouncementTape::Pending AnnouncementTape::read(const QString& folder, const QString& routeFileBase)
{
    Pending pending;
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

void AnnouncementTape::take(Pending pending, const RouteData& route)
{
    loadNote_ = pending.note;
    // A failed load leaves no announcements: the old route's must not speak for the new one.
    entries_ = std::move(pending.entries);
    loaded_ = pending.ok;
    // The route's stops are read as units: the same name the same in every sentence.
    QStringList stops;
    for (int row = 1; row <= route.stopCount && row <= RouteData::kRows; ++row)
        stops << route.fareRecord(row).stopName;
    speech::setStopNames(pending.ok ? stops : QStringList());
    index_ = 0;
    reportNote();
    emit entriesChanged();
}

void AnnouncementTape::load(const QString& folder, const QString& routeFileBase, const RouteData& route)
{
    take(read(folder, routeFileBase), route);
}

void AnnouncementTape::moveTo(long index)
{
    if (index == index_)
        return;
    index_ = index;
    emit indexChanged(index_);
}

void AnnouncementTape::next()
{
    const bool pastLast = index_ + 1 > entryCount();
    moveTo(pastLast ? entryCount() : index_ + 1);
    if (pastLast)
        return;
    const Options& opt = options_.options();
    const QString sound = opt.preAnnouncementSoundFor(soundFlag(index_));
    if (!sound.isEmpty())
        SoundChannels::play(sound, SoundChannels::Channel::S3, opt.preAnnouncementWaits, 0);
    speak(index_);
}

void AnnouncementTape::back()
{
    const bool beforeFirst = index_ - 1 < 1;
    moveTo(beforeFirst ? 1 : index_ - 1);
    if (beforeFirst)
        return;
    const Options& opt = options_.options();
    // Back always chooses by the entry's flag, whichever way the options say.
    const QString sound = opt.preAnnouncementSoundFor(soundFlag(index_), true);
    if (!sound.isEmpty())
        SoundChannels::play(sound, SoundChannels::Channel::S2, opt.preAnnouncementWaits, 0);
    speak(index_);
}

void AnnouncementTape::speak(long index)
{
    if (!engine_ || index < 1 || index > entryCount())
        return;
    engine_->stop();
    engine_->speak(entries_[size_t(index - 1)].text);
    if (engine_->status() == -1)
        engine_->stop();
}

void AnnouncementTape::stop()
{
    if (engine_)
        engine_->stop();
}

void AnnouncementTape::adjust(QWidget* parent)
{
    if (engine_)
        engine_->adjust(parent, QStringLiteral("音声の調節"));
}

QString AnnouncementTape::entryText(long index) const
{
    return index >= 1 && index <= entryCount() ? entries_[size_t(index - 1)].text : QString();
}

int AnnouncementTape::stepFlag(long index) const
{
    return index >= 1 && index <= entryCount() ? entries_[size_t(index - 1)].stepFlag : 0;
}

int AnnouncementTape::soundFlag(long index) const
{
    return index >= 1 && index <= entryCount() ? entries_[size_t(index - 1)].soundFlag : 0;
}

QString AnnouncementTape::note() const
{
    return withAudioNote(loadNote_);
}

void AnnouncementTape::reportNote()
{
    const QString now = note();
    if (now == reportedNote_)
        return;
    reportedNote_ = now;
    emit noteChanged(reportedNote_);
}
