// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/panel/TicketLabels.h"

#include "platform/MessageBox.h"
#include "formats/RtError.h"
#include "windows/panel/FareBoard.h"

// Turns a labelling scheme into a font face and captions for the 24 labels, and writes them to the
// board. schemeCaptions() settles everything without touching the form; apply() then sets label
// 1's face, its word and the numbers, skipping empty entries. An RtError on the way becomes a
// message box, and labels already written are not put back.
QString TicketLabels::fullWidthNumber(int n, bool pad)
{
    QString ascii = QString::number(n);
    if (pad && n >= 0 && n < 10)
        ascii.prepend(u'0');
    // Only digits are shifted, so a minus sign stays as it is: 7 with padding gives "07", then
    // "０７".
    QString out;
    for (QChar c : ascii)
        out.append(c.isDigit() ? QChar(char16_t(0xFF10 + (c.unicode() - u'0'))) : c);
    return out;
}

TicketLabels::Captions TicketLabels::schemeCaptions(int scheme, int pad)
{
    Captions c;
    QString word;
    switch (scheme) {
    case 2: case 3: word = QStringLiteral("な し"); break;
    case 4: case 5: word = QStringLiteral("無 券"); break;
    case 6: case 7: word = QStringLiteral("券なし"); break;
    case 8: case 9: word = QStringLiteral("券無し"); break;
    default: break; // 10, 11 and anything else: no word
    }
    if (scheme < 2) {
        c.label1Face = QStringLiteral("Z_NumC2");
    } else {
        // The word is set even when null, so schemes 10 and up blank label 1 instead of leaving
        // its old caption.
        c.label1Face = QStringLiteral("ＭＳ Ｐゴシック");
        c.label1Word = word;
    }
    // Scheme 12 therefore still changes label 1, but no number.
    if (scheme < 0 || scheme > 11)
        return c;

    const bool p = pad != 0;
    if (scheme == 0 || scheme == 1) {
        for (int i = 1; i <= 24; ++i)
            c.label[size_t(i)] = fullWidthNumber(scheme == 0 ? i : i - 1, p);
    } else {
        // Cell 24 shows 23 under scheme 4 and 24 under scheme 5; cell 1 is left to the word.
        const bool fromOne = scheme % 2 == 0; // 2, 4, … 10 number cells 2 to 24 from 1
        for (int i = 2; i <= 24; ++i)
            c.label[size_t(i)] = fullWidthNumber(fromOne ? i - 1 : i, p);
    }
    return c;
}

QString TicketLabels::labelErrorText(int number, const QString& description)
{
    return QStringLiteral("エラーです！\r\n\r\nコード：%1\r\n\r\n内容：%2\r\n\r\nモジュール：IniIO-SeirikenNumSet( )")
        .arg(number)
        .arg(description);
}

void TicketLabels::apply(FareBoard& form, int scheme, int pad)
{
    try {
        const Captions c = schemeCaptions(scheme, pad);
        form.setLabelFace(1, c.label1Face);
        if (c.label1Word)
            form.setLabelCaption(1, *c.label1Word);
        for (int i = 1; i <= 24; ++i) {
            if (c.label[size_t(i)])
                form.setLabelCaption(i, *c.label[size_t(i)]);
        }
    } catch (const RtError& e) {
        msgbox::show(labelErrorText(e.number(), e.description()), msgbox::OkOnly | msgbox::Critical,
                   QStringLiteral("エラー！"));
    }
}
