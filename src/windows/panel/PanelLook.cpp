// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/panel/PanelLook.h"

#include "formats/FileRead.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "formats/RtError.h"
#include "formats/WindowsPath.h"
#include "windows/panel/FareBoard.h"
#include "windows/panel/TicketLabels.h"
#include "formats/Options.h"

#include <optional>

// Puts a set of options on a fare board: ticket labels, digit and strip colours first, then the
// picture and label colour of a backlight state. showBacklight is the last step of apply and also
// works by itself for a change of backlight alone. An RtError raised while the picture is found or
// loaded ends there, in a message box worded by its number.
QString backlightErrorText(int number)
{
    QString detail;
    switch (number) {
    case 7: case 28: case 51:
        detail = QStringLiteral("　内部的なエラーです。ソラミネへ報告してください。エラー場所：frmCtl.Option4_Click()");
        break;
    case 53: case 75: case 76:
        detail = QStringLiteral("　画像ファイルが見つからないか、指定している場所が不正です。");
        break;
    case 57: case 68:
        detail = QStringLiteral("　デバイスエラーもしくは準備が出来ていません。");
        break;
    case 481:
        detail = QStringLiteral("　指定した画像の内容が不正です。この部分では扱えません。");
        break;
    default:
        break;
    }
    return QStringLiteral("エラーです。\r\n\r\nエラーコード：%1").arg(number) + detail;
}

void panellook::showBacklight(FareBoard& board, const Options& opt, Backlight state, QWidget* boxParent)
{
    try {
        if (const std::optional<QString> path = opt.userPictureFor(state)) {
            const winpath::Resolved where = winpath::resolve(*path);
            // An ambiguous path raises no error here, so the box is put up directly, with the note
            // on the ambiguity added. The board keeps the picture it had.
            if (where.match == winpath::Match::Ambiguous)
                msgbox::show(backlightErrorText(rterr::PathFileAccess) + QStringLiteral("\r\n　") +
                                 winpath::ambiguityNote(where),
                             msgbox::OkOnly | msgbox::Critical, QStringLiteral("エラー"), boxParent);
            else if (where.found() && fileio::isPlainFile(where.path))
                board.setPicture(platform::loadPicture(where.path));
        } else {
            board.showBuiltInPicture(state);
        }
    } catch (const RtError& e) {
        msgbox::show(backlightErrorText(e.number()), msgbox::OkOnly | msgbox::Critical, QStringLiteral("エラー"),
                     boxParent);
    }
    // Outside the try block, so the labels take the new state's colour even when the picture
    // failed and the old one still stands. Counting from 1 leaves out the hidden label 0.
    const OleColor colour = opt.labelColours[size_t(state)];
    for (int i = 1; i <= FareBoard::kFareCells; ++i)
        board.setLabelColor(i, colour);
}

void panellook::apply(FareBoard& board, const Options& o, Backlight state, QWidget* boxParent)
{
    board.setTicketLabelsVisible(o.autoTicketLabels);
    TicketLabels::apply(board, o.labelScheme, o.zeroPadLabels ? 1 : 0);
    const OleColor labelColour = o.labelColours[size_t(state)];
    for (int i = 1; i <= FareBoard::kFareCells; ++i)
        board.setLabelColor(i, labelColour);
    board.setDigitColours(o.digitBack, o.digitUnlit, o.digitLit);
    board.setStripLook(o.stripBack, o.stripLit, std::int16_t(o.stripFont), o.stripBold);
    // Last, because it may open a message box: the labels, digits and strip are already set by
    // then.
    showBacklight(board, o, state, boxParent);
}
