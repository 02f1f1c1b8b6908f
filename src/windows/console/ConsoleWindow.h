// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "windows/console/ActionQueue.h"
#include "windows/console/ConsoleHost.h"
#include "platform/Widgets.h"
#include "windows/panel/PanelLook.h"
#include "formats/OptionTypes.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

namespace settings {
struct SettingsRecord;
}
namespace ticketplugin {
struct PreviewSetup;
}


// 集中操作盤: the driver's console that runs the display.
class ConsoleWindow : public QWidget {
    Q_OBJECT
public:
    // Client area of the console; the old fixed-dialog border added 3 px per side.
    static constexpr int kClientWidth = 353;
    static constexpr int kClientHeight = 173;
    static constexpr int kBorderWidth = 6;

    // The two route entry panels, stacked in one place; the one in front takes the entry.
    enum class EntryPanel { DigitLists = 0, Keypad = 1 };
    // Where the keypad's digits go.
    enum class KeypadTarget { Route, Section };
    // keypadKeys[0..9] are the digits; these two choose the target.
    static constexpr int kRouteKey = 10;
    static constexpr int kSectionKey = 11;

    explicit ConsoleWindow(ConsoleHost& prog, QWidget* parent = nullptr);

    // Load handler: the panel window's caption, the keypad's rounded keys, the strip's
    // scroll speed and pause from the bars, the speech engine.
    void load();

    // The backlight: its buttons, and the picture and label colour it gives the panel.
    Backlight backlight() const;
    void setBacklight(Backlight state);
    // The panel picture and label colour again, after the options behind them changed.
    void reapplyBacklight();
    // The look of the options in force on the panel (labels, digit and strip
    // colours), then the backlight's picture and label colour: at every
    // commit of the options.
    void applyOptions();

    // Route entry.
    void onKeypadKey(int key);
    void onRouteDigitChosen();
    void onSectionDigitChosen();
    // A double click on an entry panel's background sends it behind the other.
    void sendPanelToBack(EntryPanel panel);
    // The panel that takes the entry: the one not at the back.
    EntryPanel frontPanel() const;
    // "リセット": sets the route keyed on the keypad or chosen on the digit lists.
    void setRoute(EntryPanel from);
    // The reset once the route data holds the new route, section and stop:
    // "系統選別中" with every segment lit for three seconds, then the stepping
    // buttons enabled, the ticket date taken and the section's stop shown. The
    // route-set sound, unless null, starts on S1 once the lit panel is painted.
    void runReset(const QString& routeSetSound = QString());
    // "データ戻し" and "データ送り".
    void stepBack();
    void stepForward();
    // Composes the panel for stop n (1-based). Its yield before the stop name
    // paints; a press made meanwhile waits in `actionQueue` until this action ends.
    void showStop(int n);
    // "表示消去": clears the display when pressed in, restores it when released.
    void onClearDisplayToggled();
    void onScrollBarChanged();
    // "設定...": the options window, modally.
    void openOptions();
    // The tape buttons 送り and 戻し: speak, and step the display when the entry says so.
    void onTapeNext();
    void onTapeBack();
    // "ﾊﾞｰｼﾞｮﾝ": the version box.
    void showVersion();
    // The version box's text, as shown (for the given year).
    QString versionText(int year) const;

    // A ticket plug-in's preview size and company names (added to those
    // listed); false, and nothing changed, when the path is empty or not a plug-in.
    bool useTicketPlugin(const QString& path);
    void useTicketPlugin(const ticketplugin::PreviewSetup& setup);
    // A new choice of plug-in starts the company names afresh.
    void clearCompanyNames();

    // A press of one of the console's controls (by its key, or a click while
    // another action runs): clicks it once its turn comes (ActionQueue).
    void press(QAbstractButton* control);

    // The settings file: part 7 of the record, from the console and back.
    void storeInRecord(settings::SettingsRecord& record) const;
    void loadFromRecord(const settings::SettingsRecord& record);

    QGroupBox* digitListPanel = nullptr;
    QGroupBox* keypadPanel = nullptr;
    QLabel* keypadDisplay = nullptr;
    QLabel* keyedRoute = nullptr;
    QLabel* keyedSeparator = nullptr;
    QLabel* keyedSection = nullptr;
    std::array<GraphicalButton*, 12> keypadKeys{};
    QPushButton* keypadResetButton = nullptr;
    QPushButton* listResetButton = nullptr;
    QLabel* listPanelTitle = nullptr;
    QLabel* routeListsCaption = nullptr;
    QLabel* sectionListsCaption = nullptr;
    std::array<QListWidget*, 5> routeDigitLists{};
    PictureBox* listSeparator = nullptr;
    std::array<QListWidget*, 3> sectionDigitLists{};
    // The route and the section the digit lists choose, a digit a list ("0"
    // for a list with nothing chosen), as their リセット takes them.
    QString listedRoute() const;
    QString listedSection() const;

    GraphicalButton* clearDisplayButton = nullptr;
    GraphicalButton* stepBackButton = nullptr;
    GraphicalButton* stepForwardButton = nullptr;

    QGroupBox* tapeFrame = nullptr;
    GraphicalButton* tapeBackButton = nullptr;
    GraphicalButton* tapeNextButton = nullptr;
    QPushButton* tapeStopButton = nullptr;
    QPushButton* tapeAdjustButton = nullptr;

    QGroupBox* backlightFrame = nullptr;
    std::array<GraphicalButton*, 3> backlightButtons{}; // by Backlight

    QGroupBox* scrollFrame = nullptr;
    QLabel* scrollSpeedCaption = nullptr;
    QLabel* scrollPauseCaption = nullptr;
    QLabel* scrollSpeedValue = nullptr;
    QLabel* scrollPauseValue = nullptr;
    HScrollBar* scrollSpeedBar = nullptr;
    HScrollBar* scrollPauseBar = nullptr;
    QCheckBox* lateNightFareCheck = nullptr;

    QPushButton* optionsButton = nullptr;
    QPushButton* versionButton = nullptr;
    GraphicalButton* previewToggle = nullptr; // ">>", opens the ticket preview side
    QLabel* previewCaption = nullptr;
    PictureBox* ticketPreview = nullptr;
    QComboBox* companyList = nullptr;
    QMenu* previewMenu = nullptr;
    QAction* previewCopyAction = nullptr;

    // Keypad key shapes, one per key; each belongs to its key once set.
    std::array<QRegion, 12> keyShapes{};

    // Runs the console's actions one after another, never one inside another.
    ActionQueue actionQueue;

    KeypadTarget keypadTarget = KeypadTarget::Section;
    // The date the route was set, for tickets that carry it.
    QString routeSetDate;
    EntryPanel backPanel = EntryPanel::DigitLists;

signals:
    // A click of one of the console's controls, as it happens: before its
    // action runs (the reset's three seconds, a sound played to its end) or
    // waits its turn. A drive being recorded notes the action's time here.
    void controlClicked(QAbstractButton* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The close box: the exit question, then the shutdown steps.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildKeypadPanel();
    void buildListPanel();
    void buildRightSide();
    void connectHandlers();
    // What each control does, and its keys where it has them.
    void setTooltips();
    // The ticket preview side: the toggle, the pane's menu and its copy.
    void connectPreviewPane();
    // The tape frame follows the announcement tape: its caption and enabling
    // whether the speech engine runs and announcements are loaded, its tooltip
    // the tape's note, the 送り button's the entry a press speaks next.
    void connectTape();
    void showSpeechAvailable(bool available);
    void showTapeLoaded();
    void setTapeButtonsEnabled(bool enabled);
    void showNextAnnouncement();
    void playClick(const QString& sound);
    // Moves one stop; a press at either end does nothing.
    void step(int direction);
    QGroupBox* entryPanel(EntryPanel panel) const;
    // Opening the preview widens the console; where that would cross the
    // screen's edge, the console moves left by the overflow, and closing the
    // preview puts it back (unless the user has moved it since).
    void widenWithinScreen(const QRect& narrowFrame);
    void narrowBack();
    // Where the console stands with the preview closed: its outer top-left, or,
    // while opening the preview has moved it off its place, the place it
    // returns to. The settings file keeps this one.
    QPoint restingPosition() const;

    // How a press of each gated control joins those that wait.
    struct Pressable {
        QAbstractButton* control;
        const void* group;
        ActionQueue::Joins joins;
    };
    std::vector<Pressable> pressables_;

    ConsoleHost& prog_;
    struct PreviewShift {
        QPoint from, to;
    };
    std::optional<PreviewShift> previewShift_; // set while widening has moved the console
};
