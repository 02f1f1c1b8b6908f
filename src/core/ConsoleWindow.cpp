#include "core/ConsoleWindow.h"

#include "core/Faces.h"
#include "core/MsgBox.h"
#include "core/Platform.h"
#include "core/Program.h"
#include "controls/StopNameStrip.h"
#include "core/RtError.h"
#include "panel/PanelWindow.h"
#include "settings/OptionsWindow.h"
#include "settings/SettingsFile.h"
#include "sound/SoundChannels.h"
#include "sound/AnnouncementTape.h"

#include "companion/Companion.h"
#include "controls/SegmentDigit.h"
#include "core/DataIo.h"
#include "core/FileRead.h"
#include "core/Modal.h"

#include <QCloseEvent>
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
    for (int d = 0; d <= 9; ++d)
        lw->addItem(QString::number(d));
    lw->setCurrentRow(-1);
    lw->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return lw;
}
} // namespace

ConsoleWindow::ConsoleWindow(Program& prog, QWidget* parent)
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
}

void ConsoleWindow::connectHandlers()
{
    for (int i = 0; i < 12; ++i)
        connect(CommandButton1[i], &QAbstractButton::clicked, this, [this, i] { CommandButton1_Click(i); });
    // A list's Click follows its selection, also when the selection is set from code.
    for (int i = 0; i < 5; ++i)
        connect(List2[i], &QListWidget::currentRowChanged, this, [this, i] { List2_Click(i); });
    for (int i = 0; i < 3; ++i)
        connect(List3[i], &QListWidget::currentRowChanged, this, [this, i] { List3_Click(i); });
    for (int i = 0; i < 2; ++i) {
        Frame1[i]->installEventFilter(this);
        connect(Command1[i], &QAbstractButton::clicked, this, [this, i] { Command1_Click(i); });
        connect(Command2[i], &QAbstractButton::clicked, this, [this, i] { Command2_Click(i); });
        connect(HScroll1[i], &HScrollBar::vbValueChanged, this, [this, i] { HScroll1_Change(i); });
    }
    connect(Check1, &QAbstractButton::toggled, this, [this] { Check1_Click(); });
    connect(cmdTapeNext, &QAbstractButton::clicked, this, &ConsoleWindow::cmdTapeNext_Click);
    connect(cmdTapeBack, &QAbstractButton::clicked, this, &ConsoleWindow::cmdTapeBack_Click);
    connect(cmdTapeStop, &QAbstractButton::clicked, this, [] { AnnouncementTape::stop(); });
    connect(cmdTapeSet, &QAbstractButton::clicked, this, [this] { AnnouncementTape::adjust(prog_); });
    connect(Command4, &QAbstractButton::clicked, this, &ConsoleWindow::Command4_Click);
    connect(Command8, &QAbstractButton::clicked, this, &ConsoleWindow::Command8_Click);
    connectPreviewPane();
}

void ConsoleWindow::buildKeypadPanel()
{
    QGroupBox* f = Frame1[1] = blackFrame(this, arrayName("Frame1", 1), QString(), 2, -4, 133, 175);

    Label9 = layout::label(f, QStringLiteral("Label9"), QString(), 17, 11, 103, 22);
    Label9->setFrameShape(QFrame::Box);
    layout::setFore(Label9, kWhite);

    const QFont digitFont = faces::font(kGothic, 14.25);
    const OleColor orange = rgb(0xFF8000);
    Label2[0] = colouredLabel(f, arrayName("Label2", 0), QString(), 15, 12, 54, 21, orange, Qt::AlignRight);
    Label2[1] = colouredLabel(f, arrayName("Label2", 1), QStringLiteral("-"), 75, 12, 10, 10, orange, Qt::AlignRight);
    layout::setBack(Label2[1], kBlack);
    Label2[2] = colouredLabel(f, arrayName("Label2", 2), QString(), 86, 12, 31, 18, orange, Qt::AlignRight);
    for (QLabel* lb : Label2) {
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
            CommandButton1[digit] = b;
        }
    }
    CommandButton1[0] = layout::graphical(f, arrayName("CommandButton1", 0), QStringLiteral("0"), 22, 121, 30, 27,
                                          rgb(0xE0E0E0));
    CommandButton1[0]->setFont(keyFont);
    const QFont modeFont = faces::font(kPGothic, 8.25);
    CommandButton1[10] =
        layout::graphical(f, arrayName("CommandButton1", 10), QStringLiteral("系統"), 54, 121, 30, 26, kYellow);
    CommandButton1[11] =
        layout::graphical(f, arrayName("CommandButton1", 11), QStringLiteral("区間"), 86, 121, 30, 26, kYellow);
    CommandButton1[10]->setFont(modeFont);
    CommandButton1[11]->setFont(modeFont);

    Command1[1] = layout::button(f, arrayName("Command1", 1), QStringLiteral("リセット"), 22, 150, 92, 21);
}

void ConsoleWindow::buildListPanel()
{
    QGroupBox* f = Frame1[0] = blackFrame(this, arrayName("Frame1", 0), QString(), 2, -4, 133, 175);

    Label5 = colouredLabel(f, QStringLiteral("Label5"), QStringLiteral("系統設定"), 15, 17, 102, 25, kWhite,
                           Qt::AlignHCenter);
    Label5->setFont(faces::font(kPGothic, 14.25));
    Label6 = colouredLabel(f, QStringLiteral("Label6"), QStringLiteral("系　統"), 16, 47, 47, 16, kWhite,
                           Qt::AlignHCenter);
    layout::setBack(Label6, kBlack);
    Label7 = colouredLabel(f, QStringLiteral("Label7"), QStringLiteral("区間"), 95, 47, 24, 16, kWhite, Qt::AlignLeft);
    layout::setBack(Label7, kBlack);

    // Each later route list covers the right part of the one before, as on the console.
    const int routeLefts[5] = {6, 19, 32, 45, 58};
    for (int i = 0; i < 5; ++i)
        List2[i] = digitList(f, arrayName("List2", i), routeLefts[i], 61, 31, 21);
    Picture1 = layout::place(new PictureBox, f, QStringLiteral("Picture1"), 71, 55, 11, 31);
    Picture1->setBackColor(kBlack);
    const int sectionLefts[3] = {82, 98, 114};
    for (int i = 0; i < 3; ++i)
        List3[i] = digitList(f, arrayName("List3", i), sectionLefts[i], 61, 15, 21);

    Command1[0] = layout::button(f, arrayName("Command1", 0), QStringLiteral("リセット"), 7, 97, 123, 21);
}

void ConsoleWindow::buildRightSide()
{
    Check1 = layout::graphical(this, QStringLiteral("Check1"), QStringLiteral("表示消去"), 142, 5, 85, 25,
                               rgb(0xF0F0F0));
    Check1->setCheckable(true);
    Check1->setEnabled(false);

    Command2[0] = layout::graphical(this, arrayName("Command2", 0), QStringLiteral("データ戻し"), 138, 33, 43, 50,
                                    kYellow);
    Command2[1] = layout::graphical(this, arrayName("Command2", 1), QStringLiteral("データ送り"), 182, 33, 46, 50,
                                    kYellow);
    for (GraphicalButton* b : Command2)
        b->setEnabled(false);

    grpZ_Tape = layout::frame(this, QStringLiteral("grpZ_Tape"), QStringLiteral("音合使用不可"), 139, 84, 86, 85);
    layout::setBack(grpZ_Tape, rgb(0x969696));
    layout::setFore(grpZ_Tape, kYellow);
    grpZ_Tape->setEnabled(false);
    const OleColor green = rgb(0x00C000);
    cmdTapeBack = layout::graphical(grpZ_Tape, QStringLiteral("cmdTapeBack"), QStringLiteral("戻し"), 5, 15, 39, 46,
                                    green);
    cmdTapeNext = layout::graphical(grpZ_Tape, QStringLiteral("cmdTapeNext"), QStringLiteral("送り"), 44, 15, 38, 46,
                                    green);
    cmdTapeStop = layout::button(grpZ_Tape, QStringLiteral("cmdTapeStop"), QStringLiteral("■"), 5, 62, 39, 20);
    cmdTapeSet = layout::button(grpZ_Tape, QStringLiteral("cmdTapeSet"), QStringLiteral("調整"), 44, 62, 38, 20);
    for (QWidget* b : {static_cast<QWidget*>(cmdTapeBack), static_cast<QWidget*>(cmdTapeNext),
                       static_cast<QWidget*>(cmdTapeStop), static_cast<QWidget*>(cmdTapeSet)})
        b->setEnabled(false);

    Frame2 = blackFrame(this, QStringLiteral("Frame2"), QStringLiteral("バックライト"), 231, 4, 113, 48);
    layout::setFore(Frame2, kWhite);
    // Three push-faced option buttons side by side under the frame's caption.
    const char* lightCaptions[3] = {"OFF", "ON1", "ON2"};
    const OleColor lightFores[3] = {rgb(0x000000), rgb(0xFF0000), rgb(0x0000FF)};
    for (int i = 0; i < 3; ++i) {
        GraphicalButton* b = layout::graphical(Frame2, arrayName("Option4", i), QString::fromLatin1(lightCaptions[i]),
                                               5 + 35 * i, 16, 34, 27, rgb(0xF0F0F0));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setForeColor(lightFores[i]);
        Option4[i] = b;
    }
    Option4[0]->setChecked(true);
    for (int i = 0; i < 3; ++i) {
        connect(Option4[i], &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                Option4_Click(i);
        });
    }

    Frame6 = blackFrame(this, QStringLiteral("Frame6"), QString(), 230, 52, 115, 94);
    Label3[0] = colouredLabel(Frame6, arrayName("Label3", 0), QStringLiteral("ｽｸﾛｰﾙ速度"), 4, 10, 65, 14, kWhite,
                              Qt::AlignHCenter);
    Label1[0] = colouredLabel(Frame6, arrayName("Label1", 0), QStringLiteral("1"), 70, 9, 38, 16, rgb(0xFFC080),
                              Qt::AlignRight);
    HScroll1[0] = layout::place(new HScrollBar(2000, 1, 1), Frame6, arrayName("HScroll1", 0), 8, 27, 96, 12);
    Label3[1] = colouredLabel(Frame6, arrayName("Label3", 1), QStringLiteral("ｽｸﾛｰﾙ間隔"), 4, 43, 64, 14, kWhite,
                              Qt::AlignHCenter);
    Label1[1] = colouredLabel(Frame6, arrayName("Label1", 1), QStringLiteral("0"), 70, 41, 38, 16, rgb(0xFFC080),
                              Qt::AlignRight);
    HScroll1[1] = layout::place(new HScrollBar(3000, 0, 0), Frame6, arrayName("HScroll1", 1), 9, 60, 94, 12);
    for (QLabel* lb : Label1) {
        lb->setFrameShape(QFrame::Box);
        lb->setWordWrap(false);
        layout::setBack(lb, kBlack);
    }
    Check2 = layout::check(Frame6, QStringLiteral("Check2"), QStringLiteral("深夜料金"), 7, 75, 101, 18);
    layout::setBack(Check2, rgb(0x000080));
    layout::setFore(Check2, rgb(0xFFFFC0));

    Command4 = layout::button(this, QStringLiteral("Command4"), QStringLiteral("設定..."), 230, 150, 56, 20);
    Command8 = layout::button(this, QStringLiteral("Command8"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ"), 286, 150, 58, 20);

    Check4 = layout::graphical(this, QStringLiteral("Check4"), QStringLiteral(">>"), 329, 3, 22, 20, rgb(0xF0F0F0));
    Check4->setCheckable(true);
    Check4->setToolTip(QStringLiteral("整理券プレビューを開きます"));

    // The preview side lies right of the narrow console and shows when it widens.
    Label4 = colouredLabel(this, QStringLiteral("Label4"), QStringLiteral("整理券プレビュー"), 358, 9, 90, 15, kWhite,
                           Qt::AlignLeft);
    picSeirikenPrev = layout::place(new PictureBox, this, QStringLiteral("picSeirikenPrev"), 361, 26, 220, 93);
    picSeirikenPrev->setBackColor(kWhite);
    picSeirikenPrev->setAutoSize(true);
    Combo1 = layout::combo(this, QStringLiteral("Combo1"), 362, 144, 200, 20);

    MnuHide = new QMenu(QStringLiteral("MnuHide"), this);
    MnuHide->setObjectName(QStringLiteral("MnuHide"));
    MnuHideCopy = MnuHide->addAction(QStringLiteral("コピー(&C)"));
    MnuHideCopy->setObjectName(QStringLiteral("MnuHideCopy"));
}

void ConsoleWindow::Form_Load()
{
    prog_.panel().setWindowTitle(QStringLiteral("タブリノ - 型番:") + prog_.exeName);

    for (int i = 0; i < 12; ++i) {
        BtnRgn[i] = platform::CreateRoundRectRgn(2, 2, 28, 25, 2, 2);
        platform::SetWindowRgn(CommandButton1[i], BtnRgn[i]);
    }
    // The strip scrolls as the bars say from the first name on: their change
    // runs only when a value changes, and neither the design nor a settings
    // file that keeps a bar's value changes it.
    HScroll1_Change(0);
    HScroll1_Change(1);

    AnnouncementTape::start(prog_);
}

void ConsoleWindow::closeEvent(QCloseEvent* event)
{
    if (prog_.ended()) {
        event->accept();
        return;
    }
    int answer = vb::MsgBox(QStringLiteral("タブリノを終了しますか？"), vb::vbYesNo | vb::vbQuestion,
                            QStringLiteral("タブリノの終了確認"), this);
    if (answer != vb::vbYes) {
        event->ignore();
        return;
    }
    prog_.panel().ChimeiCtl->setStopName(QString());
    SoundChannels::closeAll();
    AnnouncementTape::release(prog_);
    SettingsFile::SaveIni(prog_);
    event->accept();
    prog_.end(0);
}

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

void ConsoleWindow::Option4_Click(int index)
{
    OptionsWindow& opt = prog_.options();
    PanelWindow& panel = prog_.panel();
    const OleColor colour = opt.Command5[size_t(index)]->backColor();
    // The user-panel button of each state: OFF, ON1, ON2.
    static constexpr int kUserButton[3] = {6, 2, 5};
    try {
        if (opt.Option3[1]->isChecked() && opt.Option3[size_t(kUserButton[index])]->isChecked()) {
            const QString path = opt.txtSelectPanel[size_t(index)]->text();
            if (fileio::isPlainFile(path))
                panel.setPicture(platform::LoadPicture(path));
        } else {
            panel.setPicture(panel.imgRes[size_t(index)]);
        }
    } catch (const RtError& e) {
        vb::MsgBox(backlightErrorText(e.number()), vb::vbOKOnly | vb::vbCritical, QStringLiteral("エラー"), this);
    }
    for (int i = 1; i <= 24; ++i)
        panel.setLabelColor(i, colour);
}

namespace {
// A list box of the list panel adds its selected digit, or "0" when none is selected.
QString selectedDigit(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && list->currentRow() >= 0 ? item->text() : QStringLiteral("0");
}

QString todayMonthDayYear()
{
    return QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"));
}
} // namespace

void ConsoleWindow::CommandButton1_Click(int index)
{
    SoundChannels::play(prog_.options().txtSelectSound[1]->text(), QStringLiteral("S1"), 0, 0);
    if (index <= 9) {
        QLabel* target = InputMode == -1 ? Label2[0] : Label2[2];
        const int room = InputMode == -1 ? 5 : 3;
        if (target->text().size() < room)
            target->setText(target->text() + QString::number(index));
    } else if (index == 10) {
        InputMode = -1;
        Label2[0]->clear();
    } else if (index == 11) {
        InputMode = 0;
        Label2[2]->clear();
    }
}

void ConsoleWindow::List2_Click(int)
{
    SoundChannels::play(prog_.options().txtSelectSound[1]->text(), QStringLiteral("S1"), 0, 0);
}

void ConsoleWindow::List3_Click(int)
{
    SoundChannels::play(prog_.options().txtSelectSound[0]->text(), QStringLiteral("S1"), 0, 0);
}

void ConsoleWindow::Frame1_DblClick(int index)
{
    if (index < 0 || index > 1)
        return;
    BackFrame = short(index);
    Frame1[size_t(index)]->lower();
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 2; ++i) {
            // A resting panel (display cleared) swaps no more than it takes clicks.
            if (watched == Frame1[size_t(i)] && Frame1[size_t(i)]->isEnabled()) {
                // Only the panel itself, not one of its controls.
                auto* me = static_cast<QMouseEvent*>(event);
                if (!Frame1[size_t(i)]->childAt(me->position().toPoint())) {
                    Frame1_DblClick(i);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConsoleWindow::Command1_Click(int index)
{
    OptionsWindow& opt = prog_.options();
    DataIo& d = prog_.data();
    PanelWindow& panel = prog_.panel();

    const QString fareFolder = opt.Text2[0]->text();
    const QString tapeFolder = opt.Text2[1]->text();
    SoundChannels::play(opt.txtSelectSound[0]->text(), QStringLiteral("S1"), 0, 0);

    QString route, section;
    if (index == 1) {
        route = Label2[0]->text();
        section = Label2[2]->text();
    } else {
        for (const QListWidget* l : List2)
            route += selectedDigit(l);
        for (const QListWidget* l : List3)
            section += selectedDigit(l);
    }
    // The entry becomes the run's only once the route is set: a refused one
    // leaves route, section, stop and table exactly as they were.
    long long kukan = DataIo::valNumber(section, 1000);
    if (kukan == 0)
        kukan = 1;
    if (kukan >= 301)
        kukan = 300;
    const QString fileName = DataIo::hy3FileName(route);
    const QString baseName = fileName.chopped(4);

    std::int16_t n = 0;
    try {
        AnnouncementTape::load(prog_, tapeFolder, baseName);
        DataIo::FareFile file = DataIo::FareFile::open(DataIo::joinFolder(fareFolder, fileName));
        n = file.count();
        if (n == 0) {
            vb::MsgBox(QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります..."), vb::vbOKOnly,
                       QString(), this);
            return;
        }
        if (n - 1 < kukan) {
            vb::MsgBox(QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい."),
                       vb::vbOKOnly, QString(), this);
            return;
        }
        // Read aside: a route with more stops than the table holds fails
        // part-way, and the run's table must not be left half new.
        DataIo loaded;
        file.transfer(loaded);
        d.TakeFareTable(loaded);
    } catch (const RtError& e) {
        const QString text = e.number() == rterr::FileNotFound ? QStringLiteral("指定した系統のデータがありません...")
                                                               : e.description();
        vb::MsgBox(text, vb::vbOKOnly, QString(), this);
        return;
    }
    d.KeitouNum = route;
    d.KukanNum = std::int16_t(kukan);
    d.DataCount = n;
    d.DataIndex = std::int16_t(kukan - 1);

    panel.ChimeiCtl->setStopName(QStringLiteral("系統選別中"));
    for (int i = 1; i <= 24; ++i)
        panel.Degit[size_t(i)]->setAllSegments(true);
    platform::DoEvents();
    platform::Sleep(3000);
    for (int i = 1; i <= 24; ++i)
        panel.Degit[size_t(i)]->setValue(0);
    Command2[0]->setEnabled(true);
    Command2[1]->setEnabled(true);
    Check1->setEnabled(true);
    KeitouDate = (opt.Option4[0]->isChecked() || opt.Option4[1]->isChecked()) ? todayMonthDayYear()
                                                                             : opt.Label10->text();
    DispData(d.DataIndex + 1);
}

void ConsoleWindow::Command2_Click(int index)
{
    OptionsWindow& opt = prog_.options();
    DataIo& d = prog_.data();
    if (index == 0) {
        if (d.DataIndex <= 0)
            return;
        d.DataIndex = std::int16_t(d.DataIndex - 1);
    } else {
        if (d.DataIndex >= d.DataCount - 1)
            return;
        d.DataIndex = std::int16_t(d.DataIndex + 1);
    }

    QString sound;
    bool play = true;
    if (opt.Option2[0]->isChecked()) {
        sound = opt.txtSelectSound[7]->text();
    } else {
        const int column = opt.Combo1->currentIndex() + 1;
        const int k = column >= 1 ? d.FareTable(d.DataIndex + 1).Col(column) : 0;
        if (k >= 1 && k <= 3)
            sound = opt.txtSelectSound[size_t(7 + k)]->text();
        else
            play = false;
    }
    if (play)
        SoundChannels::play(sound, QStringLiteral("S2"), opt.Option6[0]->isChecked() ? -1 : 0, 0);
    DispData(d.DataIndex + 1);
}

void ConsoleWindow::DispData(int n)
{
    if (n < 1 || n > DataIo::kRows)
        return;
    OptionsWindow& opt = prog_.options();
    PanelWindow& panel = prog_.panel();
    const DataIo& d = prog_.data();
    const FareRecord& rec = d.FareTable(n);
    const quint64 composition = ++panelChanges_;

    // Doubling is done in 32 bits, so a fare beyond the 16-bit range shows as it is.
    const bool lateNight = Check2->isChecked();
    for (int i = std::max<int>(d.KukanNum, 1); i <= 24; ++i) {
        int v = rec.Col(i);
        if (lateNight && v != -1)
            v *= 2;
        panel.Degit[size_t(i)]->setValue(v);
    }

    auto infoCell = [&](int k) -> SegmentDigit* {
        const int cell = opt.Combo4[size_t(k)]->currentIndex() + 1;
        return cell >= 1 && cell <= 24 ? panel.Degit[size_t(cell)] : nullptr;
    };
    if (opt.Check3[0]->isChecked()) {
        if (SegmentDigit* c = infoCell(0))
            c->setValue(opt.Check3[4]->isChecked() ? n - 1 : n);
    }
    if (opt.Check3[1]->isChecked()) {
        if (SegmentDigit* c = infoCell(1))
            c->setValue(int(rec.SeiriNum));
    }
    if (opt.Check3[2]->isChecked()) {
        if (SegmentDigit* c = infoCell(2))
            c->setValue(d.KeitouNum);
    }
    if (opt.Check3[3]->isChecked()) {
        const int column = opt.Combo4[4]->currentIndex() + 1;
        if (SegmentDigit* c = infoCell(3); c && column >= 1)
            c->setValue(int(rec.Col(column)));
    }

    QString dateText;
    if (opt.Option4[0]->isChecked())
        dateText = todayMonthDayYear();
    else if (opt.Option4[1]->isChecked())
        dateText = KeitouDate;
    else if (opt.Option4[2]->isChecked())
        dateText = opt.Label10->text();

    picSeirikenPrev->Cls();
    if (opt.chkUseSeiriPrev->isChecked()) {
        const long long keitou = DataIo::valNumber(d.KeitouNum, 2147483647LL);
        companion::drawTicket(opt.txtSeiriPlgDir->text(), &picSeirikenPrev->image(), rec.Chimei, dateText,
                         QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), std::int32_t(keitou),
                         rec.SeiriNum, std::int16_t(n), std::int16_t(Combo1->currentIndex()));
        picSeirikenPrev->update();
    }
    platform::DoEvents();
    // A click held back by the reset's wait or a sound runs in that yield: a
    // stop it composed, or a display clear, is newer than this one.
    if (composition != panelChanges_)
        return;
    panel.ChimeiCtl->setStopName(rec.Chimei);
}

void ConsoleWindow::Check1_Click()
{
    PanelWindow& panel = prog_.panel();
    // The entry panels, the stepping buttons and the scroll settings rest while the display is cleared.
    QWidget* const resting[] = {Frame1[0], Frame1[1], Command2[0], Command2[1], Frame6};
    if (Check1->isChecked()) {
        ++panelChanges_;
        panel.ChimeiCtl->setStopName(QString());
        for (int i = 1; i <= 24; ++i)
            panel.Degit[size_t(i)]->setAllSegments(false);
        panel.Timer1->stop();
        panel.TimeDegit[0]->setValue(QString());
        panel.TimeDegit[1]->setValue(QString());
        for (QWidget* w : resting)
            w->setEnabled(false);
        grpZ_Tape->setEnabled(false);
    } else {
        for (QWidget* w : resting)
            w->setEnabled(true);
        if (panel.TimeDegit[0]->isVisibleTo(&panel))
            panel.Timer1->start();
        grpZ_Tape->setEnabled(AnnouncementTape::isUsable());
        DispData(prog_.data().DataIndex + 1);
    }
}

void ConsoleWindow::HScroll1_Change(int index)
{
    Label1[size_t(index)]->setText(QString::number(HScroll1[size_t(index)]->vbValue()));
    StopNameStrip* strip = prog_.panel().ChimeiCtl;
    strip->setScrollSpeed(std::int16_t(HScroll1[0]->vbValue()));
    strip->setScrollPauseMs(HScroll1[1]->vbValue());
}

void ConsoleWindow::Command4_Click()
{
    PanelWindow& panel = prog_.panel();
    panel.setEnabled(false);
    setEnabled(false);
    modal::execWindow(&prog_.options());
    panel.setEnabled(true);
    setEnabled(true);
    // While the display is cleared the name stays off, as the fares do.
    if (Check1->isChecked())
        return;
    panel.ChimeiCtl->setStopName(QString());
    panel.ChimeiCtl->setStopName(prog_.data().FareTable(prog_.data().DataIndex + 1).Chimei);
}

QString ConsoleWindow::versionText(int year) const
{
    const QStringList lines = {
        QStringLiteral("型番：") + prog_.exeName,
        QStringLiteral("バージョン：%1.%2.%3").arg(TABRINO_VERSION_MAJOR).arg(TABRINO_VERSION_MINOR).arg(TABRINO_VERSION_PATCH),
        QString(),
        QStringLiteral("頒布：タブリノ愛好会"),
        QStringLiteral("開発：タブリノ開発チーム 2009-%1").arg(year),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void ConsoleWindow::Command8_Click()
{
    const QString text = versionText(QDate::currentDate().year());
    PanelWindow& panel = prog_.panel();
    panel.setEnabled(false);
    companion::showVersionBox(this, 1, text);
    panel.setEnabled(true);
}

void ConsoleWindow::cmdTapeNext_Click()
{
    AnnouncementTape::next(prog_);
    if (AnnouncementTape::stepFlag(AnnouncementTape::currentIndex()) == 1)
        Command2_Click(1);
}

void ConsoleWindow::cmdTapeBack_Click()
{
    AnnouncementTape::back(prog_);
    if (AnnouncementTape::stepFlag(AnnouncementTape::currentIndex()) == 1)
        Command2_Click(0);
}
