// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/panel/FareBoard.h"

#include "controls/SegmentDigit.h"
#include "controls/StopNameStrip.h"
#include "platform/CaptionFit.h"
#include "platform/Faces.h"
#include "formats/RtError.h"
#include "platform/Widgets.h"
#include "windows/panel/PanelPicture.h"
#include "windows/panel/StopFace.h"
#include "windows/panel/ZoomEffect.h"
#include "formats/SettingsRecord.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTime>

namespace {
// Where a picture leaves the board uncovered, the button-face grey shows.
constexpr OleColor kButtonFace = rgb(0xF0F0F0);
// Cell positions in pixels at ×1, columns first, then rows. Cell 8 is row 1, column 1 counted from
// 0, so it stands at (185, 104).
constexpr int kCellLefts[6] = {102, 185, 268, 352, 435, 518};
constexpr int kCellTops[4] = {51, 104, 156, 208};
// Each label stands 12 pixels right of its cell's left edge and 19 or 20 above its top: label 8 is
// at (197, 85). Moving a cell means moving its label here too.
constexpr int kLabelLefts[6] = {114, 197, 280, 364, 447, 530};
constexpr int kLabelTops[4] = {31, 85, 137, 189};

// Makes a label that shows its own number until setLabelCaption replaces it. It starts hidden;
// setTicketLabelsVisible shows those of the fare cells.
QLabel* panelLabel(QWidget* parent, int index, int l, int t, const QFont& font)
{
    QLabel* lb = layout::label(parent, arrayName("lblSeiriNum", index), QString::number(index), l, t, 52, 16);
    lb->setWordWrap(false);
    lb->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lb->setFont(font);
    layout::setFore(lb, rgb(0xFFFFFF));
    lb->hide();
    return lb;
}

} // namespace

// From ×2 up every part stands at the zoom times its ×1 place and shows
// enlarged through a ZoomEffect of its own, and the board draws the picture
// enlarged where no part covers it: a part that changes repaints only itself.
FareBoard::FareBoard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panelFace"));
    // Qt no longer clears the background with this set, so paintEvent must itself fill every pixel
    // that no opaque part covers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A window showing the board takes every mouse event and hands it on at
    // the ×1 position; one handed on that a part ignores must not come back.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoMousePropagation);
    setGeometry(0, 0, kWidth, kHeight);

    stopNameStrip = layout::place(new StopNameStrip, this, QStringLiteral("ChimeiCtl"), 29, 41, 35, 192);
    StopNameStrip::SavedProperties strip;
    strip.dotColor = rgb(0xFFC080);
    strip.appearance = 0;
    stopNameStrip->loadProperties(strip);

    SegmentDigit::Properties fare;
    fare.digitSize = 2;
    fare.digitStyle = 1;
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 6; ++k) {
            // Cells are numbered from 1, row by row: row 2, column 3 gives 16. The same number
            // goes out with cellDoubleClicked and picks the label in ticketLabels.
            const int i = 6 * r + k + 1;
            SegmentDigit* d = layout::place(new SegmentDigit, this, arrayName("Degit", i), kCellLefts[k], kCellTops[r], 76, 29);
            d->loadProperties(fare);
            connect(d, &SegmentDigit::doubleClicked, this, [this, i] { emit cellDoubleClicked(i); });
            fareCells[size_t(i)] = d;
        }
    }
    // Cell 0 stands apart from the grid and starts hidden. The loops that begin at 1 pass it by,
    // so zeroing, clearing and recolouring the fares leave it alone.
    fareCells[0] = layout::place(new SegmentDigit, this, arrayName("Degit", 0), 140, 2, 52, 20);
    fareCells[0]->hide();
    connect(fareCells[0], &SegmentDigit::doubleClicked, this, [this] { emit cellDoubleClicked(0); });

    SegmentDigit::Properties clock;
    clock.digitCount = 2;
    for (int i = 0; i < 2; ++i) {
        // Hours at 363 and minutes at 390, both hidden at first; restartClock looks at the first
        // one's visibility to decide whether the clock runs.
        clockCells[size_t(i)] =
            layout::place(new SegmentDigit, this, arrayName("TimeDegit", i), 363 + 27 * i, 2, 26, 20);
        clockCells[size_t(i)]->loadProperties(clock);
        clockCells[size_t(i)]->hide();
    }

    const QFont numFace = faces::font(QStringLiteral("Z_NumC2"), 12);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 6; ++k)
            ticketLabels[size_t(6 * r + k + 1)] =
                panelLabel(this, 6 * r + k + 1, kLabelLefts[k], kLabelTops[r], numFace);
    ticketLabels[0] = panelLabel(this, 0, 79, 3, faces::font(QStringLiteral("ゼルヴィック数字平体"), 12.75, true));

    clockTimer = new QTimer(this);
    clockTimer->setObjectName(QStringLiteral("Timer1"));
    // The timer is only prepared here. It runs after restartClock and stops in clearDisplay.
    clockTimer->setInterval(1000);
    connect(clockTimer, &QTimer::timeout, this, &FareBoard::onClockTick);

    // Only the first slot is filled here; useBuiltInPictures copies it into the other two.
    builtInPictures[0] = panelpicture::builtIn();
    captionfit::fitCaptions(this);
}

// Parts keep their ×1 size and are only moved; the effect draws them enlarged. Positions are
// always computed from the saved ×1 layout, so going from ×2 to ×3 takes a part at (102, 51) from
// (204, 102) to (306, 153) without adding up factors.
void FareBoard::setZoom(int zoom)
{
    // The positions are true ×1 places only while the old zoom is 1, so this must come before
    // zoom_ changes. Read at ×2, they would be multiplied twice.
    if (zoom_ == 1)
        layout_ = parts();
    zoom_ = zoom;
    setGeometry(0, 0, kWidth * zoom, kHeight * zoom);
    const auto backdrop = [this](QPainter& p, const QWidget& part) { paintBackdrop(p, part); };
    for (const auto& [part, at] : layout_) {
        part->move(at * zoom);
        // Stays empty for every part but the strip, which hands the effect a direct way to paint
        // itself.
        ZoomEffect::PaintPart paint;
        // A scroll repaints the strip some sixty times a second.
        if (auto* strip = qobject_cast<StopNameStrip*>(part))
            paint = [strip](QPainter& p) { strip->paintBoard(p, strip->rect()); };
        // The part owns its effect, and Qt deletes the former one when another or null is set, so
        // nothing is freed here.
        part->setGraphicsEffect(zoom == 1 ? nullptr : new ZoomEffect(part, zoom, backdrop, paint));
    }
}

// Gives a part's place at ×1 whatever the zoom. A part not in the saved layout, as before the
// first setZoom, answers with its present position.
QPoint FareBoard::onePos(const QWidget* part) const
{
    for (const auto& [p, at] : layout_)
        if (p == part)
            return at;
    return part->pos();
}

// Qt's grab draws the child widgets too, so the picture shows the whole board at the current zoom.
QImage FareBoard::image()
{
    return grab().toImage();
}

void FareBoard::paintEvent(QPaintEvent* event)
{
    // A part that paints all its pixels hides the board: drawing the
    // enlarged picture under it as well would double the cost of every
    // frame of a scrolling name. (Qt leaves that out itself only at ×1:
    // a part with an effect counts as see-through.)
    QRegion todo = event->region();
    // The children include the timer, which is no widget, hence the cast. Hidden parts cover
    // nothing and must not be taken out of the region.
    for (QObject* o : children()) {
        const auto* part = qobject_cast<const QWidget*>(o);
        // The position is already zoomed but the size is not: at ×2 a part of 35 by 192 at (58,
        // 82) covers 70 by 384 from there.
        if (part && !part->isHidden() && part->testAttribute(Qt::WA_OpaquePaintEvent))
            todo -= QRect(part->pos(), part->size() * zoom_);
    }
    if (todo.isEmpty())
        return;
    QPainter p(this);
    p.setClipRegion(todo);
    // Grey goes down first, for a missing picture or one smaller than the board. The clip keeps
    // the bounding rectangle from spilling over the parts taken out.
    p.fillRect(todo.boundingRect(), oleToColor(kButtonFace));
    if (!picture_.isNull()) {
        // Without smoothing, each picture pixel becomes a sharp square of zoom by zoom pixels.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.scale(zoom_, zoom_);
        p.drawImage(0, 0, picture_);
    }
}

// Takes direct children only, since widgets inside a part move along with it. The positions count
// as ×1 places, so setZoom calls this only while the zoom is 1.
std::vector<std::pair<QWidget*, QPoint>> FareBoard::parts() const
{
    std::vector<std::pair<QWidget*, QPoint>> all;
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        all.emplace_back(w, w->pos());
    return all;
}

// Draws what lies behind a part, in the part's own ×1 coordinates. A part standing at (204, 102)
// at ×2 gets the piece of the picture that begins at (102, 51), so the background joins up with
// the board around it.
void FareBoard::paintBackdrop(QPainter& p, const QWidget& part) const
{
    p.fillRect(QRect(QPoint(0, 0), part.size()), oleToColor(kButtonFace));
    if (!picture_.isNull())
        p.drawImage(QPoint(0, 0), picture_, QRect(onePos(&part), part.size()));
}

void FareBoard::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

// Shows the one built-in picture and puts it in all three slots, so showBuiltInPicture gives the
// same picture for each of them.
void FareBoard::useBuiltInPictures()
{
    setPicture(builtInPictures[0]);
    builtInPictures[1] = builtInPictures[0];
    builtInPictures[2] = builtInPictures[0];
}

// Accepts 0 to 24 and throws for the rest before the array is touched. The setters for caption,
// face and colour all go through here and so throw the same error.
QLabel* FareBoard::label(int index)
{
    if (index < 0 || index > 24)
        throw RtError(rterr::SubscriptOutOfRange);
    return ticketLabels[size_t(index)];
}

void FareBoard::setLabelCaption(int index, const QString& caption)
{
    label(index)->setText(caption);
}

// Changes the family alone; size and weight stay as the constructor set them. The property keeps
// the Windows name as given, apart from the family that faces::family returns for it.
void FareBoard::setLabelFace(int index, const QString& windowsFace)
{
    QLabel* lb = label(index);
    QFont f = lb->font();
    f.setFamily(faces::family(windowsFace));
    lb->setFont(f);
    lb->setProperty("faceName", windowsFace);
}

void FareBoard::setLabelColor(int index, unsigned int oleColor)
{
    layout::setFore(label(index), OleColor(oleColor));
}

void FareBoard::onClockTick()
{
    // One reading serves both cells. Two readings around 9:59 and 10:00 could show 9:00.
    const QTime now = QTime::currentTime();
    clockCells[0]->setValue(now.hour());
    clockCells[1]->setValue(now.minute());
}

void FareBoard::zeroFares()
{
    for (int i = 1; i <= kFareCells; ++i)
        fareCells[size_t(i)]->setValue(0);
}

// The caller keeps the cell number within 0 to 24, the cells the constructor makes.
void FareBoard::showFare(int cell, const DigitValue& value)
{
    fareCells[size_t(cell)]->setValue(value);
}

// A cell without a value in the face is skipped and goes on showing what it had.
void FareBoard::showFares(const stopface::StopFace& face)
{
    for (int i = 1; i <= kFareCells; ++i)
        if (const std::optional<DigitValue>& v = face.cells[size_t(i)])
            showFare(i, *v);
}

void FareBoard::lightAllSegments()
{
    for (int i = 1; i <= kFareCells; ++i)
        fareCells[size_t(i)]->setAllSegments(true);
}

void FareBoard::setStopName(const QString& name)
{
    stopNameStrip->setStopName(name);
}

// Also ends what lightAllSegments switched on. The timer has to stop along with the blanking, or
// the next tick would write the time back into the clock cells; restartClock sets it going again.
void FareBoard::clearDisplay()
{
    stopNameStrip->setStopName(QString());
    for (int i = 1; i <= kFareCells; ++i)
        fareCells[size_t(i)]->setAllSegments(false);
    clockTimer->stop();
    for (SegmentDigit* d : clockCells)
        d->setValue(QString());
}

// isVisibleTo asks whether the cell itself is hidden within the board, so the clock also starts
// while the window is not yet on screen. The time appears with the first tick, one second later.
void FareBoard::restartClock()
{
    if (clockCells[0]->isVisibleTo(this))
        clockTimer->start();
}

void FareBoard::setScrolling(std::int16_t speed, std::int32_t pauseMs)
{
    stopNameStrip->setScrollSpeed(speed);
    stopNameStrip->setScrollPauseMs(pauseMs);
}

// The state serves directly as the slot number, so useBuiltInPictures must have run before the
// second and third slots hold a picture.
void FareBoard::showBuiltInPicture(Backlight state)
{
    setPicture(builtInPictures[size_t(state)]);
}

// Covers the fare cells and the clock; cell 0 keeps its own colours.
void FareBoard::setDigitColours(OleColor back, OleColor unlit, OleColor lit)
{
    auto paint = [&](SegmentDigit* d) {
        d->setBackColor(back);
        d->setUnlitColor(unlit);
        d->setLitColor(lit);
    };
    for (int i = 1; i <= kFareCells; ++i)
        paint(fareCells[size_t(i)]);
    for (SegmentDigit* d : clockCells)
        paint(d);
}

void FareBoard::setStripLook(OleColor back, OleColor lit, std::int16_t fontMode, bool bold)
{
    stopNameStrip->setBackColor(back);
    stopNameStrip->setDotColor(lit);
    stopNameStrip->setFontMode(fontMode);
    stopNameStrip->setFontBold(bold);
}

void FareBoard::setTicketLabelsVisible(bool visible)
{
    for (int i = 1; i <= kFareCells; ++i)
        ticketLabels[size_t(i)]->setVisible(visible);
}

// Cells count from 1 and record slots from 0, so cell 8 goes to slot 7. applySavedLook uses the
// same shift, and the two must stay in step.
void FareBoard::storeCells(settings::SettingsRecord& record) const
{
    for (int i = 1; i <= kFareCells; ++i) {
        const SegmentDigit* d = fareCells[size_t(i)];
        settings::CellInfo& cell = record.cells[size_t(i - 1)];
        cell.zeroMode = std::int16_t(d->zeroMode());
        cell.shift = std::int16_t(d->shift());
        cell.fillZero = std::int16_t(d->fillZero());
    }
}

void FareBoard::applySavedLook(const settings::SettingsRecord& record)
{
    for (int i = 1; i <= kFareCells; ++i) {
        SegmentDigit* d = fareCells[size_t(i)];
        const settings::CellInfo& cell = record.cells[size_t(i - 1)];
        d->setZeroMode(cell.zeroMode);
        d->setShift(cell.shift);
        d->setFillZero(cell.fillZero);
    }
    const settings::DigitInfo& digits = record.digits;
    setDigitColours(digits.backColour, digits.unlitColour, digits.litColour);
    // A space replaces whatever value each fare cell had, so no earlier fare remains under the
    // loaded look.
    for (int i = 1; i <= kFareCells; ++i)
        fareCells[size_t(i)]->setValue(QStringLiteral(" "));
    // Only the strip's two colours are taken over; font mode and boldness stay as they are, unlike
    // in setStripLook.
    stopNameStrip->setBackColor(record.strip.backColour);
    stopNameStrip->setDotColor(record.strip.litColour);
}
