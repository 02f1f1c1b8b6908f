// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/panel/StopFace.h"

#include "formats/RouteData.h"
#include "formats/Options.h"

#include <algorithm>

namespace {
// Works out what a fare board shows for one stop, as plain values and without touching a window.
// compose() writes fares first and information digits second, so a digit placed on a fare cell
// replaces the fare. The route-set date comes in as a parameter, because routeSetDate() fixes it
// at another moment than the drawing.
QString monthDayYear(const QDate& day)
{
    return day.toString(QStringLiteral("MM-dd-yyyy"));
}
} // namespace

stopface::StopFace stopface::compose(const RouteData& d, const Options& opt, int n, bool lateNight,
                                     const QString& routeSetDate, const QDate& today)
{
    StopFace face;
    const FareRecord& rec = d.fareRecord(n);

    // Doubling is done in 32 bits, so a fare beyond the 16-bit range shows as it is.
    for (int i = std::max<int>(d.section, 1); i <= kFareCells; ++i) {
        // Cell i takes column i: section 5 leaves cells 1 to 4 unwritten here, and section 0
        // starts at 1.
        int v = rec.column(i);
        if (lateNight && v != -1)
            v *= 2;
        face.cells[size_t(i)] = v;
    }

    const InfoDigits info = opt.info;
    auto showInfo = [&](bool shown, int cell, const DigitValue& value) {
        if (shown && cell >= 1 && cell <= kFareCells)
            face.cells[size_t(cell)] = value;
    };
    // When two digits share a cell, the later call wins.
    showInfo(info.showStopNumber, info.stopNumberCell, info.countStopsFromZero ? n - 1 : n);
    showInfo(info.showTicketNumber, info.ticketNumberCell, int(rec.ticketNumber));
    showInfo(info.showRouteNumber, info.routeNumberCell, d.routeNumber);
    // Read afresh from the record, so it is not doubled: a late-night 210 shows 420 in its fare
    // cell but 210 here.
    if (info.valueColumn >= 1)
        showInfo(info.showColumnValue, info.columnValueCell, int(rec.column(info.valueColumn)));

    face.stopName = rec.stopName;
    TicketInputs& t = face.ticket;
    switch (opt.ticketDate) {
    case TicketDate::System: t.dateText = monthDayYear(today); break;
    case TicketDate::RouteSet: t.dateText = routeSetDate; break;
    case TicketDate::Fixed: t.dateText = opt.fixedDate; break;
    }
    t.stopName = rec.stopName;
    t.routeNumber = std::int32_t(RouteData::leadingNumber(d.routeNumber, 2147483647LL));
    t.ticketNumber = rec.ticketNumber;
    // Counts from 1 even when the board counts from 0.
    t.stop = std::int16_t(n);
    return face;
}

QString stopface::resetName()
{
    return QStringLiteral("系統選別中");
}

QString stopface::routeSetDate(const Options& opt, const QDate& today)
{
    return opt.ticketDate == TicketDate::Fixed ? opt.fixedDate : monthDayYear(today);
}
