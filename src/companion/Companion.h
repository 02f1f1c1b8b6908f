// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The companion layer: common dialogs, the OS name
// and the byte-wise text functions, as plain functions over Qt in the namespace
// companion. The operations keep the argument order of the old library's calls.
//
// Every dialog runs modally through modal::exec, so a responder can answer it.
// Object names a responder can look for (the old library's names, kept):
//   chooseFile        QFileDialog "Kr3FileDlg" (non-native). Qt's own children:
//                     "fileNameEdit" (QLineEdit), "fileTypeCombo" (QComboBox,
//                     the filter descriptions), "lookInCombo", "listView",
//                     "treeView", "buttonBox" (QDialogButtonBox: 開く / キャンセル).
//   chooseFolder      QFileDialog "Kr3FolderDlg" (non-native, folders only), the
//                     same children; the accept button reads 選択.
//   chooseColour      QColorDialog "Kr3ChooseColor" (non-native); "buttonBox"
//                     (OK / キャンセル), "addCustomButton" (adds the current
//                     colour to the next custom slot).
//   askDigitSettings  QDialog "Call_dlg100": "cboZeroMode" (QComboBox, index =
//                     zero mode 0..3), "spnShift" (QSpinBox 0..digitCount-1),
//                     "spnFillZero" (QSpinBox 0..digitCount), "lblKeta", "btnOK",
//                     "btnCancel".
//   showVersionBox    QDialog "Call_dlg110": "txtVersion" (read-only
//                     QPlainTextEdit), "btnOK".
//   chooseDate        QDialog "Call_dlg111": "calendar" (QCalendarWidget),
//                     "btnOK", "btnCancel".
#include "platform/Widgets.h" // OleColor

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <type_traits>

class QWidget;

// A date and time laid out as the Windows SYSTEMTIME record: eight 16-bit
// fields. dayOfWeek counts from 0 = Sunday.
struct SystemTime {
    std::int16_t year = 0;
    std::int16_t month = 0;
    std::int16_t dayOfWeek = 0;
    std::int16_t day = 0;
    std::int16_t hour = 0;
    std::int16_t minute = 0;
    std::int16_t second = 0;
    std::int16_t milliseconds = 0;
};
static_assert(sizeof(SystemTime) == 16);
static_assert(std::is_standard_layout_v<SystemTime>);


// The colour chooser's custom-colour block as the settings file keeps it.
using CustomColourBlock = std::array<OleColor, 17>;

namespace companion {
// One entry of a file chooser's filter: "Waveサウンド(*.wav)" and "*.wav".
// A pattern may list several masks separated by ";" ("*.jpg;*.jpeg").
struct FilterEntry {
    QString description;
    QString pattern;
};

// The old filter text: each description and each pattern followed by one NUL,
// and one more NUL at the end.
QString makeFilter(const QList<FilterEntry>& entries);
// The entries of such a text. Reading stops at the first empty field (the
// closing NUL); a description left without its pattern is dropped.
QList<FilterEntry> parseFilter(const QString& filter);
// The same, for the filter as code page 932 bytes.
QList<FilterEntry> parseFilter(const QByteArray& filter);
// Qt name filters for the entries: "description (masks)", masks separated by
// spaces. The file chooser shows only the description.
QStringList nameFilters(const QList<FilterEntry>& entries);

// File chooser for an existing file. flag: 0 (the only value in use; others are
// treated alike). filter: the old NUL-separated text (makeFilter); empty shows
// every file. initial: a folder to start in, or a file to start on, or empty
// for the current folder. Returns the chosen path, empty on cancel.
QString chooseFile(QWidget* owner, int flag, const QString& filter, const QString& initial, const QString& title);
QString chooseFile(QWidget* owner, int flag, const QByteArray& filter, const QString& initial, const QString& title);

// Folder chooser, started in `initial` (empty: the current folder). Returns the
// chosen folder, empty on cancel.
QString chooseFolder(QWidget* owner, const QString& title, const QString& initial = QString());

// Colour chooser started at `colour`. Returns non-zero when a colour was chosen,
// and only then sets `colour` and copies back the custom colours.
int chooseColour(QWidget* owner, OleColor& colour, CustomColourBlock& customColours);

// Digit settings of a seven-segment cell of `digitCount` positions. Offers zero
// mode 0..3, shift 0..digitCount-1 and fill 0..digitCount, started at the values
// passed in (clamped into those ranges for showing). Returns 1 on OK with the
// three set to what the dialog shows; 0 otherwise, the three unchanged.
int askDigitSettings(QWidget* owner, std::int16_t digitCount, std::int16_t& zeroMode, std::int16_t& shift,
                     std::int16_t& fillZero);

// Shows a text (the version text; CR LF line ends) read-only until OK. mode: 1
// (the only value in use; others are treated alike).
void showVersionBox(QWidget* owner, int mode, const QString& text);

// Date chooser, started at the date in `st` when it holds a valid one, else at
// today. Returns non-zero when a date was chosen, and only then sets year,
// month, day and dayOfWeek; the time fields are left alone.
int chooseDate(QWidget* owner, SystemTime& st);

// Name of the operating system running the program.
QString osName();

// Length of the text in bytes of code page 932: full-width characters 2,
// half-width 1; a character the code page lacks counts as the 1 byte of "?".
std::int32_t byteLength(const QString& text);
// `count` bytes of the text's code page 932 form from the 1-based byte `start`,
// decoded back. The slice is the byte range [start, start + count) cut to the
// bytes the text has: empty past the end or for count <= 0; a start below 1
// loses the bytes that lie before byte 1. A double-byte character that the slice
// cuts in half gives U+FFFD for its half inside the slice (a trail byte is never
// read as a character of its own), so the result always stands for exactly the
// bytes of the slice.
QString midBytes(const QString& text, std::int32_t start, std::int32_t count);

} // namespace companion
