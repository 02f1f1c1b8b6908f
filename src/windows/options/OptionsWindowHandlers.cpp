// SPDX-License-Identifier: GPL-3.0-or-later
// The options window at work: pages, choosers, colours and the states that
// follow the boxes. Every handler follows the control's value, so setting a
// value from code (as the settings load does) runs the same handling as a click.
#include "companion/Companion.h"
#include "formats/WindowsPath.h"
#include "controls/SegmentDigit.h"
#include "formats/Cp932.h"
#include "platform/MessageBox.h"
#include "windows/options/OptionsWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <vector>

void OptionsWindow::connectHandlers()
{
    // Pages and sub-pages: the chosen one comes to the front, the rest stay behind it.
    for (int i = 0; i < 6; ++i) {
        connect(pageButtons[size_t(i)], &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                pages[size_t(i)]->raise();
        });
    }
    for (auto [tab, frame] :
         {std::pair{stepSoundsTab, stepSoundsFrame}, std::pair{preAnnouncementSoundsTab, preAnnouncementSoundsFrame}}) {
        connect(tab, &QAbstractButton::toggled, frame, [page = frame](bool on) {
            if (on)
                page->raise();
        });
    }

    // Folders: choose, or open in the desktop's file manager.
    for (FolderRow* row : {&routeFolder, &announcementFolder}) {
        connect(row->chooseButton, &QAbstractButton::clicked, this, [this, row] {
            const QString path = chooseFolder(row->pathEdit->text());
            if (!path.isEmpty() && canStorePath(path))
                row->pathEdit->setText(path);
        });
        connect(row->openButton, &QAbstractButton::clicked, this,
                [this, row] { openDataFolder(row->pathEdit->text()); });
    }

    // Panel pictures.
    for (PictureRow& row : statePictures) {
        connect(row.chooseButton, &QAbstractButton::clicked, this, [this, edit = row.pathEdit] {
            const QString filter = companion::makeFilter({{QStringLiteral("ビットマップ(*.bmp)"), QStringLiteral("*.bmp")},
                                                          {QStringLiteral("GIF画像(*.gif)"), QStringLiteral("*.gif")},
                                                          {QStringLiteral("JPEG画像(*.jpg)"), QStringLiteral("*.jpg")}});
            const QString path =
                companion::chooseFile(this, 0, filter, startingPoint(edit->text()), QStringLiteral("パネル画像の選択"));
            if (!path.isEmpty() && canStorePath(path))
                edit->setText(path);
        });
    }

    // Sounds.
    std::vector<SoundRow*> sounds = {&routeSetSound, &resetSound, &stepSound, &preAnnouncementSound};
    for (SoundRow& row : stepSoundsByValue)
        sounds.push_back(&row);
    for (SoundRow& row : preAnnouncementSoundsByFlag)
        sounds.push_back(&row);
    for (SoundRow* row : sounds) {
        connect(row->chooseButton, &QAbstractButton::clicked, this, [this, edit = row->pathEdit] {
            const QString filter = companion::makeFilter({{QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("*.wav")},
                                                          {QStringLiteral("MP3サウンド(*.mp3)"), QStringLiteral("*.mp3")},
                                                          {QStringLiteral("MIDIシーケンス(*.mid)"), QStringLiteral("*.mid")}});
            const QString path =
                companion::chooseFile(this, 0, filter, startingPoint(edit->text()), QStringLiteral("サウンドの選択"));
            if (!path.isEmpty() && canStorePath(path))
                edit->setText(path);
        });
    }

    // Colour buttons; the digit preview follows its three at once, the panel only at OK.
    for (GraphicalButton* b : labelColourButtons)
        connect(b, &QAbstractButton::clicked, this, [this, b] { chooseButtonColour(b); });
    for (GraphicalButton* b : {stripBackButton, stripLitButton})
        connect(b, &QAbstractButton::clicked, this, [this, b] { chooseButtonColour(b); });
    for (GraphicalButton* b : {digitBackButton, digitUnlitButton, digitLitButton}) {
        connect(b, &QAbstractButton::clicked, this, [this, b] {
            chooseButtonColour(b);
            paintDigitPreview();
        });
    }

    // States that follow the boxes: each control is enabled exactly while its box is ticked.
    connect(autoTicketLabelsCheck, &QCheckBox::toggled, ticketLabelsFrame, &QWidget::setEnabled);
    connect(showStopNumberCheck, &QCheckBox::toggled, this, [this](bool on) {
        stopNumberCellList->setEnabled(on);
        countStopsFromZeroCheck->setEnabled(on);
    });
    connect(showTicketNumberCheck, &QCheckBox::toggled, ticketNumberCellList, &QWidget::setEnabled);
    connect(showRouteNumberCheck, &QCheckBox::toggled, routeNumberCellList, &QWidget::setEnabled);
    connect(showColumnValueCheck, &QCheckBox::toggled, this, [this](bool on) {
        columnValueCellList->setEnabled(on);
        valueColumnList->setEnabled(on);
    });
    // The picture frames show while "個別に設定する" is chosen; hidden ones keep their values.
    for (QRadioButton* r : {autoPicturesChoice, perStatePicturesChoice}) {
        connect(r, &QAbstractButton::toggled, this, [this] {
            const bool own = !autoPicturesChoice->isChecked();
            for (const PictureRow& row : statePictures) {
                row.frame->setEnabled(own);
                row.frame->setVisible(own);
            }
        });
    }
}

QString OptionsWindow::startingPoint(const QString& path)
{
    // Written as on Windows, the path names its file or folder here once resolved;
    // one that is gone still leads to the folder that held it.
    return path.isEmpty() ? path : winpath::resolve(path).path;
}

QString OptionsWindow::chooseFolder(const QString& current)
{
    // An empty folder is the current one: the data is read there.
    const QString start = current.isEmpty() ? QDir::currentPath() : startingPoint(current);
    return companion::chooseFolder(this, QStringLiteral("フォルダーを選択してください"), start);
}

void OptionsWindow::openDataFolder(const QString& folder)
{
    // The folder as on Windows: "\" between parts, any letter case.
    const winpath::Resolved where = winpath::resolve(folder.isEmpty() ? QDir::currentPath() : folder);
    QString why;
    if (where.match == winpath::Match::Ambiguous)
        why = winpath::ambiguityNote(where);
    else if (!where.found() || !QFileInfo(where.path).isDir())
        why = QStringLiteral("フォルダーが見つかりません");
    // A file URL, never a shell or a command: a folder text cannot run anything.
    // False when the desktop has nothing that opens it (no xdg-open, no
    // portal): Qt then says so on stderr only.
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(where.path)))
        why = QStringLiteral("フォルダーを開くプログラム（xdg-open）が見つかりません");
    else
        return;
    msgbox::show(QStringLiteral("フォルダーを開けませんでした。\r\n%1\r\n%2。").arg(winpath::shownPath(where), why),
                 msgbox::OkOnly | msgbox::Exclamation, QString(), this);
}

bool OptionsWindow::canStorePath(const QString& path)
{
    // The settings file keeps paths in code page 932; a character without a
    // code there would come back as "?" and the path be lost at the next start.
    if (cp932::canEncode(path))
        return true;
    msgbox::show(QStringLiteral("選択したパスには設定ファイルに保存できない文字が含まれています。\r\n") + path,
               msgbox::OkOnly | msgbox::Exclamation, QString(), this);
    return false;
}

void OptionsWindow::chooseButtonColour(GraphicalButton* button)
{
    OleColor c = button->backColor();
    if (companion::chooseColour(this, c, customColours_) != 0)
        button->setBackColor(c);
}
