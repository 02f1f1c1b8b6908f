#pragma once
// The options window. Its controls are the live store of every option: other
// parts of the program read an option straight from the control that holds it,
// so every control is a public member under its own name, and a control that
// comes in a set is an array indexed as the set is numbered (unused numbers
// hold nullptr).
#include "controls/SegmentDigit.h"
#include "core/Widgets.h"

#include <QWidget>
#include <array>

class Program;
class QPlainTextEdit;

class OptionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit OptionsWindow(Program& prog, QWidget* parent = nullptr);

    // Runs once, when start-up first touches the window: fills the lists and
    // sets today's date as the fixed ticket date.
    void Form_Load();
    // Fills the ticket-number labelling list and selects its first scheme.
    void AddComboItem();
    // Pushes the options into the panel.
    void SetProp();
    // OK: applies the options to the panel and hides the window; there is no Cancel.
    void Command4_Click();
    // The folder chooser; the empty text when the user cancels.
    QString GetPathString();
    // Lets the user choose a colour for a colour button; a cancel changes nothing.
    void GetBtnColor(GraphicalButton* button);
    // True when the settings file can keep a chosen path; otherwise says so in a
    // message box (the chooser then keeps the previous value).
    bool CanStorePath(const QString& path);

    // The settings file: parts 1 to 6 of the record, from the controls and back.
    void GetOptionInfo();
    void SetOptionInfo();

    // The ticket plug-in: its information into the page and the console.
    // 0 when the path is empty or not a plug-in, 2 when it was loaded.
    long SetPlgin(const QString& path);

    // Page selectors and pages, stacked in the same place.
    std::array<GraphicalButton*, 6> Option1{};
    std::array<QGroupBox*, 6> Frame1{};
    QPushButton* Command4 = nullptr; // OK

    // Page 0: data folders.
    std::array<QLabel*, 2> Label3{};
    std::array<QLineEdit*, 2> Text2{};
    std::array<QPushButton*, 2> Command3{};
    std::array<QPushButton*, 2> Command10{};

    // Page 1: panel pictures and ticket-number labels.
    QCheckBox* Check1 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QLabel* Label15 = nullptr;
    std::array<QLabel*, 6> Label4{}; // 1..5
    std::array<GraphicalButton*, 3> Command5{};
    QComboBox* Combo2 = nullptr;
    QCheckBox* Check2 = nullptr;
    QGroupBox* Frame4 = nullptr;
    std::array<QRadioButton*, 8> Option3{};
    std::array<QGroupBox*, 3> Frame6{};
    std::array<QLineEdit*, 3> txtSelectPanel{};
    std::array<QPushButton*, 3> Command6{};
    QLabel* Label12 = nullptr;
    std::array<QLabel*, 2> Label5{}; // 1

    // Page 2: digit colours and information digits.
    std::array<QGroupBox*, 2> Frame5{};
    std::array<QLabel*, 4> Label6{};
    std::array<GraphicalButton*, 3> Command8{};
    // The segment digit cell that previews the digit colours.
    SegmentDigit* Z_Degit1 = nullptr;
    std::array<QCheckBox*, 5> Check3{};
    std::array<QComboBox*, 5> Combo4{};
    QLabel* Label7 = nullptr;

    // Page 3: stop-name strip.
    std::array<QLabel*, 2> Label8{};
    std::array<GraphicalButton*, 2> Command9{};
    QLabel* Label9 = nullptr;
    QComboBox* Combo3 = nullptr;
    QCheckBox* Check4 = nullptr;

    // Page 4: sounds.
    std::array<QLabel*, 12> Label1{};               // 0..5, 7, 9..11
    std::array<QLineEdit*, 11> txtSelectSound{};    // 0, 1, 3..10
    std::array<QPushButton*, 11> cmdSelectSound{};  // 0, 1, 3..10
    std::array<GraphicalButton*, 2> Option5{};
    std::array<QGroupBox*, 2> Frame2{};
    QGroupBox* Frame8 = nullptr;
    std::array<QRadioButton*, 2> Option6{};
    std::array<QRadioButton*, 4> Option2{};
    QComboBox* Combo1 = nullptr;
    QGroupBox* Frame9 = nullptr;
    std::array<QRadioButton*, 2> Option7{};

    // Page 5: ticket preview.
    QCheckBox* chkUseSeiriPrev = nullptr;
    QGroupBox* Frame10 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtSeiriPlgDir = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command11 = nullptr;
    QLabel* Label11 = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* Label13 = nullptr;
    QPlainTextEdit* txtPlginComment = nullptr;
    QGroupBox* Frame7 = nullptr;
    std::array<QRadioButton*, 3> Option4{};
    QLabel* Label14 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* Command7 = nullptr;

protected:
    // Closing the window, which the window system allows although it shows no
    // close box, is OK: otherwise the panel would keep the old options while
    // the window, and the settings saved from it, hold the new ones.
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();
    // The ticket page's handlers (chkUseSeiriPrev, Command1, Command11, Command7).
    void connectPluginPage();
    void buildPage0();
    void buildPage1();
    void buildPage2();
    void buildPage3();
    void buildPage4();
    void buildPage5();

    Program& prog_;
};
