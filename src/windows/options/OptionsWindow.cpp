// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/options/OptionsWindow.h"

#include "controls/StopNameStrip.h"
#include "platform/CaptionFit.h"
#include "platform/Faces.h"
#include "formats/RouteData.h"
#include "formats/OptionsModel.h"
#include "formats/SettingsRecord.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDate>
#include <QPlainTextEdit>

namespace {

// Captions are shown as they are written, never taken for markup.
QLabel* plainLabel(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    // Every caption label in this window except stepColumnCaption comes from here, so a caption
    // holding "<" or "&lt;" appears as those very characters. QLabel by itself guesses the format
    // from the text.
    QLabel* lb = layout::label(parent, name, caption, l, t, w, h);
    lb->setTextFormat(Qt::PlainText);
    return lb;
}

// Option buttons exclude each other within the container that holds them, and
// only there. Qt's automatic exclusivity takes in the buttons of nested frames
// as well (a frame's own choices would clear those of the frames inside it), so
// each container gets an explicit group of its own.
void exclusiveIn(QWidget* container, QAbstractButton* b)
{
    // The search stays at direct children because inner frames can already own a group. On the
    // sound page stepPlaybackFrame gets its two choices first; a recursive search from
    // stepSoundsFrame would then find that inner group and pool "always" and "by column" with the
    // playback choices.
    auto* group = container->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
    if (!group) {
        // The container is the group's QObject parent, so the group is deleted with it and no
        // pointer to it is kept. The next button placed in the same container finds it through the
        // search above.
        group = new QButtonGroup(container);
        group->setExclusive(true);
    }
    group->addButton(b);
}

// The parent decides which buttons exclude each other: two choices meant to be independent must be
// given different parents, as the playback frames on the sound page do.
QRadioButton* optionButton(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    auto* b = layout::place(new WrappingRadioButton(caption), parent, name, l, t, w, h);
    exclusiveIn(parent, b);
    return b;
}

// A push-button-faced option button.
GraphicalButton* graphicalOption(QWidget* parent, const QString& name, const QString& caption, int l, int t,
                                 int w, int h)
{
    auto* b = layout::place(new GraphicalButton, parent, name, l, t, w, h);
    b->setText(caption);
    // QAbstractButton ignores setChecked on a button that is not checkable, and the constructor
    // and buildSoundPage both rely on setChecked to mark the starting page and the starting sound
    // tab.
    b->setCheckable(true);
    exclusiveIn(parent, b);
    return b;
}

// The button's back colour is also where the edited colour is kept: paintDigitPreview reads it
// back with backColor(). The colour passed here is therefore the starting value of the option, not
// decoration.
GraphicalButton* colourButton(QWidget* parent, const QString& name, int l, int t, int w, int h, OleColor c)
{
    auto* b = layout::place(new ColourButton, parent, name, l, t, w, h);
    b->setBackColor(c);
    return b;
}

// Room inside a caption for a list laid over it, made of narrow and full-width blanks. Plain
// spaces come first: blanks(2, 6) is two spaces and then six ideographic ones. A caption that
// needs the wide ones first joins two calls, blanks(0, 6) + blanks(2, 0). Changing a count moves
// the words after the gap away from the list's fixed position.
QString blanks(int plain, int ideographic)
{
    return QString(plain, QChar(u' ')) + QString(ideographic, QChar(u'\u3000'));
}

} // namespace

// Builds the whole window at fixed pixel positions. The page frames are made first, since each
// build function fills its own pages[i]; the handlers are connected after all controls exist. The
// lists of cells, columns and label schemes stay empty until load(). The model is held by
// reference and must outlive the window.
OptionsWindow::OptionsWindow(OptionsModel& model, std::array<OleColor, 17>& customColours, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), model_(model),
      customColours_(customColours)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    layout::setBack(this, rgb(0xC0C0C0));
    {
        // Disabled captions in the old grey, which stays legible on this background.
        QPalette p = palette();
        // Labels draw with WindowText, edit fields and lists with Text, and buttons with
        // ButtonText, so all three roles are needed for disabled controls to share one grey.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, oleToColor(rgb(0x808080)));
        // Set before any child is created; children take over the palette from their parent,
        // including the pages built below.
        setPalette(p);
    }
    // 638 less the dialog border (3 px a side) is the width; the height is the full 374,
    // because the OK button (top 343, 25 high) would be cut off under a caption bar.
    setFixedSize(632, 374);

    // This table, selectorTop and pageCaption run in step: index i in each describes pages[i]. The
    // build functions address their page by the same number, 0 for the folders up to 5 for the
    // ticket preview, so reordering one table means changing the others and those functions too.
    static const char* const pageSelector[6] = {
        "運賃データと\u3000放送用データ", "パネルと整理券番号表示", "デジタル部品と情報用数字", "停名の設定",
        "サウンド", "\u3000\u3000整理券\u3000\u3000\u3000プレビュー",
    };
    // Each selector is 56 high, so the first ends just before 59 and the rest adjoin from 60 on:
    // 60 + 56 = 116, 116 + 56 = 172.
    static const int selectorTop[6] = {3, 60, 116, 172, 228, 284};
    for (int i = 0; i < 6; ++i)
        pageButtons[i] = graphicalOption(this, arrayName("Option1", i), QString::fromUtf8(pageSelector[i]), 6,
                                         selectorTop[i], 83, 56);

    static const char* const pageCaption[6] = {
        "運賃データと放送用データ", "パネルと整理券番号表示", "デジタル部品と情報用数字", "停名の設定",
        "サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）", "整理券プレビュー",
    };
    // All six frames share one rectangle, and the one raised last covers the others. Switching
    // pages is a matter of stacking order, not of position.
    for (int i = 0; i < 6; ++i)
        pages[i] = layout::frame(this, arrayName("Frame1", i), QString::fromUtf8(pageCaption[i]), 97, 5, 533, 333);

    okButton = layout::button(this, QStringLiteral("Command4"), QStringLiteral("OK"), 533, 343, 92, 25);
    connect(okButton, &QAbstractButton::clicked, this, &OptionsWindow::onOkClicked);

    // setChecked calls inside the build functions run before connectHandlers, so handlers
    // connected there do not hear them. That is why the builders also set by hand the state that
    // goes with each starting choice, such as the hidden picture frames and the disabled lists.
    buildFolderPage();
    buildPanelPage();
    buildDigitPage();
    buildStripPage();
    buildSoundPage();
    buildTicketPage();
    connectHandlers();
    connectPluginPage();

    // Comes after the connections, unlike the starting choices inside the pages, so a handler
    // connected to this button sees the change.
    pageButtons[0]->setChecked(true);
    // Later siblings lie on top in Qt, so without this the ticket page, created last, would cover
    // the folder page.
    pages[0]->raise();
}

// Two rows of the same make: caption, path, chooser and a button that opens the folder in
// Explorer. Suffix 0 in the object names is the fare data and suffix 1 the announcement data.
void OptionsWindow::buildFolderPage()
{
    QWidget* pg = pages[0];
    routeFolder.caption =
        plainLabel(pg, arrayName("Label3", 0), QStringLiteral("運賃データ(*.hy3)のあるフォルダー："), 18, 33, 190, 20);
    routeFolder.pathEdit = layout::text(pg, arrayName("Text2", 0), 31, 53, 443, 21);
    routeFolder.chooseButton = layout::button(pg, arrayName("Command3", 0), QStringLiteral("..."), 476, 52, 49, 24);
    routeFolder.openButton = layout::button(
        pg, arrayName("Command10", 0), QStringLiteral("上記運賃データの場所をエクスプローラで開く"), 33, 80, 295, 26);
    announcementFolder.caption = plainLabel(
        pg, arrayName("Label3", 1), QStringLiteral("放送用データ(*****Tp.csv)のあるフォルダー："), 19, 125, 251, 20);
    announcementFolder.pathEdit = layout::text(pg, arrayName("Text2", 1), 32, 142, 443, 21);
    announcementFolder.chooseButton =
        layout::button(pg, arrayName("Command3", 1), QStringLiteral("..."), 477, 141, 49, 24);
    announcementFolder.openButton =
        layout::button(pg, arrayName("Command10", 1), QStringLiteral("上記放送用データの場所をエクスプローラで開く"),
                       35, 169, 295, 26);
}

// The page has two independent halves: the ticket number labels on the left, governed by a check
// box, and the panel pictures on the right, governed by a pair of choices. Both start in the state
// where their detailed settings are out of use.
void OptionsWindow::buildPanelPage()
{
    QWidget* pg = pages[1];
    // The frame comes first so that the check box, which doubles as its title,
    // lies on top of its border and stays usable while the frame is disabled.
    ticketLabelsFrame = layout::frame(pg, QStringLiteral("Frame3"), QString(), 9, 20, 233, 259);
    // A disabled parent also disables the children created in it afterwards, so the colours, the
    // scheme list and the zero padding below start unavailable, in keeping with the unticked check
    // box.
    ticketLabelsFrame->setEnabled(false);
    autoTicketLabelsCheck =
        layout::check(pg, QStringLiteral("Check1"), QStringLiteral("整理券番号自動表示機能を使用"), 19, 21, 189, 14);
    autoTicketLabelsCheck->setAutoFillBackground(true); // hides the frame's border behind the caption

    ticketLabelsNote = plainLabel(
        ticketLabelsFrame, QStringLiteral("Label15"),
        QStringLiteral("※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。"), 7, 20,
        217, 38);
    labelColourCaption = plainLabel(ticketLabelsFrame, arrayName("Label4", 1),
                                    QStringLiteral("整理券番号のバックライトカラー(文字色)"), 10, 66, 210, 17);
    // Index 0, 1 and 2 stand for the backlight states OFF, ON1 and ON2 in these captions and in
    // labelColourButtons; statePictures on the right half uses the same order.
    labelColourStateCaptions[0] =
        plainLabel(ticketLabelsFrame, arrayName("Label4", 2), QStringLiteral("OFF："), 17, 84, 32, 17);
    labelColourButtons[0] = colourButton(ticketLabelsFrame, arrayName("Command5", 0), 11, 97, 64, 18, rgb(0x008000));
    labelColourStateCaptions[1] =
        plainLabel(ticketLabelsFrame, arrayName("Label4", 3), QStringLiteral("ON1："), 83, 85, 32, 17);
    labelColourButtons[1] = colourButton(ticketLabelsFrame, arrayName("Command5", 1), 81, 97, 64, 18, rgb(0x00C000));
    labelColourStateCaptions[2] =
        plainLabel(ticketLabelsFrame, arrayName("Label4", 4), QStringLiteral("ON2："), 154, 85, 32, 17);
    labelColourButtons[2] = colourButton(ticketLabelsFrame, arrayName("Command5", 2), 150, 97, 64, 18, rgb(0xC0FFC0));
    labelSchemeCaption =
        plainLabel(ticketLabelsFrame, arrayName("Label4", 5), QStringLiteral("整理券番号表示設定"), 7, 123, 131, 15);
    labelSchemeList = layout::combo(ticketLabelsFrame, QStringLiteral("Combo2"), 9, 142, 218, 20);
    zeroPadLabelsCheck = layout::check(ticketLabelsFrame, QStringLiteral("Check2"),
                                       QStringLiteral("数字が1桁の番号は頭に0を付け足す"), 11, 178, 214, 14);

    // Three levels of choice meet here: the pair directly in this frame picks automatic or
    // individual pictures, and each of the three frames inside has its own built-in or user pair.
    // They stay independent because exclusiveIn groups by direct parent.
    panelPictureFrame = layout::frame(pg, QStringLiteral("Frame4"), QStringLiteral("本体パネル"), 248, 19, 279, 260);
    autoPicturesChoice = optionButton(panelPictureFrame, arrayName("Option3", 0),
                                      QStringLiteral("内蔵しているパネルを自動で割り当てる"), 14, 15, 228, 13);
    perStatePicturesChoice =
        optionButton(panelPictureFrame, arrayName("Option3", 1), QStringLiteral("個別に設定する"), 14, 34, 104, 13);

    // Each picture frame: built-in and user-panel choices, the picture file, its chooser.
    struct PictureFrame {
        // UTF-8 text, converted with fromUtf8 when the frame is made.
        const char* caption;
        // The frame's place within panelPictureFrame; the positions in the fields below are
        // relative to this frame instead.
        int l, t, w, h;
        // Suffixes for the "Option3" object names, not an order on screen. With 0 and 1 taken by
        // the outer pair, the rows use 7 and 6, 3 and 2, 4 and 5, so each name from 0 to 7 occurs
        // once.
        int builtIn, user;
        int builtInL, builtInT, builtInW;
        int userL, userT, userW;
        int textL, textT, textW;
        int buttonL, buttonT;
    };
    // Heights and the chooser's width are the same for all rows and stand in the loop. In the ON1
    // row the path field starts at 7 and is 217 wide, ending at 224; the chooser starts at 228 and
    // is 28 wide, ending at 256, inside the frame's 261.
    static const PictureFrame pictures[3] = {
        {"バックライトOFF時の画像：", 10, 56, 261, 59, 7, 6, 15, 15, 68, 109, 15, 104, 7, 32, 215, 227, 31},
        {"ON1の画像：", 10, 121, 261, 63, 3, 2, 16, 18, 52, 110, 18, 104, 7, 34, 217, 228, 33},
        {"ON2の画像：", 10, 192, 262, 60, 4, 5, 17, 16, 52, 110, 15, 125, 7, 32, 216, 227, 32},
    };
    for (int i = 0; i < 3; ++i) {
        const PictureFrame& p = pictures[i];
        PictureRow& row = statePictures[size_t(i)];
        row.frame =
            layout::frame(panelPictureFrame, arrayName("Frame6", i), QString::fromUtf8(p.caption), p.l, p.t, p.w, p.h);
        row.builtInChoice = optionButton(row.frame, arrayName("Option3", p.builtIn), QStringLiteral("内蔵"), p.builtInL,
                                         p.builtInT, p.builtInW, 13);
        row.userChoice = optionButton(row.frame, arrayName("Option3", p.user), QStringLiteral("ユーザーパネル"),
                                      p.userL, p.userT, p.userW, 13);
        row.pathEdit = layout::text(row.frame, arrayName("txtSelectPanel", i), p.textL, p.textT, p.textW, 19);
        row.chooseButton =
            layout::button(row.frame, arrayName("Command6", i), QStringLiteral("..."), p.buttonL, p.buttonT, 28, 20);
        // Gives the row's pair a definite choice from the start, even while the row is hidden; an
        // exclusive group does not check a button by itself.
        row.builtInChoice->setChecked(true);
        // Disabled and hidden to match autoPicturesChoice, which is checked after the loop: with
        // automatic pictures the rows have nothing to set.
        row.frame->setEnabled(false);
        row.frame->hide();
    }
    autoPicturesChoice->setChecked(true);

    // The yellow band first: the note is drawn over it.
    pictureNoteBand = plainLabel(pg, QStringLiteral("Label12"), QString(), 28, 287, 336, 13);
    layout::setBack(pictureNoteBand, rgb(0xFFFF00));
    pictureNote =
        plainLabel(pg, arrayName("Label5", 1),
                   QStringLiteral("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きいパネルの場合、"
                                  "はみ出た部分（右・下）が切り取られます。逆に小さいパネルの場合は左上から表示され、"
                                  "余白部分はグレーになりますのでご注意ください。"),
                   18, 288, 498, 35);
}

// The upper frame sets the three digit colours with a live sample beside them; the lower one
// assigns information numbers to cells of the digital display. The cell and column lists get their
// entries in load(), not here.
void OptionsWindow::buildDigitPage()
{
    QWidget* pg = pages[2];
    digitColoursFrame = layout::frame(
        pg, arrayName("Frame5", 0),
        QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"), 10, 19, 514, 55);
    QWidget* colours = digitColoursFrame;
    digitBackCaption = plainLabel(colours, arrayName("Label6", 0), QStringLiteral("背景色："), 5, 30, 45, 15);
    digitBackButton = colourButton(colours, arrayName("Command8", 0), 47, 26, 65, 19, rgb(0x808080));
    digitUnlitCaption =
        plainLabel(colours, arrayName("Label6", 1), QStringLiteral("未発光時の文字色："), 116, 31, 105, 15);
    digitUnlitButton = colourButton(colours, arrayName("Command8", 1), 218, 25, 65, 19, rgb(0x969696));
    digitLitCaption = plainLabel(colours, arrayName("Label6", 2), QStringLiteral("発光時の文字色："), 289, 31, 92, 15);
    digitLitButton = colourButton(colours, arrayName("Command8", 2), 380, 27, 65, 19, rgb(0xF8D272));
    digitPreviewCaption = plainLabel(colours, arrayName("Label6", 3), QStringLiteral("プレビュー"), 452, 11, 57, 15);
    // The preview cell shows 123 in the three colours once the load handler
    // has drawn it.
    digitPreview = layout::place(new SegmentDigit, colours, QStringLiteral("Z_Degit1"), 453, 26, 52, 20);
    {
        // The sample starts with the same three colours as the buttons above. They are written in
        // both places, so a changed default has to be changed twice, or the sample and the buttons
        // disagree until paintDigitPreview next runs.
        SegmentDigit::Properties p;
        p.value = QStringLiteral("123");
        // The note at the foot of this page tells the user to double click a digital part to set
        // its digit shift and zero fill; this sample is no such part, so its dialog is switched
        // off.
        p.allowsSettingsDialog = false;
        p.backColor = rgb(0x808080);
        p.unlitColor = rgb(0x969696);
        p.litColor = rgb(0xF8D272);
        digitPreview->loadProperties(p);
    }

    infoDigitsFrame = layout::frame(pg, arrayName("Frame5", 1), QStringLiteral("情報用数字の設定"), 10, 83, 517, 204);
    QWidget* info = infoDigitsFrame;
    // The blanks in these captions leave room for the lists laid on top of them,
    // so each list is created after its check box.
    showStopNumberCheck = layout::check(info, arrayName("Check3", 0),
                                        QStringLiteral("停留所の順番（区間・個数）を、") + blanks(0, 6) + blanks(2, 0)
                                            + QStringLiteral("コマ目に表示する。"),
                                        19, 29, 340, 19);
    stopNumberCellList = layout::combo(info, arrayName("Combo4", 0), 191, 27, 55, 20);
    // Belongs to the first row although its suffix is 4: it qualifies the stop number and is of no
    // use without it, which is why it is disabled with the lists at the end.
    countStopsFromZeroCheck =
        layout::check(info, arrayName("Check3", 4), QStringLiteral("0から数える"), 373, 30, 83, 19);
    showTicketNumberCheck = layout::check(
        info, arrayName("Check3", 1),
        QStringLiteral("整理券番号を、") + blanks(2, 6) + QStringLiteral("コマ目に表示する。"), 19, 61, 294, 19);
    ticketNumberCellList = layout::combo(info, arrayName("Combo4", 1), 113, 60, 55, 20);
    showRouteNumberCheck = layout::check(
        info, arrayName("Check3", 2),
        QStringLiteral("系統番号を、") + blanks(2, 6) + QStringLiteral("コマ目に表示する。"), 19, 92, 294, 19);
    routeNumberCellList = layout::combo(info, arrayName("Combo4", 2), 102, 92, 55, 20);
    showColumnValueCheck =
        layout::check(info, arrayName("Check3", 3),
                      QStringLiteral("データの") + blanks(0, 3) + blanks(2, 5) + QStringLiteral("列目の値を、")
                          + blanks(2, 6) + QStringLiteral("コマ目に表示する。"),
                      19, 126, 361, 19);
    // This row has two lists with similar names: valueColumnList picks the column of the fare data
    // to read, columnValueCellList the cell that shows the value. Their suffixes, 4 and 3, run
    // against their order on screen.
    valueColumnList = layout::combo(info, arrayName("Combo4", 4), 94, 125, 55, 20);
    columnValueCellList = layout::combo(info, arrayName("Combo4", 3), 218, 124, 55, 20);
    infoDigitsNote =
        plainLabel(info, QStringLiteral("Label7"),
                   QStringLiteral("デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定してください。"
                                  "また、これら情報用数字は運賃の表示よりも優先されます。"),
                   18, 167, 455, 26);
    // The check boxes in front of these lists start unticked, so the lists start disabled. A list
    // added to a new row has to be added here as well.
    for (QComboBox* c :
         {stopNumberCellList, ticketNumberCellList, routeNumberCellList, columnValueCellList, valueColumnList})
        c->setEnabled(false);
    countStopsFromZeroCheck->setEnabled(false);
}

// Colours, font and weight of the stop name strip. As on the digit page, the two colour buttons
// carry the chosen colours themselves.
void OptionsWindow::buildStripPage()
{
    QWidget* pg = pages[3];
    stripBackCaption = plainLabel(pg, arrayName("Label8", 0), QStringLiteral("背景色："), 23, 27, 48, 16);
    stripBackButton = colourButton(pg, arrayName("Command9", 0), 67, 23, 85, 20, rgb(0x808080));
    stripLitCaption = plainLabel(pg, arrayName("Label8", 1), QStringLiteral("文字色："), 164, 26, 48, 16);
    stripLitButton = colourButton(pg, arrayName("Command9", 1), 209, 22, 85, 20, rgb(0xFFFF00));
    stripFontCaption = plainLabel(pg, QStringLiteral("Label9"), QStringLiteral("フォントオプション："), 25, 67, 95, 17);
    stripFontList = layout::combo(pg, QStringLiteral("Combo3"), 127, 64, 251, 20);
    // Has to come before the index is set to -1: adding entries to an empty combo box selects the
    // first one. Whoever reads the index must be ready for -1.
    stripFontList->addItems(
        {QStringLiteral("ゴシック体"), QStringLiteral("明朝体"), QStringLiteral("漢字はゴシック、それ以外は明朝"),
         QStringLiteral("漢字は明朝、それ以外はゴシック"), QStringLiteral("英数字はゴシック、それ以外は明朝")});
    stripFontList->setCurrentIndex(-1); // no font option is chosen until the user picks one
    stripBoldCheck = layout::check(pg, QStringLiteral("Check4"), QStringLiteral("太字（表示の不具合はサポート対象外）"),
                                   135, 93, 240, 14);
}

// Two sounds that stand alone at the top, then two tabs whose frames share one rectangle. The
// frames are built alike: a playback frame, a sound for all cases, and three sounds picked by a
// value from 1 to 3.
void OptionsWindow::buildSoundPage()
{
    QWidget* pg = pages[4];
    // Sound rows keep their place in the settings record's numbering (2 is not used).
    auto soundRow = [](SoundRow& row, QWidget* parent, int i, int textL, int textT, int textW, int buttonL,
                       int buttonT) {
        // The suffix i ties a row to its number in the settings record: 0 route set, 1 reset, 3 to
        // 6 before announcements, 7 to 10 stepping. The caption is left to the caller, and
        // stepSound and preAnnouncementSound get none because the option button beside them says
        // what they are.
        row.pathEdit = layout::text(parent, arrayName("txtSelectSound", i), textL, textT, textW, 19);
        row.chooseButton =
            layout::button(parent, arrayName("cmdSelectSound", i), QStringLiteral("..."), buttonL, buttonT, 29, 22);
    };

    routeSetSound.caption =
        plainLabel(pg, arrayName("Label1", 0), QStringLiteral("系統設定時のサウンド："), 15, 21, 121, 18);
    soundRow(routeSetSound, pg, 0, 138, 19, 359, 500, 18);
    resetSound.caption =
        plainLabel(pg, arrayName("Label1", 1), QStringLiteral("リセット時のサウンド："), 17, 48, 121, 18);
    soundRow(resetSound, pg, 1, 138, 45, 359, 500, 44);
    // The tabs and their frames share suffixes: 1 for stepping and 0 for announcements, in
    // "Option5" as in "Frame2". The tabs sit directly on the page, so they form a group of their
    // own.
    stepSoundsTab =
        graphicalOption(pg, arrayName("Option5", 1), QStringLiteral("送り・戻し時のサウンド..."), 14, 72, 177, 25);
    preAnnouncementSoundsTab =
        graphicalOption(pg, arrayName("Option5", 0), QStringLiteral("放送前のサウンド..."), 191, 72, 177, 25);

    // Stepping sounds.
    stepSoundsFrame =
        layout::frame(pg, arrayName("Frame2", 1), QStringLiteral("送り・戻し時のサウンド"), 12, 102, 515, 195);
    QWidget* step = stepSoundsFrame;
    // The playback choices need this frame for more than looks. Placed directly in stepSoundsFrame
    // they would join the group of the choices below, and picking a playback mode would clear the
    // choice between "always" and "by column".
    stepPlaybackFrame = layout::frame(step, QStringLiteral("Frame8"), QStringLiteral("再生方法"), 11, 15, 492, 44);
    stepSoundWaitChoice =
        optionButton(stepPlaybackFrame, arrayName("Option6", 0),
                     QStringLiteral("同期再生(サウンドが完全に再生された後で運賃切り替え)"), 12, 14, 246, 27);
    stepSoundOverlapChoice =
        optionButton(stepPlaybackFrame, arrayName("Option6", 1),
                     QStringLiteral("非同期再生(サウンドを再生しながら運賃切り替え)"), 271, 14, 208, 26);
    // The "Option2" numbering runs on across both tabs, 0 and 1 here and 2 and 3 in the other
    // frame, but the exclusion does not: each frame keeps its own choice.
    stepSoundAlwaysChoice =
        optionButton(step, arrayName("Option2", 0), QStringLiteral("常に右記のサウンドを鳴らす"), 11, 68, 168, 14);
    soundRow(stepSound, step, 7, 175, 63, 305, 482, 62);
    stepSoundByColumnChoice =
        optionButton(step, arrayName("Option2", 1),
                     QStringLiteral("運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす"
                                    "（指定した列のデータの内容が1～3以外の場合はサウンドは鳴りません）"),
                     11, 85, 489, 30);
    // The blanks make the caption wrap so that the column list, laid on top of
    // it, sits between "運賃データの" and "列目".
    stepColumnCaption =
        layout::place(new BlankWrappingLabel(QStringLiteral("運賃データの") + blanks(24, 9) + QStringLiteral("列目")
                                             + blanks(21, 0) + QStringLiteral("のデータが、")),
                      step, arrayName("Label1", 2), 11, 120, 88, 65);
    // This label is not made by plainLabel, because it needs its own wrapping class, so the plain
    // text format is set here.
    stepColumnCaption->setTextFormat(Qt::PlainText);
    stepColumnCaption->setWordWrap(true);
    stepColumnCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Created after the caption and therefore above it. The caption spans 120 to 185 from the top,
    // and the list at 141 falls in the gap the blanks leave. Its entries, the column numbers, come
    // in load().
    stepSoundColumnList = layout::combo(step, QStringLiteral("Combo1"), 16, 141, 56, 20);
    // Position in the array is the column's value less one, and the record number is the value
    // plus 7: value 3 uses stepSoundsByValue[2], row 10.
    stepSoundsByValue[0].caption =
        plainLabel(step, arrayName("Label1", 3), QStringLiteral("「1」の場合"), 107, 121, 58, 18);
    soundRow(stepSoundsByValue[0], step, 8, 167, 118, 309, 479, 117);
    stepSoundsByValue[1].caption =
        plainLabel(step, arrayName("Label1", 4), QStringLiteral("「2」の場合"), 107, 146, 57, 18);
    soundRow(stepSoundsByValue[1], step, 9, 167, 143, 309, 479, 143);
    stepSoundsByValue[2].caption =
        plainLabel(step, arrayName("Label1", 5), QStringLiteral("「3」の場合"), 107, 170, 59, 18);
    soundRow(stepSoundsByValue[2], step, 10, 168, 168, 308, 479, 168);

    // Pre-announcement sounds.
    preAnnouncementSoundsFrame = layout::frame(
        pg, arrayName("Frame2", 0),
        QStringLiteral("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。"), 12, 102,
        515, 195);
    QWidget* pre = preAnnouncementSoundsFrame;
    // Has its own group for the same reason as the playback frame of the stepping sounds.
    preAnnouncementPlaybackFrame =
        layout::frame(pre, QStringLiteral("Frame9"), QStringLiteral("再生方法"), 17, 16, 486, 48);
    preAnnouncementWaitChoice =
        optionButton(preAnnouncementPlaybackFrame, arrayName("Option7", 0),
                     QStringLiteral("同期再生(サウンドが完全に再生された後で放送開始)"), 13, 15, 240, 27);
    preAnnouncementOverlapChoice =
        optionButton(preAnnouncementPlaybackFrame, arrayName("Option7", 1),
                     QStringLiteral("非同期再生(サウンドを再生しながら放送開始)"), 267, 15, 209, 28);
    preAnnouncementAlwaysChoice =
        optionButton(pre, arrayName("Option2", 2), QStringLiteral("常に右記のサウンドを鳴らす"), 8, 73, 168, 14);
    soundRow(preAnnouncementSound, pre, 3, 172, 68, 305, 479, 67);
    preAnnouncementByFlagChoice =
        optionButton(pre, arrayName("Option2", 3),
                     QStringLiteral("放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす"
                                    "（フラグの内容が1～3以外の場合はサウンドは鳴りません）"),
                     8, 93, 494, 25);
    // Flag values map as the column values do, but with the record number at the flag plus 3: flag
    // 1 uses preAnnouncementSoundsByFlag[0], row 4, and flag 3 uses row 6.
    preAnnouncementSoundsByFlag[0].caption =
        plainLabel(pre, arrayName("Label1", 9), QStringLiteral("「1」の場合"), 7, 127, 61, 18);
    soundRow(preAnnouncementSoundsByFlag[0], pre, 4, 67, 123, 409, 479, 120);
    preAnnouncementSoundsByFlag[1].caption =
        plainLabel(pre, arrayName("Label1", 10), QStringLiteral("「2」の場合"), 7, 149, 57, 18);
    soundRow(preAnnouncementSoundsByFlag[1], pre, 5, 67, 145, 409, 479, 143);
    preAnnouncementSoundsByFlag[2].caption =
        plainLabel(pre, arrayName("Label1", 11), QStringLiteral("「3」の場合"), 7, 171, 59, 18);
    soundRow(preAnnouncementSoundsByFlag[2], pre, 6, 67, 168, 409, 479, 166);

    // A child of the page, not of the announcement frame, and placed at 300, below the frames' end
    // at 102 + 195 = 297. It stays in view whichever tab is in front.
    preAnnouncementNote =
        plainLabel(pg, arrayName("Label1", 7),
                   QStringLiteral("「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、"
                                  "あらかじめご了承ください。"),
                   17, 300, 416, 30);

    // The two playback defaults differ: the fare display changes while a stepping sound is still
    // playing, whereas an announcement waits until the sound before it has finished. Each of the
    // four groups gets one checked choice here.
    stepSoundOverlapChoice->setChecked(true);
    stepSoundAlwaysChoice->setChecked(true);
    preAnnouncementWaitChoice->setChecked(true);
    preAnnouncementAlwaysChoice->setChecked(true);
    stepSoundsTab->setChecked(true);
    // The announcement frame was created later and would cover this one, although the stepping tab
    // is the one checked.
    stepSoundsFrame->raise();
}

// The check box at the top governs the two frames below it. Both are built disabled and hidden,
// which agrees with the box being unticked at the start.
void OptionsWindow::buildTicketPage()
{
    QWidget* pg = pages[5];
    ticketPreviewCheck = layout::check(pg, QStringLiteral("chkUseSeiriPrev"),
                                       QStringLiteral("整理券プレビュー機能を使用する"), 22, 15, 214, 19);

    ticketPluginFrame =
        layout::frame(pg, QStringLiteral("Frame10"), QStringLiteral("整理券プラグイン設定"), 10, 36, 516, 176);
    ticketPluginCaption =
        plainLabel(ticketPluginFrame, QStringLiteral("Label2"),
                   QStringLiteral("整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）："),
                   14, 18, 423, 14);
    ticketPluginEdit = layout::text(ticketPluginFrame, QStringLiteral("txtSeiriPlgDir"), 15, 31, 415, 20);
    ticketPluginChooseButton =
        layout::button(ticketPluginFrame, QStringLiteral("Command1"), QStringLiteral("..."), 431, 31, 35, 20);
    // The clear button used to be the letter "r" of a symbol face that draws it
    // as a cross; the cross character itself in the default face shows the same.
    ticketPluginClearButton =
        layout::button(ticketPluginFrame, QStringLiteral("Command11"), QStringLiteral("\u00D7"), 469, 31, 35, 20);
    ticketPluginClearButton->setFont(faces::uiFont());
    pluginPropertiesCaption = plainLabel(ticketPluginFrame, QStringLiteral("Label11"),
                                         QStringLiteral("上記プラグインのプロパティ："), 13, 54, 182, 14);
    pluginPropertiesList = layout::list(ticketPluginFrame, QStringLiteral("List1"), 6, 68, 301, 100);
    pluginNotesCaption = plainLabel(ticketPluginFrame, QStringLiteral("Label13"),
                                    QStringLiteral("上記プラグインの特記事項："), 311, 54, 188, 14);
    pluginNotesText =
        layout::place(new QPlainTextEdit, ticketPluginFrame, QStringLiteral("txtPlginComment"), 311, 67, 197, 101);
    // Read-only instead of disabled, so that long notes from a plug-in can still be scrolled and
    // selected.
    pluginNotesText->setReadOnly(true);
    pluginNotesText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette p = pluginNotesText->palette();
        // The window's grey in place of the usual white field marks the text as not editable. The
        // palette is a changed copy of the field's own, so its other roles stay as they were.
        p.setColor(QPalette::Base, oleToColor(rgb(0xC0C0C0)));
        pluginNotesText->setPalette(p);
    }
    ticketPluginFrame->setEnabled(false);
    ticketPluginFrame->hide();

    ticketDateFrame = layout::frame(
        pg, QStringLiteral("Frame7"),
        QStringLiteral("日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"), 10, 219, 516, 109);
    // Three ways to date a ticket, one group in this frame. By the captions, a ticket printed at
    // 00:10 after the route was set at 23:50 carries the new day with this first choice and the
    // old day with the second.
    systemDateChoice = optionButton(ticketDateFrame, arrayName("Option4", 0),
                                    QStringLiteral("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"),
                                    16, 16, 390, 16);
    routeSetDateChoice =
        optionButton(ticketDateFrame, arrayName("Option4", 1),
                     QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"), 16, 37, 377, 16);
    routeSetDateNote =
        plainLabel(ticketDateFrame, QStringLiteral("Label14"),
                   QStringLiteral("系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の"
                                  "日付変更を行いません。"),
                   36, 54, 463, 25);
    fixedDateChoice =
        optionButton(ticketDateFrame, arrayName("Option4", 2), QStringLiteral("右記の日付に固定"), 16, 85, 133, 16);
    // Empty until load() puts in today's date. It is a label drawn as a sunken field, so a date
    // cannot be typed into it; chooseDateButton stands next to it for that.
    fixedDateLabel = plainLabel(ticketDateFrame, QStringLiteral("Label10"), QString(), 149, 84, 89, 19);
    fixedDateLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fixedDateLabel->setLineWidth(1);
    fixedDateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Keeps a date such as 2024/01/31 on one line in the narrow field.
    fixedDateLabel->setWordWrap(false);
    chooseDateButton =
        layout::button(ticketDateFrame, QStringLiteral("Command7"), QStringLiteral("日付選択..."), 242, 83, 78, 21);
    systemDateChoice->setChecked(true);
    ticketDateFrame->setEnabled(false);
    ticketDateFrame->hide();
}

// Second stage of the set-up, to be run once after construction. It appends to the lists and
// connects to the model without clearing anything first, so a second call would double the entries
// and the connection.
void OptionsWindow::load()
{
    // Hidden, the window shows the options in force as they change (a
    // settings load, the first run's samples); open, the commit is its own OK.
    connect(&model_, &OptionsModel::committed, this, [this](const Options&, const Options& after) {
        // While the window is open its controls may hold edits that are not committed yet, and
        // refilling them from a commit would overwrite those.
        if (!isVisible())
            showOptions(after);
    });
    digitPreview->setDigitSize(0);
    // valueColumnList is left out on purpose: it lists data columns, not display cells, and is
    // filled below. In these lists the entry at index i reads i + 1, so index 0 is cell 1.
    for (QComboBox* cells : {stopNumberCellList, ticketNumberCellList, routeNumberCellList, columnValueCellList}) {
        for (int i = 1; i <= settings::kCellCount; ++i)
            cells->addItem(QString::number(i));
        cells->setCurrentIndex(0);
    }
    // Both column lists offer the same range, again starting from 1: column 150 is at index 149.
    for (int i = 1; i <= 150; ++i) {
        stepSoundColumnList->addItem(QString::number(i));
        valueColumnList->addItem(QString::number(i));
    }
    stepSoundColumnList->setCurrentIndex(0);
    valueColumnList->setCurrentIndex(0);
    fillLabelSchemes();
    // A starting value, so the fixed date is never blank before options are shown or a date is
    // chosen.
    fixedDateLabel->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
}

// Fills the list of numbering schemes. Each entry is the start of the sequence, a blank and its
// last number; the first also gets the mark of the default, reading "1,2,3... 24 （既定の表示）". The
// entries are appended, so this too is for one call.
void OptionsWindow::fillLabelSchemes()
{
    struct Scheme {
        // The beginning of the sequence as the user reads it, in UTF-8.
        const char* piece;
        // The number the sequence ends with, which depends on how it begins.
        int last;
    };
    // Each scheme comes to 24 labels, and the last number follows from that. Counting from 1 ends
    // at 24 and from 0 at 23; a special first label followed by 1, 2... leaves 23 numbers and ends
    // at 23, while one followed by 2, 3... ends at 24. A new scheme should keep this count.
    static const Scheme schemes[12] = {
        {"1,2,3...", 24},           {"0,1,2...", 23},           {"「なし」、1,2...", 23},   {"「なし」、2,3...", 24},
        {"「無券」、1,2...", 23},   {"「無券」、2,3...", 24},   {"「券なし」、1,2...", 23}, {"「券なし」、2,3...", 24},
        {"「券無し」、1,2...", 23}, {"「券無し」、2,3...", 24}, {"(無地)、1,2...", 23},     {"(無地)、2,3...", 24},
    };
    for (int i = 0; i < 12; ++i) {
        QString item = QString::fromUtf8(schemes[i].piece) + u' ' + QString::number(schemes[i].last);
        if (i == 0)
            item += QStringLiteral(" （既定の表示）");
        labelSchemeList->addItem(item);
    }
    labelSchemeList->setCurrentIndex(0);
}

// The one way out of the window, used by the OK button and by closeEvent: the edits are gathered
// from the controls and committed as a whole.
void OptionsWindow::onOkClicked()
{
    // Committed before hiding: the window is still visible when the model reports the commit, so
    // the slot set up in load() does not refill the controls from the options they have just
    // supplied.
    model_.commit(editedOptions());
    // Hides instead of closing. close() would lead to closeEvent, which calls this method again
    // and would commit a second time. The window object and its controls live on for the next
    // opening.
    hide();
}

void OptionsWindow::showEvent(QShowEvent* event)
{
    // The same window is hidden and shown again, so this event comes at every opening. The flag
    // limits the fitting to the first one; later shows find captions that are already fitted.
    if (!captionsFitted_) {
        captionsFitted_ = true;
        captionfit::fitCaptions(this);
    }
    QWidget::showEvent(event);
}

// Closing counts as OK, so the edits are kept and there is no way to cancel them here. The title
// bar is requested without a close button, but a close can still arrive from the keyboard or the
// system.
void OptionsWindow::closeEvent(QCloseEvent* event)
{
    // OK hides the window itself; the close goes no further.
    event->ignore();
    // Comes after the event is ignored, so Qt does no closing of its own and the hiding is done by
    // onOkClicked. A caller of close() gets false back although the window has gone from the
    // screen.
    onOkClicked();
}

// Brings the sample digits in line with the three colour buttons, which hold the colours being
// edited. It has to run after any change to those buttons, since the sample does not follow them
// by itself.
void OptionsWindow::paintDigitPreview()
{
    digitPreview->setBackColor(digitBackButton->backColor());
    digitPreview->setUnlitColor(digitUnlitButton->backColor());
    digitPreview->setLitColor(digitLitButton->backColor());
}
