#include "settings/OptionsWindow.h"

#include "controls/StopNameStrip.h"
#include "core/Faces.h"
#include "core/Program.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelWindow.h"
#include "panel/TicketLabels.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDate>
#include <QFontMetricsF>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// An option button whose caption wraps onto a second line when the button is
// tall enough for one, as the long choices of the sound page are laid out; the
// caption itself stays one unbroken text. A button of one line's height keeps
// its caption on that line.
class WrappingRadio : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QString caption = opt.text;
        opt.text.clear();
        p.drawControl(QStyle::CE_RadioButton, opt);
        const QRect r = style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, this);
        int flags = Qt::AlignLeft | Qt::AlignVCenter;
        if (height() >= 1.8 * fontMetrics().lineSpacing())
            flags |= Qt::TextWordWrap;
        style()->drawItemText(&p, r, flags, opt.palette, isEnabled(), caption, QPalette::WindowText);
    }
    // The whole rectangle answers a click, not only the first line.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// Lines of a caption in which blanks take room like any other character: a run
// of blanks fills the rest of a line and carries on over the next ones, instead
// of hanging past the line's end. Runs of ASCII letters and digits stay together.
QStringList wrapKeepingBlanks(const QString& text, const QFontMetricsF& fm, qreal width)
{
    auto inWord = [](QChar c) { return c.unicode() < 0x80 && !c.isSpace(); };
    QStringList lines;
    QString line;
    qreal used = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'\n') {
            lines << line;
            line.clear();
            used = 0;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        if (inWord(text[i]))
            while (j < text.size() && inWord(text[j]))
                ++j;
        const QString unit = text.mid(i, j - i);
        const qreal w = fm.horizontalAdvance(unit);
        if (used + w > width && !line.isEmpty()) {
            lines << line;
            line.clear();
            used = 0;
        }
        line += unit;
        used += w;
        i = j;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

// A label whose caption is padded with blanks to leave room for a control laid
// over it: the blanks wrap as they did in the old toolkit, so the text after
// them moves down past the control.
class BlankWrappingLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFontMetricsF fm(font());
        const QRectF area = contentsRect();
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        qreal baseline = area.top() + fm.ascent();
        for (const QString& line : wrapKeepingBlanks(text(), fm, area.width())) {
            p.drawText(QPointF(area.left(), baseline), line);
            baseline += fm.lineSpacing();
        }
    }
};

// Captions are shown as they are written, never taken for markup.
QLabel* plainLabel(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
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
    auto* group = container->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QButtonGroup(container);
        group->setExclusive(true);
    }
    group->addButton(b);
}

QRadioButton* optionButton(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    auto* b = layout::place(new WrappingRadio(caption), parent, name, l, t, w, h);
    exclusiveIn(parent, b);
    return b;
}

// A push-button-faced option button.
GraphicalButton* graphicalOption(QWidget* parent, const QString& name, const QString& caption, int l, int t,
                                 int w, int h)
{
    auto* b = layout::place(new GraphicalButton, parent, name, l, t, w, h);
    b->setText(caption);
    b->setCheckable(true);
    exclusiveIn(parent, b);
    return b;
}

GraphicalButton* colourButton(QWidget* parent, const QString& name, int l, int t, int w, int h, OleColor c)
{
    return layout::graphical(parent, name, QString(), l, t, w, h, c);
}

QString blanks(int plain, int ideographic)
{
    return QString(plain, QChar(u' ')) + QString(ideographic, QChar(u'\u3000'));
}

} // namespace

OptionsWindow::OptionsWindow(Program& prog, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), prog_(prog)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    layout::setBack(this, rgb(0xC0C0C0));
    {
        // Disabled captions in the old grey, which stays legible on this background.
        QPalette p = palette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(QPalette::Disabled, role, oleToColor(rgb(0x808080)));
        setPalette(p);
    }
    // 638 less the dialog border (3 px a side) is the width; the height is the full 374,
    // because the OK button (top 343, 25 high) would be cut off under a caption bar.
    setFixedSize(632, 374);

    static const char* const pageSelector[6] = {
        "運賃データと\u3000放送用データ", "パネルと整理券番号表示", "デジタル部品と情報用数字", "停名の設定",
        "サウンド", "\u3000\u3000整理券\u3000\u3000\u3000プレビュー",
    };
    static const int selectorTop[6] = {3, 60, 116, 172, 228, 284};
    for (int i = 0; i < 6; ++i)
        Option1[i] = graphicalOption(this, arrayName("Option1", i), QString::fromUtf8(pageSelector[i]), 6,
                                     selectorTop[i], 83, 56);

    static const char* const pageCaption[6] = {
        "運賃データと放送用データ", "パネルと整理券番号表示", "デジタル部品と情報用数字", "停名の設定",
        "サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）", "整理券プレビュー",
    };
    for (int i = 0; i < 6; ++i)
        Frame1[i] = layout::frame(this, arrayName("Frame1", i), QString::fromUtf8(pageCaption[i]), 97, 5, 533, 333);

    Command4 = layout::button(this, QStringLiteral("Command4"), QStringLiteral("OK"), 533, 343, 92, 25);
    connect(Command4, &QAbstractButton::clicked, this, &OptionsWindow::Command4_Click);

    buildPage0();
    buildPage1();
    buildPage2();
    buildPage3();
    buildPage4();
    buildPage5();
    connectHandlers();
    connectPluginPage();

    Option1[0]->setChecked(true);
    Frame1[0]->raise();
}

void OptionsWindow::buildPage0()
{
    QWidget* pg = Frame1[0];
    Label3[0] = plainLabel(pg, arrayName("Label3", 0), QStringLiteral("運賃データ(*.hy3)のあるフォルダー："), 18, 33,
                           190, 20);
    Text2[0] = layout::text(pg, arrayName("Text2", 0), 31, 53, 443, 21);
    Command3[0] = layout::button(pg, arrayName("Command3", 0), QStringLiteral("..."), 476, 52, 49, 24);
    Command10[0] = layout::button(pg, arrayName("Command10", 0),
                                  QStringLiteral("上記運賃データの場所をエクスプローラで開く"), 33, 80, 295, 26);
    Label3[1] = plainLabel(pg, arrayName("Label3", 1), QStringLiteral("放送用データ(*****Tp.csv)のあるフォルダー："),
                           19, 125, 251, 20);
    Text2[1] = layout::text(pg, arrayName("Text2", 1), 32, 142, 443, 21);
    Command3[1] = layout::button(pg, arrayName("Command3", 1), QStringLiteral("..."), 477, 141, 49, 24);
    Command10[1] = layout::button(pg, arrayName("Command10", 1),
                                  QStringLiteral("上記放送用データの場所をエクスプローラで開く"), 35, 169, 295, 26);
}

void OptionsWindow::buildPage1()
{
    QWidget* pg = Frame1[1];
    // The frame comes first so that the check box, which doubles as its title,
    // lies on top of its border and stays usable while the frame is disabled.
    Frame3 = layout::frame(pg, QStringLiteral("Frame3"), QString(), 9, 20, 233, 259);
    Frame3->setEnabled(false);
    Check1 = layout::check(pg, QStringLiteral("Check1"), QStringLiteral("整理券番号自動表示機能を使用"), 19, 21, 189, 14);
    Check1->setAutoFillBackground(true); // hides the frame's border behind the caption

    Label15 = plainLabel(Frame3, QStringLiteral("Label15"),
                         QStringLiteral("※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。"),
                         7, 20, 217, 38);
    Label4[1] = plainLabel(Frame3, arrayName("Label4", 1), QStringLiteral("整理券番号のバックライトカラー(文字色)"), 10,
                           66, 210, 17);
    Label4[2] = plainLabel(Frame3, arrayName("Label4", 2), QStringLiteral("OFF："), 17, 84, 32, 17);
    Command5[0] = colourButton(Frame3, arrayName("Command5", 0), 11, 97, 64, 18, rgb(0x008000));
    Label4[3] = plainLabel(Frame3, arrayName("Label4", 3), QStringLiteral("ON1："), 83, 85, 32, 17);
    Command5[1] = colourButton(Frame3, arrayName("Command5", 1), 81, 97, 64, 18, rgb(0x00C000));
    Label4[4] = plainLabel(Frame3, arrayName("Label4", 4), QStringLiteral("ON2："), 154, 85, 32, 17);
    Command5[2] = colourButton(Frame3, arrayName("Command5", 2), 150, 97, 64, 18, rgb(0xC0FFC0));
    Label4[5] = plainLabel(Frame3, arrayName("Label4", 5), QStringLiteral("整理券番号表示設定"), 7, 123, 131, 15);
    Combo2 = layout::combo(Frame3, QStringLiteral("Combo2"), 9, 142, 218, 20);
    Check2 = layout::check(Frame3, QStringLiteral("Check2"), QStringLiteral("数字が1桁の番号は頭に0を付け足す"), 11, 178,
                           214, 14);

    Frame4 = layout::frame(pg, QStringLiteral("Frame4"), QStringLiteral("本体パネル"), 248, 19, 279, 260);
    Option3[0] = optionButton(Frame4, arrayName("Option3", 0), QStringLiteral("内蔵しているパネルを自動で割り当てる"),
                                14, 15, 228, 13);
    Option3[1] = optionButton(Frame4, arrayName("Option3", 1), QStringLiteral("個別に設定する"), 14, 34, 104, 13);

    // Each picture frame: built-in and user-panel choices, the picture file, its chooser.
    struct PictureFrame {
        const char* caption;
        int l, t, w, h;
        int builtIn, user;
        int builtInL, builtInT, builtInW;
        int userL, userT, userW;
        int textL, textT, textW;
        int buttonL, buttonT;
    };
    static const PictureFrame pictures[3] = {
        {"バックライトOFF時の画像：", 10, 56, 261, 59, 7, 6, 15, 15, 68, 109, 15, 104, 7, 32, 215, 227, 31},
        {"ON1の画像：", 10, 121, 261, 63, 3, 2, 16, 18, 52, 110, 18, 104, 7, 34, 217, 228, 33},
        {"ON2の画像：", 10, 192, 262, 60, 4, 5, 17, 16, 52, 110, 15, 125, 7, 32, 216, 227, 32},
    };
    for (int i = 0; i < 3; ++i) {
        const PictureFrame& p = pictures[i];
        QGroupBox* fr = layout::frame(Frame4, arrayName("Frame6", i), QString::fromUtf8(p.caption), p.l, p.t, p.w, p.h);
        Frame6[i] = fr;
        Option3[p.builtIn] = optionButton(fr, arrayName("Option3", p.builtIn), QStringLiteral("内蔵"), p.builtInL,
                                            p.builtInT, p.builtInW, 13);
        Option3[p.user] = optionButton(fr, arrayName("Option3", p.user), QStringLiteral("ユーザーパネル"), p.userL,
                                         p.userT, p.userW, 13);
        txtSelectPanel[i] = layout::text(fr, arrayName("txtSelectPanel", i), p.textL, p.textT, p.textW, 19);
        Command6[i] = layout::button(fr, arrayName("Command6", i), QStringLiteral("..."), p.buttonL, p.buttonT, 28, 20);
        Option3[p.builtIn]->setChecked(true);
        fr->setEnabled(false);
        fr->hide();
    }
    Option3[0]->setChecked(true);

    // The yellow band first: the note is drawn over it.
    Label12 = plainLabel(pg, QStringLiteral("Label12"), QString(), 28, 287, 336, 13);
    layout::setBack(Label12, rgb(0xFFFF00));
    Label5[1] = plainLabel(pg, arrayName("Label5", 1),
                           QStringLiteral("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きいパネルの場合、"
                                          "はみ出た部分（右・下）が切り取られます。逆に小さいパネルの場合は左上から表示され、"
                                          "余白部分はグレーになりますのでご注意ください。"),
                           18, 288, 498, 35);
}

void OptionsWindow::buildPage2()
{
    QWidget* pg = Frame1[2];
    Frame5[0] = layout::frame(pg, arrayName("Frame5", 0),
                              QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）"), 10,
                              19, 514, 55);
    QWidget* colours = Frame5[0];
    Label6[0] = plainLabel(colours, arrayName("Label6", 0), QStringLiteral("背景色："), 5, 30, 45, 15);
    Command8[0] = colourButton(colours, arrayName("Command8", 0), 47, 26, 65, 19, rgb(0x808080));
    Label6[1] = plainLabel(colours, arrayName("Label6", 1), QStringLiteral("未発光時の文字色："), 116, 31, 105, 15);
    Command8[1] = colourButton(colours, arrayName("Command8", 1), 218, 25, 65, 19, rgb(0x969696));
    Label6[2] = plainLabel(colours, arrayName("Label6", 2), QStringLiteral("発光時の文字色："), 289, 31, 92, 15);
    Command8[2] = colourButton(colours, arrayName("Command8", 2), 380, 27, 65, 19, rgb(0xF8D272));
    Label6[3] = plainLabel(colours, arrayName("Label6", 3), QStringLiteral("プレビュー"), 452, 11, 57, 15);
    // The preview cell shows 123 in the three colours once the load handler
    // has drawn it.
    Z_Degit1 = layout::place(new SegmentDigit, colours, QStringLiteral("Z_Degit1"), 453, 26, 52, 20);
    {
        SegmentDigit::Properties p;
        p.Value = QStringLiteral("123");
        p.allowsSettingsDialog = false;
        p.BackColor = rgb(0x808080);
        p.unlitColor = rgb(0x969696);
        p.litColor = rgb(0xF8D272);
        Z_Degit1->loadProperties(p);
    }

    Frame5[1] = layout::frame(pg, arrayName("Frame5", 1), QStringLiteral("情報用数字の設定"), 10, 83, 517, 204);
    QWidget* info = Frame5[1];
    // The blanks in these captions leave room for the lists laid on top of them,
    // so each list is created after its check box.
    Check3[0] = layout::check(info, arrayName("Check3", 0),
                              QStringLiteral("停留所の順番（区間・個数）を、") + blanks(0, 6) + blanks(2, 0) +
                                  QStringLiteral("コマ目に表示する。"),
                              19, 29, 340, 19);
    Combo4[0] = layout::combo(info, arrayName("Combo4", 0), 191, 27, 55, 20);
    Check3[4] = layout::check(info, arrayName("Check3", 4), QStringLiteral("0から数える"), 373, 30, 83, 19);
    Check3[1] = layout::check(info, arrayName("Check3", 1),
                              QStringLiteral("整理券番号を、") + blanks(2, 6) + QStringLiteral("コマ目に表示する。"), 19,
                              61, 294, 19);
    Combo4[1] = layout::combo(info, arrayName("Combo4", 1), 113, 60, 55, 20);
    Check3[2] = layout::check(info, arrayName("Check3", 2),
                              QStringLiteral("系統番号を、") + blanks(2, 6) + QStringLiteral("コマ目に表示する。"), 19, 92,
                              294, 19);
    Combo4[2] = layout::combo(info, arrayName("Combo4", 2), 102, 92, 55, 20);
    Check3[3] = layout::check(info, arrayName("Check3", 3),
                              QStringLiteral("データの") + blanks(0, 3) + blanks(2, 5) + QStringLiteral("列目の値を、") +
                                  blanks(2, 6) + QStringLiteral("コマ目に表示する。"),
                              19, 126, 361, 19);
    Combo4[4] = layout::combo(info, arrayName("Combo4", 4), 94, 125, 55, 20);
    Combo4[3] = layout::combo(info, arrayName("Combo4", 3), 218, 124, 55, 20);
    Label7 = plainLabel(info, QStringLiteral("Label7"),
                        QStringLiteral("デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定してください。"
                                       "また、これら情報用数字は運賃の表示よりも優先されます。"),
                        18, 167, 455, 26);
    for (QComboBox* c : Combo4)
        c->setEnabled(false);
    Check3[4]->setEnabled(false);
}

void OptionsWindow::buildPage3()
{
    QWidget* pg = Frame1[3];
    Label8[0] = plainLabel(pg, arrayName("Label8", 0), QStringLiteral("背景色："), 23, 27, 48, 16);
    Command9[0] = colourButton(pg, arrayName("Command9", 0), 67, 23, 85, 20, rgb(0x808080));
    Label8[1] = plainLabel(pg, arrayName("Label8", 1), QStringLiteral("文字色："), 164, 26, 48, 16);
    Command9[1] = colourButton(pg, arrayName("Command9", 1), 209, 22, 85, 20, rgb(0xFFFF00));
    Label9 = plainLabel(pg, QStringLiteral("Label9"), QStringLiteral("フォントオプション："), 25, 67, 95, 17);
    Combo3 = layout::combo(pg, QStringLiteral("Combo3"), 127, 64, 251, 20);
    Combo3->addItems({QStringLiteral("ゴシック体"), QStringLiteral("明朝体"),
                      QStringLiteral("漢字はゴシック、それ以外は明朝"), QStringLiteral("漢字は明朝、それ以外はゴシック"),
                      QStringLiteral("英数字はゴシック、それ以外は明朝")});
    Combo3->setCurrentIndex(-1); // no font option is chosen until the user picks one
    Check4 = layout::check(pg, QStringLiteral("Check4"), QStringLiteral("太字（表示の不具合はサポート対象外）"), 135, 93,
                           240, 14);
}

void OptionsWindow::buildPage4()
{
    QWidget* pg = Frame1[4];
    auto soundRow = [this](QWidget* parent, int i, int textL, int textT, int textW, int buttonL, int buttonT) {
        txtSelectSound[i] = layout::text(parent, arrayName("txtSelectSound", i), textL, textT, textW, 19);
        cmdSelectSound[i] =
            layout::button(parent, arrayName("cmdSelectSound", i), QStringLiteral("..."), buttonL, buttonT, 29, 22);
    };

    Label1[0] = plainLabel(pg, arrayName("Label1", 0), QStringLiteral("系統設定時のサウンド："), 15, 21, 121, 18);
    soundRow(pg, 0, 138, 19, 359, 500, 18);
    Label1[1] = plainLabel(pg, arrayName("Label1", 1), QStringLiteral("リセット時のサウンド："), 17, 48, 121, 18);
    soundRow(pg, 1, 138, 45, 359, 500, 44);
    Option5[1] = graphicalOption(pg, arrayName("Option5", 1), QStringLiteral("送り・戻し時のサウンド..."), 14, 72, 177, 25);
    Option5[0] = graphicalOption(pg, arrayName("Option5", 0), QStringLiteral("放送前のサウンド..."), 191, 72, 177, 25);

    // Stepping sounds.
    Frame2[1] = layout::frame(pg, arrayName("Frame2", 1), QStringLiteral("送り・戻し時のサウンド"), 12, 102, 515, 195);
    QWidget* step = Frame2[1];
    Frame8 = layout::frame(step, QStringLiteral("Frame8"), QStringLiteral("再生方法"), 11, 15, 492, 44);
    Option6[0] = optionButton(Frame8, arrayName("Option6", 0),
                                QStringLiteral("同期再生(サウンドが完全に再生された後で運賃切り替え)"), 12, 14, 246, 27);
    Option6[1] = optionButton(Frame8, arrayName("Option6", 1),
                                QStringLiteral("非同期再生(サウンドを再生しながら運賃切り替え)"), 271, 14, 208, 26);
    Option2[0] = optionButton(step, arrayName("Option2", 0), QStringLiteral("常に右記のサウンドを鳴らす"), 11, 68, 168, 14);
    soundRow(step, 7, 175, 63, 305, 482, 62);
    Option2[1] = optionButton(step, arrayName("Option2", 1),
                                QStringLiteral("運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす"
                                               "（指定した列のデータの内容が1～3以外の場合はサウンドは鳴りません）"),
                                11, 85, 489, 30);
    // The blanks make the caption wrap so that the column list, laid on top of
    // it, sits between "運賃データの" and "列目".
    Label1[2] = layout::place(new BlankWrappingLabel(QStringLiteral("運賃データの") + blanks(24, 9) +
                                                     QStringLiteral("列目") + blanks(21, 0) + QStringLiteral("のデータが、")),
                              step, arrayName("Label1", 2), 11, 120, 88, 65);
    Label1[2]->setTextFormat(Qt::PlainText);
    Label1[2]->setWordWrap(true);
    Label1[2]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Combo1 = layout::combo(step, QStringLiteral("Combo1"), 16, 141, 56, 20);
    Label1[3] = plainLabel(step, arrayName("Label1", 3), QStringLiteral("「1」の場合"), 107, 121, 58, 18);
    soundRow(step, 8, 167, 118, 309, 479, 117);
    Label1[4] = plainLabel(step, arrayName("Label1", 4), QStringLiteral("「2」の場合"), 107, 146, 57, 18);
    soundRow(step, 9, 167, 143, 309, 479, 143);
    Label1[5] = plainLabel(step, arrayName("Label1", 5), QStringLiteral("「3」の場合"), 107, 170, 59, 18);
    soundRow(step, 10, 168, 168, 308, 479, 168);

    // Pre-announcement sounds.
    Frame2[0] = layout::frame(
        pg, arrayName("Frame2", 0),
        QStringLiteral("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。"), 12, 102,
        515, 195);
    QWidget* pre = Frame2[0];
    Frame9 = layout::frame(pre, QStringLiteral("Frame9"), QStringLiteral("再生方法"), 17, 16, 486, 48);
    Option7[0] = optionButton(Frame9, arrayName("Option7", 0),
                                QStringLiteral("同期再生(サウンドが完全に再生された後で放送開始)"), 13, 15, 240, 27);
    Option7[1] = optionButton(Frame9, arrayName("Option7", 1), QStringLiteral("非同期再生(サウンドを再生しながら放送開始)"),
                                267, 15, 209, 28);
    Option2[2] = optionButton(pre, arrayName("Option2", 2), QStringLiteral("常に右記のサウンドを鳴らす"), 8, 73, 168, 14);
    soundRow(pre, 3, 172, 68, 305, 479, 67);
    Option2[3] = optionButton(pre, arrayName("Option2", 3),
                                QStringLiteral("放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす"
                                               "（フラグの内容が1～3以外の場合はサウンドは鳴りません）"),
                                8, 93, 494, 25);
    Label1[9] = plainLabel(pre, arrayName("Label1", 9), QStringLiteral("「1」の場合"), 7, 127, 61, 18);
    soundRow(pre, 4, 67, 123, 409, 479, 120);
    Label1[10] = plainLabel(pre, arrayName("Label1", 10), QStringLiteral("「2」の場合"), 7, 149, 57, 18);
    soundRow(pre, 5, 67, 145, 409, 479, 143);
    Label1[11] = plainLabel(pre, arrayName("Label1", 11), QStringLiteral("「3」の場合"), 7, 171, 59, 18);
    soundRow(pre, 6, 67, 168, 409, 479, 166);

    Label1[7] = plainLabel(pg, arrayName("Label1", 7),
                           QStringLiteral("「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、"
                                          "あらかじめご了承ください。"),
                           17, 300, 416, 30);

    Option6[1]->setChecked(true);
    Option2[0]->setChecked(true);
    Option7[0]->setChecked(true);
    Option2[2]->setChecked(true);
    Option5[1]->setChecked(true);
    Frame2[1]->raise();
}

void OptionsWindow::buildPage5()
{
    QWidget* pg = Frame1[5];
    chkUseSeiriPrev =
        layout::check(pg, QStringLiteral("chkUseSeiriPrev"), QStringLiteral("整理券プレビュー機能を使用する"), 22, 15, 214, 19);

    Frame10 = layout::frame(pg, QStringLiteral("Frame10"), QStringLiteral("整理券プラグイン設定"), 10, 36, 516, 176);
    Label2 = plainLabel(Frame10, QStringLiteral("Label2"),
                        QStringLiteral("整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）："), 14,
                        18, 423, 14);
    txtSeiriPlgDir = layout::text(Frame10, QStringLiteral("txtSeiriPlgDir"), 15, 31, 415, 20);
    Command1 = layout::button(Frame10, QStringLiteral("Command1"), QStringLiteral("..."), 431, 31, 35, 20);
    // The clear button used to be the letter "r" of a symbol face that draws it
    // as a cross; the cross character itself in the default face shows the same.
    Command11 = layout::button(Frame10, QStringLiteral("Command11"), QStringLiteral("\u00D7"), 469, 31, 35, 20);
    Command11->setFont(faces::uiFont());
    Label11 = plainLabel(Frame10, QStringLiteral("Label11"), QStringLiteral("上記プラグインのプロパティ："), 13, 54, 182, 14);
    List1 = layout::list(Frame10, QStringLiteral("List1"), 6, 68, 301, 100);
    Label13 = plainLabel(Frame10, QStringLiteral("Label13"), QStringLiteral("上記プラグインの特記事項："), 311, 54, 188, 14);
    txtPlginComment = layout::place(new QPlainTextEdit, Frame10, QStringLiteral("txtPlginComment"), 311, 67, 197, 101);
    txtPlginComment->setReadOnly(true);
    txtPlginComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    {
        QPalette p = txtPlginComment->palette();
        p.setColor(QPalette::Base, oleToColor(rgb(0xC0C0C0)));
        txtPlginComment->setPalette(p);
    }
    Frame10->setEnabled(false);
    Frame10->hide();

    Frame7 = layout::frame(pg, QStringLiteral("Frame7"),
                           QStringLiteral("日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）"), 10, 219,
                           516, 109);
    Option4[0] = optionButton(Frame7, arrayName("Option4", 0),
                                QStringLiteral("システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）"), 16, 16, 390,
                                16);
    Option4[1] = optionButton(Frame7, arrayName("Option4", 1),
                                QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"), 16, 37, 377, 16);
    Label14 = plainLabel(Frame7, QStringLiteral("Label14"),
                         QStringLiteral("系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の"
                                        "日付変更を行いません。"),
                         36, 54, 463, 25);
    Option4[2] = optionButton(Frame7, arrayName("Option4", 2), QStringLiteral("右記の日付に固定"), 16, 85, 133, 16);
    Label10 = plainLabel(Frame7, QStringLiteral("Label10"), QString(), 149, 84, 89, 19);
    Label10->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label10->setLineWidth(1);
    Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label10->setWordWrap(false);
    Command7 = layout::button(Frame7, QStringLiteral("Command7"), QStringLiteral("日付選択..."), 242, 83, 78, 21);
    Option4[0]->setChecked(true);
    Frame7->setEnabled(false);
    Frame7->hide();
}

void OptionsWindow::Form_Load()
{
    Z_Degit1->setDigitSize(0);
    for (int i = 1; i <= 24; ++i)
        for (int k = 0; k < 4; ++k)
            Combo4[k]->addItem(QString::number(i));
    for (int k = 0; k < 4; ++k)
        Combo4[k]->setCurrentIndex(0);
    for (int i = 1; i <= 150; ++i) {
        Combo1->addItem(QString::number(i));
        Combo4[4]->addItem(QString::number(i));
    }
    Combo1->setCurrentIndex(0);
    Combo4[4]->setCurrentIndex(0);
    AddComboItem();
    Label10->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
}

void OptionsWindow::AddComboItem()
{
    struct Scheme {
        const char* piece;
        int last;
    };
    static const Scheme schemes[12] = {
        {"1,2,3...", 24},           {"0,1,2...", 23},           {"「なし」、1,2...", 23},   {"「なし」、2,3...", 24},
        {"「無券」、1,2...", 23},   {"「無券」、2,3...", 24},   {"「券なし」、1,2...", 23}, {"「券なし」、2,3...", 24},
        {"「券無し」、1,2...", 23}, {"「券無し」、2,3...", 24}, {"(無地)、1,2...", 23},     {"(無地)、2,3...", 24},
    };
    for (int i = 0; i < 12; ++i) {
        QString item = QString::fromUtf8(schemes[i].piece) + u' ' + QString::number(schemes[i].last);
        if (i == 0)
            item += QStringLiteral(" （既定の表示）");
        Combo2->addItem(item);
    }
    Combo2->setCurrentIndex(0);
}

void OptionsWindow::Command4_Click()
{
    SetProp();
    hide();
}

void OptionsWindow::closeEvent(QCloseEvent* event)
{
    // OK hides the window itself; the close goes no further.
    event->ignore();
    Command4_Click();
}

void OptionsWindow::SetProp()
{
    ConsoleWindow& ctl = prog_.console();
    PanelWindow& panel = prog_.panel();

    for (int i = 1; i <= 24; ++i)
        panel.lblSeiriNum[size_t(i)]->setVisible(Check1->checkState() != Qt::Unchecked);
    TicketLabels::SeirikenNumSet(panel, Combo2->currentIndex(), Check2->isChecked() ? 1 : 0);

    OleColor labelColour = rgb(0x000000);
    if (ctl.Option4[0]->isChecked())
        labelColour = Command5[0]->backColor();
    if (ctl.Option4[1]->isChecked())
        labelColour = Command5[1]->backColor();
    if (ctl.Option4[2]->isChecked())
        labelColour = Command5[2]->backColor();
    for (int i = 1; i <= 24; ++i)
        panel.setLabelColor(i, labelColour);

    auto paintCell = [this](SegmentDigit* d) {
        d->setBackColor(Command8[0]->backColor());
        d->setUnlitColor(Command8[1]->backColor());
        d->setLitColor(Command8[2]->backColor());
    };
    for (int i = 1; i <= 24; ++i)
        paintCell(panel.Degit[size_t(i)]);
    paintCell(panel.TimeDegit[0]);
    paintCell(panel.TimeDegit[1]);

    panel.ChimeiCtl->setBackColor(Command9[0]->backColor());
    panel.ChimeiCtl->setForeColor(Command9[1]->backColor());
    panel.ChimeiCtl->setFontMode(std::int16_t(Combo3->currentIndex()));
    panel.ChimeiCtl->setFontBold(Check4->checkState() == Qt::Checked);

    const int state = ctl.Option4[0]->isChecked() ? 0 : ctl.Option4[1]->isChecked() ? 1 : 2;
    ctl.Option4_Click(state);
}
