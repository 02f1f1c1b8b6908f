// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the panel shows, as plain values: the stop a route stands at, and the
// reset's lit panel. The console puts them on its panel between its yields
// and sounds; the renderer puts them on a fare board of its own.
#include "controls/DigitText.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

struct RouteData;
struct Options;

namespace stopface {

inline constexpr int kFareCells = 24;

// The ticket preview's inputs for a stop, less the time of day it is drawn at.
struct TicketInputs {
    QString stopName;
    QString dateText;
    std::int32_t routeNumber = 0; // the route's leading number
    std::int16_t ticketNumber = 0;
    std::int16_t stop = 0;
};

// One stop: each fare cell's value (cells[1..24]; an empty one keeps what it
// shows, as the cells before the section's first do), the strip's name, the
// preview's inputs.
struct StopFace {
    std::array<std::optional<DigitValue>, kFareCells + 1> cells{};
    QString stopName;
    TicketInputs ticket;
};

// Stop n (1-based, within the table) of the route in `route`: the fares from
// the section's column on, doubled at the late-night fare (a missing fare, -1,
// stays missing), then the information cells the options place over them.
// `routeSetDate` and `today` date the ticket as the options choose.
StopFace compose(const RouteData& route, const Options& options, int n, bool lateNight,
                 const QString& routeSetDate, const QDate& today);

// The reset's lit panel: this name on the strip over every segment lit.
QString resetName();
// The date a route set now keeps for its tickets ("MM-dd-yyyy").
QString routeSetDate(const Options& options, const QDate& today);

} // namespace stopface
