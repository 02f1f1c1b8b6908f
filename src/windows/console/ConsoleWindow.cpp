// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/console/ConsoleWindow.h"

#include "platform/CaptionFit.h"
#include "windows/console/ConsoleKeys.h"
#include "platform/Faces.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "controls/StopNameStrip.h"
#include "formats/RtError.h"
#include "windows/panel/PanelWindow.h"
#include "windows/panel/StopFace.h"
#include "windows/panel/PanelLook.h"
#include "formats/OptionsModel.h"
#include "platform/RecordControls.h"
#include "formats/SettingsRecord.h"
#include "sound/SoundChannels.h"
#include "sound/AnnouncementTape.h"

#include "companion/Companion.h"
#include "ticket/TicketPlugin.h"
#include "controls/SegmentDigit.h"
#include "formats/RouteData.h"
#include "formats/WindowsPath.h"
#include "formats/FileRead.h"
#include "platform/Modal.h"

#include <QCloseEvent>
#include <QPointer>
#include <QDate>
#include <QTime>

namespace {
const QString kGothic = QStringLiteral("ＭＳ ゴシック");
const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
constexpr OleColor kBlack = rgb(0x000000);
constexpr OleColor kWhite = rgb(0xFFFFFF);
constexpr OleColor kYellow = rgb(0xFFFF00);

QGroupBox* blackFrame(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    QGroupBox* f = layout::frame(parent, name, caption, l, t, w, h);
    layout::setBack(f, kBlack);
    return f;
}

QLabel* colouredLabel(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h,
                      OleColor fore, Qt::Alignment align)
{
    QLabel* lb = layout::label(parent, name, caption, l, t, w, h);
    layout::setFore(lb, fore);
    lb->setAlignment(align | Qt::AlignTop);
    return lb;
}

QListWidget* digitList(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    QListWidget* lw = layout::list(parent, name, l, t, w, h);
    lw->setFont(faces::font(kGothic, 12.75));
    // Before the items: a policy changed after them lays all ten out at once,
    // hidden or not. The ten digits are of one size (the face's digits share
    // one advance), so the list measures one of them, not each.
    lw->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lw->setUniformItemSizes(true);
    for (int d = 0; d <= 9; ++d)
        lw->addItem(QString::number(d));
    // No digit chosen, set through the view: a list whose current item was
    // never set makes its first item current when it gains the focus (the
    // window's activation, Tab), and that change would run the digit's click
    // with nobody choosing a digit. setCurrentRow leaves the list unset.
    lw->setCurrentIndex(QModelIndex());
    return lw;
}
} // namespace

ConsoleWindow::ConsoleWindow(ConsoleHost& prog, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      prog_(prog)
{
    setObjectName(QStringLiteral("frmCtl"));
    setWindowTitle(QStringLiteral("集中操作盤"));
    setFixedSize(kClientWidth, kClientHeight);
    layout::setBack(this, kBlack);

    // The list panel is built first so that the keypad panel lies in front of it.
    buildListPanel();
    buildKeypadPanel();
    buildRightSide();
    connectHandlers();
    setTooltips();
    captionfit::fitCaptions(this);
    // Only the front panel shows.
    sendPanelToBack(backPanel);
}

void ConsoleWindow::setTooltips()
{
    for (const consolekeys::Binding& b : consolekeys::table())
        consolekeys::button(*this, b.control)->setToolTip(consolekeys::tooltip(b.control));
    showNextAnnouncement();
    // Enter presses this one while the lists are in front.
    listResetButton->setToolTip(
        QStringLiteral("リセット：選んだ系統・区間で系統設定（%1）")
            .arg(consolekeys::keyNames(*consolekeys::bindingOf(consolekeys::Control::Reset))));
    for (QListWidget* list : routeDigitLists)
        list->setToolTip(QStringLiteral("系統番号の1桁"));
    for (QListWidget* list : sectionDigitLists)
        list->setToolTip(QStringLiteral("区間の1桁"));
    scrollSpeedBar->setToolTip(QStringLiteral("停留所名のスクロール速度"));
    scrollPauseBar->setToolTip(QStringLiteral("スクロールの前に止まる時間（ミリ秒）"));
    optionsButton->setToolTip(QStringLiteral("オプション画面を開く"));
    versionButton->setToolTip(QStringLiteral("バージョン情報"));
    companyList->setToolTip(QStringLiteral("整理券に印字する会社名"));
    ticketPreview->setToolTip(QStringLiteral("整理券プレビュー（右クリックでコピー）"));
}

namespace {
// Both リセット are one control to the queue: the route is set once, from the
// entry as the keys before the last press left it.
const char kResetGroup = 0;
} // namespace

void ConsoleWindow::connectHandlers()
{
    // Every handler of a console action runs through the queue: an action of
    // its own when nothing runs, else within the running one (its own click).
    auto whenClicked = [this](QAbstractButton* b, std::function<void()> handler) {
        connect(b, &QAbstractButton::clicked, this, [this, b, handler] {
            emit controlClicked(b);
            actionQueue.run(handler);
        });
    };
    for (int i = 0; i < 12; ++i)
        whenClicked(keypadKeys[i], [this, i] { onKeypadKey(i); });
    // A list's Click follows its selection, also when the selection is set from code.
    for (QListWidget* list : routeDigitLists)
        connect(list, &QListWidget::currentRowChanged, this, [this] { actionQueue.run([this] { onRouteDigitChosen(); }); });
    for (QListWidget* list : sectionDigitLists)
        connect(list, &QListWidget::currentRowChanged, this,
                [this] { actionQueue.run([this] { onSectionDigitChosen(); }); });
    digitListPanel->installEventFilter(this);
    keypadPanel->installEventFilter(this);
    whenClicked(listResetButton, [this] { setRoute(EntryPanel::DigitLists); });
    whenClicked(keypadResetButton, [this] { setRoute(EntryPanel::Keypad); });
    whenClicked(stepBackButton, [this] { stepBack(); });
    whenClicked(stepForwardButton, [this] { stepForward(); });
    for (HScrollBar* bar : {scrollSpeedBar, scrollPauseBar})
        connect(bar, &HScrollBar::logicalValueChanged, this, &ConsoleWindow::onScrollBarChanged);
    connect(clearDisplayButton, &QAbstractButton::toggled, this,
            [this] { actionQueue.run([this] { onClearDisplayToggled(); }); });
    for (int i = 0; i < 3; ++i) {
        connect(backlightButtons[i], &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                actionQueue.run([this, i] { setBacklight(Backlight(i)); });
        });
    }
    // The toggles act as they change, before their click ends; told at the click.
    for (QAbstractButton* toggle : std::initializer_list<QAbstractButton*>{
             clearDisplayButton, backlightButtons[0], backlightButtons[1], backlightButtons[2], lateNightFareCheck})
        connect(toggle, &QAbstractButton::clicked, this, [this, toggle] { emit controlClicked(toggle); });
    whenClicked(tapeNextButton, [this] { onTapeNext(); });
    whenClicked(tapeBackButton, [this] { onTapeBack(); });
    whenClicked(tapeStopButton, [this] { prog_.tape().stop(); });
    whenClicked(tapeAdjustButton, [this] { prog_.tape().adjust(this); });
    whenClicked(optionsButton, [this] { openOptions(); });
    whenClicked(versionButton, [this] { showVersion(); });
    connectPreviewPane();
    connectTape();

    // How presses join while they wait (ActionQueue.h), and the controls
    // whose clicks wait as presses while an action runs.
    using J = ActionQueue::Joins;
    for (GraphicalButton* key : keypadKeys)
        pressables_.push_back({key, key, J::InTurn});
    for (QPushButton* reset : {keypadResetButton, listResetButton})
        pressables_.push_back({reset, &kResetGroup, J::Latest});
    for (QAbstractButton* once : std::initializer_list<QAbstractButton*>{
             stepBackButton, stepForwardButton, tapeBackButton, tapeNextButton, tapeStopButton, tapeAdjustButton,
             optionsButton, versionButton})
        pressables_.push_back({once, once, J::Once});
    for (QAbstractButton* toggle : std::initializer_list<QAbstractButton*>{clearDisplayButton, lateNightFareCheck})
        pressables_.push_back({toggle, toggle, J::Toggle});
    for (GraphicalButton* light : backlightButtons)
        pressables_.push_back({light, backlightFrame, J::Latest});
    for (const Pressable& p : pressables_)
        actionQueue.gate(p.control, p.group, p.joins);
    for (QListWidget* list : routeDigitLists)
        actionQueue.gate(list);
    for (QListWidget* list : sectionDigitLists)
        actionQueue.gate(list);
}

void ConsoleWindow::press(QAbstractButton* control)
{
    QPointer<QAbstractButton> target = control;
    const auto click = [target] {
        if (target)
            target->click();
    };
    for (const Pressable& p : pressables_) {
        if (p.control == control) {
            actionQueue.press(p.group, p.joins, click);
            return;
        }
    }
    actionQueue.press(control, ActionQueue::Joins::Once, click);
}

void ConsoleWindow::buildKeypadPanel()
{
    QGroupBox* f = keypadPanel = blackFrame(this, arrayName("Frame1", 1), QString(), 2, -4, 133, 175);

    keypadDisplay = layout::label(f, QStringLiteral("Label9"), QString(), 17, 11, 103, 22);
    keypadDisplay->setFrameShape(QFrame::Box);
    layout::setFore(keypadDisplay, kWhite);

    const QFont digitFont = faces::font(kGothic, 14.25);
    const OleColor orange = rgb(0xFF8000);
    keyedRoute = colouredLabel(f, arrayName("Label2", 0), QString(), 15, 12, 54, 21, orange, Qt::AlignRight);
    keyedSeparator =
        colouredLabel(f, arrayName("Label2", 1), QStringLiteral("-"), 75, 12, 10, 10, orange, Qt::AlignRight);
    layout::setBack(keyedSeparator, kBlack);
    keyedSection = colouredLabel(f, arrayName("Label2", 2), QString(), 86, 12, 31, 18, orange, Qt::AlignRight);
    for (QLabel* lb : {keyedRoute, keyedSeparator, keyedSection}) {
        lb->setFont(digitFont);
        lb->setWordWrap(false);
    }

    // Keys 7 8 9 / 4 5 6 / 1 2 3 / 0 系統 区間.
    const int lefts[3] = {22, 54, 86};
    const int tops[3] = {38, 65, 93};
    const QFont keyFont = faces::font(kPGothic, 15.75, true);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            int digit = 7 - 3 * row + col;
            auto* b = layout::graphical(f, arrayName("CommandButton1", digit), QString::number(digit), lefts[col],
                                        tops[row], 30, 26, rgb(0xE0E0E0));
            b->setFont(keyFont);
            keypadKeys[digit] = b;
        }
    }
    keypadKeys[0] =
        layout::graphical(f, arrayName("CommandButton1", 0), QStringLiteral("0"), 22, 121, 30, 27, rgb(0xE0E0E0));
    keypadKeys[0]->setFont(keyFont);
    const QFont modeFont = faces::font(kPGothic, 8.25);
    keypadKeys[10] =
        layout::graphical(f, arrayName("CommandButton1", 10), QStringLiteral("系統"), 54, 121, 30, 26, kYellow);
    keypadKeys[11] =
        layout::graphical(f, arrayName("CommandButton1", 11), QStringLiteral("区間"), 86, 121, 30, 26, kYellow);
    keypadKeys[10]->setFont(modeFont);
    keypadKeys[11]->setFont(modeFont);

    keypadResetButton = layout::button(f, arrayName("Command1", 1), QStringLiteral("リセット"), 22, 150, 92, 21);
}

void ConsoleWindow::buildListPanel()
{
    QGroupBox* f = digitListPanel = blackFrame(this, arrayName("Frame1", 0), QString(), 2, -4, 133, 175);

    listPanelTitle = colouredLabel(f, QStringLiteral("Label5"), QStringLiteral("系統設定"), 15, 17, 102, 25, kWhite,
                                   Qt::AlignHCenter);
    listPanelTitle->setFont(faces::font(kPGothic, 14.25));
    routeListsCaption =
        colouredLabel(f, QStringLiteral("Label6"), QStringLiteral("系　統"), 16, 47, 47, 16, kWhite, Qt::AlignHCenter);
    layout::setBack(routeListsCaption, kBlack);
    sectionListsCaption =
        colouredLabel(f, QStringLiteral("Label7"), QStringLiteral("区間"), 95, 47, 24, 16, kWhite, Qt::AlignLeft);
    layout::setBack(sectionListsCaption, kBlack);

    // Each later route list covers the right part of the one before, as on the console.
    const int routeLefts[5] = {6, 19, 32, 45, 58};
    for (int i = 0; i < 5; ++i)
        routeDigitLists[i] = digitList(f, arrayName("List2", i), routeLefts[i], 61, 31, 21);
    listSeparator = layout::place(new PictureBox, f, QStringLiteral("Picture1"), 71, 55, 11, 31);
    listSeparator->setBackColor(kBlack);
    const int sectionLefts[3] = {82, 98, 114};
    for (int i = 0; i < 3; ++i)
        sectionDigitLists[i] = digitList(f, arrayName("List3", i), sectionLefts[i], 61, 15, 21);

    listResetButton = layout::button(f, arrayName("Command1", 0), QStringLiteral("リセット"), 7, 97, 123, 21);
}

void ConsoleWindow::buildRightSide()
{
    clearDisplayButton =
        layout::graphical(this, QStringLiteral("Check1"), QStringLiteral("表示消去"), 142, 5, 85, 25, rgb(0xF0F0F0));
    clearDisplayButton->setCheckable(true);
    clearDisplayButton->setEnabled(false);

    stepBackButton =
        layout::graphical(this, arrayName("Command2", 0), QStringLiteral("データ戻し"), 138, 33, 43, 50, kYellow);
    stepForwardButton =
        layout::graphical(this, arrayName("Command2", 1), QStringLiteral("データ送り"), 182, 33, 46, 50, kYellow);
    stepBackButton->setEnabled(false);
    stepForwardButton->setEnabled(false);

    tapeFrame = layout::frame(this, QStringLiteral("grpZ_Tape"), QStringLiteral("音合使用不可"), 139, 84, 86, 85);
    layout::setBack(tapeFrame, rgb(0x969696));
    layout::setFore(tapeFrame, kYellow);
    tapeFrame->setEnabled(false);
    const OleColor green = rgb(0x00C000);
    tapeBackButton =
        layout::graphical(tapeFrame, QStringLiteral("cmdTapeBack"), QStringLiteral("戻し"), 5, 15, 39, 46, green);
    tapeNextButton =
        layout::graphical(tapeFrame, QStringLiteral("cmdTapeNext"), QStringLiteral("送り"), 44, 15, 38, 46, green);
    tapeStopButton = layout::button(tapeFrame, QStringLiteral("cmdTapeStop"), QStringLiteral("■"), 5, 62, 39, 20);
    tapeAdjustButton = layout::button(tapeFrame, QStringLiteral("cmdTapeSet"), QStringLiteral("調整"), 44, 62, 38, 20);
    setTapeButtonsEnabled(false);

    backlightFrame = blackFrame(this, QStringLiteral("Frame2"), QStringLiteral("バックライト"), 231, 4, 113, 48);
    layout::setFore(backlightFrame, kWhite);
    // Three push-faced option buttons side by side under the frame's caption.
    const char* lightCaptions[3] = {"OFF", "ON1", "ON2"};
    const OleColor lightFores[3] = {rgb(0x000000), rgb(0xFF0000), rgb(0x0000FF)};
    for (int i = 0; i < 3; ++i) {
        GraphicalButton* b =
            layout::graphical(backlightFrame, arrayName("Option4", i), QString::fromLatin1(lightCaptions[i]),
                              5 + 35 * i, 16, 34, 27, rgb(0xF0F0F0));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setForeColor(lightFores[i]);
        backlightButtons[i] = b;
    }
    backlightButtons[0]->setChecked(true);

    scrollFrame = blackFrame(this, QStringLiteral("Frame6"), QString(), 230, 52, 115, 94);
    scrollSpeedCaption = colouredLabel(scrollFrame, arrayName("Label3", 0), QStringLiteral("ｽｸﾛｰﾙ速度"), 4, 10, 65, 14,
                                       kWhite, Qt::AlignHCenter);
    scrollSpeedValue = colouredLabel(scrollFrame, arrayName("Label1", 0), QStringLiteral("1"), 70, 9, 38, 16,
                                     rgb(0xFFC080), Qt::AlignRight);
    scrollSpeedBar = layout::place(new HScrollBar(panellook::kScrollSpeedMax, panellook::kScrollSpeedMin, panellook::kScrollSpeedMin), scrollFrame, arrayName("HScroll1", 0), 8, 27, 96, 12);
    scrollPauseCaption = colouredLabel(scrollFrame, arrayName("Label3", 1), QStringLiteral("ｽｸﾛｰﾙ間隔"), 4, 43, 64, 14,
                                       kWhite, Qt::AlignHCenter);
    scrollPauseValue = colouredLabel(scrollFrame, arrayName("Label1", 1), QStringLiteral("0"), 70, 41, 38, 16,
                                     rgb(0xFFC080), Qt::AlignRight);
    scrollPauseBar = layout::place(new HScrollBar(panellook::kScrollPauseMax, panellook::kScrollPauseMin, panellook::kScrollPauseMin), scrollFrame, arrayName("HScroll1", 1), 9, 60, 94, 12);
    for (QLabel* lb : {scrollSpeedValue, scrollPauseValue}) {
        lb->setFrameShape(QFrame::Box);
        lb->setWordWrap(false);
        layout::setBack(lb, kBlack);
    }
    lateNightFareCheck =
        layout::check(scrollFrame, QStringLiteral("Check2"), QStringLiteral("深夜料金"), 7, 75, 101, 18);
    layout::setBack(lateNightFareCheck, rgb(0x000080));
    layout::setFore(lateNightFareCheck, rgb(0xFFFFC0));

    optionsButton = layout::button(this, QStringLiteral("Command4"), QStringLiteral("設定..."), 230, 150, 56, 20);
    versionButton = layout::button(this, QStringLiteral("Command8"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), 286, 150, 58, 20);

    previewToggle =
        layout::graphical(this, QStringLiteral("Check4"), QStringLiteral(">>"), 329, 3, 22, 20, rgb(0xF0F0F0));
    previewToggle->setCheckable(true);
    previewToggle->setToolTip(QStringLiteral("整理券プレビューを開きます"));

    // The preview side lies right of the narrow console and shows when it widens.
    previewCaption = colouredLabel(this, QStringLiteral("Label4"), QStringLiteral("整理券プレビュー"), 358, 9, 90, 15,
                                   kWhite, Qt::AlignLeft);
    ticketPreview = layout::place(new PictureBox, this, QStringLiteral("picSeirikenPrev"), 361, 26, 220, 93);
    ticketPreview->setBackColor(kWhite);
    ticketPreview->setAutoSize(true);
    companyList = layout::combo(this, QStringLiteral("Combo1"), 362, 144, 200, 20);

    previewMenu = new QMenu(QStringLiteral("MnuHide"), this);
    previewMenu->setObjectName(QStringLiteral("MnuHide"));
    previewCopyAction = previewMenu->addAction(QStringLiteral("コピー(&C)"));
    previewCopyAction->setObjectName(QStringLiteral("MnuHideCopy"));
}

void ConsoleWindow::load()
{
    prog_.panel().setWindowTitle(QStringLiteral("タブリノ - 型番:") + prog_.executableName());

    for (int i = 0; i < 12; ++i) {
        keyShapes[i] = platform::roundedRegion(2, 2, 28, 25, 2, 2);
        platform::setWindowShape(keypadKeys[i], keyShapes[i]);
    }
    // The strip scrolls as the bars say from the first name on: their change
    // runs only when a value changes, and neither the design nor a settings
    // file that keeps a bar's value changes it.
    onScrollBarChanged();
    connect(&prog_.optionsModel(), &OptionsModel::committed, this, [this] { applyOptions(); });
    // The keys work wherever the driver's eyes are: on the console and on the panel.
    consolekeys::install(*this, {this, &prog_.panel()});
    // The speech engine (AnnouncementTape::start) comes up with the sound
    // system once the windows show: Program::start.
}

void ConsoleWindow::closeEvent(QCloseEvent* event)
{
    if (prog_.ended()) {
        event->accept();
        return;
    }
    int answer = msgbox::show(QStringLiteral("タブリノを終了しますか？"), msgbox::YesNo | msgbox::Question,
                            QStringLiteral("タブリノの終了確認"), this);
    if (answer != msgbox::Yes) {
        event->ignore();
        return;
    }
    prog_.shutDown();
    event->accept();
}

Backlight ConsoleWindow::backlight() const
{
    if (backlightButtons[size_t(Backlight::Off)]->isChecked())
        return Backlight::Off;
    return backlightButtons[size_t(Backlight::On1)]->isChecked() ? Backlight::On1 : Backlight::On2;
}

void ConsoleWindow::setBacklight(Backlight state)
{
    panellook::showBacklight(prog_.panel().board(), prog_.optionsModel().options(), state, this);
}

void ConsoleWindow::reapplyBacklight()
{
    setBacklight(backlight());
}

void ConsoleWindow::applyOptions()
{
    panellook::apply(prog_.panel().board(), prog_.optionsModel().options(), backlight(), this);
}

namespace {
// A list box of the list panel adds its selected digit, or "0" when none is selected.
QString selectedDigit(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && list->currentRow() >= 0 ? item->text() : QStringLiteral("0");
}
} // namespace

QString ConsoleWindow::listedRoute() const
{
    QString route;
    for (const QListWidget* l : routeDigitLists)
        route += selectedDigit(l);
    return route;
}

QString ConsoleWindow::listedSection() const
{
    QString section;
    for (const QListWidget* l : sectionDigitLists)
        section += selectedDigit(l);
    return section;
}

void ConsoleWindow::playClick(const QString& sound)
{
    // Entry clicks share channel S1 and never wait for their sound.
    SoundChannels::play(sound, SoundChannels::Channel::S1, false, 0);
}

void ConsoleWindow::onKeypadKey(int key)
{
    playClick(prog_.optionsModel().options().resetSound);
    if (key <= 9) {
        QLabel* target = keypadTarget == KeypadTarget::Route ? keyedRoute : keyedSection;
        const int room = keypadTarget == KeypadTarget::Route ? 5 : 3;
        if (target->text().size() < room)
            target->setText(target->text() + QString::number(key));
    } else if (key == kRouteKey) {
        keypadTarget = KeypadTarget::Route;
        keyedRoute->clear();
    } else if (key == kSectionKey) {
        keypadTarget = KeypadTarget::Section;
        keyedSection->clear();
    }
}

void ConsoleWindow::onRouteDigitChosen()
{
    playClick(prog_.optionsModel().options().resetSound);
}

void ConsoleWindow::onSectionDigitChosen()
{
    playClick(prog_.optionsModel().options().routeSetSound);
}

QGroupBox* ConsoleWindow::entryPanel(EntryPanel panel) const
{
    return panel == EntryPanel::Keypad ? keypadPanel : digitListPanel;
}

ConsoleWindow::EntryPanel ConsoleWindow::frontPanel() const
{
    return backPanel == EntryPanel::Keypad ? EntryPanel::DigitLists : EntryPanel::Keypad;
}

void ConsoleWindow::sendPanelToBack(EntryPanel panel)
{
    backPanel = panel;
    entryPanel(panel)->lower();
    // The front panel covers the back one whole; hidden as well, the back
    // panel's controls take neither the focus nor keys.
    entryPanel(frontPanel())->show();
    entryPanel(panel)->hide();
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (EntryPanel panel : {EntryPanel::DigitLists, EntryPanel::Keypad}) {
            QGroupBox* frame = entryPanel(panel);
            // A resting panel (display cleared) swaps no more than it takes clicks.
            if (watched == frame && frame->isEnabled()) {
                // Only the panel itself, not one of its controls.
                auto* me = static_cast<QMouseEvent*>(event);
                if (!frame->childAt(me->position().toPoint())) {
                    sendPanelToBack(panel);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConsoleWindow::setRoute(EntryPanel from)
{
    const Options& opt = prog_.optionsModel().options();
    RouteData& d = prog_.route();

    const QString fareFolder = opt.routeFolder;
    const QString tapeFolder = opt.announcementFolder;
    // The route-set sound plays whatever happens next: once the reset is on the
    // screen (runReset), or before a message says why the route was not set.
    const QString sound = opt.routeSetSound;
    auto refuse = [&](const QString& text) {
        playClick(sound);
        msgbox::show(text, msgbox::OkOnly, QString(), this);
    };

    QString route, section;
    if (from == EntryPanel::Keypad) {
        route = keyedRoute->text();
        section = keyedSection->text();
    } else {
        route = listedRoute();
        section = listedSection();
    }
    // The entry becomes the run's only once the route is set: a refused one
    // leaves route, section, stop and table exactly as they were.
    long long sectionNumber = RouteData::leadingNumber(section, 1000);
    if (sectionNumber == 0)
        sectionNumber = 1;
    if (sectionNumber >= 301)
        sectionNumber = 300;
    const QString fileName = RouteData::routeFileName(route);
    const QString baseName = fileName.chopped(4);

    std::int16_t n = 0;
    // Read first, taken only with the route: a refused route keeps the
    // running route's announcements, as it keeps its fares.
    AnnouncementTape::Pending tape;
    winpath::Resolved where;
    try {
        tape = AnnouncementTape::read(tapeFolder, baseName);
        where = winpath::resolve(RouteData::joinFolder(fareFolder, fileName));
        if (where.match == winpath::Match::Ambiguous) {
            refuse(QStringLiteral("指定した系統のデータが複数あります...\r\n  %1\r\n"
                                  "  解決法：大文字と小文字だけが違う名前のファイルを1つにして下さい.")
                       .arg(winpath::candidateList(where)));
            return;
        }
        if (where.drivePath)
            throw RtError(rterr::FileNotFound);
        RouteData::FareFile file = RouteData::FareFile::open(where.path);
        n = file.count();
        if (n == 0) {
            refuse(QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります..."));
            return;
        }
        if (n - 1 < sectionNumber) {
            refuse(QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい."));
            return;
        }
        // Read aside: a route with more stops than the table holds fails
        // part-way, and the run's table must not be left half new.
        RouteData loaded;
        file.transfer(loaded);
        d.takeTable(loaded);
    } catch (const RtError& e) {
        // The path looked for on a second line: a wrong folder shows at once.
        refuse(e.number() == rterr::FileNotFound
                   ? QStringLiteral("指定した系統のデータがありません...\r\n  %1").arg(winpath::shownPath(where))
                   : e.description());
        return;
    }
    d.routeNumber = route;
    d.section = std::int16_t(sectionNumber);
    d.stopCount = n;
    d.stopIndex = std::int16_t(sectionNumber - 1);
    prog_.tape().take(std::move(tape), d);
    runReset(sound);
}

void ConsoleWindow::runReset(const QString& routeSetSound)
{
    PanelWindow& panel = prog_.panel();
    panel.setStopName(stopface::resetName());
    panel.lightAllSegments();
    // Seen, then heard: the sound's start (a MIDI file to prepare) must not
    // hold the panel back.
    platform::paintNow(&panel);
    if (!routeSetSound.isNull())
        playClick(routeSetSound);
    platform::processPendingEvents();
    platform::waitBlocking(3000);
    panel.zeroFares();
    stepBackButton->setEnabled(true);
    stepForwardButton->setEnabled(true);
    clearDisplayButton->setEnabled(true);
    const Options& opt = prog_.optionsModel().options();
    routeSetDate = stopface::routeSetDate(opt, QDate::currentDate());
    showStop(prog_.route().stopIndex + 1);
}

void ConsoleWindow::stepBack()
{
    step(-1);
}

void ConsoleWindow::stepForward()
{
    step(+1);
}

void ConsoleWindow::step(int direction)
{
    RouteData& d = prog_.route();
    if (direction < 0 ? d.stopIndex <= 0 : d.stopIndex >= d.stopCount - 1)
        return;
    d.stopIndex = std::int16_t(d.stopIndex + direction);

    const Options& opt = prog_.optionsModel().options();
    const std::optional<QString> sound = opt.stepSoundFor(d.fareRecord(d.stopIndex + 1));
    if (sound && opt.stepSoundWaits) {
        // Played to its end, then the fares change.
        SoundChannels::play(*sound, SoundChannels::Channel::S2, true, 0);
        showStop(d.stopIndex + 1);
        return;
    }
    // One that does not wait starts once the new stop is on the screen.
    showStop(d.stopIndex + 1);
    if (sound) {
        platform::paintNow(&prog_.panel());
        SoundChannels::play(*sound, SoundChannels::Channel::S2, false, 0);
    }
}

void ConsoleWindow::showStop(int n)
{
    if (n < 1 || n > RouteData::kRows)
        return;
    PanelWindow& panel = prog_.panel();
    const Options& opt = prog_.optionsModel().options();
    const stopface::StopFace face = stopface::compose(prog_.route(), opt, n, lateNightFareCheck->isChecked(),
                                                      routeSetDate, QDate::currentDate());
    panel.showFares(face);

    ticketPreview->clearPicture();
    if (opt.ticketPreview) {
        const stopface::TicketInputs& t = face.ticket;
        ticketplugin::drawTicket(opt.ticketPluginPath, &ticketPreview->image(), t.stopName, t.dateText,
                              QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), t.routeNumber,
                              t.ticketNumber, t.stop, std::int16_t(companyList->currentIndex()));
        ticketPreview->update();
    }
    // The fares and the preview paint; a press made meanwhile waits its turn.
    platform::processPendingEvents();
    panel.setStopName(face.stopName);
}

void ConsoleWindow::onClearDisplayToggled()
{
    PanelWindow& panel = prog_.panel();
    // The entry panels, the stepping buttons and the scroll settings rest while the display is cleared.
    QWidget* const resting[] = {digitListPanel, keypadPanel, stepBackButton, stepForwardButton, scrollFrame};
    if (clearDisplayButton->isChecked()) {
        panel.clearDisplay();
        for (QWidget* w : resting)
            w->setEnabled(false);
        tapeFrame->setEnabled(false);
    } else {
        for (QWidget* w : resting)
            w->setEnabled(true);
        panel.restartClock();
        tapeFrame->setEnabled(prog_.tape().isUsable());
        showStop(prog_.route().stopIndex + 1);
    }
}

void ConsoleWindow::onScrollBarChanged()
{
    scrollSpeedValue->setText(QString::number(scrollSpeedBar->logicalValue()));
    scrollPauseValue->setText(QString::number(scrollPauseBar->logicalValue()));
    prog_.panel().setScrolling(std::int16_t(scrollSpeedBar->logicalValue()), scrollPauseBar->logicalValue());
}

void ConsoleWindow::openOptions()
{
    PanelWindow& panel = prog_.panel();
    panel.setEnabled(false);
    setEnabled(false);
    prog_.editOptions();
    panel.setEnabled(true);
    setEnabled(true);
    // While the display is cleared the name stays off, as the fares do.
    if (clearDisplayButton->isChecked())
        return;
    panel.setStopName(QString());
    panel.setStopName(prog_.route().fareRecord(prog_.route().stopIndex + 1).stopName);
}

QString ConsoleWindow::versionText(int year) const
{
    const QStringList lines = {
        QStringLiteral("型番：") + prog_.executableName(),
        QStringLiteral("バージョン：%1.%2.%3").arg(TABRINO_VERSION_MAJOR).arg(TABRINO_VERSION_MINOR).arg(TABRINO_VERSION_PATCH),
        QString(),
        QStringLiteral("頒布：タブリノ愛好会"),
        QStringLiteral("開発：タブリノ開発チーム 2009-%1").arg(year),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void ConsoleWindow::showVersion()
{
    const QString text = versionText(QDate::currentDate().year());
    PanelWindow& panel = prog_.panel();
    panel.setEnabled(false);
    companion::showVersionBox(this, 1, text);
    panel.setEnabled(true);
}

void ConsoleWindow::onTapeNext()
{
    AnnouncementTape& tape = prog_.tape();
    tape.next();
    if (tape.stepFlag(tape.currentIndex()) == 1)
        stepForward();
}

void ConsoleWindow::onTapeBack()
{
    AnnouncementTape& tape = prog_.tape();
    tape.back();
    if (tape.stepFlag(tape.currentIndex()) == 1)
        stepBack();
}

void ConsoleWindow::showSpeechAvailable(bool available)
{
    tapeFrame->setTitle(available ? QStringLiteral("音合使用可") : QStringLiteral("音合使用不可"));
    tapeFrame->setEnabled(available);
}

void ConsoleWindow::connectTape()
{
    const AnnouncementTape& tape = prog_.tape();
    connect(&tape, &AnnouncementTape::usableChanged, this, &ConsoleWindow::showSpeechAvailable);
    connect(&tape, &AnnouncementTape::entriesChanged, this, [this] {
        showNextAnnouncement();
        showTapeLoaded();
    });
    connect(&tape, &AnnouncementTape::indexChanged, this, &ConsoleWindow::showNextAnnouncement);
    connect(&tape, &AnnouncementTape::noteChanged, tapeFrame, &QWidget::setToolTip);
    // A console built after the tape started shows it as it stands.
    if (tape.isUsable())
        showSpeechAvailable(true);
    if (!tape.note().isEmpty())
        tapeFrame->setToolTip(tape.note());
}

// A bad file disables the frame; a good one enables it and its buttons while
// the speech engine runs.
void ConsoleWindow::showTapeLoaded()
{
    const AnnouncementTape& tape = prog_.tape();
    if (!tape.isLoaded()) {
        tapeFrame->setEnabled(false);
        return;
    }
    if (!tape.isUsable())
        return;
    tapeFrame->setEnabled(true);
    setTapeButtonsEnabled(true);
}

void ConsoleWindow::setTapeButtonsEnabled(bool enabled)
{
    for (QWidget* b : std::initializer_list<QWidget*>{tapeNextButton, tapeBackButton, tapeStopButton, tapeAdjustButton})
        b->setEnabled(enabled);
}

void ConsoleWindow::showNextAnnouncement()
{
    const AnnouncementTape& tape = prog_.tape();
    tapeNextButton->setToolTip(
        consolekeys::nextAnnouncementTooltip(tape.currentIndex(), tape.entryCount(), tape.nextEntryText()));
}

void ConsoleWindow::clearCompanyNames()
{
    companyList->clear();
}

void ConsoleWindow::storeInRecord(settings::SettingsRecord& record) const
{
    settings::ConsoleInfo& cs = record.console;
    cs.backPanel = std::int16_t(backPanel);
    cs.scrollSpeed = scrollSpeedBar->logicalValue();
    cs.scrollPause = scrollPauseBar->logicalValue();
    cs.lateNightFare = recordio::checkValue(lateNightFareCheck);
    cs.previewOpen = recordio::checkValue(previewToggle);
    // Where the console rests: the preview, opened again from the record at the
    // next start, moves it off the screen's edge again if it needs to.
    const QPoint at = restingPosition();
    cs.left = recordio::toTwips(at.x());
    cs.top = recordio::toTwips(at.y());
}

void ConsoleWindow::loadFromRecord(const settings::SettingsRecord& record)
{
    const settings::ConsoleInfo& cs = record.console;
    platform::moveFrameTo(this, recordio::toPixels(cs.left), recordio::toPixels(cs.top));
    recordio::setScroll(scrollSpeedBar, cs.scrollSpeed);
    recordio::setScroll(scrollPauseBar, cs.scrollPause);
    // Only the two entry panels can go to the back; any other number is
    // refused before it is kept, where the replay below would have failed on it.
    const bool panelExists = cs.backPanel == 0 || cs.backPanel == 1;
    if (panelExists)
        backPanel = EntryPanel(cs.backPanel);
    recordio::setCheck(previewToggle, cs.previewOpen);
    recordio::setCheck(lateNightFareCheck, cs.lateNightFare);
    if (!panelExists)
        throw RtError(rterr::SubscriptOutOfRange);
    sendPanelToBack(backPanel);
}
