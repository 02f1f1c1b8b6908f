// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing a ticket from its plug-in: the ground, then every item in the order
// the plug-in lists them.
#include "ticket/PluginFormat.h"

#include <QString>
#include <cstdint>

class QPaintDevice;

namespace ticketdraw {

// What the console hands the drawing for one stop.
struct Fields {
    QString stopName;
    QString date;
    QString time;
    std::int32_t routeNumber = 0;
    int ticketNumber = 0;
    int stop = 0;
    int companyIndex = -1; // the company list's selection; -1 when none is chosen
};

// The company a drawing names: the chosen one, or the first when the index
// names none of the plug-in's (nothing chosen yet); empty without companies.
QString companyName(const plugin4sp::Plugin& plugin, int companyIndex);

// The text a field shows.
QString fieldText(const plugin4sp::Plugin& plugin, plugin4sp::Field field, const Fields& f);

// The digits a barcode carries, without its start and stop characters.
//   route part, K digits with K the digit count of maxRouteNumber:
//     barcodeMode 1 (serial): the route number R, 1..maxRouteNumber;
//     barcodeMode 0: R for R in 1..maxRouteNumber then the flag 0 (outbound), or
//       R - maxRouteNumber for R in maxRouteNumber+1..2*maxRouteNumber then the flag 1
//       (return): one data file per direction, the return keyed above the
//       outbound numbers.
//   stop part, S digits with S the digit count of lastStopNumber: the stop number
//     n, firstStopNumber..lastStopNumber.
// Both zero-filled. Empty when a part it needs lies outside those ranges.
QString barcodeDigits(const TicketPluginInfo& info, plugin4sp::BarcodeData data, std::int32_t routeNumber, int stop);

// Draws the ticket onto the surface, clipped to the preview size.
void draw(const plugin4sp::Plugin& plugin, QPaintDevice* surface, const Fields& f);

} // namespace ticketdraw
