// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ticket plug-in calls of the old companion library, as the console and
// the options window make them: a plug-in's description, its remarks and
// companies, and a ticket drawn for a stop.
#include <QString>
#include <cstdint>
#include <type_traits>

class QPlainTextEdit;
class QComboBox;
class QPaintDevice;

// What a ticket plug-in can print and the size of its preview.
struct TicketPluginInfo {
    std::int32_t head = 0;
    std::int32_t previewWidth = 0;
    std::int32_t previewHeight = 0;
    std::int32_t printsDate = 0;
    std::int32_t printsTime = 0;
    std::int32_t printsRouteNumber = 0;
    std::int32_t printsStopName = 0;
    std::int32_t printsBarcodes = 0;
    std::int32_t barcodeCount = 0;
    std::int32_t maxRouteNumber = 0;
    std::int32_t barcodeMode = 0;
    std::int32_t firstStopNumber = 0;
    std::int32_t lastStopNumber = 0;
    std::int32_t companyCount = 0;
};
static_assert(sizeof(TicketPluginInfo) == 56);
static_assert(std::is_standard_layout_v<TicketPluginInfo>);

namespace ticketplugin {
// Returns 0 when `path` is not a plug-in, else fills `info`.
std::int32_t readTicketPluginInfo(const QString& path, TicketPluginInfo& info);
// Writes the plug-in's remarks into the box.
void showTicketPluginRemarks(const QString& path, QPlainTextEdit* box);
// Adds the plug-in's company names to the list.
void addTicketPluginCompanies(const QString& path, QComboBox* list);
// Draws the ticket for a stop onto the surface (a QImage or a widget).
void drawTicket(const QString& path, QPaintDevice* surface, const QString& stopName, const QString& dateText,
                const QString& timeText, std::int32_t routeNumber, std::int16_t ticketNumber, std::int16_t rowNumber,
                std::int16_t companyIndex);
} // namespace ticketplugin
