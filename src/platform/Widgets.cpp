// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Widgets.h"

#include "platform/Faces.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStylePainter>

// Gives Qt widgets the look and value conventions of an older toolkit. Colours arrive as numbers
// with red in the lowest byte and are turned into QColor where a palette, fill or image needs
// them. The button classes let the style draw the face without its caption, then add their own
// text or fill on top. The scroll bar maps bounds that may run backwards onto Qt's range from 0
// upwards, while the picture box paints from an image it keeps at its own size. The layout helpers
// build controls and hand them to their parent.
QColor oleToColor(OleColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

OleColor colorToOle(const QColor& c)
{
    // Widened before shifting, alpha dropped: red 255, green 128, blue 0 gives 0x0080FF.
    return OleColor(c.red()) | (OleColor(c.green()) << 8) | (OleColor(c.blue()) << 16);
}

QString arrayName(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

GraphicalButton::GraphicalButton(QWidget* parent) : QPushButton(parent), back_(rgb(0xF0F0F0))
{
    // The initializer only stores the number; this call also puts it into the palette, from which
    // the style takes the face colour.
    setBackColor(back_);
}

void GraphicalButton::setBackColor(OleColor c)
{
    back_ = c;
    // Starts from the current palette, so a text colour set earlier by setForeColor survives.
    QPalette p = palette();
    p.setColor(QPalette::Button, oleToColor(c));
    setPalette(p);
    update();
}

void GraphicalButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // With the text emptied the style draws the face alone; otherwise its own caption would show
    // beneath the wrapped one.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    if (caption.isEmpty())
        return;
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // Moves the caption by the style's own offset while the button is down or checked, so that it
    // follows the pressed face.
    if (isDown() || isChecked())
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &opt, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &opt, this));
    p.setFont(font());
    p.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, palette(), isEnabled(),
                   caption, QPalette::ButtonText);
}

void ColourButton::paintEvent(QPaintEvent*)
{
    // The style's frame (and its focus mark) around one flat fill.
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    // Only the contents rectangle is filled, which leaves the frame around it visible. The colour
    // comes straight from the stored value, not through the style.
    p.fillRect(style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this), oleToColor(backColor()));
}

void GraphicalButton::setForeColor(OleColor c)
{
    fore_ = c;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, oleToColor(c));
    setPalette(p);
    update();
}

bool WrappingRadioButton::wrapsCaption() const
{
    // Nearly two lines are enough: at a line spacing of 20 pixels a height of 40 wraps and one of
    // 30 does not.
    return height() >= 1.8 * fontMetrics().lineSpacing();
}

void WrappingRadioButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    // The style draws just the round indicator; the caption follows below with flags that depend
    // on the height.
    opt.text.clear();
    p.drawControl(QStyle::CE_RadioButton, opt);
    const QRect r = style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, this);
    int flags = Qt::AlignLeft | Qt::AlignVCenter;
    if (wrapsCaption())
        flags |= Qt::TextWordWrap;
    style()->drawItemText(&p, r, flags, opt.palette, isEnabled(), caption, QPalette::WindowText);
}

namespace {
// Lines of a caption in which blanks take room like any other character: a run
// of blanks fills the rest of a line and carries on over the next ones, instead
// of hanging past the line's end. A run of text between blanks stays on one line
// when a line holds it; a longer one breaks where the line is full.
QStringList wrapKeepingBlanks(const QString& text, const QFontMetricsF& fm, qreal width)
{
    // With every character 10 wide and a width of 50, "ab", three blanks and "cd" give two lines:
    // "ab" with its blanks fills the first to exactly 50, and "cd" starts the second.
    QStringList lines;
    QString line;
    qreal used = 0;
    auto endLine = [&] {
        lines << line;
        line.clear();
        used = 0;
    };
    // The loop header does not advance i; each branch must move it on by at least one character.
    for (qsizetype i = 0; i < text.size();) {
        // Tested before isSpace(), which is true for a line feed as well and would add it to the
        // line as a blank.
        if (text[i] == u'\n') {
            endLine();
            ++i;
            continue;
        }
        if (text[i].isSpace()) {
            const qreal w = fm.horizontalAdvance(text[i]);
            // The check for an empty line lets a character wider than the whole width still take a
            // line, without an empty one before it.
            if (used + w > width && !line.isEmpty())
                endLine();
            line += text[i];
            used += w;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < text.size() && !text[j].isSpace())
            ++j;
        const QString run = text.mid(i, j - i);
        const qreal w = fm.horizontalAdvance(run);
        // A run that fits a full line moves down whole when the rest of the current line is too
        // short for it.
        if (w <= width) {
            if (used + w > width && !line.isEmpty())
                endLine();
            line += run;
            used += w;
        } else {
            // A longer run first uses what is left of the current line, then breaks by character:
            // seven characters of 10 at a width of 50 split into five and two.
            for (QChar c : run) {
                const qreal cw = fm.horizontalAdvance(c);
                if (used + cw > width && !line.isEmpty())
                    endLine();
                line += c;
                used += cw;
            }
        }
        i = j;
    }
    // Text that ends in a line feed gets no extra empty line, and an empty text gives no lines at
    // all.
    if (!line.isEmpty())
        lines << line;
    return lines;
}
} // namespace

QStringList BlankWrappingLabel::captionLines() const
{
    // Worked out afresh on each call, so a changed font, text or size needs no invalidation.
    return wrapKeepingBlanks(text(), QFontMetricsF(font()), contentsRect().width());
}

// Replaces QLabel's painting altogether: the label's alignment, rich text and frame have no effect
// here.
void BlankWrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetricsF fm(font());
    const QRectF area = contentsRect();
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    // drawText() takes the baseline, not the top of the line, hence the ascent for the first one.
    qreal baseline = area.top() + fm.ascent();
    for (const QString& line : captionLines()) {
        p.drawText(QPointF(area.left(), baseline), line);
        baseline += fm.lineSpacing();
    }
}

HScrollBar::HScrollBar(int min, int max, int value, QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent), min_(min), max_(max)
{
    // Qt's own value counts steps from the left end. With Min 100 and Max 0 the range is 0 to 100,
    // and a logical 70 is held as 30.
    setRange(0, std::abs(max - min));
    setSingleStep(1);
    setPageStep(std::max(1, std::abs(max - min) / 10));
    // Set before the connection below, so the starting value emits no logicalValueChanged. One
    // outside the bounds is ignored and the bar stays at Min.
    setLogicalValue(value);
    connect(this, &QScrollBar::valueChanged, this, [this] { emit logicalValueChanged(logicalValue()); });
}

void HScrollBar::paintEvent(QPaintEvent*)
{
    // Well under a third of the thumb's luminance: a clear 3:1 and more.
    static const QColor groove(0x50, 0x50, 0x50);
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    p.fillRect(style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, this), groove);
    // Groove and page areas are left out, or the style would paint over the dark fill just laid
    // down.
    opt.subControls = QStyle::SC_All & ~(QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddPage | QStyle::SC_ScrollBarSubPage);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, this);
}

int HScrollBar::logicalValue() const
{
    return max_ >= min_ ? min_ + value() : min_ - value();
}

bool HScrollBar::setLogicalValue(int v)
{
    int lo = std::min(min_, max_), hi = std::max(min_, max_);
    // Checked here because setValue() would silently clamp the value instead of refusing it.
    if (v < lo || v > hi)
        return false;
    // A real change emits valueChanged and through it logicalValueChanged; setting the value
    // already held returns true without a signal.
    setValue(max_ >= min_ ? v - min_ : min_ - v);
    return true;
}

namespace layout {
// As with all these helpers, the parent owns the result. Qt leaves a child given to an already
// visible parent hidden until it is shown explicitly.
QLabel* label(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    auto* lb = place(new QLabel(caption), parent, name, l, t, w, h);
    lb->setWordWrap(true);
    lb->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return lb;
}

QGroupBox* frame(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    // Frames are opaque: stacked pages and panels hide what lies behind them.
    QGroupBox* f = place(new QGroupBox(caption), parent, name, l, t, w, h);
    f->setAutoFillBackground(true);
    return f;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    return place(new QPushButton(caption), parent, name, l, t, w, h);
}

GraphicalButton* graphical(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w,
                           int h, OleColor back)
{
    auto* b = place(new GraphicalButton, parent, name, l, t, w, h);
    b->setText(caption);
    b->setBackColor(back);
    return b;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    return place(new QCheckBox(caption), parent, name, l, t, w, h);
}

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption, int l, int t, int w, int h)
{
    return place(new QRadioButton(caption), parent, name, l, t, w, h);
}

QLineEdit* text(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    return place(new QLineEdit, parent, name, l, t, w, h);
}

QComboBox* combo(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    return place(new QComboBox, parent, name, l, t, w, h);
}

QListWidget* list(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    return place(new QListWidget, parent, name, l, t, w, h);
}

void setBack(QWidget* w, OleColor c)
{
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), oleToColor(c));
    w->setPalette(p);
    // Without this a plain child widget lets its parent's background through, and the palette
    // colour would not show.
    w->setAutoFillBackground(true);
}

void setFore(QWidget* w, OleColor c)
{
    QPalette p = w->palette();
    p.setColor(w->foregroundRole(), oleToColor(c));
    // Set besides the widget's own role, since captions may be drawn with WindowText directly, as
    // WrappingRadioButton does.
    p.setColor(QPalette::WindowText, oleToColor(c));
    w->setPalette(p);
}
} // namespace layout


PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the background before a paint, which holds because paintEvent covers
    // the whole exposed rectangle from the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setBackColor(OleColor c)
{
    back_ = c;
    // Changing the colour therefore also wipes whatever was drawn.
    clearPicture();
}

// Rebuilds the image when its size differs from the box. The old drawing stays at the top left:
// growing from 100 to 120 pixels wide adds 20 columns of back colour, shrinking cuts the drawing
// off. Don't keep a painter open on the image across a resize.
QImage& PictureBox::image()
{
    if (image_.size() != size()) {
        // At least 1 × 1, because a painter cannot work on a null image.
        QImage next(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        next.fill(oleToColor(back_));
        if (!image_.isNull()) {
            QPainter p(&next);
            p.drawImage(0, 0, image_);
        }
        image_ = std::move(next);
    }
    return image_;
}

void PictureBox::setPicture(const QImage& picture)
{
    // Must come before image(), which takes its size from the box. A null picture keeps the size
    // and leaves just the back colour.
    if (autoSize_ && !picture.isNull())
        resize(picture.size());
    QImage& img = image();
    img.fill(oleToColor(back_));
    QPainter p(&img);
    p.drawImage(0, 0, picture);
    update();
}

void PictureBox::clearPicture()
{
    image().fill(oleToColor(back_));
    update();
}

void PictureBox::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // Source and target use the same rectangle, so only the exposed part is copied, unscaled.
    p.drawImage(e->rect().topLeft(), image(), e->rect());
}

// Fits the image at once, so a part cut off by shrinking does not come back when the box grows
// again.
void PictureBox::resizeEvent(QResizeEvent*)
{
    (void)image();
}

void PictureBox::mousePressEvent(QMouseEvent* e)
{
    emit mousePressed(e->button(), e->pos());
    // The base handler ignores the press, so after the signal it goes on to the parent widget.
    QWidget::mousePressEvent(e);
}
