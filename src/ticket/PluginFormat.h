// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ticket plug-in file *.4SP: a UTF-8 text that describes a ticket. It is
// only ever read as data (no part of it runs), so a plug-in from anywhere is
// as safe as a picture. docs/ticket-plugins.md is the reference for authors.
#include "ticket/TicketPlugin.h" // TicketPluginInfo

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace plugin4sp {

// The first line of every plug-in of this version.
inline constexpr char kHeader[] = "TABRINO-4SP 1";
// Larger files are refused unread: a ticket never needs that much.
inline constexpr qint64 kMaxBytes = 1024 * 1024;
// Largest preview side and largest coordinate an item may use, in pixels.
inline constexpr int kMaxPixels = 2000;

// What one plug-in may draw. The console draws the ticket afresh at every stop,
// on the user-interface thread, so the largest ticket these allow must draw in
// well under 50 ms (bench/bench_ticket.cpp measures it).
// Items in [layout] (the ground not counted), and barcodes among them.
inline constexpr int kMaxItems = 64;
inline constexpr int kMaxBarcodes = 10;
// Pixels all items together may cover, counting each item's area as written
// (itemArea below), and pixels the text items' rectangles may cover among
// them: glyphs cost far more a pixel than fills.
inline constexpr qint64 kMaxDrawnArea = 16'000'000;
inline constexpr qint64 kMaxTextArea = 500'000;
// Font size of a text in pixels: larger glyphs are not cached by Qt and are
// rendered as outlines at every draw, at milliseconds a glyph.
inline constexpr int kMaxTextSize = 64;
// Characters (UTF-16 units) of a fixed text, a prefix, a suffix or a company
// name; a text shows at most this many.
inline constexpr int kMaxTextChars = 100;

// What a text item shows when it is not a fixed text.
enum class Field { StopName, Date, Time, RouteNumber, TicketNumber, Stop, Company };
enum class Align { Left, Center, Right };
// What a barcode carries: the route part, the stop part, or both in that order.
enum class BarcodeData { Route, Stop, Both };

struct LineItem {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width = 1;
    QColor color = Qt::black;
};

struct BoxItem {
    QRect rect;
    int width = 1; // border inside the rectangle; 0 draws none
    QColor color = Qt::black;
    std::optional<QColor> fill;
};

struct TextItem {
    QRect rect;
    QString face; // a Windows face name, mapped through faces::
    int size = 12; // pixels
    bool bold = false;
    Align align = Align::Left;
    QColor color = Qt::black;
    std::optional<Field> field; // unset: the fixed `value`
    QString value;
    QString prefix; // around a field's text
    QString suffix;
};

struct BarcodeItem {
    int x = 0, y = 0, height = 0;
    int narrow = 1; // element widths in pixels
    int wide = 3;
    BarcodeData data = BarcodeData::Both;
    QColor color = Qt::black;
};

using Item = std::variant<LineItem, BoxItem, TextItem, BarcodeItem>;

struct Plugin {
    TicketPluginInfo info;
    QString remarks; // lines joined with "\n"
    QStringList companies;
    QColor ground = Qt::white;
    std::vector<Item> items; // drawn in this order, over the ground
};

struct ParseResult {
    std::optional<Plugin> plugin; // set only for a well-formed plug-in
    int line = 0;                 // 1-based line of the fault, 0 for the file as a whole
    QString error;                // what is wrong, for the plug-in's author
};

// The pixels an item counts against kMaxDrawnArea: a box's or a text's
// rectangle, w × h; a line's (length + width) × width, its length rounded up;
// a barcode's height × the width from its x to the preview's right edge
// (`prevWidth`), which its bars never pass.
qint64 itemArea(const Item& item, int prevWidth);

// Reads a plug-in from its bytes. Never throws; anything not well-formed gives
// no plugin.
ParseResult parse(const QByteArray& bytes);

// Reads the file at `path` and parses it. Only a regular file is opened (a
// device or a pipe could block or never end), and one larger than kMaxBytes is
// refused without reading it. The path is matched as on Windows
// (core/WindowsPath.h): ticket.4sp finds TICKET.4SP; a name that could be
// several files loads none.
ParseResult load(const QString& path);

} // namespace plugin4sp
