#include "panel/PanelWindow.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "core/CaptionFit.h"
#include "core/Faces.h"
#include "core/Platform.h"
#include "core/Program.h"
#include "core/RtError.h"
#include "core/Widgets.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelPicture.h"
#include "settings/OptionsWindow.h"
#include "settings/RecordControls.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsRecord.h"
#include "sound/SoundChannels.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTime>
#include <QWindow>

namespace {
// Where a picture leaves the window uncovered, the button-face grey shows.
constexpr OleColor kButtonFace = rgb(0xF0F0F0);
constexpr int kCellLefts[6] = {102, 185, 268, 352, 435, 518};
constexpr int kCellTops[4] = {51, 104, 156, 208};
constexpr int kLabelLefts[6] = {114, 197, 280, 364, 447, 530};
constexpr int kLabelTops[4] = {31, 85, 137, 189};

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

PanelWindow::PanelWindow(Program& prog, QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), prog_(prog)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);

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
            const int i = 6 * r + k + 1;
            SegmentDigit* d = layout::place(new SegmentDigit, this, arrayName("Degit", i), kCellLefts[k], kCellTops[r], 76, 29);
            d->loadProperties(fare);
            connect(d, &SegmentDigit::doubleClicked, this, [this, i] { onFareCellDoubleClicked(i); });
            fareCells[size_t(i)] = d;
        }
    }
    fareCells[0] = layout::place(new SegmentDigit, this, arrayName("Degit", 0), 140, 2, 52, 20);
    fareCells[0]->hide();
    connect(fareCells[0], &SegmentDigit::doubleClicked, this, [this] { onFareCellDoubleClicked(0); });

    SegmentDigit::Properties clock;
    clock.digitCount = 2;
    for (int i = 0; i < 2; ++i) {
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
    clockTimer->setInterval(1000);
    connect(clockTimer, &QTimer::timeout, this, &PanelWindow::onClockTick);

    builtInPictures[0] = panelpicture::builtIn();
    captionfit::fitCaptions(this);
}

void PanelWindow::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void PanelWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), oleToColor(kButtonFace));
    if (!picture_.isNull())
        p.drawImage(0, 0, picture_);
}

void PanelWindow::mousePressEvent(QMouseEvent* event)
{
    // Only the background drags: a press that reached us from a label or the
    // strip (which do not take it themselves) is not on the background.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint()) && windowHandle())
        windowHandle()->startSystemMove();
}

QLabel* PanelWindow::label(int index)
{
    if (index < 0 || index > 24)
        throw RtError(rterr::SubscriptOutOfRange);
    return ticketLabels[size_t(index)];
}

void PanelWindow::setLabelCaption(int index, const QString& caption)
{
    label(index)->setText(caption);
}

void PanelWindow::setLabelFace(int index, const QString& windowsFace)
{
    QLabel* lb = label(index);
    QFont f = lb->font();
    f.setFamily(faces::family(windowsFace));
    lb->setFont(f);
    lb->setProperty("faceName", windowsFace);
}

void PanelWindow::setLabelColor(int index, unsigned int oleColor)
{
    layout::setFore(label(index), OleColor(oleColor));
}

void PanelWindow::onFareCellDoubleClicked(int index)
{
    SegmentDigit* cell = fareCells[size_t(index)];
    if (!cell->allowsSettingsDialog())
        return;
    ConsoleWindow& ctl = prog_.console();
    ctl.setEnabled(false);
    if (cell->openSettingsDialog() == 1) {
        const int zeroMode = cell->zeroMode(), shift = cell->shift(), fill = cell->fillZero();
        for (int i = 1; i <= kFareCells; ++i) {
            SegmentDigit* d = fareCells[size_t(i)];
            const DigitValue v = d->value();
            d->setShift(shift);
            d->setFillZero(fill);
            d->setZeroMode(zeroMode);
            d->setValue(v);
        }
    }
    ctl.setEnabled(true);
}

void PanelWindow::onClockTick()
{
    const QTime now = QTime::currentTime();
    clockCells[0]->setValue(now.hour());
    clockCells[1]->setValue(now.minute());
}

void PanelWindow::zeroFares()
{
    for (int i = 1; i <= kFareCells; ++i)
        fareCells[size_t(i)]->setValue(0);
}

void PanelWindow::showFare(int cell, const DigitValue& value)
{
    fareCells[size_t(cell)]->setValue(value);
}

void PanelWindow::lightAllSegments()
{
    for (int i = 1; i <= kFareCells; ++i)
        fareCells[size_t(i)]->setAllSegments(true);
}

void PanelWindow::setStopName(const QString& name)
{
    stopNameStrip->setStopName(name);
}

void PanelWindow::clearDisplay()
{
    stopNameStrip->setStopName(QString());
    for (int i = 1; i <= kFareCells; ++i)
        fareCells[size_t(i)]->setAllSegments(false);
    clockTimer->stop();
    for (SegmentDigit* d : clockCells)
        d->setValue(QString());
}

void PanelWindow::restartClock()
{
    if (clockCells[0]->isVisibleTo(this))
        clockTimer->start();
}

void PanelWindow::setScrolling(std::int16_t speed, std::int32_t pauseMs)
{
    stopNameStrip->setScrollSpeed(speed);
    stopNameStrip->setScrollPauseMs(pauseMs);
}

void PanelWindow::showBuiltInPicture(Backlight state)
{
    setPicture(builtInPictures[size_t(state)]);
}

void PanelWindow::setDigitColours(OleColor back, OleColor unlit, OleColor lit)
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

void PanelWindow::setStripLook(OleColor back, OleColor lit, std::int16_t fontMode, bool bold)
{
    stopNameStrip->setBackColor(back);
    stopNameStrip->setDotColor(lit);
    stopNameStrip->setFontMode(fontMode);
    stopNameStrip->setFontBold(bold);
}

void PanelWindow::setTicketLabelsVisible(bool visible)
{
    for (int i = 1; i <= kFareCells; ++i)
        ticketLabels[size_t(i)]->setVisible(visible);
}

void PanelWindow::applyDefaults()
{
    OptionsWindow& opt = prog_.options();
    opt.setDefaultTicketLabels();
    setPicture(builtInPictures[0]);
    builtInPictures[1] = builtInPictures[0];
    builtInPictures[2] = builtInPictures[0];
    opt.applyToPanel();
}

void PanelWindow::load()
{
    SoundChannels::closeAll();
    zeroFares();
    applyDefaults();

    ConsoleWindow& ctl = prog_.console();
    ctl.show();
    platform::bringToFront(&ctl);
    platform::waitUntilFramed(&ctl);

    platform::moveFrameTo(this, 0, 0);
    const QSize screen = platform::screenSize();
    const QSize outer = platform::frameSize(&ctl);
    platform::moveFrameTo(&ctl, screen.width() - outer.width(), screen.height() - outer.height());

    const QRect client = rect();
    platform::setWindowShape(this, platform::roundedRegion(0, 0, client.right() + 1, client.bottom() + 1, 0, 0));
    update();

    SettingsFile::load(prog_);
    // Saved positions may come from another screen set-up (a monitor since
    // unplugged, another scale factor): the console, the only way to end the
    // program, must never open where nobody can see it.
    platform::keepOnScreen(&ctl);
    platform::keepOnScreen(this);
}

void PanelWindow::storeInRecord(settings::SettingsRecord& record) const
{
    for (int i = 1; i <= kFareCells; ++i) {
        const SegmentDigit* d = fareCells[size_t(i)];
        settings::CellInfo& cell = record.cells[size_t(i - 1)];
        cell.zeroMode = std::int16_t(d->zeroMode());
        cell.shift = std::int16_t(d->shift());
        cell.fillZero = std::int16_t(d->fillZero());
    }
    recordio::storePosition(this, record.panelPosition.left, record.panelPosition.top);
}

void PanelWindow::loadFromRecord(const settings::SettingsRecord& record)
{
    platform::moveFrameTo(this, recordio::toPixels(record.panelPosition.left),
                        recordio::toPixels(record.panelPosition.top));
}

void PanelWindow::applySavedLook(const settings::SettingsRecord& record)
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
    for (int i = 1; i <= kFareCells; ++i)
        fareCells[size_t(i)]->setValue(QStringLiteral(" "));
    stopNameStrip->setBackColor(record.strip.backColour);
    stopNameStrip->setDotColor(record.strip.litColour);
}
