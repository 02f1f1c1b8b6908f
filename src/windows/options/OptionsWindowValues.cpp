// SPDX-License-Identifier: GPL-3.0-or-later
// The options window's controls and the options they show, both ways.
#include "controls/SegmentDigit.h"
#include "windows/options/OptionsWindow.h"

namespace {
// The lists count their entries from 0 and the options count from 1, so the first entry gives 1.
// With nothing selected Qt reports -1, which comes out as 0.
int cellOf(const QComboBox* list)
{
    return list->currentIndex() + 1;
}

// The inverse of cellOf: 3 selects index 2. A stored 0 becomes index -1, which clears the
// selection in Qt, so "nothing selected" survives the trip both ways.
void setCell(QComboBox* list, int numberedFromOne)
{
    list->setCurrentIndex(numberedFromOne - 1);
}

// Of an exclusive pair, the one that stands for `second` or the other.
void choose(QAbstractButton* first, QAbstractButton* second, bool secondChosen)
{
    (secondChosen ? second : first)->setChecked(true);
}
} // namespace

// Builds a fresh Options from the controls and changes none of them. Disabled and hidden controls
// are read like the others, so a value behind an unticked box is kept and is there again when the
// box is ticked. A field added here needs its counterpart in showOptions, or it will not come back
// to the window.
Options OptionsWindow::editedOptions() const
{
    Options o;
    o.routeFolder = routeFolder.pathEdit->text();
    o.announcementFolder = announcementFolder.pathEdit->text();

    o.autoTicketLabels = autoTicketLabelsCheck->isChecked();
    for (size_t i = 0; i < 3; ++i)
        o.labelColours[i] = labelColourButtons[i]->backColor();
    // Kept as the plain list index from 0, unlike the cells and columns that go through cellOf;
    // showOptions hands it back unshifted.
    o.labelScheme = labelSchemeList->currentIndex();
    o.zeroPadLabels = zeroPadLabelsCheck->isChecked();
    o.perStatePictures = perStatePicturesChoice->isChecked();
    // The path is taken even while the built-in picture is chosen, so switching back to the user's
    // picture does not lose it.
    for (size_t i = 0; i < 3; ++i)
        o.pictures[i] = {statePictures[i].userChoice->isChecked(), statePictures[i].pathEdit->text()};

    o.digitBack = digitBackButton->backColor();
    o.digitUnlit = digitUnlitButton->backColor();
    o.digitLit = digitLitButton->backColor();
    InfoDigits& d = o.info;
    d.showStopNumber = showStopNumberCheck->isChecked();
    d.stopNumberCell = cellOf(stopNumberCellList);
    d.countStopsFromZero = countStopsFromZeroCheck->isChecked();
    d.showTicketNumber = showTicketNumberCheck->isChecked();
    d.ticketNumberCell = cellOf(ticketNumberCellList);
    d.showRouteNumber = showRouteNumberCheck->isChecked();
    d.routeNumberCell = cellOf(routeNumberCellList);
    d.showColumnValue = showColumnValueCheck->isChecked();
    d.columnValueCell = cellOf(columnValueCellList);
    d.valueColumn = cellOf(valueColumnList);

    o.stripBack = stripBackButton->backColor();
    o.stripLit = stripLitButton->backColor();
    // Another index from 0, with no shift in either direction.
    o.stripFont = stripFontList->currentIndex();
    o.stripBold = stripBoldCheck->isChecked();

    o.routeSetSound = routeSetSound.pathEdit->text();
    o.resetSound = resetSound.pathEdit->text();
    o.stepSound = stepSound.pathEdit->text();
    o.stepSoundByColumn = stepSoundByColumnChoice->isChecked();
    o.stepSoundColumn = cellOf(stepSoundColumnList);
    o.stepSoundWaits = stepSoundWaitChoice->isChecked();
    o.preAnnouncementSound = preAnnouncementSound.pathEdit->text();
    o.preAnnouncementByFlag = preAnnouncementByFlagChoice->isChecked();
    o.preAnnouncementWaits = preAnnouncementWaitChoice->isChecked();
    for (size_t i = 0; i < 3; ++i) {
        o.stepSoundsByValue[i] = stepSoundsByValue[i].pathEdit->text();
        o.preAnnouncementSoundsByFlag[i] = preAnnouncementSoundsByFlag[i].pathEdit->text();
    }

    o.ticketPreview = ticketPreviewCheck->isChecked();
    o.ticketPluginPath = ticketPluginEdit->text();
    // The three choices exclude each other and one of them is always chosen.
    o.ticketDate = systemDateChoice->isChecked()     ? TicketDate::System
                   : routeSetDateChoice->isChecked() ? TicketDate::RouteSet
                                                     : TicketDate::Fixed;
    // The label's text is taken whichever date source is chosen, so the fixed date outlives a
    // switch to another source.
    o.fixedDate = fixedDateLabel->text();
    return o;
}

// Setting a box or radio button fires the same toggled handlers as a click, and these enable and
// show the dependent controls. Qt sends toggled only on a change: a box that already has the
// wanted state runs no handler, and its dependents stay as they are.
void OptionsWindow::showOptions(const Options& o)
{
    routeFolder.pathEdit->setText(o.routeFolder);
    announcementFolder.pathEdit->setText(o.announcementFolder);

    autoTicketLabelsCheck->setChecked(o.autoTicketLabels);
    for (size_t i = 0; i < 3; ++i)
        labelColourButtons[i]->setBackColor(o.labelColours[i]);
    labelSchemeList->setCurrentIndex(o.labelScheme);
    zeroPadLabelsCheck->setChecked(o.zeroPadLabels);
    // Only the button to be chosen is set; the exclusive pair releases the other by itself.
    // Calling setChecked(false) on the checked one would not do, since Qt keeps one button of an
    // exclusive group checked.
    choose(autoPicturesChoice, perStatePicturesChoice, o.perStatePictures);
    for (size_t i = 0; i < 3; ++i) {
        choose(statePictures[i].builtInChoice, statePictures[i].userChoice, o.pictures[i].user);
        statePictures[i].pathEdit->setText(o.pictures[i].path);
    }

    digitBackButton->setBackColor(o.digitBack);
    digitUnlitButton->setBackColor(o.digitUnlit);
    digitLitButton->setBackColor(o.digitLit);
    // The preview is otherwise repainted by the click handlers of the three colour buttons, and
    // setBackColor is no click. It therefore has to be called here, once all three colours are in.
    paintDigitPreview();
    const InfoDigits& d = o.info;
    showStopNumberCheck->setChecked(d.showStopNumber);
    // The selection is set whether or not the box above has just disabled the list; disabling only
    // keeps the user out.
    setCell(stopNumberCellList, d.stopNumberCell);
    countStopsFromZeroCheck->setChecked(d.countStopsFromZero);
    showTicketNumberCheck->setChecked(d.showTicketNumber);
    setCell(ticketNumberCellList, d.ticketNumberCell);
    showRouteNumberCheck->setChecked(d.showRouteNumber);
    setCell(routeNumberCellList, d.routeNumberCell);
    showColumnValueCheck->setChecked(d.showColumnValue);
    setCell(valueColumnList, d.valueColumn);
    setCell(columnValueCellList, d.columnValueCell);

    stripBackButton->setBackColor(o.stripBack);
    stripLitButton->setBackColor(o.stripLit);
    stripFontList->setCurrentIndex(o.stripFont);
    stripBoldCheck->setChecked(o.stripBold);

    routeSetSound.pathEdit->setText(o.routeSetSound);
    resetSound.pathEdit->setText(o.resetSound);
    choose(stepSoundOverlapChoice, stepSoundWaitChoice, o.stepSoundWaits);
    choose(stepSoundAlwaysChoice, stepSoundByColumnChoice, o.stepSoundByColumn);
    stepSound.pathEdit->setText(o.stepSound);
    setCell(stepSoundColumnList, o.stepSoundColumn);
    choose(preAnnouncementOverlapChoice, preAnnouncementWaitChoice, o.preAnnouncementWaits);
    choose(preAnnouncementAlwaysChoice, preAnnouncementByFlagChoice, o.preAnnouncementByFlag);
    preAnnouncementSound.pathEdit->setText(o.preAnnouncementSound);
    for (size_t i = 0; i < 3; ++i) {
        stepSoundsByValue[i].pathEdit->setText(o.stepSoundsByValue[i]);
        preAnnouncementSoundsByFlag[i].pathEdit->setText(o.preAnnouncementSoundsByFlag[i]);
    }

    // When this changes the box, its handler shows or hides the plug-in and date frames.
    ticketPreviewCheck->setChecked(o.ticketPreview);
    // The path is shown before the plug-in is tried, so a path that fails to load stays in the box
    // and editedOptions returns it unchanged. The chooser on the plug-in page works the other way
    // round and sets the text only after a successful load.
    ticketPluginEdit->setText(o.ticketPluginPath);
    (o.ticketDate == TicketDate::System     ? systemDateChoice
     : o.ticketDate == TicketDate::RouteSet ? routeSetDateChoice
                                            : fixedDateChoice)
        ->setChecked(true);
    fixedDateLabel->setText(o.fixedDate);
    // The plug-in's properties; a path that is not one leaves the page as it was.
    (void)loadTicketPlugin(o.ticketPluginPath);
}
