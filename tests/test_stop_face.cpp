// SPDX-License-Identifier: GPL-3.0-or-later
// The composition of a stop as values: what each fare cell, the strip and the
// ticket preview get, without any window.
#include "formats/RouteData.h"
#include "windows/panel/StopFace.h"
#include "formats/Options.h"

#include <gtest/gtest.h>

namespace {

// A route of three stops; stop n's column c holds 100 n + c, stop 2's column 5
// has no fare (-1), stop 3's column 7 a fare past the 16-bit range once doubled.
RouteData threeStops()
{
    RouteData d;
    // Stops and columns both count from 1, and the expected values in the tests rely on it: stop
    // 2, column 24 holds 224.
    for (int n = 1; n <= 3; ++n) {
        FareRecord& r = d.fareRecord(n);
        r.stopName = QStringLiteral("停留所%1").arg(n);
        // The tickets are 11, 12 and 13, so a ticket number can't be mistaken for a stop number in
        // a check.
        r.ticketNumber = std::int16_t(10 + n);
        // Values are unique across stops only up to column 100: stop 2's column 150 holds 350, and
        // so does stop 3's column 50.
        for (int c = 1; c <= 150; ++c)
            r.column(c) = std::int16_t(100 * n + c);
    }
    // The two special fares must be written after the loop, which would otherwise overwrite them.
    d.fareRecord(2).column(5) = -1;
    d.fareRecord(3).column(7) = 30000;
    // Leading zeros and a trailing letter tell the text as keyed, which an information cell shows,
    // from the number 42 on the ticket.
    d.routeNumber = QStringLiteral("0042A");
    d.section = 3;
    d.stopCount = 3;
    return d;
}

// Month and day differ, so the expected 05-06-2024 also pins the order as month first.
const QDate kToday(2024, 5, 6);

TEST(StopFace, FaresFromTheSectionOnDoubledLateAtNight)
{
    const RouteData d = threeStops();
    const Options o;
    struct Case {
        int stop;
        bool lateNight;
        int cell;
        // An empty optional means compose gives the cell no value, which is different from the
        // value -1 for no fare.
        std::optional<DigitValue> shown;
    };
    const Case cases[] = {
        {2, false, 1, std::nullopt}, // before the section: the cell keeps what it shows
        {2, false, 2, std::nullopt},
        {2, false, 3, 203},
        {2, false, 24, 224},
        {2, true, 3, 406},
        {2, true, 5, -1}, // no fare stays no fare at night
        {2, false, 5, -1},
        {3, true, 7, 60000}, // doubled past the 16-bit range, as it is
        {3, true, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stop " << c.stop << " night " << c.lateNight << " cell " << c.cell);
        const stopface::StopFace f = stopface::compose(d, o, c.stop, c.lateNight, QString(), kToday);
        // The cell number is the index itself, with no shift by one.
        EXPECT_EQ(f.cells[size_t(c.cell)], c.shown);
        EXPECT_EQ(f.stopName, QStringLiteral("停留所%1").arg(c.stop));
    }
}

TEST(StopFace, InformationCellsTakeTheirCellsOverTheFares)
{
    RouteData d = threeStops();
    // With the fixture's section 3, cell 1 would get no fare and the row expecting 201 there would
    // fail.
    d.section = 1;
    struct Case {
        const char* what;
        InfoDigits info;
        int cell;
        DigitValue shown;
    };
    InfoDigits none{};
    auto with = [](auto set) {
        // Value-initialising turns every show flag off, so each row enables only what its lambda
        // sets.
        InfoDigits i{};
        set(i);
        return i;
    };
    // All rows are composed for stop 2 by day, hence 2 as the stop number, 12 as the ticket and
    // 200 plus the column as the fare.
    const Case cases[] = {
        {"stop number", with([](InfoDigits& i) { i.showStopNumber = true, i.stopNumberCell = 4; }), 4, 2},
        {"stop number from zero",
         with([](InfoDigits& i) { i.showStopNumber = true, i.stopNumberCell = 4, i.countStopsFromZero = true; }), 4, 1},
        {"ticket number", with([](InfoDigits& i) { i.showTicketNumber = true, i.ticketNumberCell = 9; }), 9, 12},
        {"route number as keyed", with([](InfoDigits& i) { i.showRouteNumber = true, i.routeNumberCell = 24; }), 24,
         QStringLiteral("0042A")},
        {"a column's value",
         with([](InfoDigits& i) { i.showColumnValue = true, i.columnValueCell = 1, i.valueColumn = 150; }), 1, 350},
        {"no column chosen: the fare stays",
         with([](InfoDigits& i) { i.showColumnValue = true, i.columnValueCell = 1, i.valueColumn = 0; }), 1, 201},
        {"not shown: the fare stays", with([](InfoDigits& i) { i.stopNumberCell = 4; }), 4, 204},
        {"a cell past 24 changes nothing",
         with([](InfoDigits& i) { i.showStopNumber = true, i.stopNumberCell = 25; }), 24, 224},
        {"nothing chosen", none, 6, 206},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options o;
        o.info = c.info;
        const stopface::StopFace f = stopface::compose(d, o, 2, false, QString(), kToday);
        // Wrapping the expected value makes a cell left empty fail the comparison.
        EXPECT_EQ(f.cells[size_t(c.cell)], std::optional<DigitValue>(c.shown));
    }
}

TEST(StopFace, TheTicketIsDatedAsTheOptionsChoose)
{
    const RouteData d = threeStops();
    struct Case {
        TicketDate date;
        QString expected;
    };
    const Case cases[] = {
        {TicketDate::System, QStringLiteral("05-06-2024")},
        {TicketDate::RouteSet, QStringLiteral("12-31-2023")},
        {TicketDate::Fixed, QStringLiteral("01-02-2003")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.date));
        Options o;
        o.ticketDate = c.date;
        // The fixed date and the route-set date are supplied in every row, so each row also shows
        // that the sources not chosen are ignored.
        o.fixedDate = QStringLiteral("01-02-2003");
        const stopface::StopFace f = stopface::compose(d, o, 3, false, QStringLiteral("12-31-2023"), kToday);
        EXPECT_EQ(f.ticket.dateText, c.expected);
        EXPECT_EQ(f.ticket.stopName, QStringLiteral("停留所3"));
        EXPECT_EQ(f.ticket.routeNumber, 42); // the keyed route's leading number
        EXPECT_EQ(f.ticket.ticketNumber, 13);
        EXPECT_EQ(f.ticket.stop, 3);
    }
    // routeSetDate takes no route-set text: it yields the fixed date when that is chosen, and
    // today's date under default options.
    Options fixed;
    fixed.ticketDate = TicketDate::Fixed;
    fixed.fixedDate = QStringLiteral("01-02-2003");
    EXPECT_EQ(stopface::routeSetDate(fixed, kToday), QStringLiteral("01-02-2003"));
    EXPECT_EQ(stopface::routeSetDate(Options{}, kToday), QStringLiteral("05-06-2024"));
}

} // namespace
