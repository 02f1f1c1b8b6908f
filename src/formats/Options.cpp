// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/Options.h"

#include "formats/RouteData.h"
#include "formats/RtError.h"
#include "formats/SettingsRecord.h"

#include <QDate>
#include <initializer_list>
#include <utility>

// An empty string and no value differ here: the fixed sound is returned even when its path is
// empty, while no value comes only from a column value outside 1..3.
std::optional<QString> Options::stepSoundFor(const FareRecord& stop) const
{
    if (!stepSoundByColumn)
        return stepSound;
    // With no column chosen (0) the stop is not asked; the value 0 then falls out at the range
    // test below.
    const int value = stepSoundColumn >= 1 ? stop.column(stepSoundColumn) : 0;
    if (value < 1 || value > 3)
        return std::nullopt;
    return stepSoundsByValue[size_t(value - 1)];
}

QString Options::preAnnouncementSoundFor(int flag, bool byFlagOnly) const
{
    // byFlagOnly overrides the user's choice of one fixed sound, so the flag decides even when
    // preAnnouncementByFlag is off.
    if (!byFlagOnly && !preAnnouncementByFlag)
        return preAnnouncementSound;
    // Flags 1..3 map to indexes 0..2; any other flag gives a null string, which counts as empty.
    return flag >= 1 && flag <= 3 ? preAnnouncementSoundsByFlag[size_t(flag - 1)] : QString();
}

std::optional<QString> Options::userPictureFor(Backlight state) const
{
    // The state is the index, so the values of Backlight must stay 0..2 in step with the three
    // pictures.
    const StatePicture& p = pictures[size_t(state)];
    // Both switches must be on: a state marked as user is ignored while perStatePictures is off.
    // The path is returned as it is, even when empty.
    if (perStatePictures && p.user)
        return p.path;
    return std::nullopt;
}

Options startupOptions(const QDate& today)
{
    Options o;
    // Capital MM is the month; in Qt's formats mm means minutes. All other options keep the
    // defaults set in the struct.
    o.fixedDate = today.toString(QStringLiteral("yyyy/MM/dd"));
    return o;
}

namespace settings {
namespace {
// The lists' lengths: labelling schemes, fare cells, data columns, strip fonts.
constexpr int kLabelSchemes = 12;
constexpr int kCells = 24;
constexpr int kColumns = 150;
constexpr int kStripFonts = 5;

// Being noreturn, it lets check and position carry on after the call as if the value had passed.
[[noreturn]] void refuse()
{
    throw RtError(380, QStringLiteral("プロパティの値が無効です。"));
}

// Strictly 0 or 1: the -1 that option writes for a selected choice is refused here, so the
// exclusive choices must go through choose instead.
bool check(std::int16_t v)
{
    if (v != 0 && v != 1)
        refuse();
    return v == 1;
}

// A list position -1..count-1.
int position(std::int16_t v, int count)
{
    // With a count of 12, the values -1 to 11 pass and 12 is refused.
    if (v < -1 || v >= count)
        refuse();
    return v;
}

// The same as a number counted from 1, 0 for none chosen.
int numbered(std::int16_t v, int count)
{
    // The range is checked on the stored value before the shift: -1 becomes 0, 0 becomes 1, and
    // with 24 cells 23 becomes 24.
    return position(v, count) + 1;
}

// Exclusive choices in the order the record holds them: the last one selected stands.
template <class T>
void choose(T& value, std::initializer_list<std::pair<std::int16_t, T>> states)
{
    // There is no break, so a later selected entry overwrites an earlier one. Any nonzero state
    // counts as selected, and with all at zero the value keeps what it had before the call.
    for (const auto& [state, meaning] : states)
        if (state != 0)
            value = meaning;
}

// A selected choice is stored as -1, a ticked check box as 1 (see checkState). Swapping the two
// would make check refuse the record on the next read.
std::int16_t option(bool selected)
{
    return std::int16_t(selected ? -1 : 0);
}

std::int16_t checkState(bool on)
{
    return std::int16_t(on ? 1 : 0);
}
} // namespace

// Each line assigns straight into the options, and check and position can throw in between. Moving
// a line therefore changes which options are already taken when a value is refused.
void readPictureOptions(const SettingsRecord& rec, Options& o)
{
    o.routeFolder = rec.folders.routeFolder;
    o.announcementFolder = rec.folders.announcementFolder;
    const PanelInfo& pn = rec.panel;
    o.autoTicketLabels = check(pn.autoTicketLabels);
    o.labelColours = pn.labelColours;
    o.labelScheme = position(pn.labelScheme, kLabelSchemes);
    o.zeroPadLabels = check(pn.zeroPadLabels);
    // The order inside the braces decides ties: with both states set, the second entry wins and
    // perStatePictures becomes true.
    choose(o.perStatePictures, {{pn.autoPictures, false}, {pn.perStatePictures, true}});
    choose(o.pictures[0].user, {{pn.offBuiltInPicture, false}, {pn.offUserPicture, true}});
    choose(o.pictures[1].user, {{pn.on1BuiltInPicture, false}, {pn.on1UserPicture, true}});
    choose(o.pictures[2].user, {{pn.on2BuiltInPicture, false}, {pn.on2UserPicture, true}});
    for (size_t i = 0; i < 3; ++i)
        o.pictures[i].path = pn.picturePaths[i];
}

void readOtherOptions(const SettingsRecord& rec, Options& o)
{
    const DigitInfo& dg = rec.digits;
    o.digitBack = dg.backColour;
    o.digitUnlit = dg.unlitColour;
    o.digitLit = dg.litColour;
    InfoDigits& info = o.info;
    info.showStopNumber = check(dg.showStopNumber);
    // Stored positions count from 0 and cells from 1: a stored 0 is cell 1, and -1 means no cell.
    info.stopNumberCell = numbered(dg.stopNumberCell, kCells);
    info.countStopsFromZero = check(dg.countStopsFromZero);
    info.showTicketNumber = check(dg.showTicketNumber);
    info.ticketNumberCell = numbered(dg.ticketNumberCell, kCells);
    info.showRouteNumber = check(dg.showRouteNumber);
    info.routeNumberCell = numbered(dg.routeNumberCell, kCells);
    info.showColumnValue = check(dg.showColumnValue);
    // The column is taken before its cell, unlike the lines above; a refused column leaves
    // columnValueCell as it was.
    info.valueColumn = numbered(dg.valueColumn, kColumns);
    info.columnValueCell = numbered(dg.columnValueCell, kCells);

    const StripInfo& st = rec.strip;
    o.stripBack = st.backColour;
    o.stripLit = st.litColour;
    // Kept as the list's own position, with -1 for none, so it uses position and not numbered.
    o.stripFont = position(st.fontMode, kStripFonts);
    o.stripBold = check(st.bold);

    const SoundInfo& sd = rec.sounds;
    o.routeSetSound = sd.routeSet;
    o.resetSound = sd.reset;
    // Here the first entry means true, so if both are set the result is false. In the by-column
    // and by-flag choices the second entry means true and wins.
    choose(o.stepSoundWaits, {{sd.stepWaits, true}, {sd.stepOverlaps, false}});
    choose(o.stepSoundByColumn, {{sd.stepAlways, false}, {sd.stepByColumn, true}});
    o.stepSound = sd.step;
    o.stepSoundColumn = numbered(sd.stepColumn, kColumns);
    o.stepSoundsByValue = sd.stepByValue;
    choose(o.preAnnouncementWaits, {{sd.preAnnouncementWaits, true}, {sd.preAnnouncementOverlaps, false}});
    choose(o.preAnnouncementByFlag, {{sd.preAnnouncementAlways, false}, {sd.preAnnouncementByFlagChosen, true}});
    o.preAnnouncementSound = sd.preAnnouncement;
    o.preAnnouncementSoundsByFlag = sd.preAnnouncementByFlag;

    const TicketPreviewInfo& tp = rec.ticketPreview;
    o.ticketPreview = check(tp.enabled);
    o.ticketPluginPath = tp.pluginPath;
    // If several are set, Fixed beats RouteSet and RouteSet beats System; if none is, the date
    // choice already in the options stays.
    choose(o.ticketDate, {{tp.systemDate, TicketDate::System},
                          {tp.routeSetDate, TicketDate::RouteSet},
                          {tp.fixedDate, TicketDate::Fixed}});
    o.fixedDate = tp.fixedDateText;
}

// The inverse of the two readers. Nothing is range-checked here, so positions and cells must
// already lie in the ranges the readers accept, or the record will be refused when it is read
// back.
void writeOptions(const Options& o, SettingsRecord& rec)
{
    rec.folders.routeFolder = o.routeFolder;
    rec.folders.announcementFolder = o.announcementFolder;

    PanelInfo& pn = rec.panel;
    pn.autoTicketLabels = checkState(o.autoTicketLabels);
    pn.labelColours = o.labelColours;
    pn.labelScheme = std::int16_t(o.labelScheme);
    pn.zeroPadLabels = checkState(o.zeroPadLabels);
    // Each exclusive pair is written from one bool and its negation, so exactly one side is -1 and
    // choose restores the same value whatever its order.
    pn.autoPictures = option(!o.perStatePictures);
    pn.perStatePictures = option(o.perStatePictures);
    pn.offBuiltInPicture = option(!o.pictures[0].user);
    pn.offUserPicture = option(o.pictures[0].user);
    pn.on1BuiltInPicture = option(!o.pictures[1].user);
    pn.on1UserPicture = option(o.pictures[1].user);
    pn.on2BuiltInPicture = option(!o.pictures[2].user);
    pn.on2UserPicture = option(o.pictures[2].user);
    for (size_t i = 0; i < 3; ++i)
        pn.picturePaths[i] = o.pictures[i].path;

    DigitInfo& dg = rec.digits;
    dg.backColour = o.digitBack;
    dg.unlitColour = o.digitUnlit;
    dg.litColour = o.digitLit;
    dg.showStopNumber = checkState(o.info.showStopNumber);
    // Undoes numbered: cell 24 is stored as 23 and 0, none chosen, as -1. The other cells and both
    // data columns are shifted the same way, while labelScheme and stripFont are not.
    dg.stopNumberCell = std::int16_t(o.info.stopNumberCell - 1);
    dg.countStopsFromZero = checkState(o.info.countStopsFromZero);
    dg.showTicketNumber = checkState(o.info.showTicketNumber);
    dg.ticketNumberCell = std::int16_t(o.info.ticketNumberCell - 1);
    dg.showRouteNumber = checkState(o.info.showRouteNumber);
    dg.routeNumberCell = std::int16_t(o.info.routeNumberCell - 1);
    dg.showColumnValue = checkState(o.info.showColumnValue);
    dg.valueColumn = std::int16_t(o.info.valueColumn - 1);
    dg.columnValueCell = std::int16_t(o.info.columnValueCell - 1);

    StripInfo& st = rec.strip;
    st.backColour = o.stripBack;
    st.litColour = o.stripLit;
    st.fontMode = std::int16_t(o.stripFont);
    st.bold = checkState(o.stripBold);

    SoundInfo& sd = rec.sounds;
    // The order here differs from the reader's, which has no effect because no assignment depends
    // on another or refuses a value.
    sd.routeSet = o.routeSetSound;
    sd.reset = o.resetSound;
    sd.preAnnouncement = o.preAnnouncementSound;
    sd.preAnnouncementByFlag = o.preAnnouncementSoundsByFlag;
    sd.step = o.stepSound;
    sd.stepByValue = o.stepSoundsByValue;
    sd.stepAlways = option(!o.stepSoundByColumn);
    sd.stepByColumn = option(o.stepSoundByColumn);
    sd.preAnnouncementAlways = option(!o.preAnnouncementByFlag);
    sd.preAnnouncementByFlagChosen = option(o.preAnnouncementByFlag);
    sd.stepWaits = option(o.stepSoundWaits);
    sd.stepOverlaps = option(!o.stepSoundWaits);
    sd.preAnnouncementWaits = option(o.preAnnouncementWaits);
    sd.preAnnouncementOverlaps = option(!o.preAnnouncementWaits);
    sd.stepColumn = std::int16_t(o.stepSoundColumn - 1);

    TicketPreviewInfo& tp = rec.ticketPreview;
    tp.enabled = checkState(o.ticketPreview);
    tp.pluginPath = o.ticketPluginPath;
    // The three tests exclude one another, so just one of the fields is -1.
    tp.systemDate = option(o.ticketDate == TicketDate::System);
    tp.routeSetDate = option(o.ticketDate == TicketDate::RouteSet);
    tp.fixedDate = option(o.ticketDate == TicketDate::Fixed);
    tp.fixedDateText = o.fixedDate;
}
} // namespace settings
