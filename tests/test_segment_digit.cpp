// SPDX-License-Identifier: GPL-3.0-or-later
// The segment digit cell: the text rule (zero modes, comparisons, fill, shift,
// positions), the property writes and their clamps, which writes redraw, the
// reset, the settings dialog, the double-click, and the drawn face checked
// pixel by pixel on the cell's own image.
#include "TestSupport.h"
#include "controls/DigitText.h"
#include "controls/SegmentFaces.h"
#include "controls/SegmentDigit.h"
#include "windows/options/OptionsWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Pixels of `img` inside `r` that differ from `colour`.
PixelSet notColour(const QImage& img, QRgb colour, QRect r = QRect())
{
    if (r.isNull())
        r = img.rect();
    PixelSet out;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                out.insert({x, y});
    return out;
}

// Pixels where two images of one size differ.
PixelSet differing(const QImage& a, const QImage& b)
{
    PixelSet out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                out.insert({x, y});
    return out;
}

PixelSet shifted(const PixelSet& s, int dx)
{
    PixelSet out;
    for (auto [x, y] : s)
        out.insert({x + dx, y});
    return out;
}

bool subset(const PixelSet& a, const PixelSet& b)
{
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

QRgb rgbOf(OleColor c)
{
    return oleToColor(c).rgb();
}

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// A default cell showing `shown` exactly as written: the zero mode that
// changes nothing, so "00 " is not taken for 0.
struct Showing : SegmentDigit {
    explicit Showing(const char* shown)
    {
        setZeroMode(-1);
        setValue(text(shown));
    }
};

// ---- The text rule -------------------------------------------------------

struct TextCase {
    const char* what;
    DigitValue value;
    int zeroMode, fillZero, shift, digitCount;
    const char* shown;
};

TEST(DigitText, ZeroModesComparisonsFillShiftAndPositions)
{
    const DigitValue unset;
    const TextCase cases[] = {
        {"longer than the cell loses its left", 12345, 0, 0, 0, 4, "2345"},
        {"a short number", 7, 0, 0, 0, 4, "7"},
        {"fifteen positions", 123456789012345LL, 0, 0, 0, 15, "123456789012345"},

        {"mode 0: 0", 0, 0, 0, 0, 4, ""},
        {"mode 0: -1", -1, 0, 0, 0, 4, "-1"},
        {"mode 0: empty text", "", 0, 0, 0, 4, ""},
        {"mode 0: a blank", " ", 0, 0, 0, 4, " "},
        {"mode 0: text 0", "0", 0, 0, 0, 4, ""},
        {"mode 0: text 00", "00", 0, 0, 0, 4, ""},
        {"mode 0: text -1 stays", "-1", 0, 0, 0, 4, "-1"},
        {"mode 0: unset", unset, 0, 0, 0, 4, ""},

        {"mode 1: 0", 0, 1, 0, 0, 4, "0"},
        {"mode 1: -1", -1, 1, 0, 0, 4, "-1"},
        {"mode 1: empty text", "", 1, 0, 0, 4, "0"},
        {"mode 1: a blank", " ", 1, 0, 0, 4, " "},
        {"mode 1: text 0", "0", 1, 0, 0, 4, "0"},
        {"mode 1: text 00 becomes the number", "00", 1, 0, 0, 4, "0"},
        {"mode 1: unset", unset, 1, 0, 0, 4, "0"},

        {"mode 2: 0", 0, 2, 0, 0, 4, ""},
        {"mode 2: -1", -1, 2, 0, 0, 4, "0"},
        {"mode 2: empty text", "", 2, 0, 0, 4, ""},
        {"mode 2: a blank", " ", 2, 0, 0, 4, " "},
        {"mode 2: text 0", "0", 2, 0, 0, 4, ""},
        {"mode 2: text 00", "00", 2, 0, 0, 4, ""},
        {"mode 2: text -1", "-1", 2, 0, 0, 4, "0"},
        {"mode 2: unset", unset, 2, 0, 0, 4, ""},

        {"mode 3: 0", 0, 3, 0, 0, 4, "0"},
        {"mode 3: -1", -1, 3, 0, 0, 4, "0"},
        {"mode 3: empty text", "", 3, 0, 0, 4, "0"},
        {"mode 3: a blank", " ", 3, 0, 0, 4, " "},
        {"mode 3: text 0", "0", 3, 0, 0, 4, "0"},
        {"mode 3: text 00", "00", 3, 0, 0, 4, "0"},
        {"mode 3: unset", unset, 3, 0, 0, 4, "0"},

        {"other mode: 0", 0, -1, 0, 0, 4, "0"},
        {"other mode: -1", -1, -1, 0, 0, 4, "-1"},
        {"other mode: empty text", "", -1, 0, 0, 4, ""},
        {"other mode: text 00 as it is", "00", -1, 0, 0, 4, "00"},
        {"other mode: unset", unset, -1, 0, 0, 4, ""},

        {"mode 1, fill 3: 0", 0, 1, 3, 0, 4, "000"},
        {"fill 3: 7", 7, 0, 3, 0, 4, "007"},
        {"fill 3: 12", 12, 0, 3, 0, 4, "012"},
        {"fill 3: 1234 stays", 1234, 0, 3, 0, 4, "1234"},
        {"fill 3: -5", -5, 0, 3, 0, 4, "-005"},
        {"fill 3: a text that reads as a number", " 5 ", 0, 3, 0, 4, "005"},
        {"fill 3: a fraction is rounded", 1.5, 0, 3, 0, 4, "002"},
        {"fill 3: a text that is no number", "1a", 0, 3, 0, 4, "1a"},
        {"fill 3: mode 0 blanks 0 first", 0, 0, 3, 0, 4, ""},
        {"fill 3, shift 1: 5", 5, 0, 3, 1, 4, "005 "},
        {"shift 2 then the last positions", 12345, 0, 0, 2, 4, "45  "},
        {"shift alone on a blanked 0", 0, 0, 0, 1, 4, " "},
        {"negative fill is no fill", 7, 0, -2, 0, 4, "7"},
        {"negative shift is no shift", 7, 0, 0, -1, 4, "7"},
        {"no positions show nothing", 7, 0, 0, 0, 0, ""},

        {"a text that is not a number", "abc", 0, 0, 0, 4, "abc"},
        {"a fraction in ordinary form", 2.25, 0, 0, 0, 4, "2.25"},
        {"the text of eights", "8888", 0, 0, 0, 4, "8888"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(digit::shownText(c.value, c.zeroMode, c.fillZero, c.shift, c.digitCount), text(c.shown));
    }
}

TEST(DigitText, ComparisonsOfTheZeroModes)
{
    struct Case {
        const char* what;
        DigitValue value;
        bool isZero, isMinusOne, isEmpty;
    };
    const Case cases[] = {
        {"unset", DigitValue(), true, false, true},
        {"the number 0", 0, true, false, false},
        {"the number -1", -1, false, true, false},
        {"the empty text", "", false, false, true},
        {"a single blank", " ", false, false, false},
        {"text 0", "0", true, false, false},
        {"text 00", "00", true, false, false},
        {"text -1", "-1", false, true, false},
        {"text -1.0E0", " -1.0E0 ", false, true, false},
        {"text 0.", "0.", true, false, false},
        {"text with a letter", "0x", false, false, false},
        {"a lone sign", "-", false, false, false},
        {"a lone point", ".", false, false, false},
        {"two blanks", "  ", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(digit::equalsNumber(c.value, 0), c.isZero);
        EXPECT_EQ(digit::equalsNumber(c.value, -1), c.isMinusOne);
        EXPECT_EQ(digit::equalsEmptyText(c.value), c.isEmpty);
    }
}

// ---- The cell ------------------------------------------------------------

TEST(SegmentDigit, NewCellHasTheDefaultsAndOnlyItsFaceColour)
{
    SegmentDigit d;
    EXPECT_TRUE(d.value() == DigitValue(0));
    EXPECT_EQ(d.digitCount(), 4);
    EXPECT_EQ(d.digitSize(), 0);
    EXPECT_EQ(d.digitStyle(), 0);
    EXPECT_EQ(d.zeroMode(), 0);
    EXPECT_EQ(d.shift(), 0);
    EXPECT_EQ(d.fillZero(), 0);
    EXPECT_EQ(d.unlitColor(), rgb(0x969696));
    EXPECT_EQ(d.litColor(), rgb(0xF8D272));
    EXPECT_EQ(d.backColor(), rgb(0x808080));
    EXPECT_TRUE(d.allowsSettingsDialog());
    EXPECT_EQ(d.size(), QSize(52, 20));
    ASSERT_EQ(d.image().size(), QSize(52, 20));
    EXPECT_TRUE(notColour(d.image(), rgbOf(rgb(0x808080))).empty()) << "creation draws no digits";
    EXPECT_FALSE(d.propertiesChanged());
}

TEST(SegmentDigit, WritesClampAndResize)
{
    struct Case {
        const char* what;
        std::function<void(SegmentDigit&)> write;
        std::function<int(const SegmentDigit&)> read;
        int expected;
        QSize size;
    };
    const auto digitCount = [](const SegmentDigit& d) { return d.digitCount(); };
    const auto size = [](const SegmentDigit& d) { return d.digitSize(); };
    const auto mode = [](const SegmentDigit& d) { return d.zeroMode(); };
    const auto shift = [](const SegmentDigit& d) { return d.shift(); };
    const auto fill = [](const SegmentDigit& d) { return d.fillZero(); };
    const Case cases[] = {
        {"digitCount 0", [](SegmentDigit& d) { d.setDigitCount(0); }, digitCount, 4, {52, 20}},
        {"digitCount 16", [](SegmentDigit& d) { d.setDigitCount(16); }, digitCount, 4, {52, 20}},
        {"digitCount 1", [](SegmentDigit& d) { d.setDigitCount(1); }, digitCount, 1, {13, 20}},
        {"digitCount 15", [](SegmentDigit& d) { d.setDigitCount(15); }, digitCount, 15, {195, 20}},
        {"digitSize 7", [](SegmentDigit& d) { d.setDigitSize(7); }, size, 0, {52, 20}},
        {"digitSize -1", [](SegmentDigit& d) { d.setDigitSize(-1); }, size, 0, {52, 20}},
        {"digitSize 1", [](SegmentDigit& d) { d.setDigitSize(1); }, size, 1, {68, 26}},
        {"digitSize 2", [](SegmentDigit& d) { d.setDigitSize(2); }, size, 2, {76, 29}},
        {"digitSize 3", [](SegmentDigit& d) { d.setDigitSize(3); }, size, 3, {44, 15}},
        {"size 2 then digitCount 2",
         [](SegmentDigit& d) {
             d.setDigitSize(2);
             d.setDigitCount(2);
         },
         digitCount,
         2,
         {38, 29}},
        {"zeroMode 5", [](SegmentDigit& d) { d.setZeroMode(5); }, mode, 0, {52, 20}},
        {"zeroMode 4", [](SegmentDigit& d) { d.setZeroMode(4); }, mode, 0, {52, 20}},
        {"zeroMode 3", [](SegmentDigit& d) { d.setZeroMode(3); }, mode, 3, {52, 20}},
        {"zeroMode -1 kept", [](SegmentDigit& d) { d.setZeroMode(-1); }, mode, -1, {52, 20}},
        {"shift 9", [](SegmentDigit& d) { d.setShift(9); }, shift, 3, {52, 20}},
        {"shift -2", [](SegmentDigit& d) { d.setShift(-2); }, shift, 0, {52, 20}},
        {"shift 2", [](SegmentDigit& d) { d.setShift(2); }, shift, 2, {52, 20}},
        {"shift on one position",
         [](SegmentDigit& d) {
             d.setDigitCount(1);
             d.setShift(1);
         },
         shift,
         0,
         {13, 20}},
        {"fillZero 6", [](SegmentDigit& d) { d.setFillZero(6); }, fill, 4, {52, 20}},
        {"fillZero 3", [](SegmentDigit& d) { d.setFillZero(3); }, fill, 3, {52, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentDigit d;
        c.write(d);
        EXPECT_EQ(c.read(d), c.expected);
        EXPECT_EQ(d.size(), c.size);
        EXPECT_TRUE(d.propertiesChanged());
    }
}

TEST(SegmentDigit, ModeShiftAndFillWaitForTheNextValueOtherWritesRedraw)
{
    struct Case {
        const char* what;
        DigitValue before;
        std::function<void(SegmentDigit&)> write;
        bool redraws;
    };
    const Case cases[] = {
        {"zeroMode", 0, [](SegmentDigit& d) { d.setZeroMode(1); }, false},
        {"shift", 5, [](SegmentDigit& d) { d.setShift(1); }, false},
        {"fillZero", 5, [](SegmentDigit& d) { d.setFillZero(3); }, false},
        {"value", 5, [](SegmentDigit& d) { d.setValue(6); }, true},
        {"unlitColor", 5, [](SegmentDigit& d) { d.setUnlitColor(rgb(0x102030)); }, true},
        {"litColor", 5, [](SegmentDigit& d) { d.setLitColor(rgb(0xFF0000)); }, true},
        {"backColor", 5, [](SegmentDigit& d) { d.setBackColor(rgb(0x000000)); }, true},
        {"digitStyle", 5, [](SegmentDigit& d) { d.setDigitStyle(2); }, true},
        {"digitSize", 5, [](SegmentDigit& d) { d.setDigitSize(1); }, true},
        {"digitCount", 5, [](SegmentDigit& d) { d.setDigitCount(2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SegmentDigit d;
        d.setValue(c.before);
        const QImage before = d.image().copy();
        c.write(d);
        if (c.redraws) {
            EXPECT_NE(d.image(), before);
        } else {
            EXPECT_EQ(d.image(), before) << "the write alone must not redraw";
            d.setValue(c.before);
            EXPECT_NE(d.image(), before) << "the next value shows the new setting";
        }
    }
}

TEST(SegmentDigit, AllSegmentsLightOrBlankEveryPositionAndKeepTheSettings)
{
    SegmentDigit d;
    d.setZeroMode(2);
    d.setShift(1);
    d.setFillZero(3);
    d.setValue(5);

    SegmentDigit allLit;
    allLit.setValue(8888);
    d.setAllSegments(true);
    EXPECT_EQ(d.image(), allLit.image()) << "all four positions lit, not shifted or filled";
    EXPECT_TRUE(d.value() == DigitValue("8888"));
    EXPECT_EQ(d.zeroMode(), 2);
    EXPECT_EQ(d.shift(), 1);
    EXPECT_EQ(d.fillZero(), 3);

    d.setValue(5); // 005 in the first three positions, the last unlit
    EXPECT_EQ(d.image(), Showing("005 ").image());
    d.setValue(-1); // mode 2 shows -1 as 0, filled and shifted
    EXPECT_EQ(d.image(), Showing("000 ").image());

    SegmentDigit blank;
    blank.setValue(QString());
    d.setAllSegments(false);
    EXPECT_EQ(d.image(), blank.image());
    EXPECT_TRUE(d.value() == DigitValue(""));
    EXPECT_EQ(d.shift(), 1);
}

// One cell per face and size class: (style, size).
std::vector<std::pair<int, int>> facesAndSizes()
{
    std::vector<std::pair<int, int>> out;
    for (int style = 0; style < 3; ++style)
        for (int size = 0; size < 4; ++size)
            out.push_back({style, size});
    return out;
}

TEST(SegmentDigit, ASevenLightsOnlyTheLastPositionOverUnlitEights)
{
    for (auto [style, size] : facesAndSizes()) {
        SCOPED_TRACE(testing::Message() << "style " << style << " size " << size);
        const int w = segface::digitWidth(size), h = segface::digitHeight(size);
        SegmentDigit d;
        d.setDigitStyle(style);
        d.setDigitSize(size);
        // Colours far apart, so that the faintest edge of a segment shows.
        d.setBackColor(rgb(0x000000));
        d.setUnlitColor(rgb(0xFFFFFF));
        d.setLitColor(rgb(0xFF0000));
        d.setAllSegments(false);
        const QImage blank = d.image().copy();
        d.setValue(7);
        ASSERT_EQ(d.image().size(), QSize(4 * w, h));

        const PixelSet lit = differing(blank, d.image());
        ASSERT_FALSE(lit.empty());
        for (auto [x, y] : lit)
            ASSERT_GE(x, 3 * w) << "lit pixel at " << x << "," << y << " outside the last position";
        // Every position of the blank cell shows the same unlit eight.
        const QImage first = blank.copy(0, 0, w, h);
        EXPECT_FALSE(notColour(first, rgbOf(d.backColor())).empty());
        for (int p = 1; p < 4; ++p)
            EXPECT_EQ(blank.copy(p * w, 0, w, h), first) << "position " << p;
        // The lit seven sits on the unlit eight of its position.
        EXPECT_TRUE(subset(lit, notColour(blank, rgbOf(d.backColor()), QRect(3 * w, 0, w, h))));
    }
}

// Lit pixels of one character alone in a one-position cell whose unlit colour
// is its face colour.
PixelSet litAlone(int style, int size, const QString& ch)
{
    SegmentDigit d;
    d.setDigitCount(1);
    d.setZeroMode(-1); // "0" shown as it is
    d.setDigitStyle(style);
    d.setDigitSize(size);
    d.setBackColor(rgb(0x000000));
    d.setUnlitColor(rgb(0x000000));
    d.setLitColor(rgb(0xFFFFFF));
    d.setValue(ch);
    return notColour(d.image(), 0);
}

TEST(SegmentDigit, EveryCharacterLiesWithinTheEightAndEachDiffers)
{
    const QString chars = QStringLiteral("0123456789-");
    for (auto [style, size] : facesAndSizes()) {
        SCOPED_TRACE(testing::Message() << "style " << style << " size " << size);
        const PixelSet eight = litAlone(style, size, QStringLiteral("8"));
        ASSERT_FALSE(eight.empty());
        std::set<PixelSet> seen;
        for (QChar c : chars) {
            SCOPED_TRACE(QString(c).toStdString());
            const PixelSet s = litAlone(style, size, QString(c));
            EXPECT_FALSE(s.empty());
            EXPECT_TRUE(subset(s, eight));
            EXPECT_TRUE(seen.insert(s).second) << "two characters look alike";
        }
        EXPECT_TRUE(litAlone(style, size, QStringLiteral(" ")).empty());
    }
}

TEST(SegmentDigit, MinusLightsOnlyTheMiddleSegment)
{
    for (auto [style, size] : facesAndSizes()) {
        SCOPED_TRACE(testing::Message() << "style " << style << " size " << size);
        const PixelSet eight = litAlone(style, size, QStringLiteral("8"));
        const PixelSet minus = litAlone(style, size, QStringLiteral("-"));
        ASSERT_FALSE(minus.empty());
        int top = 1000, bottom = -1;
        for (auto [x, y] : eight) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        const int quarter = (bottom - top) / 4;
        for (auto [x, y] : minus) {
            EXPECT_GT(y, top + quarter) << x << "," << y;
            EXPECT_LT(y, bottom - quarter) << x << "," << y;
        }
    }
}

TEST(SegmentDigit, TheThreeFacesDifferAndUnknownStylesTakeTheFirst)
{
    for (int size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        const PixelSet a = litAlone(0, size, QStringLiteral("8"));
        const PixelSet b = litAlone(1, size, QStringLiteral("8"));
        const PixelSet c = litAlone(2, size, QStringLiteral("8"));
        EXPECT_NE(a, b);
        EXPECT_NE(b, c);
        EXPECT_NE(a, c);
        // The heavy face lights more than the thin one.
        EXPECT_GT(b.size(), c.size());
        EXPECT_EQ(litAlone(5, size, QStringLiteral("8")), a);
        EXPECT_EQ(litAlone(-1, size, QStringLiteral("8")), a);
    }
}

TEST(SegmentDigit, AWiderCellKeepsEightsLeftAndTextRight)
{
    const int w = 13, h = 20;
    SegmentDigit normal;
    normal.setAllSegments(false);
    const QImage eights = normal.image().copy();
    SegmentDigit one;
    one.setDigitCount(1);
    one.setAllSegments(false);
    const QImage blankOne = one.image().copy();
    one.setValue(7);
    const PixelSet seven = differing(blankOne, one.image());

    SegmentDigit d;
    d.resize(6 * w, h); // the size a layout set
    d.setValue(7);
    ASSERT_EQ(d.image().size(), QSize(6 * w, h));
    const QRgb back = rgbOf(d.backColor());
    EXPECT_EQ(d.image().copy(0, 0, 4 * w, h), eights) << "unlit eights from the left edge";
    EXPECT_TRUE(notColour(d.image(), back, QRect(4 * w, 0, w, h)).empty());
    const PixelSet right = notColour(d.image(), back, QRect(5 * w, 0, w, h));
    EXPECT_EQ(right, shifted(seven, 5 * w)) << "the lit 7 alone, flush right";
}

TEST(SegmentDigit, PaintingCopiesThePersistentFace)
{
    SegmentDigit d;
    d.setDigitSize(2);
    d.setDigitStyle(1);
    d.setValue(1230);
    const QImage shown = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, d.image());
}

TEST(SegmentDigit, LoadPropertiesTakesALayoutWithoutChecksOrDrawing)
{
    SegmentDigit d;
    const QImage before = d.image().copy();
    SegmentDigit::Properties p;
    p.digitCount = 4;
    p.digitSize = 2;
    p.digitStyle = 1;
    p.shift = 7; // not clamped
    p.value = 42;
    d.loadProperties(p);
    EXPECT_EQ(d.shift(), 7);
    EXPECT_EQ(d.size(), QSize(52, 20)) << "the layout's size stands";
    EXPECT_EQ(d.image(), before) << "nothing drawn until the next redraw";
    EXPECT_FALSE(d.propertiesChanged());
}

// ---- Dialog and double-click ---------------------------------------------

class SegmentDigitDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        modal::resetUnanswered();
        modal::setResponder([this](QDialog* d) {
            ++shown;
            owner = d->parentWidget();
            answer(d);
        });
    }
    void TearDown() override
    {
        modal::clearResponder();
        EXPECT_EQ(modal::unanswered(), 0);
    }
    std::function<void(QDialog*)> answer;
    int shown = 0;
    QWidget* owner = nullptr;
};

TEST_F(SegmentDigitDialog, OkStoresTheThreeSettingsAndRedraws)
{
    SegmentDigit d;
    d.setValue(0);
    answer = [](QDialog* dlg) {
        ASSERT_EQ(dlg->objectName(), QStringLiteral("Call_dlg100"));
        dlg->findChild<QComboBox*>(QStringLiteral("cboZeroMode"))->setCurrentIndex(3);
        dlg->findChild<QSpinBox*>(QStringLiteral("spnShift"))->setValue(1);
        dlg->findChild<QSpinBox*>(QStringLiteral("spnFillZero"))->setValue(2);
        dlg->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    };
    EXPECT_EQ(d.openSettingsDialog(), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(owner, &d);
    EXPECT_EQ(d.zeroMode(), 3);
    EXPECT_EQ(d.shift(), 1);
    EXPECT_EQ(d.fillZero(), 2);
    EXPECT_EQ(d.image(), Showing("00 ").image()) << "redrawn with the new settings";
    EXPECT_TRUE(d.value() == DigitValue(0));
}

TEST_F(SegmentDigitDialog, CancelLeavesTheSettingsAsTheyWere)
{
    SegmentDigit d;
    d.setZeroMode(-1); // out of the dialog's range, and kept so
    d.setShift(2);
    d.setFillZero(3);
    d.setValue(5);
    const QImage before = d.image().copy();
    answer = [](QDialog* dlg) {
        dlg->findChild<QComboBox*>(QStringLiteral("cboZeroMode"))->setCurrentIndex(1);
        dlg->findChild<QSpinBox*>(QStringLiteral("spnShift"))->setValue(0);
        dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    };
    EXPECT_EQ(d.openSettingsDialog(), 0);
    EXPECT_EQ(d.zeroMode(), -1);
    EXPECT_EQ(d.shift(), 2);
    EXPECT_EQ(d.fillZero(), 3);
    EXPECT_EQ(d.image(), before);
}

// A window under a cell that records the presses reaching it.
class Under : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(SegmentDigit, DoubleClickEmitsDoubleClickedAndPressesStayWithTheCell)
{
    Under window;
    auto* d = new SegmentDigit(&window);
    int raised = 0;
    QObject::connect(d, &SegmentDigit::doubleClicked, [&] { ++raised; });
    const QPointF at(5, 5);
    auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        QMouseEvent e(type, at, d->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(d, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(raised, 1);
    send(QEvent::MouseButtonDblClick, Qt::RightButton);
    EXPECT_EQ(raised, 1) << "only the left button double-clicks";
    EXPECT_EQ(window.presses, 0) << "a press on a cell must not reach the window under it";
}

// ---- The options window's preview ----------------------------------------

class SegmentDigitPreview : public ProgramTest {};

TEST_F(SegmentDigitPreview, OptionsPreviewShows123InTheDesignColours)
{
    SegmentDigit* preview = prog->options().digitPreview;
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->allowsSettingsDialog());
    EXPECT_TRUE(preview->value() == DigitValue("123"));
    EXPECT_EQ(preview->digitSize(), 0);
    EXPECT_EQ(preview->geometry(), QRect(453, 26, 52, 20));
    SegmentDigit expected;
    expected.setValue(QStringLiteral("123"));
    EXPECT_EQ(preview->image(), expected.image()) << "drawn by the load handler";
}

} // namespace
