// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "controls/SegmentDigit.h"
#include "core/Widgets.h"
#include "settings/Options.h"

#include <QWidget>
#include <array>
#include <optional>

class Program;
class QPlainTextEdit;
struct FareRecord;
namespace settings {
struct SettingsRecord;
}

// オプション: the options window. Its controls are the live store of every
// option; other windows ask for what they need through the functions below.
class OptionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit OptionsWindow(Program& prog, QWidget* parent = nullptr);

    // Runs once, when start-up first touches the window: fills the lists and
    // sets today's date as the fixed ticket date.
    void load();
    // Fills the ticket-number labelling list and selects its first scheme.
    void fillLabelSchemes();
    // Pushes the options into the panel, and the panel picture of the
    // console's backlight state.
    void applyToPanel();
    // OK: applies the options to the panel and hides the window; there is no Cancel.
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
    // The built-in start-up defaults of the ticket-number labels: shown, in
    // white at OFF and pale green at ON1 and ON2.
    void setDefaultTicketLabels();
    // The data folders (route data, announcements) set to `folder`.
    void setDataFolders(const QString& folder);
    // The sample chimes of `soundsFolder` connected: the key click, the
    // route-set chime, the stepping chimes (the one sound, and by the value 1
    // to 3 of column 100, the samples' chime column, when chosen) and the
    // pre-announcement chime.
    void useSampleSounds(const QString& soundsFolder);

    // The options as the controls show them, and the controls set to show `options`.
    Options editedOptions() const;
    void showOptions(const Options& options);

    // The settings file: parts 1 to 6 of the record, from the controls and back.
    void storeInRecord(settings::SettingsRecord& record) const;
    void loadFromRecord(const settings::SettingsRecord& record);

    // The ticket plug-in: its information into the page and the console.
    // 0 when the path is empty or not a plug-in, 2 when it was loaded.
    long loadTicketPlugin(const QString& path);

    // What the other windows ask of the options.
    QString routeFolderPath() const;
    QString announcementFolderPath() const;
    // The click sounds of the route set and of the reset.
    QString routeSetSoundPath() const;
    QString resetSoundPath() const;
    // The stepping sound for a stop: the fixed one, or the one its data
    // column's value 1..3 picks; no value when nothing is to play.
    std::optional<QString> stepSoundFor(const FareRecord& stop) const;
    bool stepSoundWaits() const;
    // The sound before an announcement with the given flag: the fixed one when
    // so chosen (and `byFlagOnly` is false), else the flag's; empty for none.
    QString preAnnouncementSoundFor(int flag, bool byFlagOnly = false) const;
    bool preAnnouncementWaits() const;
    InfoDigits infoDigits() const;
    TicketDate ticketDate() const;
    QString fixedDate() const; // yyyy/mm/dd
    bool ticketPreviewEnabled() const;
    QString ticketPluginPath() const;
    OleColor labelColourFor(Backlight state) const;
    // The user's picture for a backlight state, when the options ask for one.
    std::optional<QString> userPictureFor(Backlight state) const;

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

    Program& prog_;
    bool captionsFitted_ = false;
};
