// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spoken stop announcements ("tape"): the announcement list of the current
// route and the speech engine. One device of the program, owned by Program; it
// knows no window: the console connects to its signals and enables, captions
// and explains its tape frame and buttons from them.
#include "formats/TapeFile.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class OptionsModel;
class QWidget;
class SpeechEngine;
struct RouteData;

class AnnouncementTape : public QObject {
    Q_OBJECT
public:
    // The pre-announcement sounds and their wait are read from `options` at
    // each press.
    explicit AnnouncementTape(const OptionsModel& options, QObject* parent = nullptr);
    ~AnnouncementTape() override;

    // Starts the speech engine; announcements are usable only when it starts.
    // Reports usableChanged at every start, even an unchanged one.
    void start();
    // Lets go of the speech engine.
    void release();

    // The announcement file of a route, <folder>/<routeFileBase>tp.csv, read aside:
    // the route set reads it first and takes it only once the route is set, so a
    // refused route leaves the running route's announcements as they were.
    struct Pending {
        bool ok = false;
        std::vector<TapeRecord> entries;
        QString note; // the file, and why it is not used or how many entries it holds
    };
    static Pending read(const QString& folder, const QString& routeFileBase);
    // The read file becomes the tape's; `route` is the route just set, whose
    // stop names the speech reads as units. A missing or bad file leaves no
    // announcements (and no message: the note says why).
    void take(Pending pending, const RouteData& route);
    // Both at once.
    void load(const QString& folder, const QString& routeFileBase, const RouteData& route);

    // Move to the next or previous entry, play its pre-announcement sound, speak it.
    void next();
    void back();
    void speak(long index);
    void stop();
    // The engine's voice adjustment dialog, over `parent`.
    void adjust(QWidget* parent);

    // Whether the speech engine started, so announcements can be spoken.
    bool isUsable() const { return usable_; }
    // Whether the last file taken was good; false before the first.
    bool isLoaded() const { return loaded_; }
    long currentIndex() const { return index_; } // the entry last spoken, 0 before the first
    long entryCount() const { return long(entries_.size()); }
    // The entry's text, or empty for an index outside 1..entryCount().
    QString entryText(long index) const;
    // The entry a press of 送り speaks next; empty past the last.
    QString nextEntryText() const { return entryText(index_ + 1); }
    // The entry's flags, or 0 for an index outside 1..entryCount().
    int stepFlag(long index) const;
    int soundFlag(long index) const;
    // The tape frame's tooltip: why there is no sound, when there is none,
    // above what the last load found. Empty before both.
    QString note() const;

    // Where the engine comes from; tests put a recording engine in. An empty
    // factory restores the real engine. Read at start().
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;
    static void setEngineFactory(EngineFactory factory);

signals:
    void usableChanged(bool usable);
    // A file was taken, good or bad: the entries, isLoaded() and the index
    // (back to 0) are new.
    void entriesChanged();
    void indexChanged(long index);
    void noteChanged(const QString& note);

private:
    void moveTo(long index);
    void reportNote();

    const OptionsModel& options_;
    std::vector<TapeRecord> entries_; // entries 1..entryCount() at [0..entryCount() - 1]
    long index_ = 0;
    std::unique_ptr<SpeechEngine> engine_;
    bool usable_ = false;
    bool loaded_ = false;
    QString loadNote_;     // what the last load found
    QString reportedNote_; // the note last reported
};
