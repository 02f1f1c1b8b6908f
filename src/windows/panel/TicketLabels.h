// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ticket-number labels over the fare cells: which number each shows.
#include <QString>
#include <array>
#include <optional>

class FareBoard;

namespace TicketLabels {
// A number in full-width digits, with a leading zero below 10 when `pad` is set.
QString fullWidthNumber(int n, bool pad);

// What one scheme writes. Label 1's face is always set; its caption only when the
// scheme carries a word (2 and above); the numbered captions only for schemes 0 to 11.
struct Captions {
    QString label1Face;                     // "Z_NumC2" or "ＭＳ Ｐゴシック"
    std::optional<QString> label1Word;      // the word of label 1
    std::array<std::optional<QString>, 25> label{}; // index 1..24; empty: unchanged
};
Captions schemeCaptions(int scheme, int pad);

// Writes the captions onto the panel's labels; a failure shows "エラー！".
void apply(FareBoard& form, int scheme, int pad);

// The text of the "エラー！" box for a failure while writing the labels.
QString labelErrorText(int number, const QString& description);
} // namespace TicketLabels
