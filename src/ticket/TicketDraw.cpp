// SPDX-License-Identifier: GPL-3.0-or-later
#include "ticket/TicketDraw.h"

#include "platform/Faces.h"
#include "ticket/Barcode.h"

#include <QPaintDevice>
#include <QPainter>

namespace ticketdraw {
namespace {
using namespace plugin4sp;

int digitCount(qint64 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

QString zeroFilled(qint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

Qt::Alignment horizontal(Align a)
{
    switch (a) {
    case Align::Center:
        return Qt::AlignHCenter;
    case Align::Right:
        return Qt::AlignRight;
    case Align::Left:
        break;
    }
    return Qt::AlignLeft;
}

// A border drawn inside the rectangle, whole pixels only.
void frame(QPainter& p, const QRect& r, int width, const QColor& color)
{
    if (width <= 0 || r.isEmpty())
        return;
    const int wx = std::min(width, (r.width() + 1) / 2);
    const int wy = std::min(width, (r.height() + 1) / 2);
    p.fillRect(QRect(r.left(), r.top(), r.width(), wy), color);
    p.fillRect(QRect(r.left(), r.bottom() - wy + 1, r.width(), wy), color);
    p.fillRect(QRect(r.left(), r.top(), wx, r.height()), color);
    p.fillRect(QRect(r.right() - wx + 1, r.top(), wx, r.height()), color);
}
} // namespace

QString companyName(const Plugin& plugin, int companyIndex)
{
    if (companyIndex >= 0 && companyIndex < plugin.companies.size())
        return plugin.companies[companyIndex];
    return plugin.companies.value(0);
}

QString fieldText(const Plugin& plugin, Field field, const Fields& f)
{
    switch (field) {
    case Field::StopName:
        return f.stopName;
    case Field::Date:
        return f.date;
    case Field::Time:
        return f.time;
    case Field::RouteNumber:
        return QString::number(f.routeNumber);
    case Field::TicketNumber:
        return QString::number(f.ticketNumber);
    case Field::Stop:
        return QString::number(f.stop);
    case Field::Company:
        return companyName(plugin, f.companyIndex);
    }
    return {};
}

QString barcodeDigits(const TicketPluginInfo& info, BarcodeData data, std::int32_t routeNumber, int stop)
{
    QString route;
    if (data != BarcodeData::Stop) {
        const qint64 max = info.maxRouteNumber;
        const qint64 r = routeNumber;
        const int k = digitCount(max);
        if (max < 1)
            return {};
        if (info.barcodeMode == 1) {
            if (r < 1 || r > max)
                return {};
            route = zeroFilled(r, k);
        } else if (r >= 1 && r <= max) {
            route = zeroFilled(r, k) + u'0';
        } else if (r > max && r <= 2 * max) {
            route = zeroFilled(r - max, k) + u'1';
        } else {
            return {};
        }
    }
    QString stopPart;
    if (data != BarcodeData::Route) {
        if (info.firstStopNumber < 0 || stop < info.firstStopNumber || stop > info.lastStopNumber)
            return {};
        stopPart = zeroFilled(stop, digitCount(info.lastStopNumber));
    }
    return route + stopPart;
}

void draw(const Plugin& plugin, QPaintDevice* surface, const Fields& f)
{
    if (!surface)
        return;
    QPainter p(surface);
    if (!p.isActive())
        return;
    const QRect ticket(0, 0, plugin.info.previewWidth, plugin.info.previewHeight);
    p.setClipRect(ticket);
    p.fillRect(ticket, plugin.ground);

    for (const Item& item : plugin.items) {
        if (const auto* line = std::get_if<LineItem>(&item)) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(line->color, line->width, Qt::SolidLine, Qt::SquareCap));
            p.drawLine(line->x1, line->y1, line->x2, line->y2);
        } else if (const auto* box = std::get_if<BoxItem>(&item)) {
            if (box->fill)
                p.fillRect(box->rect, *box->fill);
            frame(p, box->rect, box->width, box->color);
        } else if (const auto* text = std::get_if<TextItem>(&item)) {
            QString shown =
                text->field ? text->prefix + fieldText(plugin, *text->field, f) + text->suffix : text->value;
            if (shown.isEmpty())
                continue;
            // A stop name may be thousands of characters long; a ticket line never shows them.
            if (shown.size() > kMaxTextChars)
                shown.truncate(shown[kMaxTextChars - 1].isHighSurrogate() ? kMaxTextChars - 1 : kMaxTextChars);
            QFont font = faces::font(text->face, 9, text->bold);
            font.setPixelSize(text->size);
            p.setFont(font);
            p.setPen(text->color);
            p.drawText(text->rect, int(horizontal(text->align) | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
        } else if (const auto* bar = std::get_if<BarcodeItem>(&item)) {
            const QString digits = barcodeDigits(plugin.info, bar->data, f.routeNumber, f.stop);
            if (digits.isEmpty())
                continue; // a route or stop the plug-in cannot encode prints no barcode
            const std::vector<int> widths =
                codabar::elements(QLatin1Char('A') + digits + QLatin1Char('A'), bar->narrow, bar->wide);
            int x = bar->x;
            for (size_t i = 0; i < widths.size(); ++i) {
                if (i % 2 == 0)
                    p.fillRect(QRect(x, bar->y, widths[i], bar->height), bar->color);
                x += widths[i];
            }
        }
    }
}

} // namespace ticketdraw
