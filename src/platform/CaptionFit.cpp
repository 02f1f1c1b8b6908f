// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CaptionFit.h"

#include "platform/StartupPreload.h"
#include "platform/StyleOptions.h"
#include "platform/Widgets.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QList>
#include <QRectF>
#include <QHash>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// How a control lays its caption out.
struct Caption {
    QString text;
    QRectF area;  // where the control lays the text out
    QRectF room;  // where the text may go: the area, or less of it
    Qt::Alignment align;
    bool wraps = false;
};

// The rectangle QLabel draws its text in: inside its frame and margin, and
// off a framed edge by half an "x" when no indent is set.
QRectF labelArea(const QLabel* l)
{
    QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    int indent = l->indent();
    // A negative indent means none was set. The margin is already off r, so it is subtracted here:
    // an "x" 7 pixels wide and a margin of 1 give 7 / 2 - 1 = 2.
    if (indent < 0 && l->frameWidth() > 0)
        indent = l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - l->margin();
    if (indent > 0) {
        // Right-to-left layouts swap left and right, so the indent must go to the edge the text
        // really stands at. Text centred across gets no indent on either side.
        const Qt::Alignment a = QStyle::visualAlignment(l->layoutDirection(), l->alignment());
        if (a & Qt::AlignLeft)
            r.setLeft(r.left() + indent);
        if (a & Qt::AlignRight)
            r.setRight(r.right() - indent);
        if (a & Qt::AlignTop)
            r.setTop(r.top() + indent);
        if (a & Qt::AlignBottom)
            r.setBottom(r.bottom() - indent);
    }
    return r;
}

// Takes the geometry from the control's style, so that the judging follows what is drawn. Blank
// captions, rich-text labels and other kinds of control give nullopt, and fitCaptions then leaves
// the control alone.
std::optional<Caption> captionOf(const QWidget* w)
{
    Caption c;
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        const bool rich = l->textFormat() == Qt::RichText
                          || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (l->text().trimmed().isEmpty() || rich)
            return std::nullopt;
        c.text = l->text();
        c.area = c.room = labelArea(l);
        c.align = l->alignment();
        c.wraps = l->wordWrap();
        return c;
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().trimmed().isEmpty())
            return std::nullopt;
        const auto opt = styleoptions::of(g);
        c.text = g->title();
        c.area = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // The run judged for a frame is its title's area itself, so the room has to be the whole
        // frame: judged against its own area, a title would fit at any size.
        c.room = g->rect();
        c.align = Qt::AlignLeft | Qt::AlignVCenter;
        return c;
    }
    auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b || b->text().trimmed().isEmpty())
        return std::nullopt;
    c.text = b->text();
    if (auto* push = qobject_cast<const QPushButton*>(b)) {
        const auto opt = styleoptions::of(push);
        const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, push) / 2;
        c.area = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push);
        // Half the style's margin comes off each side, rounded down: 7 takes 3 left and right.
        // Lines still break at the width of area, so a run can reach past room without wrapping.
        c.room = c.area.adjusted(margin, 0, -margin, 0);
        c.align = Qt::AlignCenter;
        c.wraps = qobject_cast<const GraphicalButton*>(push) != nullptr;
    } else if (auto* check = qobject_cast<const QCheckBox*>(b)) {
        const auto opt = styleoptions::of(check);
        c.area = c.room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check);
        c.align = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (auto* radio = qobject_cast<const QRadioButton*>(b)) {
        const auto opt = styleoptions::of(radio);
        c.area = c.room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio);
        c.align = Qt::AlignLeft | Qt::AlignVCenter;
        auto* wrapping = qobject_cast<const WrappingRadioButton*>(radio);
        c.wraps = wrapping && wrapping->wrapsCaption();
    } else {
        // Any other kind of button, a tool button for instance, counts as having no caption.
        return std::nullopt;
    }
    return c;
}

// The runs of non-blank text of one line, drawn from `left`; `advance(i)` is
// the distance of the line's character i from the line's start.
template <class Advance>
void addRuns(QList<QRectF>& runs, const QString& text, qsizetype start, qsizetype end, qreal left, qreal top,
             qreal height, Advance advance)
{
    // Each pass steps over one blank or takes a whole run, so i moves on every time. "AB", two
    // blanks and "C" give the runs 0 to 2 and 4 to 5, with the end index left out.
    for (qsizetype i = start; i < end;) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < end && !text[j].isSpace())
            ++j;
        const qreal x0 = advance(i), x1 = advance(j);
        runs << QRectF(left + x0, top, x1 - x0, height);
        i = j;
    }
}

// Takes the line breaks from captionLines() instead of breaking the text again, and stacks the
// lines from the top left of the contents at the font's line spacing.
QList<QRectF> blankWrappedRuns(const BlankWrappingLabel* l)
{
    QList<QRectF> runs;
    const QFontMetricsF fm(l->font());
    const QRectF area = l->contentsRect();
    qreal top = area.top();
    for (const QString& line : l->captionLines()) {
        addRuns(runs, line, 0, line.size(), area.left(), top, fm.height(),
                [&](qsizetype i) { return fm.horizontalAdvance(line.left(i)); });
        top += fm.lineSpacing();
    }
    return runs;
}

// Needs two passes: the lines are first broken at the area's width and stacked from zero, because
// only the total height tells where a centred or bottom-aligned block starts. Then each line is
// placed across and split into runs.
QList<QRectF> laidOutRuns(const Caption& c, const QFont& font)
{
    QTextLayout layout(c.text, font);
    QTextOption option;
    option.setWrapMode(c.wraps ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    // createLine gives an invalid line once the text is used up, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(c.area.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    qreal top = c.area.top();
    // Two lines of 14 in an area 40 high that starts at 10 begin at 10 + (40 - 28) / 2 = 16.
    if (c.align & Qt::AlignVCenter)
        top += (c.area.height() - height) / 2;
    else if (c.align & Qt::AlignBottom)
        top += c.area.height() - height;
    QList<QRectF> runs;
    for (int n = 0; n < layout.lineCount(); ++n) {
        const QTextLine line = layout.lineAt(n);
        qreal left = c.area.left();
        // A line wider than the area gets a negative offset and sticks out on both sides: 120 in a
        // width of 100 starts 10 left of the area. That is how fits finds it.
        if (c.align & Qt::AlignHCenter)
            left += (c.area.width() - line.naturalTextWidth()) / 2;
        else if (c.align & Qt::AlignRight)
            left += c.area.width() - line.naturalTextWidth();
        // One line is judged across only.
        const qreal y = c.wraps ? top + line.y() : c.room.top();
        // Without wrapping, the run takes the room's own top and height, so the test down always
        // passes. A control laid over that stretch counts at whatever height in the room it lies.
        const qreal h = c.wraps ? line.height() : c.room.height();
        // textStart and cursorToX both count from the start of the whole text, so the indexes need
        // no shifting for later lines.
        addRuns(runs, c.text, line.textStart(), line.textStart() + line.textLength(), left, y, h,
                [&](qsizetype i) { return line.cursorToX(int(i)); });
    }
    return runs;
}

// Controls laid over `w`, in its coordinates: siblings in front of it that cross it.
QList<QRectF> controlsOver(const QWidget* w)
{
    QList<QRectF> out;
    const QWidget* parent = w->parentWidget();
    if (!parent)
        return out;
    const QObjectList& siblings = parent->children();
    // Qt keeps child widgets in stacking order, back to front, so those after w are in front of
    // it.
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
        // Children that are not widgets, such as layouts, give null here. Visibility is not asked,
        // so a hidden sibling counts too.
        auto* over = qobject_cast<const QWidget*>(siblings[i]);
        // Stacked pages share one rectangle and take turns in front.
        if (!over || over->isWindow() || over->geometry() == w->geometry()
            || !over->geometry().intersects(w->geometry()))
            continue;
        // Sibling geometry is in the parent's coordinates, the runs in those of w: with w at (10,
        // 20), a control at (50, 20) becomes (40, 0).
        out << QRectF(over->geometry().translated(-w->pos()));
    }
    return out;
}

// Gives the name before the last bracketed number: "Label4(1)" gives "Label4". A name without such
// an ending belongs to no array.
std::optional<QString> arrayOf(const QWidget* w)
{
    static const QRegularExpression member(QStringLiteral("^(.+)\\(\\d+\\)$"));
    const QRegularExpressionMatch m = member.match(w->objectName());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

int pixelSize(const QWidget* w)
{
    // QFontInfo gives pixels also for a font set in points, where QFont::pixelSize() would return
    // -1.
    return QFontInfo(w->font()).pixelSize();
}

// The font a control shows now, to go back to: its own, or the inherited one.
struct FontState {
    explicit FontState(const QWidget* w) : font(w->font()), own(w->testAttribute(Qt::WA_SetFont)) {}
    // An empty QFont clears the control's own setting, so it follows its parent again. Setting the
    // saved copy would pin an inherited font.
    void restore(QWidget* w) const { w->setFont(own ? font : QFont()); }
    QFont font;
    bool own;
};

// Only direct children need pinning, since deeper controls inherit through them.
void setPixelSize(QWidget* w, int px)
{
    // Controls inside (a frame's) keep the face they have.
    for (QWidget* child : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->testAttribute(Qt::WA_SetFont))
            child->setFont(child->font());
    QFont f = w->font();
    f.setPixelSize(px);
    w->setFont(f);
}

// The rectangles of the runs of a caption's text (blanks left out), in the
// control's coordinates; empty for a control without a caption.
QList<QRectF> captionRuns(const QWidget* w)
{
    const std::optional<Caption> c = captionOf(w);
    if (!c)
        return {};
    if (auto* l = qobject_cast<const BlankWrappingLabel*>(w))
        return blankWrappedRuns(l);
    // A frame's title takes the room its style sets aside for it.
    if (qobject_cast<const QGroupBox*>(w))
        return {c->area};
    return laidOutRuns(*c, w->font());
}

// True when the caption of `w` fits at the control's present font, or it has none.
bool fits(const QWidget* w)
{
    const std::optional<Caption> c = captionOf(w);
    if (!c)
        return true;
    // A hair's tolerance for the fractions of the text layout.
    const QRectF room = c->room.adjusted(-0.01, -0.01, 0.01, 0.01);
    const QList<QRectF> over = controlsOver(w);
    // Judged run by run, not as one box, so a control that stands over a gap between words does no
    // harm. One that merely touches a run's edge does not intersect it.
    for (const QRectF& run : captionRuns(w)) {
        if (!room.contains(run))
            return false;
        for (const QRectF& o : over)
            if (o.intersects(run))
                return false;
    }
    return true;
}

} // namespace

// Works in two passes. The first shrinks each caption that does not fit and notes the smallest
// size taken in each array; the second brings the other members down to it. They cannot be merged,
// as a later member may take a smaller size than those before it.
void captionfit::fitCaptions(QWidget* window)
{
    // Everything below measures text, so this wait has to come first.
    StartupPreload::waitUntilFontsConfigured();
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    struct Key {
        QWidget* parent;
        QString array;
        // Keeps members apart that started at different sizes: a 12 pixel and a 16 pixel caption
        // of one array do not share.
        int builtSize;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept { return qHashMulti(0, k.parent, k.array, k.builtSize); }
    };
    std::unordered_map<Key, int, KeyHash> smallest;
    QHash<QWidget*, int> builtSize;

    for (QWidget* w : controls) {
        // Leaves out controls of child windows, which findChildren returns too.
        if (w->window() != window || !captionOf(w))
            continue;
        const int built = pixelSize(w);
        // Noted before any shrinking, and also for captions that fit, because the second pass
        // looks groups up by this size and may shrink those as well.
        builtSize.insert(w, built);
        if (fits(w))
            continue;
        const FontState was(w);
        // Three quarters rounded up, so the limit is never passed: 12 gives 39 / 4 = 9, and 13
        // gives 42 / 4 = 10.
        const int floor = (3 * built + 3) / 4;
        int took = 0;
        // From 12 this tries 11, 10 and 9 and stops at the first that fits, which is the largest.
        // took stays 0 when none does; at 3 pixels or less there is no step to try.
        for (int px = built - 1; px >= floor && !took; --px) {
            setPixelSize(w, px);
            if (fits(w))
                took = px;
        }
        if (!took) {
            // The failed tries have left the control at the smallest size, so its font must be put
            // back.
            was.restore(w);
            continue;
        }
        if (const std::optional<QString> array = arrayOf(w)) {
            const Key key{w->parentWidget(), *array, built};
            // The first member to shrink adds the entry; later ones can only lower it.
            auto [at, added] = smallest.try_emplace(key, took);
            if (!added)
                at->second = std::min(at->second, took);
        }
    }

    for (auto it = builtSize.cbegin(); it != builtSize.cend(); ++it) {
        QWidget* w = it.key();
        const std::optional<QString> array = arrayOf(w);
        if (!array)
            continue;
        // Looked up by the size noted in the first pass, as the present one may have changed.
        const auto shared = smallest.find(Key{w->parentWidget(), *array, it.value()});
        // No entry means no member had to shrink. A control already at the shared size or below is
        // left as it is.
        if (shared == smallest.end() || pixelSize(w) <= shared->second)
            continue;
        const FontState was(w);
        // If two members built at 12 took 11 and 9, the one at 11 goes to 9 here.
        setPixelSize(w, shared->second);
        // Members that found no size in the first pass are tried here too, so the fit is checked
        // again and a failure goes back to the font from before this try.
        if (!fits(w))
            was.restore(w);
    }
}
