// SPDX-License-Identifier: GPL-3.0-or-later
// The options window at design state and after its load handler: every control
// by name, container, rectangle, caption and initial state; the lists; the
// design colours; the stacking that decides which page and sub-page is in front.
#include "TestSupport.h"
#include "controls/SegmentDigit.h"
#include "platform/Widgets.h"
#include "windows/options/OptionsWindow.h"
#include "app/SettingsFile.h"

#include <QDate>
#include <QFontInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

namespace {

enum Kind { Graphical, Colour, Frame, Button, Label, Text, Check, Radio, Combo, List, Memo, Plain, Digit };
enum Flag { Checked = 1, Disabled = 2, Hidden = 4 };

struct Row {
    Kind kind;
    const char* name;
    const char* container;
    int left, top, width, height;
    const char* caption; // nullptr: the control has no caption to compare
    int flags;
};

// Every control of the window, in the order of the layout tables.
const Row kRows[] = {
    {Graphical, "Option1(0)", "frmOption", 6, 3, 83, 56, "運賃データと\u3000放送用データ", Checked},
    {Graphical, "Option1(1)", "frmOption", 6, 60, 83, 56, "パネルと整理券番号表示", 0},
    {Graphical, "Option1(2)", "frmOption", 6, 116, 83, 56, "デジタル部品と情報用数字", 0},
    {Graphical, "Option1(3)", "frmOption", 6, 172, 83, 56, "停名の設定", 0},
    {Graphical, "Option1(4)", "frmOption", 6, 228, 83, 56, "サウンド", 0},
    {Graphical, "Option1(5)", "frmOption", 6, 284, 83, 56, "\u3000\u3000整理券\u3000\u3000\u3000プレビュー", 0},
    {Frame, "Frame1(0)", "frmOption", 97, 5, 533, 333, "運賃データと放送用データ", 0},
    {Frame, "Frame1(1)", "frmOption", 97, 5, 533, 333, "パネルと整理券番号表示", 0},
    {Frame, "Frame1(2)", "frmOption", 97, 5, 533, 333, "デジタル部品と情報用数字", 0},
    {Frame, "Frame1(3)", "frmOption", 97, 5, 533, 333, "停名の設定", 0},
    {Frame, "Frame1(4)", "frmOption", 97, 5, 533, 333, "サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）", 0},
    {Frame, "Frame1(5)", "frmOption", 97, 5, 533, 333, "整理券プレビュー", 0},
    {Button, "Command4", "frmOption", 533, 343, 92, 25, "OK", 0},
    {Label, "Label3(0)", "Frame1(0)", 18, 33, 190, 20, "運賃データ(*.hy3)のあるフォルダー：", 0},
    {Text, "Text2(0)", "Frame1(0)", 31, 53, 443, 21, "", 0},
    {Button, "Command3(0)", "Frame1(0)", 476, 52, 49, 24, "...", 0},
    {Button, "Command10(0)", "Frame1(0)", 33, 80, 295, 26, "上記運賃データの場所をエクスプローラで開く", 0},
    {Label, "Label3(1)", "Frame1(0)", 19, 125, 251, 20, "放送用データ(*****Tp.csv)のあるフォルダー：", 0},
    {Text, "Text2(1)", "Frame1(0)", 32, 142, 443, 21, "", 0},
    {Button, "Command3(1)", "Frame1(0)", 477, 141, 49, 24, "...", 0},
    {Button, "Command10(1)", "Frame1(0)", 35, 169, 295, 26, "上記放送用データの場所をエクスプローラで開く", 0},
    {Check, "Check1", "Frame1(1)", 19, 21, 189, 14, "整理券番号自動表示機能を使用", 0},
    {Frame, "Frame3", "Frame1(1)", 9, 20, 233, 259, "", Disabled},
    {Label, "Label15", "Frame3", 7, 20, 217, 38, "※ユーザーパネルに直接番号をデザインしている場合には上記チェックをOFFにしてください。", 0},
    {Label, "Label4(1)", "Frame3", 10, 66, 210, 17, "整理券番号のバックライトカラー(文字色)", 0},
    {Label, "Label4(2)", "Frame3", 17, 84, 32, 17, "OFF：", 0},
    {Colour, "Command5(0)", "Frame3", 11, 97, 64, 18, "", 0},
    {Label, "Label4(3)", "Frame3", 83, 85, 32, 17, "ON1：", 0},
    {Colour, "Command5(1)", "Frame3", 81, 97, 64, 18, "", 0},
    {Label, "Label4(4)", "Frame3", 154, 85, 32, 17, "ON2：", 0},
    {Colour, "Command5(2)", "Frame3", 150, 97, 64, 18, "", 0},
    {Label, "Label4(5)", "Frame3", 7, 123, 131, 15, "整理券番号表示設定", 0},
    {Combo, "Combo2", "Frame3", 9, 142, 218, 20, nullptr, 0},
    {Check, "Check2", "Frame3", 11, 178, 214, 14, "数字が1桁の番号は頭に0を付け足す", 0},
    {Frame, "Frame4", "Frame1(1)", 248, 19, 279, 260, "本体パネル", 0},
    {Radio, "Option3(0)", "Frame4", 14, 15, 228, 13, "内蔵しているパネルを自動で割り当てる", Checked},
    {Radio, "Option3(1)", "Frame4", 14, 34, 104, 13, "個別に設定する", 0},
    {Frame, "Frame6(0)", "Frame4", 10, 56, 261, 59, "バックライトOFF時の画像：", Disabled|Hidden},
    {Radio, "Option3(7)", "Frame6(0)", 15, 15, 68, 13, "内蔵", Checked},
    {Radio, "Option3(6)", "Frame6(0)", 109, 15, 104, 13, "ユーザーパネル", 0},
    {Text, "txtSelectPanel(0)", "Frame6(0)", 7, 32, 215, 19, "", 0},
    {Button, "Command6(0)", "Frame6(0)", 227, 31, 28, 20, "...", 0},
    {Frame, "Frame6(1)", "Frame4", 10, 121, 261, 63, "ON1の画像：", Disabled|Hidden},
    {Radio, "Option3(3)", "Frame6(1)", 16, 18, 52, 13, "内蔵", Checked},
    {Radio, "Option3(2)", "Frame6(1)", 110, 18, 104, 13, "ユーザーパネル", 0},
    {Text, "txtSelectPanel(1)", "Frame6(1)", 7, 34, 217, 19, "", 0},
    {Button, "Command6(1)", "Frame6(1)", 228, 33, 28, 20, "...", 0},
    {Frame, "Frame6(2)", "Frame4", 10, 192, 262, 60, "ON2の画像：", Disabled|Hidden},
    {Radio, "Option3(4)", "Frame6(2)", 17, 16, 52, 13, "内蔵", Checked},
    {Radio, "Option3(5)", "Frame6(2)", 110, 15, 125, 13, "ユーザーパネル", 0},
    {Text, "txtSelectPanel(2)", "Frame6(2)", 7, 32, 216, 19, "", 0},
    {Button, "Command6(2)", "Frame6(2)", 227, 32, 28, 20, "...", 0},
    {Label, "Label12", "Frame1(1)", 28, 287, 336, 13, "", 0},
    {Label, "Label5(1)", "Frame1(1)", 18, 288, 498, 35, "※ユーザーパネルには、現在の機種に対応の画像をご使用ください。大きいパネルの場合、はみ出た部分（右・下）が切り取られます。逆に小さいパネルの場合は左上から表示され、余白部分はグレーになりますのでご注意ください。", 0},
    {Frame, "Frame5(0)", "Frame1(2)", 10, 19, 514, 55, "デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色となります）", 0},
    {Label, "Label6(0)", "Frame5(0)", 5, 30, 45, 15, "背景色：", 0},
    {Colour, "Command8(0)", "Frame5(0)", 47, 26, 65, 19, "", 0},
    {Label, "Label6(1)", "Frame5(0)", 116, 31, 105, 15, "未発光時の文字色：", 0},
    {Colour, "Command8(1)", "Frame5(0)", 218, 25, 65, 19, "", 0},
    {Label, "Label6(2)", "Frame5(0)", 289, 31, 92, 15, "発光時の文字色：", 0},
    {Colour, "Command8(2)", "Frame5(0)", 380, 27, 65, 19, "", 0},
    {Label, "Label6(3)", "Frame5(0)", 452, 11, 57, 15, "プレビュー", 0},
    {Digit, "Z_Degit1", "Frame5(0)", 453, 26, 52, 20, nullptr, 0},
    {Frame, "Frame5(1)", "Frame1(2)", 10, 83, 517, 204, "情報用数字の設定", 0},
    {Check, "Check3(0)", "Frame5(1)", 19, 29, 340, 19, "停留所の順番（区間・個数）を、\u3000\u3000\u3000\u3000\u3000\u3000  コマ目に表示する。", 0},
    {Combo, "Combo4(0)", "Frame5(1)", 191, 27, 55, 20, nullptr, Disabled},
    {Check, "Check3(4)", "Frame5(1)", 373, 30, 83, 19, "0から数える", Disabled},
    {Check, "Check3(1)", "Frame5(1)", 19, 61, 294, 19, "整理券番号を、  \u3000\u3000\u3000\u3000\u3000\u3000コマ目に表示する。", 0},
    {Combo, "Combo4(1)", "Frame5(1)", 113, 60, 55, 20, nullptr, Disabled},
    {Check, "Check3(2)", "Frame5(1)", 19, 92, 294, 19, "系統番号を、  \u3000\u3000\u3000\u3000\u3000\u3000コマ目に表示する。", 0},
    {Combo, "Combo4(2)", "Frame5(1)", 102, 92, 55, 20, nullptr, Disabled},
    {Check, "Check3(3)", "Frame5(1)", 19, 126, 361, 19, "データの\u3000\u3000\u3000  \u3000\u3000\u3000\u3000\u3000列目の値を、  \u3000\u3000\u3000\u3000\u3000\u3000コマ目に表示する。", 0},
    {Combo, "Combo4(4)", "Frame5(1)", 94, 125, 55, 20, nullptr, Disabled},
    {Combo, "Combo4(3)", "Frame5(1)", 218, 124, 55, 20, nullptr, Disabled},
    {Label, "Label7", "Frame5(1)", 18, 167, 455, 26, "デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして設定してください。また、これら情報用数字は運賃の表示よりも優先されます。", 0},
    {Label, "Label8(0)", "Frame1(3)", 23, 27, 48, 16, "背景色：", 0},
    {Colour, "Command9(0)", "Frame1(3)", 67, 23, 85, 20, "", 0},
    {Label, "Label8(1)", "Frame1(3)", 164, 26, 48, 16, "文字色：", 0},
    {Colour, "Command9(1)", "Frame1(3)", 209, 22, 85, 20, "", 0},
    {Label, "Label9", "Frame1(3)", 25, 67, 95, 17, "フォントオプション：", 0},
    {Combo, "Combo3", "Frame1(3)", 127, 64, 251, 20, nullptr, 0},
    {Check, "Check4", "Frame1(3)", 135, 93, 240, 14, "太字（表示の不具合はサポート対象外）", 0},
    {Label, "Label1(0)", "Frame1(4)", 15, 21, 121, 18, "系統設定時のサウンド：", 0},
    {Text, "txtSelectSound(0)", "Frame1(4)", 138, 19, 359, 19, "", 0},
    {Button, "cmdSelectSound(0)", "Frame1(4)", 500, 18, 29, 22, "...", 0},
    {Label, "Label1(1)", "Frame1(4)", 17, 48, 121, 18, "リセット時のサウンド：", 0},
    {Text, "txtSelectSound(1)", "Frame1(4)", 138, 45, 359, 19, "", 0},
    {Button, "cmdSelectSound(1)", "Frame1(4)", 500, 44, 29, 22, "...", 0},
    {Graphical, "Option5(1)", "Frame1(4)", 14, 72, 177, 25, "送り・戻し時のサウンド...", Checked},
    {Graphical, "Option5(0)", "Frame1(4)", 191, 72, 177, 25, "放送前のサウンド...", 0},
    {Frame, "Frame2(1)", "Frame1(4)", 12, 102, 515, 195, "送り・戻し時のサウンド", 0},
    {Frame, "Frame8", "Frame2(1)", 11, 15, 492, 44, "再生方法", 0},
    {Radio, "Option6(0)", "Frame8", 12, 14, 246, 27, "同期再生(サウンドが完全に再生された後で運賃切り替え)", 0},
    {Radio, "Option6(1)", "Frame8", 271, 14, 208, 26, "非同期再生(サウンドを再生しながら運賃切り替え)", Checked},
    {Radio, "Option2(0)", "Frame2(1)", 11, 68, 168, 14, "常に右記のサウンドを鳴らす", Checked},
    {Text, "txtSelectSound(7)", "Frame2(1)", 175, 63, 305, 19, "", 0},
    {Button, "cmdSelectSound(7)", "Frame2(1)", 482, 62, 29, 22, "...", 0},
    {Radio, "Option2(1)", "Frame2(1)", 11, 85, 489, 30, "運賃データ(*.hy3)の特定の列のデータから判断して、以下の指定したサウンドを鳴らす（指定した列のデータの内容が1～3以外の場合はサウンドは鳴りません）", 0},
    {Label, "Label1(2)", "Frame2(1)", 11, 120, 88, 65, "運賃データの" "                        " "\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000" "列目" "                     " "のデータが、", 0},
    {Combo, "Combo1", "Frame2(1)", 16, 141, 56, 20, nullptr, 0},
    {Label, "Label1(3)", "Frame2(1)", 107, 121, 58, 18, "「1」の場合", 0},
    {Text, "txtSelectSound(8)", "Frame2(1)", 167, 118, 309, 19, "", 0},
    {Button, "cmdSelectSound(8)", "Frame2(1)", 479, 117, 29, 22, "...", 0},
    {Label, "Label1(4)", "Frame2(1)", 107, 146, 57, 18, "「2」の場合", 0},
    {Text, "txtSelectSound(9)", "Frame2(1)", 167, 143, 309, 19, "", 0},
    {Button, "cmdSelectSound(9)", "Frame2(1)", 479, 143, 29, 22, "...", 0},
    {Label, "Label1(5)", "Frame2(1)", 107, 170, 59, 18, "「3」の場合", 0},
    {Text, "txtSelectSound(10)", "Frame2(1)", 168, 168, 308, 19, "", 0},
    {Button, "cmdSelectSound(10)", "Frame2(1)", 479, 168, 29, 22, "...", 0},
    {Frame, "Frame2(0)", "Frame1(4)", 12, 102, 515, 195, "放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設定は意味を持ちません。", 0},
    {Frame, "Frame9", "Frame2(0)", 17, 16, 486, 48, "再生方法", 0},
    {Radio, "Option7(0)", "Frame9", 13, 15, 240, 27, "同期再生(サウンドが完全に再生された後で放送開始)", Checked},
    {Radio, "Option7(1)", "Frame9", 267, 15, 209, 28, "非同期再生(サウンドを再生しながら放送開始)", 0},
    {Radio, "Option2(2)", "Frame2(0)", 8, 73, 168, 14, "常に右記のサウンドを鳴らす", Checked},
    {Text, "txtSelectSound(3)", "Frame2(0)", 172, 68, 305, 19, "", 0},
    {Button, "cmdSelectSound(3)", "Frame2(0)", 479, 67, 29, 22, "...", 0},
    {Radio, "Option2(3)", "Frame2(0)", 8, 93, 494, 25, "放送データ(*.Tp.csv)内のフラグから判断して、以下の指定したサウンドを鳴らす（フラグの内容が1～3以外の場合はサウンドは鳴りません）", 0},
    {Label, "Label1(9)", "Frame2(0)", 7, 127, 61, 18, "「1」の場合", 0},
    {Text, "txtSelectSound(4)", "Frame2(0)", 67, 123, 409, 19, "", 0},
    {Button, "cmdSelectSound(4)", "Frame2(0)", 479, 120, 29, 22, "...", 0},
    {Label, "Label1(10)", "Frame2(0)", 7, 149, 57, 18, "「2」の場合", 0},
    {Text, "txtSelectSound(5)", "Frame2(0)", 67, 145, 409, 19, "", 0},
    {Button, "cmdSelectSound(5)", "Frame2(0)", 479, 143, 29, 22, "...", 0},
    {Label, "Label1(11)", "Frame2(0)", 7, 171, 59, 18, "「3」の場合", 0},
    {Text, "txtSelectSound(6)", "Frame2(0)", 67, 168, 409, 19, "", 0},
    {Button, "cmdSelectSound(6)", "Frame2(0)", 479, 166, 29, 22, "...", 0},
    {Label, "Label1(7)", "Frame1(4)", 17, 300, 416, 30, "「放送前のサウンド」再生時は、停名のスクロールが停止することがありますので、あらかじめご了承ください。", 0},
    {Check, "chkUseSeiriPrev", "Frame1(5)", 22, 15, 214, 19, "整理券プレビュー機能を使用する", 0},
    {Frame, "Frame10", "Frame1(5)", 10, 36, 516, 176, "整理券プラグイン設定", Disabled|Hidden},
    {Label, "Label2", "Frame10", 14, 18, 423, 14, "整理券プラグイン（整理券プレビューを使用しない場合は、何も入れないでください）：", 0},
    {Text, "txtSeiriPlgDir", "Frame10", 15, 31, 415, 20, "", 0},
    {Button, "Command1", "Frame10", 431, 31, 35, 20, "...", 0},
    {Button, "Command11", "Frame10", 469, 31, 35, 20, "×", 0},
    {Label, "Label11", "Frame10", 13, 54, 182, 14, "上記プラグインのプロパティ：", 0},
    {List, "List1", "Frame10", 6, 68, 301, 100, nullptr, 0},
    {Label, "Label13", "Frame10", 311, 54, 188, 14, "上記プラグインの特記事項：", 0},
    {Memo, "txtPlginComment", "Frame10", 311, 67, 197, 101, nullptr, 0},
    {Frame, "Frame7", "Frame1(5)", 10, 219, 516, 109, "日付の設定（整理券プラグインが日付の印字をサポートしているときに有効）", Disabled|Hidden},
    {Radio, "Option4(0)", "Frame7", 16, 16, 390, 16, "システムの日付を使用（整理券印字と同時に日付を更新、デフォルト）", Checked},
    {Radio, "Option4(1)", "Frame7", 16, 37, 377, 16, "システムの日付を使用（系統設定した時点の日付を保持）", 0},
    {Label, "Label14", "Frame7", 36, 54, 463, 25, "系統設定した際の日付が保持され、日付が途中で変わっても次回系統設定するまで整理券の日付変更を行いません。", 0},
    {Radio, "Option4(2)", "Frame7", 16, 85, 133, 16, "右記の日付に固定", 0},
    {Label, "Label10", "Frame7", 149, 84, 89, 19, nullptr, 0},
    {Button, "Command7", "Frame7", 242, 83, 78, 21, "日付選択...", 0},
};

QString u(const char* s) { return QString::fromUtf8(s); }

bool isKind(QWidget* w, Kind k)
{
    switch (k) {
    case Graphical:
        return qobject_cast<GraphicalButton*>(w) && w->property("checkable").toBool();
    case Colour:
        return qobject_cast<GraphicalButton*>(w) && !w->property("checkable").toBool();
    case Frame: return qobject_cast<QGroupBox*>(w);
    case Button:
        return qobject_cast<QPushButton*>(w) && !qobject_cast<GraphicalButton*>(w);
    case Label: return qobject_cast<QLabel*>(w);
    case Text: return qobject_cast<QLineEdit*>(w);
    case Check: return qobject_cast<QCheckBox*>(w);
    case Radio: return qobject_cast<QRadioButton*>(w);
    case Combo: return qobject_cast<QComboBox*>(w);
    case List: return qobject_cast<QListWidget*>(w);
    case Memo: return qobject_cast<QPlainTextEdit*>(w);
    case Plain: return w->metaObject() == &QWidget::staticMetaObject;
    case Digit: return qobject_cast<SegmentDigit*>(w);
    }
    return false;
}

QString captionOf(QWidget* w)
{
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return QStringLiteral("<no caption>");
}

// Stacking position among the siblings: later is nearer the front.
int zOf(QWidget* w) { return w->parentWidget()->children().indexOf(w); }

QStringList itemsOf(QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QStringList numbers(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QString::number(i);
    return out;
}

class OptionsWindowTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        before = QDate::currentDate();
        // The window as it is built and loaded, before any options are shown in it.
        window = std::make_unique<OptionsWindow>(prog->optionsModel(), SettingsFile::customColours());
        window->load();
        f = window.get();
        after = QDate::currentDate();
    }
    void TearDown() override
    {
        window.reset();
        ProgramTest::TearDown();
    }
    std::unique_ptr<OptionsWindow> window;

    // Shown once, as 設定... shows it: the captions are fitted to their boxes then.
    void showOnce()
    {
        f->show();
        f->hide();
    }

    QWidget* control(const char* name)
    {
        const auto found = f->findChildren<QWidget*>(u(name));
        EXPECT_EQ(found.size(), 1) << name;
        return found.isEmpty() ? nullptr : found.front();
    }

    OptionsWindow* f = nullptr;
    QDate before, after;
};

TEST_F(OptionsWindowTest, WindowIsAFixedHiddenDialogWithoutCloseBox)
{
    EXPECT_EQ(f->objectName(), "frmOption");
    EXPECT_EQ(f->windowTitle(), u("オプション"));
    EXPECT_TRUE(f->isWindow());
    EXPECT_TRUE(f->isHidden());
    EXPECT_EQ(f->size(), QSize(632, 374));
    EXPECT_EQ(f->minimumSize(), QSize(632, 374));
    EXPECT_EQ(f->maximumSize(), QSize(632, 374));
    const Qt::WindowFlags fl = f->windowFlags();
    EXPECT_EQ(fl & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(fl & Qt::CustomizeWindowHint);
    EXPECT_TRUE(fl & Qt::WindowTitleHint);
    EXPECT_FALSE(fl & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(fl & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(fl & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(fl & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(f->autoFillBackground());
    EXPECT_EQ(colorToOle(f->palette().color(QPalette::Window)), rgb(0xC0C0C0));

    // Nothing at window level may be cut off by the window's edge, the OK button least of all.
    for (QWidget* w : f->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow()) {
            EXPECT_TRUE(f->rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    }
}

TEST_F(OptionsWindowTest, EveryControlIsNamedPlacedAndCaptionedAsDesigned)
{
    QSet<QString> designed;
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        designed.insert(u(r.name));
        QWidget* w = control(r.name);
        if (!w)
            continue;
        EXPECT_TRUE(isKind(w, r.kind)) << w->metaObject()->className();
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), u(r.container));
        EXPECT_EQ(w->geometry(), QRect(r.left, r.top, r.width, r.height));
        if (r.caption) {
            EXPECT_EQ(captionOf(w), u(r.caption));
        }
        EXPECT_EQ(w->isEnabledTo(w->parentWidget()), !(r.flags & Disabled));
        EXPECT_EQ(w->isHidden(), bool(r.flags & Hidden));
        if (r.kind == Frame) {
            EXPECT_TRUE(w->autoFillBackground()) << "a frame must hide what lies behind it";
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->isChecked(), bool(r.flags & Checked));
        }
    }

    // Nothing beyond the design: every control on the window or inside a frame is listed.
    int seen = 0;
    std::function<void(QWidget*)> walk = [&](QWidget* container) {
        for (QObject* o : container->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow())
                continue;
            ++seen;
            EXPECT_TRUE(designed.contains(w->objectName()))
                << "unlisted control '" << w->objectName().toStdString() << "' ("
                << w->metaObject()->className() << ") in " << container->objectName().toStdString();
            if (qobject_cast<QGroupBox*>(w))
                walk(w);
        }
    };
    walk(f);
    EXPECT_EQ(seen, int(std::size(kRows)));
}

TEST_F(OptionsWindowTest, EveryMemberHoldsTheControlOfItsDesignerName)
{
    // The sets stay arrays, indexed as their designer arrays were.
    auto checkSet = [](const auto& arr, const char* name) {
        for (int i = 0; i < int(arr.size()); ++i) {
            SCOPED_TRACE(arrayName(name, i).toStdString());
            ASSERT_NE(arr[i], nullptr);
            EXPECT_EQ(arr[i]->objectName(), arrayName(name, i));
        }
    };
    checkSet(f->pageButtons, "Option1");
    checkSet(f->pages, "Frame1");
    checkSet(f->labelColourButtons, "Command5");

    const std::pair<QWidget*, const char*> named[] = {
        {f->okButton, "Command4"},
        {f->routeFolder.caption, "Label3(0)"},
        {f->announcementFolder.caption, "Label3(1)"},
        {f->routeFolder.pathEdit, "Text2(0)"},
        {f->announcementFolder.pathEdit, "Text2(1)"},
        {f->routeFolder.chooseButton, "Command3(0)"},
        {f->announcementFolder.chooseButton, "Command3(1)"},
        {f->routeFolder.openButton, "Command10(0)"},
        {f->announcementFolder.openButton, "Command10(1)"},
        {f->autoTicketLabelsCheck, "Check1"},
        {f->ticketLabelsFrame, "Frame3"},
        {f->ticketLabelsNote, "Label15"},
        {f->labelColourCaption, "Label4(1)"},
        {f->labelColourStateCaptions[0], "Label4(2)"},
        {f->labelColourStateCaptions[1], "Label4(3)"},
        {f->labelColourStateCaptions[2], "Label4(4)"},
        {f->labelSchemeCaption, "Label4(5)"},
        {f->labelSchemeList, "Combo2"},
        {f->zeroPadLabelsCheck, "Check2"},
        {f->panelPictureFrame, "Frame4"},
        {f->autoPicturesChoice, "Option3(0)"},
        {f->perStatePicturesChoice, "Option3(1)"},
        {f->statePictures[0].builtInChoice, "Option3(7)"},
        {f->statePictures[0].userChoice, "Option3(6)"},
        {f->statePictures[1].builtInChoice, "Option3(3)"},
        {f->statePictures[1].userChoice, "Option3(2)"},
        {f->statePictures[2].builtInChoice, "Option3(4)"},
        {f->statePictures[2].userChoice, "Option3(5)"},
        {f->statePictures[0].frame, "Frame6(0)"},
        {f->statePictures[1].frame, "Frame6(1)"},
        {f->statePictures[2].frame, "Frame6(2)"},
        {f->statePictures[0].pathEdit, "txtSelectPanel(0)"},
        {f->statePictures[1].pathEdit, "txtSelectPanel(1)"},
        {f->statePictures[2].pathEdit, "txtSelectPanel(2)"},
        {f->statePictures[0].chooseButton, "Command6(0)"},
        {f->statePictures[1].chooseButton, "Command6(1)"},
        {f->statePictures[2].chooseButton, "Command6(2)"},
        {f->pictureNoteBand, "Label12"},
        {f->pictureNote, "Label5(1)"},
        {f->digitColoursFrame, "Frame5(0)"},
        {f->infoDigitsFrame, "Frame5(1)"},
        {f->digitBackCaption, "Label6(0)"},
        {f->digitUnlitCaption, "Label6(1)"},
        {f->digitLitCaption, "Label6(2)"},
        {f->digitPreviewCaption, "Label6(3)"},
        {f->digitBackButton, "Command8(0)"},
        {f->digitUnlitButton, "Command8(1)"},
        {f->digitLitButton, "Command8(2)"},
        {f->digitPreview, "Z_Degit1"},
        {f->showStopNumberCheck, "Check3(0)"},
        {f->showTicketNumberCheck, "Check3(1)"},
        {f->showRouteNumberCheck, "Check3(2)"},
        {f->showColumnValueCheck, "Check3(3)"},
        {f->countStopsFromZeroCheck, "Check3(4)"},
        {f->stopNumberCellList, "Combo4(0)"},
        {f->ticketNumberCellList, "Combo4(1)"},
        {f->routeNumberCellList, "Combo4(2)"},
        {f->columnValueCellList, "Combo4(3)"},
        {f->valueColumnList, "Combo4(4)"},
        {f->infoDigitsNote, "Label7"},
        {f->stripBackCaption, "Label8(0)"},
        {f->stripLitCaption, "Label8(1)"},
        {f->stripBackButton, "Command9(0)"},
        {f->stripLitButton, "Command9(1)"},
        {f->stripFontCaption, "Label9"},
        {f->stripFontList, "Combo3"},
        {f->stripBoldCheck, "Check4"},
        {f->routeSetSound.caption, "Label1(0)"},
        {f->resetSound.caption, "Label1(1)"},
        {f->stepColumnCaption, "Label1(2)"},
        {f->stepSoundsByValue[0].caption, "Label1(3)"},
        {f->stepSoundsByValue[1].caption, "Label1(4)"},
        {f->stepSoundsByValue[2].caption, "Label1(5)"},
        {f->preAnnouncementNote, "Label1(7)"},
        {f->preAnnouncementSoundsByFlag[0].caption, "Label1(9)"},
        {f->preAnnouncementSoundsByFlag[1].caption, "Label1(10)"},
        {f->preAnnouncementSoundsByFlag[2].caption, "Label1(11)"},
        {f->routeSetSound.pathEdit, "txtSelectSound(0)"},
        {f->resetSound.pathEdit, "txtSelectSound(1)"},
        {f->preAnnouncementSound.pathEdit, "txtSelectSound(3)"},
        {f->preAnnouncementSoundsByFlag[0].pathEdit, "txtSelectSound(4)"},
        {f->preAnnouncementSoundsByFlag[1].pathEdit, "txtSelectSound(5)"},
        {f->preAnnouncementSoundsByFlag[2].pathEdit, "txtSelectSound(6)"},
        {f->stepSound.pathEdit, "txtSelectSound(7)"},
        {f->stepSoundsByValue[0].pathEdit, "txtSelectSound(8)"},
        {f->stepSoundsByValue[1].pathEdit, "txtSelectSound(9)"},
        {f->stepSoundsByValue[2].pathEdit, "txtSelectSound(10)"},
        {f->routeSetSound.chooseButton, "cmdSelectSound(0)"},
        {f->resetSound.chooseButton, "cmdSelectSound(1)"},
        {f->preAnnouncementSound.chooseButton, "cmdSelectSound(3)"},
        {f->preAnnouncementSoundsByFlag[0].chooseButton, "cmdSelectSound(4)"},
        {f->preAnnouncementSoundsByFlag[1].chooseButton, "cmdSelectSound(5)"},
        {f->preAnnouncementSoundsByFlag[2].chooseButton, "cmdSelectSound(6)"},
        {f->stepSound.chooseButton, "cmdSelectSound(7)"},
        {f->stepSoundsByValue[0].chooseButton, "cmdSelectSound(8)"},
        {f->stepSoundsByValue[1].chooseButton, "cmdSelectSound(9)"},
        {f->stepSoundsByValue[2].chooseButton, "cmdSelectSound(10)"},
        {f->preAnnouncementSoundsTab, "Option5(0)"},
        {f->stepSoundsTab, "Option5(1)"},
        {f->preAnnouncementSoundsFrame, "Frame2(0)"},
        {f->stepSoundsFrame, "Frame2(1)"},
        {f->stepPlaybackFrame, "Frame8"},
        {f->stepSoundWaitChoice, "Option6(0)"},
        {f->stepSoundOverlapChoice, "Option6(1)"},
        {f->stepSoundAlwaysChoice, "Option2(0)"},
        {f->stepSoundByColumnChoice, "Option2(1)"},
        {f->preAnnouncementAlwaysChoice, "Option2(2)"},
        {f->preAnnouncementByFlagChoice, "Option2(3)"},
        {f->stepSoundColumnList, "Combo1"},
        {f->preAnnouncementPlaybackFrame, "Frame9"},
        {f->preAnnouncementWaitChoice, "Option7(0)"},
        {f->preAnnouncementOverlapChoice, "Option7(1)"},
        {f->ticketPreviewCheck, "chkUseSeiriPrev"},
        {f->ticketPluginFrame, "Frame10"},
        {f->ticketPluginCaption, "Label2"},
        {f->ticketPluginEdit, "txtSeiriPlgDir"},
        {f->ticketPluginChooseButton, "Command1"},
        {f->ticketPluginClearButton, "Command11"},
        {f->pluginPropertiesCaption, "Label11"},
        {f->pluginPropertiesList, "List1"},
        {f->pluginNotesCaption, "Label13"},
        {f->pluginNotesText, "txtPlginComment"},
        {f->ticketDateFrame, "Frame7"},
        {f->systemDateChoice, "Option4(0)"},
        {f->routeSetDateChoice, "Option4(1)"},
        {f->fixedDateChoice, "Option4(2)"},
        {f->routeSetDateNote, "Label14"},
        {f->fixedDateLabel, "Label10"},
        {f->chooseDateButton, "Command7"},
    };
    for (const auto& [w, name] : named) {
        SCOPED_TRACE(name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), u(name));
    }
    QSet<QWidget*> distinct;
    for (const auto& row : named)
        distinct.insert(row.first);
    EXPECT_EQ(distinct.size(), qsizetype(std::size(named))) << "one member per control";
}

TEST_F(OptionsWindowTest, StackingPutsTheFirstPageInFrontAndListsOverTheirCaptions)
{
    // Page 0 in front of the other five pages.
    for (int i = 1; i < 6; ++i)
        EXPECT_GT(zOf(f->pages[0]), zOf(f->pages[i])) << i;
    // The stepping-sound sub-page in front of the pre-announcement one.
    EXPECT_GT(zOf(f->stepSoundsFrame), zOf(f->preAnnouncementSoundsFrame));

    // Controls laid over others must be the nearer ones.
    const std::pair<const char*, const char*> over[] = {
        {"Check1", "Frame3"},       {"Label5(1)", "Label12"},   {"Combo4(0)", "Check3(0)"},
        {"Combo4(1)", "Check3(1)"}, {"Combo4(2)", "Check3(2)"}, {"Combo4(3)", "Check3(3)"},
        {"Combo4(4)", "Check3(3)"}, {"Combo1", "Label1(2)"},
    };
    for (const auto& [front, back] : over) {
        SCOPED_TRACE(std::string(front) + " over " + back);
        QWidget* a = control(front);
        QWidget* b = control(back);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->parentWidget(), b->parentWidget());
        EXPECT_TRUE(a->geometry().intersects(b->geometry()));
        EXPECT_GT(zOf(a), zOf(b));
    }
}

TEST_F(OptionsWindowTest, OptionButtonsExcludeEachOtherOnlyWithinTheirContainer)
{
    f->pageButtons[3]->setChecked(true);
    EXPECT_FALSE(f->pageButtons[0]->isChecked());
    EXPECT_TRUE(f->stepSoundsTab->isChecked()) << "page selectors and sub-page selectors are separate";

    f->preAnnouncementSoundsTab->setChecked(true);
    EXPECT_FALSE(f->stepSoundsTab->isChecked());
    EXPECT_TRUE(f->pageButtons[3]->isChecked());

    f->perStatePicturesChoice->setChecked(true);
    EXPECT_FALSE(f->autoPicturesChoice->isChecked());
    for (const auto& row : f->statePictures)
        EXPECT_TRUE(row.builtInChoice->isChecked());
    f->statePictures[0].userChoice->setChecked(true);
    EXPECT_FALSE(f->statePictures[0].builtInChoice->isChecked());
    EXPECT_TRUE(f->statePictures[1].builtInChoice->isChecked());
    EXPECT_TRUE(f->statePictures[2].builtInChoice->isChecked());

    f->stepSoundByColumnChoice->setChecked(true);
    EXPECT_FALSE(f->stepSoundAlwaysChoice->isChecked());
    EXPECT_TRUE(f->preAnnouncementAlwaysChoice->isChecked());
    EXPECT_TRUE(f->stepSoundOverlapChoice->isChecked());
    f->stepSoundWaitChoice->setChecked(true);
    EXPECT_FALSE(f->stepSoundOverlapChoice->isChecked());
    EXPECT_TRUE(f->stepSoundByColumnChoice->isChecked());

    f->fixedDateChoice->setChecked(true);
    EXPECT_FALSE(f->systemDateChoice->isChecked());
    EXPECT_FALSE(f->routeSetDateChoice->isChecked());
}

TEST_F(OptionsWindowTest, LoadHandlerFillsTheListsAndTheFixedDate)
{
    for (QComboBox* cells :
         {f->stopNumberCellList, f->ticketNumberCellList, f->routeNumberCellList, f->columnValueCellList}) {
        SCOPED_TRACE(cells->objectName().toStdString());
        EXPECT_EQ(itemsOf(cells), numbers(24));
        EXPECT_EQ(cells->currentIndex(), 0);
    }
    EXPECT_EQ(itemsOf(f->valueColumnList), numbers(150));
    EXPECT_EQ(f->valueColumnList->currentIndex(), 0);
    EXPECT_EQ(itemsOf(f->stepSoundColumnList), numbers(150));
    EXPECT_EQ(f->stepSoundColumnList->currentIndex(), 0);

    const QStringList schemes = {
        u("1,2,3... 24 （既定の表示）"), u("0,1,2... 23"),        u("「なし」、1,2... 23"),
        u("「なし」、2,3... 24"),        u("「無券」、1,2... 23"), u("「無券」、2,3... 24"),
        u("「券なし」、1,2... 23"),      u("「券なし」、2,3... 24"), u("「券無し」、1,2... 23"),
        u("「券無し」、2,3... 24"),      u("(無地)、1,2... 23"),   u("(無地)、2,3... 24"),
    };
    EXPECT_EQ(itemsOf(f->labelSchemeList), schemes);
    EXPECT_EQ(f->labelSchemeList->currentIndex(), 0);

    const QStringList fonts = {u("ゴシック体"), u("明朝体"), u("漢字はゴシック、それ以外は明朝"),
                               u("漢字は明朝、それ以外はゴシック"), u("英数字はゴシック、それ以外は明朝")};
    EXPECT_EQ(itemsOf(f->stripFontList), fonts);
    EXPECT_EQ(f->stripFontList->currentIndex(), -1);
    EXPECT_EQ(f->stripFontList->currentText(), QString());

    EXPECT_EQ(f->pluginPropertiesList->count(), 0);
    EXPECT_TRUE(f->pluginNotesText->toPlainText().isEmpty());

    const QString date = f->fixedDateLabel->text();
    EXPECT_TRUE(date == before.toString("yyyy/MM/dd") || date == after.toString("yyyy/MM/dd")) << date.toStdString();
    EXPECT_EQ(date.size(), 10);
}

TEST_F(OptionsWindowTest, ColourButtonsAndFilledControlsCarryTheirDesignColours)
{
    const std::pair<GraphicalButton*, OleColor> colours[] = {
        {f->labelColourButtons[0], rgb(0x008000)}, {f->labelColourButtons[1], rgb(0x00C000)},
        {f->labelColourButtons[2], rgb(0xC0FFC0)}, {f->digitBackButton, rgb(0x808080)},
        {f->digitUnlitButton, rgb(0x969696)},      {f->digitLitButton, rgb(0xF8D272)},
        {f->stripBackButton, rgb(0x808080)},       {f->stripLitButton, rgb(0xFFFF00)},
    };
    for (const auto& [b, c] : colours) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_EQ(b->backColor(), c);
        EXPECT_EQ(colorToOle(b->palette().color(QPalette::Button)), c);
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_FALSE(b->isCheckable());
    }

    EXPECT_TRUE(f->pictureNoteBand->autoFillBackground());
    EXPECT_EQ(colorToOle(f->pictureNoteBand->palette().color(f->pictureNoteBand->backgroundRole())), rgb(0xFFFF00));
    // Labels without a background of their own let the window show through.
    for (const char* name : {"Label15", "Label4(1)", "Label5(1)", "Label14", "Label1(2)"})
        EXPECT_FALSE(control(name)->autoFillBackground()) << name;

    EXPECT_TRUE(f->pluginNotesText->isReadOnly());
    EXPECT_EQ(f->pluginNotesText->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(colorToOle(f->pluginNotesText->palette().color(QPalette::Base)), rgb(0xC0C0C0));

    EXPECT_TRUE(f->fixedDateLabel->alignment() & Qt::AlignRight);
    EXPECT_NE(f->fixedDateLabel->frameShape(), QFrame::NoFrame);
}

TEST_F(OptionsWindowTest, ColourButtonsShowExactlyTheirColour)
{
    // The face of a colour button is the setting itself: one flat fill, not a
    // shaded button face that is lighter at the top and darker at the bottom.
    GraphicalButton* const buttons[] = {f->labelColourButtons[0], f->labelColourButtons[1],
                                        f->labelColourButtons[2], f->digitBackButton,
                                        f->digitUnlitButton,      f->digitLitButton,
                                        f->stripBackButton,       f->stripLitButton};
    f->autoTicketLabelsCheck->setChecked(true); // the label colours' frame is enabled, as after start-up
    for (GraphicalButton* b : buttons) {
        for (OleColor c : {b->backColor(), rgb(0x204060), rgb(0xFFFFFF), rgb(0x000000)}) {
            SCOPED_TRACE(b->objectName().toStdString() + " " + oleToColor(c).name().toStdString());
            b->setBackColor(c);
            const QImage img = b->grab().toImage();
            QStyleOptionButton opt;
            opt.initFrom(b);
            const QRect face = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            ASSERT_GE(face.width(), b->width() - 4);
            ASSERT_GE(face.height(), b->height() - 4);
            int other = 0;
            for (int y = face.top(); y <= face.bottom(); ++y)
                for (int x = face.left(); x <= face.right(); ++x)
                    other += QColor(img.pixel(x, y)) != oleToColor(c);
            EXPECT_EQ(other, 0) << "of " << face.width() * face.height() << " pixels";
        }
    }
}

TEST_F(OptionsWindowTest, OnlyTheClearButtonSetsAFaceOfItsOwn)
{
    // The window takes the program's face; a caption fitted to its box keeps
    // that face, a pixel or a few smaller.
    showOnce();
    EXPECT_FALSE(f->testAttribute(Qt::WA_SetFont));
    const QFontInfo face(f->font());
    for (const Row& r : kRows) {
        QWidget* w = control(r.name);
        if (!w || w == f->ticketPluginClearButton || !w->testAttribute(Qt::WA_SetFont))
            continue;
        SCOPED_TRACE(r.name);
        const QFontInfo own(w->font());
        EXPECT_EQ(own.family(), face.family());
        EXPECT_EQ(own.bold(), face.bold());
        EXPECT_LT(own.pixelSize(), face.pixelSize());
        EXPECT_GE(4 * own.pixelSize(), 3 * face.pixelSize());
    }
    EXPECT_TRUE(f->ticketPluginClearButton->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(f->ticketPluginClearButton->text(), QString(QChar(0x00D7)));
    EXPECT_TRUE(f->ticketPluginClearButton->toolTip().isEmpty());
}

// First and last rows of `area` that hold ink (pixels darker than `ink` in grey)
// when the widget is drawn on white; -1 when there is none.
std::pair<int, int> inkRows(QWidget* w, QRect area, int ink = 80)
{
    QImage img(w->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < ink) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST_F(OptionsWindowTest, LongCaptionsWrapOntoASecondLine)
{
    // Captions wider than their control continue on a second line instead of
    // being cut off; their ink then spans more than one line's height.
    struct Case {
        QAbstractButton* b;
        int indent; // leave the option indicator out
    };
    const Case cases[] = {{f->stepSoundByColumnChoice, 20},
                          {f->preAnnouncementByFlagChoice, 20},
                          {f->stepSoundWaitChoice, 20},
                          {f->stepSoundOverlapChoice, 20},
                          {f->preAnnouncementWaitChoice, 20},
                          {f->preAnnouncementOverlapChoice, 20},
                          {f->pageButtons[0], 3},
                          {f->pageButtons[5], 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b->objectName().toStdString());
        const QRect area(c.indent, 0, c.b->width() - c.indent - 3, c.b->height());
        const auto [first, last] = inkRows(c.b, area);
        ASSERT_GE(first, 0) << "no caption drawn";
        EXPECT_GT(last - first + 1, c.b->fontMetrics().height());
    }
}

TEST_F(OptionsWindowTest, ColumnListLiesInTheBlankLinesOfItsCaption)
{
    // The blanks of Label1(2) carry "列目" and what follows past the list laid
    // over the label, so the list hides none of the text.
    showOnce();
    QLabel* label = f->stepColumnCaption;
    const QRect list = f->stepSoundColumnList->geometry().translated(-label->pos());
    const QRect whole(0, 0, label->width(), label->height());
    const auto [first, last] = inkRows(label, whole);
    ASSERT_GE(first, 0);
    EXPECT_LT(first, list.top()) << "運賃データの stands above the list";
    EXPECT_GT(last, list.bottom()) << "のデータが、 stands below it";
    EXPECT_EQ(inkRows(label, list).first, -1) << "text under the list";
}

TEST_F(OptionsWindowTest, DisabledCaptionsStayLegible)
{
    const QPalette& p = f->palette();
    const int back = qGray(p.color(QPalette::Window).rgb());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_GE(back - qGray(p.color(QPalette::Disabled, role).rgb()), 48) << role;
    // A disabled control's caption is still drawn.
    QCheckBox* box = f->countStopsFromZeroCheck;
    EXPECT_GE(inkRows(box, QRect(20, 0, box->width() - 20, box->height()), 160).first, 0)
        << "0から数える is not visible while disabled";
}

} // namespace
