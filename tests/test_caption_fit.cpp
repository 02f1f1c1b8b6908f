// SPDX-License-Identifier: GPL-3.0-or-later
// Every caption of every window, measured as its control draws it: labels,
// check boxes, option buttons, push buttons and frame titles keep their text
// inside the box they were given, clear of the edges of a push-button face, and
// out from under the controls laid over them.
#include "TestSupport.h"
#include "companion/Companion.h"
#include "platform/CaptionFit.h"
#include "platform/StyleOptions.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "sound/SpeechAdjust.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

QString name(const QWidget* w)
{
    QString path = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            path = p->objectName() + u'/' + path;
    return path;
}

QString captionOf(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->textFormat() == Qt::RichText ? QString() : l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    return QString();
}

void setCaption(QWidget* w, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}

// The pixels the caption of `w` paints when the control is drawn alone at
// `size`: those that change when the caption is taken away. True in the mask.
QImage captionPixels(QWidget* w, QSize size)
{
    auto draw = [&] {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::white);
        w->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
        return img;
    };
    const QSize was = w->size();
    const QString caption = captionOf(w);
    w->resize(size);
    const QImage with = draw();
    setCaption(w, QString());
    const QImage without = draw();
    setCaption(w, caption);
    w->resize(was);
    // A frame without a title draws its border higher up; only the title's place counts.
    QRect place(QPoint(), size);
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const auto opt = styleoptions::of(g);
        place = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    }
    QImage mask(size, QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y) && place.contains(x, y))
                mask.setPixel(x, y, 1);
    return mask;
}

int inkIn(const QImage& mask, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(mask.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += mask.pixelIndex(x, y);
    return n;
}

QString plainCaption(const QString& text)
{
    // A mnemonic marker is not drawn.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// Why the caption of `w` does not fit, or empty when it does (or there is none).
QString misfit(QWidget* w)
{
    const QFontMetrics fm(w->font());
    auto tooWide = [](int need, int room) {
        return QStringLiteral("needs %1 px across, has %2").arg(need).arg(room);
    };
    auto wrapped = [&](const QRect& area, int flags, const QString& text, int margin) -> QString {
        const QRect need = fm.boundingRect(area, flags | Qt::TextWordWrap, text);
        if (need.width() > area.width() - margin)
            return tooWide(need.width(), area.width() - margin);
        if (need.height() > area.height())
            return QStringLiteral("needs %1 px down, has %2").arg(need.height()).arg(area.height());
        return QString();
    };

    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
            return QString();
        const QRect area = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (!l->wordWrap()) {
            const int need = fm.horizontalAdvance(l->text());
            return need > area.width() ? tooWide(need, area.width()) : QString();
        }
        if (l->alignment() & Qt::AlignTop) {
            // Drawn taller, a wrapped caption that fits shows nothing below its box.
            const QSize was = l->size();
            const QImage tall = captionPixels(l, was + QSize(0, 200));
            if (inkIn(tall, QRect(0, was.height(), was.width(), 200)) > 0)
                return QStringLiteral("runs on below its %1 px").arg(was.height());
        }
        return wrapped(area, int(l->alignment()), l->text(), 0);
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty())
            return QString();
        const auto opt = styleoptions::of(g);
        const QRect title = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const int need = fm.horizontalAdvance(plainCaption(g->title()));
        if (title.left() < 0 || title.right() >= g->width() || title.left() + need > g->width())
            return QStringLiteral("title reaches %1 px, the frame is %2").arg(title.left() + need).arg(g->width());
        return QString();
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        if (b->text().isEmpty())
            return QString();
        const auto opt = styleoptions::of(b);
        const QRect face = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        // The style's own margin keeps a caption off the face's edges.
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, b);
        const QString text = plainCaption(b->text());
        if (qobject_cast<GraphicalButton*>(b))
            return wrapped(face, Qt::AlignCenter, text, margin);
        const int need = fm.horizontalAdvance(text) + margin;
        return need > face.width() ? tooWide(need, face.width()) : QString();
    }
    QRect area;
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        const auto opt = styleoptions::of(c);
        area = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c);
    } else if (auto* r = qobject_cast<QRadioButton*>(w)) {
        const auto opt = styleoptions::of(r);
        area = r->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, r);
    } else {
        return QString();
    }
    const QString text = plainCaption(static_cast<QAbstractButton*>(w)->text());
    if (text.isEmpty())
        return QString();
    // A caption may take a second line only where two lines fit.
    if (area.height() >= 2 * fm.lineSpacing())
        return wrapped(area, Qt::AlignLeft | Qt::AlignVCenter, text, 0);
    const int need = fm.horizontalAdvance(text);
    return need > area.width() ? tooWide(need, area.width()) : QString();
}

QStringList misfits(QWidget* root)
{
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->window() != root)
            continue; // a window of its own is measured by itself
        const QString why = misfit(w);
        if (!why.isEmpty())
            out << name(w) + QStringLiteral(": ") + why;
    }
    return out;
}

// Captions with text under a control laid over them: the control in front of
// it among its siblings, crossing it. Stacked pages, which share one
// rectangle and take turns in front, are not laid over each other.
QStringList hiddenCaptions(QWidget* root)
{
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->window() != root || !w->parentWidget() || captionOf(w).trimmed().isEmpty())
            continue;
        const QObjectList& siblings = w->parentWidget()->children();
        QImage alone;
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            auto* over = qobject_cast<QWidget*>(siblings[i]);
            if (!over || over->isWindow() || over->geometry() == w->geometry()
                || !over->geometry().intersects(w->geometry()))
                continue;
            if (alone.isNull())
                alone = captionPixels(w, w->size());
            const QRect covered = over->geometry().translated(-w->pos());
            if (const int n = inkIn(alone, covered))
                out << QStringLiteral("%1 under %2: %3 px").arg(name(w), over->objectName()).arg(n);
        }
    }
    return out;
}

class CaptionFitTest : public ProgramTest {
protected:
    struct Window {
        const char* title;
        QWidget* root;
    };
    std::vector<Window> windows()
    {
        // The options window as the user sees it: shown once, as 設定... shows it.
        OptionsWindow& options = prog->options();
        options.show();
        options.hide();
        return {{"options", &options}, {"console", &prog->console()}, {"panel", &prog->panel()}};
    }
};

TEST_F(CaptionFitTest, EveryCaptionOfTheWindowsFitsItsBox)
{
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.title);
        const QStringList cut = misfits(w.root);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    }
}

TEST_F(CaptionFitTest, NoCaptionLiesUnderAControlLaidOverIt)
{
    for (const Window& w : windows()) {
        SCOPED_TRACE(w.title);
        const QStringList hidden = hiddenCaptions(w.root);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u'\n').toStdString();
    }
}

TEST_F(CaptionFitTest, EveryCaptionOfTheSmallDialogsFitsItsBox)
{
    // The dialogs lay themselves out; measured as they show.
    QStringList seen;
    QStringList cut;
    onDialog = [&](QDialog* d) {
        seen << d->objectName();
        cut << misfits(d);
        d->reject();
    };
    std::int16_t zeroMode = 0, shift = 0, fill = 0;
    companion::askDigitSettings(nullptr, 4, zeroMode, shift, fill);
    companion::showVersionBox(nullptr, 1, QStringLiteral("型番：tabrino\r\nバージョン：4.0.0\r\n"));
    SystemTime st{};
    companion::chooseDate(nullptr, st);

    speech::SpeechAdjustDialog adjust(speech::VoiceSettings{}, nullptr);
    adjust.show();
    QCoreApplication::processEvents();
    seen << adjust.objectName();
    cut << misfits(&adjust);
    adjust.hide();

    EXPECT_EQ(seen, QStringList({"Call_dlg100", "Call_dlg110", "Call_dlg111", "SpeechAdjust"}));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

TEST_F(CaptionFitTest, AFittedCaptionShrinksOnlyAsFarAsItMust)
{
    // Kanji are one em wide in the IPA faces: n of them need n times the pixel size.
    QWidget window;
    QFont face(QStringLiteral("IPAPGothic"));
    face.setPixelSize(12);
    window.setFont(face);
    struct Case {
        const char* name;
        const char* text;
        int width;
        int size; // after fitting
        bool ownFont;
    };
    const Case cases[] = {
        {"fitsAsItIs", "一二三四五", 60, 12, false},
        {"oneSizeDown", "一二三四五", 55, 11, true},
        {"twoSizesDown", "一二三四五六", 60, 10, true},
        {"fitsNowhere", "一二三四五", 40, 12, false}, // 8 px would be too small a step
        {"Row(0)", "一二三", 40, 11, true},           // fits, but its neighbour shrinks
        {"Row(1)", "一二三四", 44, 11, true},
    };
    std::vector<QLabel*> labels;
    int top = 0;
    for (const Case& c : cases) {
        auto* l = new QLabel(QString::fromUtf8(c.text), &window);
        l->setObjectName(QString::fromLatin1(c.name));
        l->setGeometry(0, top, c.width, 20);
        labels.push_back(l);
        top += 20;
    }
    // A frame's title that must shrink leaves the controls inside it as they were.
    auto* frame = new QGroupBox(QStringLiteral("一二三四五六七八九十"), &window);
    frame->setGeometry(0, top, 100, 60);
    auto* inside = new QLabel(QStringLiteral("一二三"), frame);
    inside->setGeometry(10, 20, 80, 20);

    captionfit::fitCaptions(&window);

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(QFontInfo(labels[i]->font()).pixelSize(), cases[i].size);
        EXPECT_EQ(labels[i]->testAttribute(Qt::WA_SetFont), cases[i].ownFont);
    }
    EXPECT_LT(QFontInfo(frame->font()).pixelSize(), 12);
    EXPECT_TRUE(misfit(frame).isEmpty()) << misfit(frame).toStdString();
    EXPECT_EQ(QFontInfo(inside->font()).pixelSize(), 12);
}

} // namespace
