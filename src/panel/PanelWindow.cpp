// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/PanelWindow.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "core/CaptionFit.h"
#include "core/ConfigFolder.h"
#include "core/Faces.h"
#include "core/FileWrite.h"
#include "core/MessageBox.h"
#include "core/Platform.h"
#include "core/Program.h"
#include "core/RtError.h"
#include "core/Widgets.h"
#include "panel/PanelPicture.h"
#include "panel/ZoomEffect.h"
#include "settings/RecordControls.h"
#include "settings/SettingsRecord.h"

#include <QActionGroup>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QTime>
#include <QTransform>
#include <QWindow>
#include <cmath>
#include <utility>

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

// The panel: the background picture under every part, at the window's zoom.
// From ×2 up every part stands at the zoom times its ×1 place and shows
// enlarged through a ZoomEffect of its own, and the face draws the picture
// enlarged where no part covers it: a part that changes repaints only itself.
class PanelFace : public QWidget {
public:
    PanelFace(QWidget* parent, const QImage& picture) : QWidget(parent), picture_(picture)
    {
        setObjectName(QStringLiteral("panelFace"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The window takes every mouse event and hands it on at the ×1 position;
        // one handed on that a part ignores must not come back to the window.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoMousePropagation);
    }

    void setZoom(int zoom)
    {
        if (zoom_ == 1)
            layout_ = parts();
        zoom_ = zoom;
        setGeometry(0, 0, PanelWindow::kWidth * zoom, PanelWindow::kHeight * zoom);
        const auto backdrop = [this](QPainter& p, const QWidget& part) { paintBackdrop(p, part); };
        for (const auto& [part, at] : layout_) {
            part->move(at * zoom);
            ZoomEffect::PaintPart paint;
            // A scroll repaints the strip some sixty times a second.
            if (auto* strip = qobject_cast<StopNameStrip*>(part))
                paint = [strip](QPainter& p) { strip->paintBoard(p, strip->rect()); };
            part->setGraphicsEffect(zoom == 1 ? nullptr : new ZoomEffect(part, zoom, backdrop, paint));
        }
    }
    // Where a part stands on the panel at ×1.
    QPoint onePos(const QWidget* part) const
    {
        for (const auto& [p, at] : layout_)
            if (p == part)
                return at;
        return part->pos();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // A part that paints all its pixels hides the face: drawing the
        // enlarged picture under it as well would double the cost of every
        // frame of a scrolling name. (Qt leaves that out itself only at ×1:
        // a part with an effect counts as see-through.)
        QRegion todo = event->region();
        for (QObject* o : children()) {
            const auto* part = qobject_cast<const QWidget*>(o);
            if (part && !part->isHidden() && part->testAttribute(Qt::WA_OpaquePaintEvent))
                todo -= QRect(part->pos(), part->size() * zoom_);
        }
        if (todo.isEmpty())
            return;
        QPainter p(this);
        p.setClipRegion(todo);
        p.fillRect(todo.boundingRect(), oleToColor(kButtonFace));
        if (!picture_.isNull()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.scale(zoom_, zoom_);
            p.drawImage(0, 0, picture_);
        }
    }

private:
    std::vector<std::pair<QWidget*, QPoint>> parts() const
    {
        std::vector<std::pair<QWidget*, QPoint>> all;
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            all.emplace_back(w, w->pos());
        return all;
    }
    // The ×1 face under a part, as it shows through the part's unpainted pixels.
    void paintBackdrop(QPainter& p, const QWidget& part) const
    {
        p.fillRect(QRect(QPoint(0, 0), part.size()), oleToColor(kButtonFace));
        if (!picture_.isNull())
            p.drawImage(QPoint(0, 0), picture_, QRect(onePos(&part), part.size()));
    }

    const QImage& picture_;
    int zoom_ = 1;
    std::vector<std::pair<QWidget*, QPoint>> layout_; // every part and its ×1 place, kept while zoomed
};

PanelWindow::PanelWindow(Program& prog, QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), prog_(prog)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    face_ = new PanelFace(this, picture_);
    face_->setGeometry(0, 0, kWidth, kHeight);
    QWidget* const panel = face_;

    stopNameStrip = layout::place(new StopNameStrip, panel, QStringLiteral("ChimeiCtl"), 29, 41, 35, 192);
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
            SegmentDigit* d = layout::place(new SegmentDigit, panel, arrayName("Degit", i), kCellLefts[k], kCellTops[r], 76, 29);
            d->loadProperties(fare);
            connect(d, &SegmentDigit::doubleClicked, this, [this, i] { onFareCellDoubleClicked(i); });
            fareCells[size_t(i)] = d;
        }
    }
    fareCells[0] = layout::place(new SegmentDigit, panel, arrayName("Degit", 0), 140, 2, 52, 20);
    fareCells[0]->hide();
    connect(fareCells[0], &SegmentDigit::doubleClicked, this, [this] { onFareCellDoubleClicked(0); });

    SegmentDigit::Properties clock;
    clock.digitCount = 2;
    for (int i = 0; i < 2; ++i) {
        clockCells[size_t(i)] =
            layout::place(new SegmentDigit, panel, arrayName("TimeDegit", i), 363 + 27 * i, 2, 26, 20);
        clockCells[size_t(i)]->loadProperties(clock);
        clockCells[size_t(i)]->hide();
    }

    const QFont numFace = faces::font(QStringLiteral("Z_NumC2"), 12);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 6; ++k)
            ticketLabels[size_t(6 * r + k + 1)] =
                panelLabel(panel, 6 * r + k + 1, kLabelLefts[k], kLabelTops[r], numFace);
    ticketLabels[0] = panelLabel(panel, 0, 79, 3, faces::font(QStringLiteral("ゼルヴィック数字平体"), 12.75, true));

    clockTimer = new QTimer(this);
    clockTimer->setObjectName(QStringLiteral("Timer1"));
    clockTimer->setInterval(1000);
    connect(clockTimer, &QTimer::timeout, this, &PanelWindow::onClockTick);

    builtInPictures[0] = panelpicture::builtIn();
    captionfit::fitCaptions(this);
    buildMenu();
}

void PanelWindow::setPicture(const QImage& picture)
{
    picture_ = picture;
    face_->update();
}

void PanelWindow::paintEvent(QPaintEvent* event)
{
    // The face covers the window at every zoom; this shows only until it has drawn.
    QPainter p(this);
    p.fillRect(event->rect(), oleToColor(kButtonFace));
}

QWidget* PanelWindow::partAt(const QPointF& windowPos, QPointF* partPos) const
{
    const QPoint pixel(int(std::floor(windowPos.x())), int(std::floor(windowPos.y())));
    // The topmost part first, as Qt would find it.
    const QList<QWidget*> parts = face_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        QWidget* part = *it;
        if (part->isHidden() || part->testAttribute(Qt::WA_TransparentForMouseEvents) || !shownRect(part).contains(pixel))
            continue;
        const double n = view_.zoom;
        *partPos = QPointF(windowPos.x() / n, windowPos.y() / n) - QPointF(face_->onePos(part));
        return part;
    }
    return nullptr;
}

void PanelWindow::forward(QWidget* part, const QMouseEvent* event, const QPointF& partPos)
{
    QMouseEvent moved(event->type(), partPos, event->scenePosition(), event->globalPosition(), event->button(),
                      event->buttons(), event->modifiers(), event->pointingDevice());
    // The mouse's shared state (when it was last pressed, which tells a double
    // click) is updated from every event sent: it must carry the real time.
    moved.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(part, &moved);
}

void PanelWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QPointF at;
    if (QWidget* part = partAt(event->position(), &at)) {
        // Not the background: the part has the press (a cell takes it, a label
        // or the strip lets it go), and the window stays where it is.
        forward(part, event, at);
        return;
    }
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // No window manager, or one that offers no move: the window follows the
    // mouse itself until the button is let go.
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void PanelWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    QPointF at;
    if (QWidget* part = partAt(event->position(), &at)) {
        forward(part, event, at);
        return;
    }
    QWidget::mouseDoubleClickEvent(event); // on the background, a second press
}

void PanelWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
}

void PanelWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
}

void PanelWindow::contextMenuEvent(QContextMenuEvent* event)
{
    menu_->popup(event->globalPos());
}

void PanelWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void PanelWindow::buildMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("panelMenu"));
    QMenu* zoomMenu = menu_->addMenu(QStringLiteral("拡大"));
    auto* zooms = new QActionGroup(this);
    for (int n = PanelView::kMinZoom; n <= PanelView::kMaxZoom; ++n) {
        QAction* a = zoomMenu->addAction(QStringLiteral("×%1").arg(n));
        a->setObjectName(QStringLiteral("actZoom%1").arg(n));
        a->setCheckable(true);
        a->setChecked(n == view_.zoom);
        zooms->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] {
            setZoom(n);
            storeView();
        });
        zoomActions_[size_t(n - 1)] = a;
    }
    // A choice of the view: applied, then kept for the next run.
    auto addViewToggle = [this](const QString& caption, const QString& name, void (PanelWindow::*apply)(bool)) {
        QAction* a = menu_->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, apply](bool on) {
            (this->*apply)(on);
            storeView();
        });
        return a;
    };
    onTopAction_ =
        addViewToggle(QStringLiteral("常に手前に表示"), QStringLiteral("actAlwaysOnTop"), &PanelWindow::setAlwaysOnTop);
    ledAction_ = addViewToggle(QStringLiteral("LED風の表示"), QStringLiteral("actLedLook"), &PanelWindow::setLedLook);
    menu_->addSeparator();
    QAction* save = menu_->addAction(QStringLiteral("パネルの画像を保存"));
    save->setObjectName(QStringLiteral("actSavePicture"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WindowShortcut);
    addAction(save); // the key works while the panel is the active window, menu closed
    connect(save, &QAction::triggered, this, [this] { savePanelImage(); });
    QAction* copy = menu_->addAction(QStringLiteral("パネルをクリップボードにコピー"));
    copy->setObjectName(QStringLiteral("actCopyPicture"));
    connect(copy, &QAction::triggered, this, &PanelWindow::copyPanelImage);
}

void PanelWindow::setZoom(int zoom)
{
    zoom = std::clamp(zoom, PanelView::kMinZoom, PanelView::kMaxZoom);
    view_.zoom = zoom;
    zoomActions_[size_t(zoom - 1)]->setChecked(true);
    face_->setZoom(zoom);
    setFixedSize(kWidth * zoom, kHeight * zoom);
    applyShape();
    update();
}

void PanelWindow::applyShape()
{
    if (!shape_.isEmpty())
        platform::setWindowShape(this, QTransform::fromScale(view_.zoom, view_.zoom).map(shape_));
}

void PanelWindow::setAlwaysOnTop(bool on)
{
    view_.onTop = on;
    onTopAction_->setChecked(on);
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window's flags takes it off the screen; it comes back where it was.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        show();
}

void PanelWindow::setLedLook(bool on)
{
    view_.ledLook = on;
    ledAction_->setChecked(on);
    stopNameStrip->setLedLook(on);
}

void PanelWindow::loadView()
{
    const PanelView view = panelview::read(panelview::filePath(prog_.configDir));
    setZoom(view.zoom);
    setAlwaysOnTop(view.onTop);
    setLedLook(view.ledLook);
}

void PanelWindow::storeView() const
{
    // Kept quietly: a folder that cannot be written only costs the look at the next run.
    if (configfolder::make(prog_.configDir))
        panelview::write(panelview::filePath(prog_.configDir), view_);
}

QRect PanelWindow::shownRect(const QWidget* part) const
{
    const int n = view_.zoom;
    return QRect(face_->onePos(part) * n, part->size() * n);
}

QImage PanelWindow::panelImage(int zoom) const
{
    const QImage shown = const_cast<PanelWindow*>(this)->grab().toImage();
    if (zoom <= 0 || zoom == view_.zoom)
        return shown;
    // Every pixel of the shown picture is a square of the window's zoom.
    return zoomeffect::enlarged(zoomeffect::reduced(shown, view_.zoom), zoom);
}

QString PanelWindow::savePanelImage()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QString path = folder;
    QString reason;
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        const QDateTime now = QDateTime::currentDateTime();
        // Two pictures within one second get -2, -3 … rather than one replacing the other.
        path.clear();
        for (int n = 1; path.isEmpty() || QFileInfo::exists(path); ++n)
            path = QDir(folder).filePath(panelview::pictureFileName(now, n));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        panelImage().save(&buffer, "PNG");
        const fileio::WriteResult written = fileio::writeFile(path, png);
        if (written.ok())
            return path;
        reason = written.error;
    }
    QString text = QStringLiteral("パネルの画像を保存できませんでした。\n\n保存先：%1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QStringLiteral("\n内容：%1").arg(reason);
    msgbox::show(text, msgbox::Exclamation, QString(), this);
    return QString();
}

void PanelWindow::copyPanelImage()
{
    QGuiApplication::clipboard()->setImage(panelImage());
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
    emit cellDialogShown(true);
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
    emit cellDialogShown(false);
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
    setPicture(builtInPictures[0]);
    builtInPictures[1] = builtInPictures[0];
    builtInPictures[2] = builtInPictures[0];
}

void PanelWindow::shapeAsRectangle()
{
    shape_ = platform::roundedRegion(0, 0, kWidth, kHeight, 0, 0);
    applyShape();
    update();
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
