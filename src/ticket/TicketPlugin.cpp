// SPDX-License-Identifier: GPL-3.0-or-later
// The ticket plug-in calls over the *.4SP reader. Every call reads the file
// afresh, so an edited plug-in shows at the next composition; a path that is
// not a well-formed plug-in changes nothing.
#include "ticket/TicketPlugin.h"
#include "ticket/PluginFormat.h"
#include "ticket/TicketDraw.h"

#include <QComboBox>
#include <QPlainTextEdit>

std::int32_t ticketplugin::readTicketPluginInfo(const QString& path, TicketPluginInfo& info)
{
    info = TicketPluginInfo{};
    const plugin4sp::ParseResult r = plugin4sp::load(path);
    if (!r.plugin)
        return 0;
    info = r.plugin->info;
    return 1;
}

void ticketplugin::showTicketPluginRemarks(const QString& path, QPlainTextEdit* box)
{
    if (!box)
        return;
    const plugin4sp::ParseResult r = plugin4sp::load(path);
    if (r.plugin)
        box->setPlainText(r.plugin->remarks);
}

void ticketplugin::addTicketPluginCompanies(const QString& path, QComboBox* list)
{
    if (!list)
        return;
    const plugin4sp::ParseResult r = plugin4sp::load(path);
    if (!r.plugin)
        return;
    // Adding to an empty list would select its first entry; the list keeps
    // "nothing chosen" (-1) until the user picks a company.
    const int selected = list->currentIndex();
    list->addItems(r.plugin->companies);
    list->setCurrentIndex(selected);
}

void ticketplugin::drawTicket(const QString& path, QPaintDevice* surface, const QString& stopName, const QString& dateText,
                           const QString& timeText, std::int32_t routeNumber, std::int16_t ticketNumber, std::int16_t rowNumber,
                           std::int16_t companyIndex)
{
    if (!surface)
        return;
    const plugin4sp::ParseResult r = plugin4sp::load(path);
    if (!r.plugin)
        return;
    ticketdraw::Fields f;
    f.stopName = stopName;
    f.date = dateText;
    f.time = timeText;
    f.routeNumber = routeNumber;
    f.ticketNumber = ticketNumber;
    f.stop = rowNumber;
    f.companyIndex = companyIndex;
    ticketdraw::draw(*r.plugin, surface, f);
}
