// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "controls/SegmentDigit.h"
#include "platform/Widgets.h"
#include "formats/Options.h"

#include <QWidget>
#include <array>
#include <optional>

class OptionsModel;
class QPlainTextEdit;
namespace ticketplugin {
struct PreviewSetup;
}

// オプション: the options window. It edits a copy of the options in force
// (OptionsModel): shown in its controls when it opens, committed at OK.
class OptionsWindow : public QWidget {
    Q_OBJECT
public:
    // Commits to `model`; its colour choosers keep their custom colours in
    // `customColours` (the settings file's block).
    OptionsWindow(OptionsModel& model, std::array<OleColor, 17>& customColours, QWidget* parent = nullptr);

    // Runs once, when Program builds the window at its first showing: fills the lists and
    // sets today's date as the fixed ticket date.
    void load();
    // Fills the ticket-number labelling list and selects its first scheme.
    void fillLabelSchemes();
    // OK: commits the options the controls show and hides the window; there is no Cancel.
    void onOkClicked();
    // The folder chooser, started at the folder `current` names (empty: the
    // current folder); the empty text when the user cancels.
    QString chooseFolder(const QString& current);
    // Where a chooser for the path in a box starts: the path as it resolves
    // here (see winpath::resolve); empty for an empty box.
    static QString startingPoint(const QString& path);
    // Opens a data folder (the text of its box, resolved as on Windows; empty:
    // the current folder, where the data is then read) in the desktop's file
    // manager. When nothing can open it, says so in a message box naming the folder.
    void openDataFolder(const QString& folder);
    // Lets the user choose a colour for a colour button; a cancel changes nothing.
    void chooseButtonColour(GraphicalButton* button);
    // True when the settings file can keep a chosen path; otherwise says so in a
    // message box (the chooser then keeps the previous value).
    bool canStorePath(const QString& path);
    // The options as the controls show them, and the controls set to show `options`.
    Options editedOptions() const;
    void showOptions(const Options& options);

    // The ticket plug-in: its information into the page, and its preview
    // setup out (ticketPluginLoaded). 0 when the path is empty or not a
    // plug-in, 2 when it was loaded.
    long loadTicketPlugin(const QString& path);
    // Its properties and notes into the page only; false, and the page as it
    // was, when the path is empty or not a plug-in.
    bool showPluginProperties(const QString& path);

    // Page selectors and pages, stacked in the same place.
    std::array<GraphicalButton*, 6> pageButtons{};
    std::array<QGroupBox*, 6> pages{};
    QPushButton* okButton = nullptr;

    // Page 0: data folders.
    struct FolderRow {
        QLabel* caption = nullptr;
        QLineEdit* pathEdit = nullptr;
        QPushButton* chooseButton = nullptr;
        QPushButton* openButton = nullptr; // in the desktop's file manager
    };
    FolderRow routeFolder;
    FolderRow announcementFolder;

    // Page 1: ticket-number labels and panel pictures.
    QCheckBox* autoTicketLabelsCheck = nullptr;
    QGroupBox* ticketLabelsFrame = nullptr;
    QLabel* ticketLabelsNote = nullptr;
    QLabel* labelColourCaption = nullptr;
    std::array<QLabel*, 3> labelColourStateCaptions{};    // by Backlight
    std::array<GraphicalButton*, 3> labelColourButtons{}; // by Backlight
    QLabel* labelSchemeCaption = nullptr;
    QComboBox* labelSchemeList = nullptr;
    QCheckBox* zeroPadLabelsCheck = nullptr;
    QGroupBox* panelPictureFrame = nullptr;
    QRadioButton* autoPicturesChoice = nullptr;
    QRadioButton* perStatePicturesChoice = nullptr;
    struct PictureRow {
        QGroupBox* frame = nullptr;
        QRadioButton* builtInChoice = nullptr;
        QRadioButton* userChoice = nullptr;
        QLineEdit* pathEdit = nullptr;
        QPushButton* chooseButton = nullptr;
    };
    std::array<PictureRow, 3> statePictures{}; // by Backlight
    QLabel* pictureNoteBand = nullptr;
    QLabel* pictureNote = nullptr;

    // Page 2: digit colours and information digits.
    QGroupBox* digitColoursFrame = nullptr;
    QLabel* digitBackCaption = nullptr;
    QLabel* digitUnlitCaption = nullptr;
    QLabel* digitLitCaption = nullptr;
    QLabel* digitPreviewCaption = nullptr;
    GraphicalButton* digitBackButton = nullptr;
    GraphicalButton* digitUnlitButton = nullptr;
    GraphicalButton* digitLitButton = nullptr;
    SegmentDigit* digitPreview = nullptr;
    QGroupBox* infoDigitsFrame = nullptr;
    QCheckBox* showStopNumberCheck = nullptr;
    QComboBox* stopNumberCellList = nullptr;
    QCheckBox* countStopsFromZeroCheck = nullptr;
    QCheckBox* showTicketNumberCheck = nullptr;
    QComboBox* ticketNumberCellList = nullptr;
    QCheckBox* showRouteNumberCheck = nullptr;
    QComboBox* routeNumberCellList = nullptr;
    QCheckBox* showColumnValueCheck = nullptr;
    QComboBox* valueColumnList = nullptr;
    QComboBox* columnValueCellList = nullptr;
    QLabel* infoDigitsNote = nullptr;

    // Page 3: stop-name strip.
    QLabel* stripBackCaption = nullptr;
    QLabel* stripLitCaption = nullptr;
    GraphicalButton* stripBackButton = nullptr;
    GraphicalButton* stripLitButton = nullptr;
    QLabel* stripFontCaption = nullptr;
    QComboBox* stripFontList = nullptr;
    QCheckBox* stripBoldCheck = nullptr;

    // Page 4: sounds. The two tabs bring their frames to the front.
    struct SoundRow {
        QLabel* caption = nullptr; // none where the row's choice button names it
        QLineEdit* pathEdit = nullptr;
        QPushButton* chooseButton = nullptr;
    };
    SoundRow routeSetSound;
    SoundRow resetSound;
    GraphicalButton* stepSoundsTab = nullptr;
    GraphicalButton* preAnnouncementSoundsTab = nullptr;
    QGroupBox* stepSoundsFrame = nullptr;
    QGroupBox* stepPlaybackFrame = nullptr;
    QRadioButton* stepSoundWaitChoice = nullptr;
    QRadioButton* stepSoundOverlapChoice = nullptr;
    QRadioButton* stepSoundAlwaysChoice = nullptr;
    SoundRow stepSound;
    QRadioButton* stepSoundByColumnChoice = nullptr;
    QLabel* stepColumnCaption = nullptr;
    QComboBox* stepSoundColumnList = nullptr;
    std::array<SoundRow, 3> stepSoundsByValue{}; // the column's values 1..3 at [0..2]
    QGroupBox* preAnnouncementSoundsFrame = nullptr;
    QGroupBox* preAnnouncementPlaybackFrame = nullptr;
    QRadioButton* preAnnouncementWaitChoice = nullptr;
    QRadioButton* preAnnouncementOverlapChoice = nullptr;
    QRadioButton* preAnnouncementAlwaysChoice = nullptr;
    SoundRow preAnnouncementSound;
    QRadioButton* preAnnouncementByFlagChoice = nullptr;
    std::array<SoundRow, 3> preAnnouncementSoundsByFlag{}; // flags 1..3 at [0..2]
    QLabel* preAnnouncementNote = nullptr;

    // Page 5: ticket preview.
    QCheckBox* ticketPreviewCheck = nullptr;
    QGroupBox* ticketPluginFrame = nullptr;
    QLabel* ticketPluginCaption = nullptr;
    QLineEdit* ticketPluginEdit = nullptr;
    QPushButton* ticketPluginChooseButton = nullptr;
    QPushButton* ticketPluginClearButton = nullptr;
    QLabel* pluginPropertiesCaption = nullptr;
    QListWidget* pluginPropertiesList = nullptr;
    QLabel* pluginNotesCaption = nullptr;
    QPlainTextEdit* pluginNotesText = nullptr;
    QGroupBox* ticketDateFrame = nullptr;
    QRadioButton* systemDateChoice = nullptr;
    QRadioButton* routeSetDateChoice = nullptr;
    QLabel* routeSetDateNote = nullptr;
    QRadioButton* fixedDateChoice = nullptr;
    QLabel* fixedDateLabel = nullptr;
    QPushButton* chooseDateButton = nullptr;

protected:
    // Closing the window, which the window system allows although it shows no
    // close box, is OK: otherwise the panel would keep the old options while
    // the window, and the settings saved from it, hold the new ones.
    void closeEvent(QCloseEvent* event) override;
    // The captions are fitted to their boxes (captionfit::fitCaptions) the
    // first time the window shows: start-up builds it hidden, and measuring
    // every caption there would hold start-up back by some 15 ms.
    void showEvent(QShowEvent* event) override;

signals:
    // The user chose a plug-in file (and it is about to be read).
    void ticketPluginChosen();
    // A plug-in was read: what the console's preview takes from it.
    void ticketPluginLoaded(const ticketplugin::PreviewSetup& setup);

private:
    void connectHandlers();
    void connectPluginPage();
    void buildFolderPage();
    void buildPanelPage();
    void buildDigitPage();
    void buildStripPage();
    void buildSoundPage();
    void buildTicketPage();
    // The preview cell follows the three digit colour buttons.
    void paintDigitPreview();

    OptionsModel& model_;
    std::array<OleColor, 17>& customColours_;
    bool captionsFitted_ = false;
};
