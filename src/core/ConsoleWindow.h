#pragma once
// The control panel "集中操作盤": the driver's console that runs the display.
#include "core/Widgets.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <array>
#include <optional>

class Program;

// The message of a failed backlight change, by the failure's number.
QString backlightErrorText(int number);

class ConsoleWindow : public QWidget {
    Q_OBJECT
public:
    // Client area of the console; the old fixed-dialog border added 3 px per side.
    static constexpr int kClientWidth = 353;
    static constexpr int kClientHeight = 173;
    static constexpr int kBorderWidth = 6;

    explicit ConsoleWindow(Program& prog, QWidget* parent = nullptr);

    // Load handler: the panel window's caption, the keypad's rounded keys, the strip's
    // scroll speed and pause from the bars, the speech engine.
    void Form_Load();

    // Entry panels: Frame1(1) the keypad, Frame1(0) the digit lists.
    std::array<QGroupBox*, 2> Frame1{};
    QLabel* Label9 = nullptr;
    std::array<QLabel*, 3> Label2{};
    std::array<GraphicalButton*, 12> CommandButton1{};
    std::array<QPushButton*, 2> Command1{};
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    std::array<QListWidget*, 5> List2{};
    PictureBox* Picture1 = nullptr;
    std::array<QListWidget*, 3> List3{};

    GraphicalButton* Check1 = nullptr; // "表示消去", a graphical check box
    std::array<GraphicalButton*, 2> Command2{};

    QGroupBox* grpZ_Tape = nullptr;
    GraphicalButton* cmdTapeBack = nullptr;
    GraphicalButton* cmdTapeNext = nullptr;
    QPushButton* cmdTapeStop = nullptr;
    QPushButton* cmdTapeSet = nullptr;

    QGroupBox* Frame2 = nullptr;
    std::array<GraphicalButton*, 3> Option4{}; // backlight OFF, ON1, ON2

    QGroupBox* Frame6 = nullptr;
    std::array<QLabel*, 2> Label3{};
    std::array<QLabel*, 2> Label1{};
    std::array<HScrollBar*, 2> HScroll1{};
    QCheckBox* Check2 = nullptr; // "深夜料金"

    QPushButton* Command4 = nullptr;
    QPushButton* Command8 = nullptr;
    GraphicalButton* Check4 = nullptr; // ">>", opens the ticket preview
    QLabel* Label4 = nullptr;
    PictureBox* picSeirikenPrev = nullptr;
    QComboBox* Combo1 = nullptr;
    QMenu* MnuHide = nullptr;
    QAction* MnuHideCopy = nullptr;

    // Keypad key shapes, one per key; each belongs to its key once set.
    std::array<QRegion, 12> BtnRgn{};

    // The backlight change: state 0 OFF, 1 ON1, 2 ON2.
    void Option4_Click(int index);

    // Route entry: the keypad keys, the digit lists, the panel swap.
    void CommandButton1_Click(int index);
    void List2_Click(int index);
    void List3_Click(int index);
    void Frame1_DblClick(int index);
    // "リセット": sets the route keyed on the keypad (1) or chosen on the lists (0).
    void Command1_Click(int index);
    // "データ戻し" (0) and "データ送り" (1).
    void Command2_Click(int index);
    // Composes the panel for stop n. Its yield before the stop name lets held
    // clicks run; if one of them composes a stop or clears the display, that
    // later change keeps the strip.
    void DispData(int n);
    // "表示消去": clears the display when ticked, restores it when cleared.
    void Check1_Click();
    void HScroll1_Change(int index);
    // "設定...": the options window, modally.
    void Command4_Click();
    // The tape buttons 送り and 戻し: speak, and step the display when the entry says so.
    void cmdTapeNext_Click();
    void cmdTapeBack_Click();
    // "ﾊﾞｰｼﾞｮﾝ": the version box.
    void Command8_Click();
    // The version box's text, as shown (for the given year).
    QString versionText(int year) const;

    // The settings file: part 7 of the record, from the console and back.
    void GetCtrlDataInfo();
    void SetCtrlDataInfo();

    // Where the keypad's digits go: -1 the route, 0 the section.
    short InputMode = 0;

    // Window state of the console.
    QString KeitouDate;
    short BackFrame = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The close box: the exit question, then the shutdown steps.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildKeypadPanel();
    void buildListPanel();
    void buildRightSide();
    void connectHandlers();
    // The ticket preview side: Check4, the pane's menu and its copy.
    void connectPreviewPane();
    // Opening the preview widens the console; where that would cross the
    // screen's edge, the console moves left by the overflow, and closing the
    // preview puts it back (unless the user has moved it since).
    void widenWithinScreen(const QRect& narrowFrame);
    void narrowBack();
    // Where the console stands with the preview closed: its outer top-left, or,
    // while opening the preview has moved it off its place, the place it
    // returns to. The settings file keeps this one.
    QPoint restingPosition() const;

    Program& prog_;
    // Counts the compositions and display clears begun: a composition whose
    // yield let a later one run leaves the stop name to it.
    quint64 panelChanges_ = 0;
    struct PreviewShift {
        QPoint from, to;
    };
    std::optional<PreviewShift> previewShift_; // set while widening has moved the console
};
