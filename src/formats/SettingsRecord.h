// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings record: a staging copy of every option and remembered window
// state, in the eleven parts the settings file holds them, and its byte layout.
// Reading and writing are pure functions over bytes, so the layout can be
// checked without any window.
//
// Layout, little-endian throughout:
//   short 2 bytes, long 4 bytes (signed); colour a long 0x00BBGGRR;
//   check state a short 0 / 1; option state a short -1 selected / 0 not;
//   list position a short, -1 for nothing selected; position a long in twips;
//   text a 2-byte unsigned byte count, then that many code page 932 bytes.
// The order in the file is fixed by the writer and reader alone.
#include "formats/OleColor.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace settings {

// Record part 1: the data folders.
struct FolderInfo {
    QString routeFolder;
    QString announcementFolder;
};

// Record part 2: ticket-number labels and panel pictures.
struct PanelInfo {
    std::int16_t autoTicketLabels = 0;
    std::array<OleColor, 3> labelColours{}; // at OFF, ON1, ON2
    std::int16_t labelScheme = 0;
    std::int16_t zeroPadLabels = 0;
    // Option states: the built-in pictures chosen automatically or per state,
    // then built-in or user picture for each state.
    std::int16_t autoPictures = 0;
    std::int16_t perStatePictures = 0;
    std::int16_t offBuiltInPicture = 0;
    std::int16_t offUserPicture = 0;
    std::int16_t on1BuiltInPicture = 0;
    std::int16_t on1UserPicture = 0;
    std::int16_t on2BuiltInPicture = 0;
    std::int16_t on2UserPicture = 0;
    std::array<QString, 3> picturePaths{}; // at OFF, ON1, ON2
};

// Record part 3: digit colours and information digits.
struct DigitInfo {
    OleColor backColour = 0;
    OleColor unlitColour = 0;
    OleColor litColour = 0;
    std::int16_t showStopNumber = 0;
    std::int16_t stopNumberCell = 0; // list positions: cell 1 is 0
    std::int16_t countStopsFromZero = 0;
    std::int16_t showTicketNumber = 0;
    std::int16_t ticketNumberCell = 0;
    std::int16_t showRouteNumber = 0;
    std::int16_t routeNumberCell = 0;
    std::int16_t showColumnValue = 0;
    std::int16_t valueColumn = 0; // column 1 is 0
    std::int16_t columnValueCell = 0;
};

// Record part 4: the stop-name strip.
struct StripInfo {
    OleColor backColour = 0;
    OleColor litColour = 0;
    std::int16_t fontMode = 0;
    std::int16_t bold = 0;
};

// Record part 5: sound files and how they play.
struct SoundInfo {
    QString routeSet;
    QString reset;
    QString preAnnouncement;
    std::array<QString, 3> preAnnouncementByFlag{}; // flags 1..3
    QString step;
    std::array<QString, 3> stepByValue{}; // the column's values 1..3
    // Option states.
    std::int16_t stepAlways = 0;
    std::int16_t stepByColumn = 0;
    std::int16_t preAnnouncementAlways = 0;
    std::int16_t preAnnouncementByFlagChosen = 0;
    std::int16_t stepWaits = 0;
    std::int16_t stepOverlaps = 0;
    std::int16_t preAnnouncementWaits = 0;
    std::int16_t preAnnouncementOverlaps = 0;
    std::int16_t stepColumn = 0; // column 1 is 0
};

// Record part 6: the ticket preview.
struct TicketPreviewInfo {
    std::int16_t enabled = 0;
    QString pluginPath;
    // Option states of the ticket date: today's, the route set's, fixed.
    std::int16_t systemDate = 0;
    std::int16_t routeSetDate = 0;
    std::int16_t fixedDate = 0;
    QString fixedDateText; // yyyy/mm/dd
};

// Record part 7: the console.
struct ConsoleInfo {
    std::int16_t backPanel = 0; // the entry panel at the back: 0 digit lists, 1 keypad
    std::int32_t scrollSpeed = 0;
    std::int32_t scrollPause = 0;
    std::int16_t lateNightFare = 0;
    std::int16_t previewOpen = 0;
    std::int32_t left = 0; // twips
    std::int32_t top = 0;
};

// Record part 8: the panel window.
struct PanelPositionInfo {
    std::int32_t left = 0; // twips
    std::int32_t top = 0;
};

// Record part 11: one fare cell's digit settings, in file order.
struct CellInfo {
    std::int16_t shift = 0;
    std::int16_t zeroMode = 0;
    std::int16_t fillZero = 0;
};

constexpr int kCellCount = 24;

struct SettingsRecord {
    FolderInfo folders;
    PanelInfo panel;
    DigitInfo digits;
    StripInfo strip;
    SoundInfo sounds;
    TicketPreviewInfo ticketPreview;
    ConsoleInfo console;
    PanelPositionInfo panelPosition;
    std::array<OleColor, 17> customColours{}; // the colour chooser's custom block
    std::int16_t cellCount = 0;               // as read; the writer always writes 24
    std::array<CellInfo, kCellCount> cells{}; // fare cells 1..24
};

// The file's length with every text empty.
constexpr int kEmptyTextsSize = 382;

// The bytes of the record. A text longer than 65535 bytes in code page 932
// cannot be counted in two bytes: RtError 6 (overflow).
QByteArray writeRecord(const SettingsRecord& record);

// Fields in a whole record: parts 1 to 8 (70), the 17 custom colours, the
// cell count and three for each cell.
constexpr int kFieldCount = 70 + 17 + 1 + 3 * kCellCount;

struct ReadResult {
    SettingsRecord record;
    int fields = 0; // whole fields the bytes held, counted in file order
    bool complete() const { return fields == kFieldCount; }
};

// The record in the bytes. A field that the bytes do not hold in full, and
// every field after it, keeps its value in `base`; nothing is validated. Bytes
// after a whole record are ignored. Text bytes that do not decode become U+FFFD.
ReadResult readRecord(const QByteArray& bytes, const SettingsRecord& base = {});

} // namespace settings
