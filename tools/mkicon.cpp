// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's icon, a small fare display: mkicon FOLDER writes
// FOLDER/hicolor/<n>x<n>/apps/tabrino.png for the sizes the desktop's menus use.
// A stop-name strip of 16-dot characters over two fare cells of seven-segment
// digits, in the panel's colours; drawn as shapes at each size, not scaled.
#include "controls/Dot16.h"
#include "formats/FileWrite.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cstdio>

namespace {

constexpr double kDesign = 256; // the drawing's own units

const QColor kCase(0x26, 0x26, 0x26);
const QColor kRim(0x0A, 0x0A, 0x0A);
const QColor kStrip(0x10, 0x10, 0x10);
const QColor kDot(0xFF, 0xFF, 0x00);   // the strip's lit dots
const QColor kCell(0x80, 0x80, 0x80);  // the digit cells' background
const QColor kLit(0xF8, 0xD2, 0x72);   // lit segments
const QColor kUnlit(0x8A, 0x8A, 0x8A); // unlit segments, fainter than on the panel for a small picture
const QColor kLabel(0xFF, 0xFF, 0xFF); // ticket-number labels

// Segments a..g of one digit, lit as the digit shows.
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// One segment: a long hexagon between two points, `t` thick.
QPolygonF segment(QPointF from, QPointF to, double t)
{
    const bool across = from.y() == to.y();
    const double h = t / 2;
    if (across)
        return QPolygonF({from + QPointF(h, 0), from + QPointF(2 * h, -h), to + QPointF(-2 * h, -h),
                          to + QPointF(-h, 0), to + QPointF(-2 * h, h), from + QPointF(2 * h, h)});
    return QPolygonF({from + QPointF(0, h), from + QPointF(h, 2 * h), to + QPointF(h, -2 * h), to + QPointF(0, -h),
                      to + QPointF(-h, -2 * h), from + QPointF(-h, 2 * h)});
}

// A digit in the box (x, y, w, h): every segment, lit or not, as on the panel.
void drawDigit(QPainter& p, double x, double y, double w, double h, int digit, double t)
{
    const QPointF tl(x, y), tr(x + w, y), ml(x, y + h / 2), mr(x + w, y + h / 2), bl(x, y + h), br(x + w, y + h);
    const QPolygonF segs[7] = {segment(tl, tr, t), segment(tr, mr, t), segment(mr, br, t), segment(bl, br, t),
                               segment(ml, bl, t), segment(tl, ml, t), segment(ml, mr, t)};
    for (int s = 0; s < 7; ++s) {
        p.setBrush((kSegments[digit] >> s) & 1 ? kLit : kUnlit);
        p.drawPolygon(segs[s]);
    }
}

// A fare cell: its ticket number above, the fare in three digits.
void drawCell(QPainter& p, double x, double y, int number, int fare)
{
    const double w = 100, h = 80;
    QFont face(QStringLiteral("IPAGothic"));
    face.setPixelSize(22);
    face.setBold(true);
    p.setFont(face);
    p.setPen(kLabel);
    p.drawText(QRectF(x, y - 26, w, 24), Qt::AlignCenter, QString::number(number));
    p.setPen(Qt::NoPen);
    p.setBrush(kCell);
    p.drawRoundedRect(QRectF(x, y, w, h), 6, 6);
    const int digits[3] = {fare / 100 % 10, fare / 10 % 10, fare % 10};
    for (int i = 0; i < 3; ++i)
        drawDigit(p, x + 10 + i * 29, y + 12, 22, 56, digits[i], 7);
}

// The strip: each lit dot of the 16-dot characters as a round lamp.
void drawStrip(QPainter& p, const QRectF& area, const QString& text)
{
    p.setBrush(kStrip);
    p.drawRoundedRect(area, 8, 8);
    const double pitch = (area.width() - 16) / (16.0 * text.size());
    const double top = area.top() + (area.height() - 16 * pitch) / 2;
    p.setBrush(kDot);
    for (qsizetype c = 0; c < text.size(); ++c) {
        const Dot16Cell& cell = dot16::patternOf(text.mid(c, 1), -1, true);
        for (int q = 0; q < 16; ++q)
            for (int d = 0; d < 16; ++d)
                if (cell.lit(d, q))
                    p.drawEllipse(QPointF(area.left() + 8 + (16 * c + d + 0.5) * pitch, top + (q + 0.5) * pitch),
                                  pitch * 0.42, pitch * 0.42);
    }
}

QImage icon(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kDesign, size / kDesign);
    p.setPen(QPen(kRim, 6));
    p.setBrush(kCase);
    p.drawRoundedRect(QRectF(8, 10, 240, 238), 22, 22);
    p.setPen(Qt::NoPen);
    drawStrip(p, QRectF(20, 22, 216, 106), QStringLiteral("運賃"));
    drawCell(p, 20, 156, 1, 180);
    drawCell(p, 136, 156, 2, 230);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "使い方: mkicon 出力フォルダ\n");
        return 2;
    }
    // Shapes and bitmaps only: no screen needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int size : {32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(out).arg(size);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const QString file = folder + QStringLiteral("/tabrino.png");
        if (!QDir().mkpath(folder) || !icon(size).save(&buffer, "PNG") || !fileio::writeFile(file, png).ok()) {
            std::fprintf(stderr, "書き込めません: %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
