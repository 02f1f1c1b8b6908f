// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The types the options are made of (see Options.h).

// The console's three backlight states, in the order of its buttons and of
// the panel pictures and label colours that go with them.
enum class Backlight { Off = 0, On1 = 1, On2 = 2 };

// Which date a printed ticket carries.
enum class TicketDate {
    System,   // today's, read at each print
    RouteSet, // the day the route was set
    Fixed,    // the date chosen in the options
};

// The information digits: which fare cells (1..24, 0 = none chosen) show the
// stop's order number, its ticket number, the route number and one data
// column's value. A shown digit takes precedence over the fare in its cell.
struct InfoDigits {
    bool showStopNumber = false;
    int stopNumberCell = 0;
    bool countStopsFromZero = false;
    bool showTicketNumber = false;
    int ticketNumberCell = 0;
    bool showRouteNumber = false;
    int routeNumberCell = 0;
    bool showColumnValue = false;
    int columnValueCell = 0;
    int valueColumn = 0; // 1..150, 0 = none chosen
    bool operator==(const InfoDigits&) const = default;
};
