// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every option of the options window as one value: what the panel, the console
// and the announcement tape act on, and what the settings file keeps in its
// parts 1 to 6. The window edits a copy; OptionsModel holds the one in force.
#include "formats/OleColor.h"
#include "formats/OptionTypes.h"

#include <QString>
#include <array>
#include <optional>

class QDate;
struct FareRecord;
namespace settings {
struct SettingsRecord;
}

struct Options {
    // The data folders; empty is the current folder.
    QString routeFolder;
    QString announcementFolder;

    // Ticket-number labels over the fare cells.
    bool autoTicketLabels = true;
    std::array<OleColor, 3> labelColours{rgb(0xFFFFFF), rgb(0xC0FFC0), rgb(0xC0FFC0)}; // by Backlight
    int labelScheme = 0; // the labelling list's position, -1 none chosen
    bool zeroPadLabels = false;

    // Panel pictures: the built-in ones chosen automatically, or per state a
    // built-in or a user picture.
    struct StatePicture {
        bool user = false;
        QString path;
        bool operator==(const StatePicture&) const = default;
    };
    bool perStatePictures = false;
    std::array<StatePicture, 3> pictures{}; // by Backlight

    // Digit colours and the information digits.
    OleColor digitBack = rgb(0x808080);
    OleColor digitUnlit = rgb(0x969696);
    OleColor digitLit = rgb(0xF8D272);
    InfoDigits info{false, 1, false, false, 1, false, 1, false, 1, 1};

    // The stop-name strip.
    OleColor stripBack = rgb(0x808080);
    OleColor stripLit = rgb(0xFFFF00);
    int stripFont = -1; // the font list's position, -1 none chosen
    bool stripBold = false;

    // Sounds; an empty path plays nothing.
    QString routeSetSound;
    QString resetSound;
    QString stepSound;                         // when stepping always plays one sound
    bool stepSoundByColumn = false;            // else by the value 1..3 of a data column
    int stepSoundColumn = 1;                   // 1..150, 0 none chosen
    std::array<QString, 3> stepSoundsByValue{}; // the column's values 1..3
    bool stepSoundWaits = false;               // played to its end before the fares change
    QString preAnnouncementSound;              // when every announcement has the one sound
    bool preAnnouncementByFlag = false;        // else by the entry's flag 1..3
    std::array<QString, 3> preAnnouncementSoundsByFlag{};
    bool preAnnouncementWaits = true;

    // The ticket preview.
    bool ticketPreview = false;
    QString ticketPluginPath;
    TicketDate ticketDate = TicketDate::System;
    QString fixedDate; // yyyy/mm/dd

    bool operator==(const Options&) const = default;

    // The stepping sound for a stop: the fixed one, or the one its data
    // column's value 1..3 picks; no value when nothing is to play.
    std::optional<QString> stepSoundFor(const FareRecord& stop) const;
    // The sound before an announcement with the given flag: the fixed one when
    // so chosen (and `byFlagOnly` is false), else the flag's; empty for none.
    QString preAnnouncementSoundFor(int flag, bool byFlagOnly = false) const;
    // The user's picture for a backlight state, when the options ask for one.
    std::optional<QString> userPictureFor(Backlight state) const;
};

// The options of a run that has no settings file: the fixed ticket date is `today`.
Options startupOptions(const QDate& today);

namespace settings {
// The record's parts 1 and 2 (folders, labels, panel pictures), then parts 3
// to 6, into `into`, field by field in file order, as the window's controls
// take them: a check box takes 0 or 1 and a list -1 up to its last position,
// anything else is refused (RtError 380) with the fields before it taken and
// the rest left as they were; of two or three exclusive choices the last one
// the record selects stands, and where it selects none the choice stays.
void readPictureOptions(const SettingsRecord& record, Options& into);
void readOtherOptions(const SettingsRecord& record, Options& into);
inline void readOptions(const SettingsRecord& record, Options& into)
{
    readPictureOptions(record, into);
    readOtherOptions(record, into);
}
// The options into the record's parts 1 to 6, as the file keeps them.
void writeOptions(const Options& options, SettingsRecord& record);
} // namespace settings
