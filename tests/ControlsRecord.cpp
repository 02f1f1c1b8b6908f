// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record's parts 1 to 6 straight from and into the options
// window's controls, as the window kept them before the options had a type
// of their own: the reference the record conversions are held to.
#include "ControlsRecord.h"

#include "windows/options/OptionsWindow.h"
#include "platform/RecordControls.h"
#include "formats/SettingsRecord.h"

using namespace recordio;

// Copies settings between the options window's controls and a settings record, one direct
// assignment at a time. store() takes the window as const and overwrites just the record fields it
// names; load() goes the other way and ends by loading the ticket plug-in. The two share no table
// of fields, so a setting added to one needs its counterpart in the other, with the same array
// index. Order matters in load(), where a later choice can displace an earlier one and a refused
// value ends the work part way.
void controlsrecord::store(const OptionsWindow& w, settings::SettingsRecord& rec)
{
    rec.folders.routeFolder = w.routeFolder.pathEdit->text();
    rec.folders.announcementFolder = w.announcementFolder.pathEdit->text();

    settings::PanelInfo& pn = rec.panel;
    pn.autoTicketLabels = checkValue(w.autoTicketLabelsCheck);
    for (size_t i = 0; i < 3; ++i)
        pn.labelColours[i] = w.labelColourButtons[i]->backColor();
    // The list position itself is the stored number, so reordering the list's entries would change
    // what existing records mean.
    pn.labelScheme = std::int16_t(w.labelSchemeList->currentIndex());
    pn.zeroPadLabels = checkValue(w.zeroPadLabelsCheck);
    // Each choice of a group is kept as a flag of its own, not as one number for the group, so the
    // record can hold combinations that the controls cannot show.
    pn.autoPictures = optionValue(w.autoPicturesChoice);
    pn.perStatePictures = optionValue(w.perStatePicturesChoice);
    // Index 0 is the off picture, 1 is on1 and 2 is on2. The paths below use the same index, so
    // the three must keep this order here and in load().
    pn.offBuiltInPicture = optionValue(w.statePictures[0].builtInChoice);
    pn.offUserPicture = optionValue(w.statePictures[0].userChoice);
    pn.on1BuiltInPicture = optionValue(w.statePictures[1].builtInChoice);
    pn.on1UserPicture = optionValue(w.statePictures[1].userChoice);
    pn.on2BuiltInPicture = optionValue(w.statePictures[2].builtInChoice);
    pn.on2UserPicture = optionValue(w.statePictures[2].userChoice);
    for (size_t i = 0; i < 3; ++i)
        pn.picturePaths[i] = w.statePictures[i].pathEdit->text();

    settings::DigitInfo& dg = rec.digits;
    dg.backColour = w.digitBackButton->backColor();
    dg.unlitColour = w.digitUnlitButton->backColor();
    dg.litColour = w.digitLitButton->backColor();
    dg.showStopNumber = checkValue(w.showStopNumberCheck);
    // Positions are stored without an offset: position 5 in the list is stored as 5, and load()
    // selects position 5 again. The same holds for the other cell lists and the value column.
    dg.stopNumberCell = std::int16_t(w.stopNumberCellList->currentIndex());
    dg.countStopsFromZero = checkValue(w.countStopsFromZeroCheck);
    dg.showTicketNumber = checkValue(w.showTicketNumberCheck);
    dg.ticketNumberCell = std::int16_t(w.ticketNumberCellList->currentIndex());
    dg.showRouteNumber = checkValue(w.showRouteNumberCheck);
    dg.routeNumberCell = std::int16_t(w.routeNumberCellList->currentIndex());
    dg.showColumnValue = checkValue(w.showColumnValueCheck);
    dg.valueColumn = std::int16_t(w.valueColumnList->currentIndex());
    dg.columnValueCell = std::int16_t(w.columnValueCellList->currentIndex());

    settings::StripInfo& st = rec.strip;
    st.backColour = w.stripBackButton->backColor();
    st.litColour = w.stripLitButton->backColor();
    st.fontMode = std::int16_t(w.stripFontList->currentIndex());
    st.bold = checkValue(w.stripBoldCheck);

    settings::SoundInfo& sd = rec.sounds;
    sd.routeSet = w.routeSetSound.pathEdit->text();
    sd.reset = w.resetSound.pathEdit->text();
    sd.preAnnouncement = w.preAnnouncementSound.pathEdit->text();
    sd.step = w.stepSound.pathEdit->text();
    // One index serves two unrelated arrays, the sounds by flag and the sounds by value; they
    // share the loop because both have three entries.
    for (size_t i = 0; i < 3; ++i) {
        sd.preAnnouncementByFlag[i] = w.preAnnouncementSoundsByFlag[i].pathEdit->text();
        sd.stepByValue[i] = w.stepSoundsByValue[i].pathEdit->text();
    }
    // These eight flags form four pairs: always or by column, always or by flag, and wait or
    // overlap for each of the two sounds.
    sd.stepAlways = optionValue(w.stepSoundAlwaysChoice);
    sd.stepByColumn = optionValue(w.stepSoundByColumnChoice);
    sd.preAnnouncementAlways = optionValue(w.preAnnouncementAlwaysChoice);
    sd.preAnnouncementByFlagChosen = optionValue(w.preAnnouncementByFlagChoice);
    sd.stepWaits = optionValue(w.stepSoundWaitChoice);
    sd.stepOverlaps = optionValue(w.stepSoundOverlapChoice);
    sd.preAnnouncementWaits = optionValue(w.preAnnouncementWaitChoice);
    sd.preAnnouncementOverlaps = optionValue(w.preAnnouncementOverlapChoice);
    sd.stepColumn = std::int16_t(w.stepSoundColumnList->currentIndex());

    settings::TicketPreviewInfo& tp = rec.ticketPreview;
    tp.enabled = checkValue(w.ticketPreviewCheck);
    tp.pluginPath = w.ticketPluginEdit->text();
    tp.systemDate = optionValue(w.systemDateChoice);
    tp.routeSetDate = optionValue(w.routeSetDateChoice);
    tp.fixedDate = optionValue(w.fixedDateChoice);
    // Taken from the label whichever date choice is selected, so the fixed date survives while
    // another choice is in use.
    tp.fixedDateText = w.fixedDateLabel->text();
}

// Nothing is checked beforehand and nothing is rolled back. The order of the statements therefore
// decides which controls have already changed when a value is refused, and a caller that catches
// the error is left with a mix of old and new settings.
void controlsrecord::load(OptionsWindow& w, const settings::SettingsRecord& rec)
{
    // 1. Folders, labels and panel pictures.
    const settings::PanelInfo& pn = rec.panel;
    w.routeFolder.pathEdit->setText(rec.folders.routeFolder);
    w.announcementFolder.pathEdit->setText(rec.folders.announcementFolder);
    setCheck(w.autoTicketLabelsCheck, pn.autoTicketLabels);
    for (size_t i = 0; i < 3; ++i)
        w.labelColourButtons[i]->setBackColor(pn.labelColours[i]);
    setListIndex(w.labelSchemeList, pn.labelScheme);
    setCheck(w.zeroPadLabelsCheck, pn.zeroPadLabels);
    // In the order that leaves each group's last selected choice standing.
    setOption(w.autoPicturesChoice, pn.autoPictures);
    // With both flags set in the record, this choice is the one left selected, because it is set
    // after autoPictures.
    setOption(w.perStatePicturesChoice, pn.perStatePictures);
    setOption(w.statePictures[0].builtInChoice, pn.offBuiltInPicture);
    // The user's picture comes second in each of the three pairs, so it wins over the built-in one
    // when a record has both flags set.
    setOption(w.statePictures[0].userChoice, pn.offUserPicture);
    setOption(w.statePictures[1].builtInChoice, pn.on1BuiltInPicture);
    setOption(w.statePictures[1].userChoice, pn.on1UserPicture);
    setOption(w.statePictures[2].builtInChoice, pn.on2BuiltInPicture);
    setOption(w.statePictures[2].userChoice, pn.on2UserPicture);
    for (size_t i = 0; i < 3; ++i)
        w.statePictures[i].pathEdit->setText(pn.picturePaths[i]);

    // 3. Digit colours and information digits.
    const settings::DigitInfo& dg = rec.digits;
    w.digitBackButton->setBackColor(dg.backColour);
    w.digitUnlitButton->setBackColor(dg.unlitColour);
    w.digitLitButton->setBackColor(dg.litColour);
    setCheck(w.showStopNumberCheck, dg.showStopNumber);
    // The number goes to the list as it stands, whether or not the digit is shown, so a position
    // out of the list's range matters even when the check above it is off.
    setListIndex(w.stopNumberCellList, dg.stopNumberCell);
    setCheck(w.countStopsFromZeroCheck, dg.countStopsFromZero);
    setCheck(w.showTicketNumberCheck, dg.showTicketNumber);
    setListIndex(w.ticketNumberCellList, dg.ticketNumberCell);
    setCheck(w.showRouteNumberCheck, dg.showRouteNumber);
    setListIndex(w.routeNumberCellList, dg.routeNumberCell);
    setCheck(w.showColumnValueCheck, dg.showColumnValue);
    setListIndex(w.valueColumnList, dg.valueColumn);
    setListIndex(w.columnValueCellList, dg.columnValueCell);

    // 5. The stop-name strip.
    const settings::StripInfo& st = rec.strip;
    w.stripBackButton->setBackColor(st.backColour);
    w.stripLitButton->setBackColor(st.litColour);
    setListIndex(w.stripFontList, st.fontMode);
    setCheck(w.stripBoldCheck, st.bold);

    // 6. Sounds.
    const settings::SoundInfo& sd = rec.sounds;
    w.routeSetSound.pathEdit->setText(sd.routeSet);
    w.resetSound.pathEdit->setText(sd.reset);
    // The sounds are set in another order than store() reads them. That is harmless between
    // groups; within a pair the order counts, and overlap wins over wait if both flags are set.
    setOption(w.stepSoundWaitChoice, sd.stepWaits);
    setOption(w.stepSoundOverlapChoice, sd.stepOverlaps);
    setOption(w.stepSoundAlwaysChoice, sd.stepAlways);
    setOption(w.stepSoundByColumnChoice, sd.stepByColumn);
    w.stepSound.pathEdit->setText(sd.step);
    // If this position is refused, the step sound's path above is already the new one, while the
    // sounds by value and everything after them keep their old content.
    setListIndex(w.stepSoundColumnList, sd.stepColumn);
    for (size_t i = 0; i < 3; ++i)
        w.stepSoundsByValue[i].pathEdit->setText(sd.stepByValue[i]);
    setOption(w.preAnnouncementWaitChoice, sd.preAnnouncementWaits);
    setOption(w.preAnnouncementOverlapChoice, sd.preAnnouncementOverlaps);
    setOption(w.preAnnouncementAlwaysChoice, sd.preAnnouncementAlways);
    setOption(w.preAnnouncementByFlagChoice, sd.preAnnouncementByFlagChosen);
    w.preAnnouncementSound.pathEdit->setText(sd.preAnnouncement);
    for (size_t i = 0; i < 3; ++i)
        w.preAnnouncementSoundsByFlag[i].pathEdit->setText(sd.preAnnouncementByFlag[i]);

    // 7. The ticket preview.
    const settings::TicketPreviewInfo& tp = rec.ticketPreview;
    setCheck(w.ticketPreviewCheck, tp.enabled);
    // Must come before the plug-in is loaded at the end, because that step reads the path back
    // from this edit and not from the record.
    w.ticketPluginEdit->setText(tp.pluginPath);
    setOption(w.systemDateChoice, tp.systemDate);
    setOption(w.routeSetDateChoice, tp.routeSetDate);
    // Last of three: a record with both systemDate and fixedDate set ends with the fixed date
    // selected.
    setOption(w.fixedDateChoice, tp.fixedDate);
    // Set from the record directly, not worked out from the choice above, which matches how
    // store() reads it.
    w.fixedDateLabel->setText(tp.fixedDateText);

    // 8. The stored plug-in's properties; a bad path leaves the page as it was.
    (void)w.loadTicketPlugin(w.ticketPluginEdit->text());
}
