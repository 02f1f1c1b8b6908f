#include "core/frmCtl.h"

#include "core/Faces.h"
#include "core/MsgBox.h"
#include "core/Platform.h"
#include "core/Program.h"
#include "controls/ChimeiCtl_B.h"
#include "core/RtError.h"
#include "panel/Form1.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIo.h"
#include "sound/mdlSndAPI.h"
#include "sound/mdlZ_Tape.h"

#include <QCloseEvent>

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

frmCtl::frmCtl(Program& prog, QWidget* parent)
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
}

void frmCtl::buildKeypadPanel()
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

void frmCtl::buildListPanel()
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

void frmCtl::buildRightSide()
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

void frmCtl::Form_Load()
{
    prog_.form1().setWindowTitle(QStringLiteral("タブリノ - 型番:") + prog_.exeName);

    for (int i = 0; i < 12; ++i) {
        BtnRgn[i] = platform::CreateRoundRectRgn(2, 2, 28, 25, 2, 2);
        platform::SetWindowRgn(CommandButton1[i], BtnRgn[i]);
    }

    mdlZ_Tape::TapeInit(prog_);
}

void frmCtl::closeEvent(QCloseEvent* event)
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
    prog_.form1().ChimeiCtl->SetChimei(QString());
    mdlSndAPI::SndCloseAll();
    mdlZ_Tape::TapeRelease(prog_);
    mdlIniIo::SaveIni(prog_);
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

void frmCtl::Option4_Click(int index)
{
    frmOption& opt = prog_.option();
    Form1& panel = prog_.form1();
    const OleColor colour = opt.Command5[size_t(index)]->backColor();
    // The user-panel button of each state: OFF, ON1, ON2.
    static constexpr int kUserButton[3] = {6, 2, 5};
    try {
        if (opt.Option3[1]->isChecked() && opt.Option3[size_t(kUserButton[index])]->isChecked()) {
            const QString path = opt.txtSelectPanel[size_t(index)]->text();
            if (mdlZ_Tape::FileExists(path))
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
