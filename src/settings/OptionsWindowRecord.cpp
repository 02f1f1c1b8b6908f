// SPDX-License-Identifier: GPL-3.0-or-later
// The options window's parts of the settings record (1 to 6).
#include "controls/SegmentDigit.h"
#include "core/ConsoleWindow.h"
#include "core/Program.h"
#include "settings/OptionsWindow.h"
#include "settings/RecordControls.h"
#include "settings/SettingsRecord.h"

using namespace recordio;

void OptionsWindow::storeInRecord(settings::SettingsRecord& rec) const
{
    rec.folders.routeFolder = routeFolder.pathEdit->text();
    rec.folders.announcementFolder = announcementFolder.pathEdit->text();

    settings::PanelInfo& pn = rec.panel;
    pn.autoTicketLabels = checkValue(autoTicketLabelsCheck);
    for (size_t i = 0; i < 3; ++i)
        pn.labelColours[i] = labelColourButtons[i]->backColor();
    pn.labelScheme = std::int16_t(labelSchemeList->currentIndex());
    pn.zeroPadLabels = checkValue(zeroPadLabelsCheck);
    pn.autoPictures = optionValue(autoPicturesChoice);
    pn.perStatePictures = optionValue(perStatePicturesChoice);
    pn.offBuiltInPicture = optionValue(statePictures[0].builtInChoice);
    pn.offUserPicture = optionValue(statePictures[0].userChoice);
    pn.on1BuiltInPicture = optionValue(statePictures[1].builtInChoice);
    pn.on1UserPicture = optionValue(statePictures[1].userChoice);
    pn.on2BuiltInPicture = optionValue(statePictures[2].builtInChoice);
    pn.on2UserPicture = optionValue(statePictures[2].userChoice);
    for (size_t i = 0; i < 3; ++i)
        pn.picturePaths[i] = statePictures[i].pathEdit->text();

    settings::DigitInfo& dg = rec.digits;
    dg.backColour = digitBackButton->backColor();
    dg.unlitColour = digitUnlitButton->backColor();
    dg.litColour = digitLitButton->backColor();
    dg.showStopNumber = checkValue(showStopNumberCheck);
    dg.stopNumberCell = std::int16_t(stopNumberCellList->currentIndex());
    dg.countStopsFromZero = checkValue(countStopsFromZeroCheck);
    dg.showTicketNumber = checkValue(showTicketNumberCheck);
    dg.ticketNumberCell = std::int16_t(ticketNumberCellList->currentIndex());
    dg.showRouteNumber = checkValue(showRouteNumberCheck);
    dg.routeNumberCell = std::int16_t(routeNumberCellList->currentIndex());
    dg.showColumnValue = checkValue(showColumnValueCheck);
    dg.valueColumn = std::int16_t(valueColumnList->currentIndex());
    dg.columnValueCell = std::int16_t(columnValueCellList->currentIndex());

    settings::StripInfo& st = rec.strip;
    st.backColour = stripBackButton->backColor();
    st.litColour = stripLitButton->backColor();
    st.fontMode = std::int16_t(stripFontList->currentIndex());
    st.bold = checkValue(stripBoldCheck);

    settings::SoundInfo& sd = rec.sounds;
    sd.routeSet = routeSetSound.pathEdit->text();
    sd.reset = resetSound.pathEdit->text();
    sd.preAnnouncement = preAnnouncementSound.pathEdit->text();
    sd.step = stepSound.pathEdit->text();
    for (size_t i = 0; i < 3; ++i) {
        sd.preAnnouncementByFlag[i] = preAnnouncementSoundsByFlag[i].pathEdit->text();
        sd.stepByValue[i] = stepSoundsByValue[i].pathEdit->text();
    }
    sd.stepAlways = optionValue(stepSoundAlwaysChoice);
    sd.stepByColumn = optionValue(stepSoundByColumnChoice);
    sd.preAnnouncementAlways = optionValue(preAnnouncementAlwaysChoice);
    sd.preAnnouncementByFlagChosen = optionValue(preAnnouncementByFlagChoice);
    sd.stepWaits = optionValue(stepSoundWaitChoice);
    sd.stepOverlaps = optionValue(stepSoundOverlapChoice);
    sd.preAnnouncementWaits = optionValue(preAnnouncementWaitChoice);
    sd.preAnnouncementOverlaps = optionValue(preAnnouncementOverlapChoice);
    sd.stepColumn = std::int16_t(stepSoundColumnList->currentIndex());

    settings::TicketPreviewInfo& tp = rec.ticketPreview;
    tp.enabled = checkValue(ticketPreviewCheck);
    tp.pluginPath = ticketPluginEdit->text();
    tp.systemDate = optionValue(systemDateChoice);
    tp.routeSetDate = optionValue(routeSetDateChoice);
    tp.fixedDate = optionValue(fixedDateChoice);
    tp.fixedDateText = fixedDateLabel->text();
}

void OptionsWindow::loadFromRecord(const settings::SettingsRecord& rec)
{
    // 1. Folders, labels and panel pictures.
    const settings::PanelInfo& pn = rec.panel;
    routeFolder.pathEdit->setText(rec.folders.routeFolder);
    announcementFolder.pathEdit->setText(rec.folders.announcementFolder);
    setCheck(autoTicketLabelsCheck, pn.autoTicketLabels);
    for (size_t i = 0; i < 3; ++i)
        labelColourButtons[i]->setBackColor(pn.labelColours[i]);
    setListIndex(labelSchemeList, pn.labelScheme);
    setCheck(zeroPadLabelsCheck, pn.zeroPadLabels);
    // In the order that leaves each group's last selected choice standing.
    setOption(autoPicturesChoice, pn.autoPictures);
    setOption(perStatePicturesChoice, pn.perStatePictures);
    setOption(statePictures[0].builtInChoice, pn.offBuiltInPicture);
    setOption(statePictures[0].userChoice, pn.offUserPicture);
    setOption(statePictures[1].builtInChoice, pn.on1BuiltInPicture);
    setOption(statePictures[1].userChoice, pn.on1UserPicture);
    setOption(statePictures[2].builtInChoice, pn.on2BuiltInPicture);
    setOption(statePictures[2].userChoice, pn.on2UserPicture);
    for (size_t i = 0; i < 3; ++i)
        statePictures[i].pathEdit->setText(pn.picturePaths[i]);

    // 2. The panel picture follows the loaded picture options at once.
    prog_.console().reapplyBacklight();

    // 3. Digit colours and information digits.
    const settings::DigitInfo& dg = rec.digits;
    digitBackButton->setBackColor(dg.backColour);
    digitUnlitButton->setBackColor(dg.unlitColour);
    digitLitButton->setBackColor(dg.litColour);
    setCheck(showStopNumberCheck, dg.showStopNumber);
    setListIndex(stopNumberCellList, dg.stopNumberCell);
    setCheck(countStopsFromZeroCheck, dg.countStopsFromZero);
    setCheck(showTicketNumberCheck, dg.showTicketNumber);
    setListIndex(ticketNumberCellList, dg.ticketNumberCell);
    setCheck(showRouteNumberCheck, dg.showRouteNumber);
    setListIndex(routeNumberCellList, dg.routeNumberCell);
    setCheck(showColumnValueCheck, dg.showColumnValue);
    setListIndex(valueColumnList, dg.valueColumn);
    setListIndex(columnValueCellList, dg.columnValueCell);

    // 4. The preview cell shows the digit colours.
    paintDigitPreview();

    // 5. The stop-name strip.
    const settings::StripInfo& st = rec.strip;
    stripBackButton->setBackColor(st.backColour);
    stripLitButton->setBackColor(st.litColour);
    setListIndex(stripFontList, st.fontMode);
    setCheck(stripBoldCheck, st.bold);

    // 6. Sounds.
    const settings::SoundInfo& sd = rec.sounds;
    routeSetSound.pathEdit->setText(sd.routeSet);
    resetSound.pathEdit->setText(sd.reset);
    setOption(stepSoundWaitChoice, sd.stepWaits);
    setOption(stepSoundOverlapChoice, sd.stepOverlaps);
    setOption(stepSoundAlwaysChoice, sd.stepAlways);
    setOption(stepSoundByColumnChoice, sd.stepByColumn);
    stepSound.pathEdit->setText(sd.step);
    setListIndex(stepSoundColumnList, sd.stepColumn);
    for (size_t i = 0; i < 3; ++i)
        stepSoundsByValue[i].pathEdit->setText(sd.stepByValue[i]);
    setOption(preAnnouncementWaitChoice, sd.preAnnouncementWaits);
    setOption(preAnnouncementOverlapChoice, sd.preAnnouncementOverlaps);
    setOption(preAnnouncementAlwaysChoice, sd.preAnnouncementAlways);
    setOption(preAnnouncementByFlagChoice, sd.preAnnouncementByFlagChosen);
    preAnnouncementSound.pathEdit->setText(sd.preAnnouncement);
    for (size_t i = 0; i < 3; ++i)
        preAnnouncementSoundsByFlag[i].pathEdit->setText(sd.preAnnouncementByFlag[i]);

    // 7. The ticket preview.
    const settings::TicketPreviewInfo& tp = rec.ticketPreview;
    setCheck(ticketPreviewCheck, tp.enabled);
    ticketPluginEdit->setText(tp.pluginPath);
    setOption(systemDateChoice, tp.systemDate);
    setOption(routeSetDateChoice, tp.routeSetDate);
    setOption(fixedDateChoice, tp.fixedDate);
    fixedDateLabel->setText(tp.fixedDateText);

    // 8. The stored plug-in's properties; a bad path leaves the page as it was.
    (void)loadTicketPlugin(ticketPluginEdit->text());
}
