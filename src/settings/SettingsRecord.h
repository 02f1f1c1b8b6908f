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
// Control arrays are kept indexed as on their windows (unused numbers stay 0
// or empty); the order in the file is fixed by the writer and reader alone.
#include "core/OleColor.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace settings {

// Record part 1: the data folders, OptionsWindow.Text2(0..1).
struct FolderInfo {
    std::array<QString, 2> Text2{};
};

// Record part 2: ticket-number labels and panel pictures.
struct PanelInfo {
    std::int16_t Check1 = 0;
    std::array<OleColor, 3> Command5{}; // label colour at OFF, ON1, ON2
    std::int16_t Combo2 = 0;            // labelling scheme
    std::int16_t Check2 = 0;
    std::array<std::int16_t, 8> Option3{}; // 0/1 automatic or per state; 7/6, 3/2, 4/5 built-in or user per state
    std::array<QString, 3> txtSelectPanel{};
};

// Record part 3: digit colours and information digits.
struct DegitColorInfo {
    std::array<OleColor, 3> Command8{}; // background, unlit, lit
    std::array<std::int16_t, 5> Check3{};
    std::array<std::int16_t, 5> Combo4{};
};

// Record part 4: the stop-name strip.
struct ChimeiInfo {
    std::array<OleColor, 2> Command9{}; // background, lit dots
    std::int16_t Combo3 = 0;            // font option
    std::int16_t Check4 = 0;            // bold
};

// Record part 5: sound files and how they play. txtSelectSound(2) is not used.
struct SoundInfo {
    std::array<QString, 11> txtSelectSound{};
    std::array<std::int16_t, 4> Option2{};
    std::array<std::int16_t, 2> Option6{};
    std::array<std::int16_t, 2> Option7{};
    std::int16_t Combo1 = 0;
};

// Record part 6: the ticket preview.
struct PreviewInfo {
    std::int16_t chkUseSeiriPrev = 0;
    QString txtSeiriPlgDir;
    std::array<std::int16_t, 3> Option4{};
    QString Label10; // the fixed date, yyyy/mm/dd
};

// Record part 7: the control panel.
struct CtrlDataInfo {
    std::int16_t BackFrame = 0;
    std::array<std::int32_t, 2> HScroll1{}; // scroll speed, scroll interval
    std::int16_t Check2 = 0;                // late-night fares
    std::int16_t Check4 = 0;                // ticket preview side open
    std::int32_t Left = 0;                  // twips
    std::int32_t Top = 0;
};

// Record part 8: the panel window.
struct FormInfo {
    std::int32_t Left = 0; // twips
    std::int32_t Top = 0;
};

// Record part 11: one fare cell's digit settings, in file order.
struct DegitSetInfo {
    std::int16_t Shift = 0;
    std::int16_t ZeroMode = 0;
    std::int16_t FillZero = 0;
};

constexpr int kCellCount = 24;

struct SettingsRecord {
    FolderInfo Folder;
    PanelInfo Panel;
    DegitColorInfo DegitColor;
    ChimeiInfo Chimei;
    SoundInfo Sound;
    PreviewInfo Preview;
    CtrlDataInfo CtrlData;
    FormInfo Form;
    std::array<OleColor, 17> CustColors{}; // the colour chooser's custom block
    std::int16_t CellCount = 0;            // as read; the writer always writes 24
    std::array<DegitSetInfo, kCellCount> DegitSet{}; // Degit(1) .. Degit(24)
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
