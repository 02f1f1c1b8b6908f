// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/panel/PanelWindow.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "formats/ConfigFolder.h"
#include "formats/FileWrite.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "formats/RtError.h"
#include "platform/Widgets.h"
#include "windows/panel/ZoomEffect.h"
#include "platform/RecordControls.h"
#include "formats/SettingsRecord.h"

#include <QActionGroup>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QTransform>
#include <QWindow>
#include <cmath>
#include <utility>

namespace {
// Where nothing covers the window yet, the button-face grey shows.
constexpr OleColor kButtonFace = rgb(0xF0F0F0);
} // namespace

// The public arrays and pointers are references into the board, so board_ must be initialised
// before them; the order of the members in the class decides that, not this list. configDir_ is a
// reference too: the caller's string must outlive the window, and a later change to it is seen by
// loadView and storeView.
PanelWindow::PanelWindow(const QString& configDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      board_(new FareBoard(this)),
      fareCells(board_->fareCells),
      clockCells(board_->clockCells),
      ticketLabels(board_->ticketLabels),
      stopNameStrip(board_->stopNameStrip),
      clockTimer(board_->clockTimer),
      builtInPictures(board_->builtInPictures),
      configDir_(configDir)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form2"));
    setFixedSize(kWidth, kHeight);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // exposed rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(board_, &FareBoard::cellDoubleClicked, this, &PanelWindow::onFareCellDoubleClicked);
    // setZoom, setAlwaysOnTop and setLedLook tick these actions through their pointers, so the
    // menu must exist before any of them runs.
    buildMenu();
}

void PanelWindow::paintEvent(QPaintEvent* event)
{
    // The face covers the window at every zoom; this shows only until it has drawn.
    QPainter p(this);
    p.fillRect(event->rect(), oleToColor(kButtonFace));
}

// Hit-tests in window pixels against shownRect, then converts to the part's own coordinates.
// partPos is written only when a part is found; on nullptr it keeps what it held.
QWidget* PanelWindow::partAt(const QPointF& windowPos, QPointF* partPos) const
{
    // Floor, not a plain cast: a cast would turn -0.4 into 0 and count a position just outside the
    // window as its first pixel.
    const QPoint pixel(int(std::floor(windowPos.x())), int(std::floor(windowPos.y())));
    // The topmost part first, as Qt would find it.
    const QList<QWidget*> parts = board_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        QWidget* part = *it;
        if (part->isHidden() || part->testAttribute(Qt::WA_TransparentForMouseEvents) || !shownRect(part).contains(pixel))
            continue;
        // A double, so that fractions survive the division. At zoom 3, window position (312, 165)
        // is (104, 55) at ×1; over a part standing at (102, 53) that gives (2, 2).
        const double n = view_.zoom;
        *partPos = QPointF(windowPos.x() / n, windowPos.y() / n) - QPointF(board_->onePos(part));
        return part;
    }
    return nullptr;
}

// Only the local position is replaced. The type stays, so a double click arrives as a double
// click, and the global position still refers to the screen.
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
    // The native window handle can still be null, and startSystemMove returns false where the
    // platform cannot do the move; both cases fall through to the manual drag.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // No window manager, or one that offers no move: the window follows the
    // mouse itself until the button is let go.
    dragging_ = true;
    // The offset keeps the grabbed point under the pointer: pressed at (500, 300) with the window
    // at (400, 200) it is (100, 100), and each move puts the window at the pointer minus that.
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
    // The button state is checked as well as the flag, so if the release never arrived here, a
    // move with the button up does not drag the window.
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
    // An action group is exclusive by default: ticking one zoom unticks the one before, which
    // setZoom relies on.
    auto* zooms = new QActionGroup(this);
    for (int n = PanelView::kMinZoom; n <= PanelView::kMaxZoom; ++n) {
        QAction* a = zoomMenu->addAction(QStringLiteral("×%1").arg(n));
        a->setObjectName(QStringLiteral("actZoom%1").arg(n));
        a->setCheckable(true);
        a->setChecked(n == view_.zoom);
        zooms->addAction(a);
        // Qt emits triggered when an action is activated, not when setChecked is called. So a
        // choice in the menu is stored, while setZoom can tick the action without writing the
        // file; the two toggles below work the same way.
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

// The one place where the zoom changes: the menu tick, the board, the window's size and its shape
// must all move together. At zoom 2 the window is 1228 by 538.
void PanelWindow::setZoom(int zoom)
{
    zoom = std::clamp(zoom, PanelView::kMinZoom, PanelView::kMaxZoom);
    view_.zoom = zoom;
    zoomActions_[size_t(zoom - 1)]->setChecked(true);
    board_->setZoom(zoom);
    setFixedSize(kWidth * zoom, kHeight * zoom);
    applyShape();
    update();
}

void PanelWindow::applyShape()
{
    // shape_ is empty until shapeAsRectangle has run, and then there is nothing to apply. It stays
    // at ×1 and is scaled afresh each time, so repeated zooming does not add up.
    if (!shape_.isEmpty())
        platform::setWindowShape(this, QTransform::fromScale(view_.zoom, view_.zoom).map(shape_));
}

void PanelWindow::setAlwaysOnTop(bool on)
{
    view_.onTop = on;
    onTopAction_->setChecked(on);
    // Leaves early when the flag already stands, which spares a visible window from being hidden
    // and shown again.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window's flags takes it off the screen; it comes back where it was.
    const bool shown = isVisible();
    // Visibility is read before this call because the call hides the window. A window not yet
    // shown stays hidden.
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

// The setters copy each value into view_ and tick the menu, but do not store, so reading the file
// does not write it back.
void PanelWindow::loadView()
{
    const PanelView view = panelview::read(panelview::filePath(configDir_));
    setZoom(view.zoom);
    setAlwaysOnTop(view.onTop);
    setLedLook(view.ledLook);
}

void PanelWindow::storeView() const
{
    // Kept quietly: a folder that cannot be written only costs the look at the next run.
    if (configfolder::make(configDir_))
        panelview::write(panelview::filePath(configDir_), view_);
}

// Position and size are both ×1 values, so one factor serves: at zoom 2 a part at (102, 53) of 76
// by 28 shows at (204, 106), 152 by 56.
QRect PanelWindow::shownRect(const QWidget* part) const
{
    const int n = view_.zoom;
    return QRect(board_->onePos(part) * n, part->size() * n);
}

QImage PanelWindow::panelImage(int zoom) const
{
    // grab() draws the widget whether or not it is on screen. It is not a const method, hence the
    // cast.
    const QImage shown = const_cast<PanelWindow*>(this)->grab().toImage();
    if (zoom <= 0 || zoom == view_.zoom)
        return shown;
    // Every pixel of the shown picture is a square of the window's zoom.
    return zoomeffect::enlarged(zoomeffect::reduced(shown, view_.zoom), zoom);
}

QString PanelWindow::savePanelImage()
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    panelImage().save(&buffer, "PNG");
    const QDateTime now = QDateTime::currentDateTime();
    // The time is taken once and captured by value, so whichever number n the name is asked for,
    // it carries the same moment.
    const fileio::DatedWrite saved =
        fileio::writeDated(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                           [now](int n) { return panelview::pictureFileName(now, n); }, png);
    if (saved.ok)
        return saved.path;
    QString text =
        QStringLiteral("パネルの画像を保存できませんでした。\n\n保存先：%1").arg(QDir::toNativeSeparators(saved.path));
    if (!saved.error.isEmpty())
        text += QStringLiteral("\n内容：%1").arg(saved.error);
    msgbox::show(text, msgbox::Exclamation, QString(), this);
    return QString();
}

void PanelWindow::copyPanelImage()
{
    QGuiApplication::clipboard()->setImage(panelImage());
}

void PanelWindow::onFareCellDoubleClicked(int index)
{
    SegmentDigit* cell = fareCells[size_t(index)];
    // Returns before the signal, so a cell without a dialog does not stop the console's input.
    if (!cell->allowsSettingsDialog())
        return;
    // Must be paired with the false below on every way out from here, or the console would go on
    // taking no input.
    emit cellDialogShown(true);
    if (cell->openSettingsDialog() == 1) {
        const int zeroMode = cell->zeroMode(), shift = cell->shift(), fill = cell->fillZero();
        for (int i = 1; i <= kFareCells; ++i) {
            SegmentDigit* d = fareCells[size_t(i)];
            // The value is read before the setters and set again after them, so each cell ends
            // with the value it had, whatever the setters do to it. The loop includes the clicked
            // cell but not the spare cell 0.
            const DigitValue v = d->value();
            d->setShift(shift);
            d->setFillZero(fill);
            d->setZeroMode(zeroMode);
            d->setValue(v);
        }
    }
    emit cellDialogShown(false);
}

void PanelWindow::applyDefaults()
{
    board_->useBuiltInPictures();
}

void PanelWindow::shapeAsRectangle()
{
    // Kept at ×1 whatever the zoom is now; applyShape does the scaling, here and at each later
    // setZoom.
    shape_ = platform::roundedRegion(0, 0, kWidth, kHeight, 0, 0);
    applyShape();
    update();
}

void PanelWindow::storeInRecord(settings::SettingsRecord& record) const
{
    board_->storeCells(record);
    recordio::storePosition(this, record.panelPosition.left, record.panelPosition.top);
}

// Restores the position only. The cells' digit settings, which storeInRecord also saves, come back
// through applySavedLook, so a full load needs both calls.
void PanelWindow::loadFromRecord(const settings::SettingsRecord& record)
{
    platform::moveFrameTo(this, recordio::toPixels(record.panelPosition.left),
                        recordio::toPixels(record.panelPosition.top));
}

void PanelWindow::applySavedLook(const settings::SettingsRecord& record)
{
    board_->applySavedLook(record);
}
