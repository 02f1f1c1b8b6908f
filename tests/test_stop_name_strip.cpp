// SPDX-License-Identifier: GPL-3.0-or-later
// The stop-name strip: where the cells of a name stand, what the board shows,
// and the scroll as a state machine on a fake clock, both alone and inside the
// real control.
#include "controls/StopNameStrip.h"
#include "companion/Companion.h"
#include "controls/StripScroll.h"
#include "controls/Dot16.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kMs = 1'000'000;
constexpr qint64 kSec = 1'000'000'000;
constexpr qint64 kStep = StripScroll::kStepNs;
constexpr int kWin = 192;

using Cells = std::vector<std::pair<QString, int>>; // piece, y of its top dot row

// A blank strip with the pieces drawn where they are expected.
QImage expectedStrip(int height, const Cells& cells, OleColor back, OleColor fore, int fontMode = 0,
                     bool bold = false)
{
    QImage img(StopNameStrip::kStripWidth, height, QImage::Format_RGB32);
    img.fill(oleToColor(back));
    for (const auto& [piece, y] : cells)
        dot16::drawPiece(img, 2, y, piece, fontMode, bold, oleToColor(fore).rgb());
    return img;
}

QImage board(StopNameStrip& ctl)
{
    QImage img(ctl.size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    ctl.render(&img);
    return img;
}

int countColour(const QImage& img, QRgb c)
{
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            count += (img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF);
    return count;
}

// A seven-cell name: strip 224 high, pass over after 192 + 224 + 192 = 608 px.
const QString kSeven = QStringLiteral("中央駅前広場東");
const QString kEight = QStringLiteral("市役所前交差点西");

class StopNameStripTest : public ::testing::Test {
protected:
    void SetUp() override { makeControl(); }

    // A new control on the fake clock, at its origin.
    void makeControl()
    {
        now = origin;
        ctl = std::make_unique<StopNameStrip>();
        // As the panel's control is loaded: flat, dots #FFC080, window as designed.
        StopNameStrip::SavedProperties saved;
        saved.dotColor = rgb(0xFFC080);
        saved.appearance = 0;
        ctl->loadProperties(saved);
        ctl->setClock([this] { return now; });
        ctl->show();
    }

    // Moves the fake clock to `t` after the origin and runs one frame.
    void at(qint64 t)
    {
        now = origin + t;
        ctl->advance();
    }

    QTimer* timer() { return ctl->findChild<QTimer*>(QStringLiteral("scrollTimer")); }

    // The board shows the strip at its whole-pixel top and the background elsewhere.
    void expectBoardShowsStrip()
    {
        const QImage b = board(*ctl);
        const QImage& s = ctl->strip();
        const int top = ctl->stripTopPixel();
        int mismatches = 0;
        for (int y = 0; y < StopNameStrip::kHeight; ++y) {
            for (int x = 0; x < StopNameStrip::kWidth; ++x) {
                const int sy = y - top;
                const QRgb want = (sy >= 0 && sy < s.height()) ? s.pixel(x, sy) : oleToColor(ctl->backColor()).rgb();
                mismatches += (b.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF);
            }
        }
        EXPECT_EQ(mismatches, 0) << "strip top " << top;
    }

    void expectBoardBlank()
    {
        const QImage b = board(*ctl);
        EXPECT_EQ(countColour(b, oleToColor(ctl->backColor()).rgb()), b.width() * b.height());
    }

    std::unique_ptr<StopNameStrip> ctl;
    const qint64 origin = 10 * kSec;
    qint64 now = origin;
};

// ---------------------------------------------------------------- layout

struct LayoutCase {
    const char* label;
    QString text;
    int mode;
    Cells cells;
    int stripHeight;
    bool scrolls;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.label;
}

class StopNameLayout : public StopNameStripTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(StopNameLayout, CellsStandAtTheirRowsOfTheTable)
{
    const LayoutCase& c = GetParam();
    for (const auto& [piece, y] : c.cells)
        ASSERT_NE(dot16::patternOf(piece, 0, false), Dot16Cell{}) << "piece lights nothing, the check would be blind";

    ctl->setLayoutMode(std::int16_t(c.mode));
    ctl->setStopName(c.text);

    EXPECT_EQ(ctl->strip().height(), c.stripHeight);
    EXPECT_TRUE(ctl->strip() == expectedStrip(c.stripHeight, c.cells, ctl->backColor(), ctl->dotColor()));
    EXPECT_EQ(ctl->scrolling(), c.scrolls);
    // A still name stands at top 0; a scrolling one waits below the opening.
    EXPECT_EQ(ctl->stripTopPixel(), c.scrolls ? kWin : 0);
    if (c.scrolls)
        expectBoardBlank();
    else
        expectBoardShowsStrip();
}

const QString k6 = QStringLiteral("県庁前広場東");

INSTANTIATE_TEST_SUITE_P(
    Table, StopNameLayout,
    ::testing::Values(
        LayoutCase{"one_byte", QStringLiteral("A"), 2, {{QStringLiteral("A"), 0}}, 192, false},
        LayoutCase{"one_cell", QStringLiteral("駅"), 2, {{QStringLiteral("駅"), 80}}, 192, false},
        LayoutCase{"two_half_width_fill_one_cell", QStringLiteral("AB"), 2, {{QStringLiteral("AB"), 80}}, 192, false},
        // Three bytes: one cell, and the lone last byte drawn over it (step 0).
        LayoutCase{"odd_byte_count", QStringLiteral("ABC"), 2,
                   {{QStringLiteral("AB"), 80}, {QStringLiteral("C"), 80}}, 192, false},
        LayoutCase{"two_cells_mode2", QStringLiteral("駅前"), 2,
                   {{QStringLiteral("駅"), 48}, {QStringLiteral("前"), 112}}, 192, false},
        LayoutCase{"two_cells_mode0", QStringLiteral("駅前"), 0,
                   {{QStringLiteral("駅"), 32}, {QStringLiteral("前"), 128}}, 192, false},
        LayoutCase{"two_cells_mode1", QStringLiteral("駅前"), 1,
                   {{QStringLiteral("駅"), 32}, {QStringLiteral("前"), 128}}, 192, false},
        LayoutCase{"three_cells", QStringLiteral("市役所"), 2,
                   {{QStringLiteral("市"), 16}, {QStringLiteral("役"), 80}, {QStringLiteral("所"), 144}}, 192, false},
        LayoutCase{"four_cells", QStringLiteral("中央公園"), 2,
                   {{QStringLiteral("中"), 8}, {QStringLiteral("央"), 56}, {QStringLiteral("公"), 104},
                    {QStringLiteral("園"), 152}},
                   192, false},
        LayoutCase{"five_cells", QStringLiteral("系統選別中"), 2,
                   {{QStringLiteral("系"), 4}, {QStringLiteral("統"), 42}, {QStringLiteral("選"), 80},
                    {QStringLiteral("別"), 118}, {QStringLiteral("中"), 156}},
                   192, false},
        LayoutCase{"six_cells", k6, 2,
                   {{QStringLiteral("県"), 0}, {QStringLiteral("庁"), 32}, {QStringLiteral("前"), 64},
                    {QStringLiteral("広"), 96}, {QStringLiteral("場"), 128}, {QStringLiteral("東"), 160}},
                   192, false},
        LayoutCase{"mixed_widths", QStringLiteral("JR駅"), 2,
                   {{QStringLiteral("JR"), 48}, {QStringLiteral("駅"), 112}}, 192, false},
        LayoutCase{"seven_cells_scroll", kSeven, 2,
                   {{QStringLiteral("中"), 0}, {QStringLiteral("央"), 32}, {QStringLiteral("駅"), 64},
                    {QStringLiteral("前"), 96}, {QStringLiteral("広"), 128}, {QStringLiteral("場"), 160},
                    {QStringLiteral("東"), 192}},
                   224, true},
        LayoutCase{"fourteen_half_width_scroll", QStringLiteral("ABCDEFGHIJKLMN"), 2,
                   {{QStringLiteral("AB"), 0}, {QStringLiteral("CD"), 32}, {QStringLiteral("EF"), 64},
                    {QStringLiteral("GH"), 96}, {QStringLiteral("IJ"), 128}, {QStringLiteral("KL"), 160},
                    {QStringLiteral("MN"), 192}},
                   224, true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.label); });

TEST_F(StopNameStripTest, SixCellNameReachesTheLastRowOfTheStrip)
{
    // The last cell's dot grid spans rows 160 to 190; a glyph lit on its
    // bottom dot row shows at 190, inside the 192-pixel strip.
    Dot16Cell pattern = dot16::patternOf(QStringLiteral("東"), 0, false);
    int lowest = -1;
    for (int q = 0; q < 16; ++q)
        if (pattern.rows[size_t(q)])
            lowest = q;
    ASSERT_GE(lowest, 0);
    ctl->setStopName(k6);
    const QImage& s = ctl->strip();
    const QRgb fore = oleToColor(ctl->dotColor()).rgb();
    int lowestRow = -1;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if ((s.pixel(x, y) & 0xFFFFFF) == (fore & 0xFFFFFF))
                lowestRow = y;
    EXPECT_EQ(lowestRow, 160 + 2 * lowest);
}

TEST_F(StopNameStripTest, FontOptionsReachTheCells)
{
    // A Mincho, bold cell differs from the Gothic one, so the strip shows
    // which options it was drawn with.
    ASSERT_NE(dot16::patternOf(QStringLiteral("駅"), 1, true), dot16::patternOf(QStringLiteral("駅"), 0, false));
    ctl->setFontMode(1);
    ctl->setFontBold(true);
    ctl->setStopName(QStringLiteral("駅"));
    EXPECT_TRUE(ctl->strip()
                == expectedStrip(192, {{QStringLiteral("駅"), 80}}, ctl->backColor(), ctl->dotColor(), 1, true));
}

TEST_F(StopNameStripTest, EmptyTextLeavesABlankBoardAndNoScroll)
{
    ctl->setStopName(QStringLiteral("系統選別中"));
    ctl->setStopName(QString());
    EXPECT_FALSE(ctl->scrolling());
    EXPECT_FALSE(timer()->isActive());
    EXPECT_EQ(ctl->stripTopPixel(), 0);
    EXPECT_TRUE(ctl->strip() == expectedStrip(192, {}, ctl->backColor(), ctl->dotColor()));
    expectBoardBlank();
}

// ---------------------------------------------------------------- properties

TEST_F(StopNameStripTest, NewlyPlacedControlTakesTheDesignedDefaults)
{
    StopNameStrip fresh;
    EXPECT_EQ(fresh.size(), QSize(35, 192));
    EXPECT_EQ(fresh.scrollSpeed(), 5);
    EXPECT_EQ(fresh.scrollPauseMs(), 1500);
    EXPECT_EQ(fresh.layoutMode(), 2);
    EXPECT_EQ(fresh.fontMode(), 0);
    EXPECT_FALSE(fresh.fontBold());
    EXPECT_EQ(fresh.backColor(), rgb(0x404040));
    EXPECT_EQ(fresh.dotColor(), rgb(0xFFC080));
    EXPECT_EQ(fresh.appearance(), 1);
    EXPECT_EQ(fresh.windowSize(), QSize(36, 192));
    EXPECT_FALSE(fresh.scrolling());

    // A missing saved key reads as the saved-property default instead.
    StopNameStrip loaded;
    loaded.loadProperties({});
    EXPECT_EQ(loaded.backColor(), rgb(0x808080));
    EXPECT_EQ(loaded.dotColor(), rgb(0xFFBE00));
    EXPECT_EQ(loaded.appearance(), 1);
    EXPECT_EQ(loaded.windowSize(), QSize(36, 192)) << "loading sets the look only";
}

TEST_F(StopNameStripTest, BackgroundColourErasesTheNameAndColoursTheWindow)
{
    ctl->setStopName(QStringLiteral("駅前"));
    ASSERT_GT(countColour(ctl->strip(), oleToColor(ctl->dotColor()).rgb()), 0);
    ctl->setBackColor(rgb(0x102030));
    EXPECT_EQ(ctl->backColor(), rgb(0x102030));
    EXPECT_TRUE(ctl->strip() == expectedStrip(192, {}, rgb(0x102030), ctl->dotColor()));
    const QImage b = board(*ctl);
    EXPECT_EQ(countColour(b, oleToColor(rgb(0x102030)).rgb()), b.width() * b.height());
    // The next name is drawn on the new background.
    ctl->setStopName(QStringLiteral("駅"));
    EXPECT_TRUE(ctl->strip() == expectedStrip(192, {{QStringLiteral("駅"), 80}}, rgb(0x102030), ctl->dotColor()));
}

TEST_F(StopNameStripTest, DotColourColoursOnlyLaterDots)
{
    ctl->setStopName(QStringLiteral("駅"));
    const QImage before = ctl->strip();
    ctl->setDotColor(rgb(0x00FF00));
    EXPECT_EQ(ctl->dotColor(), rgb(0x00FF00));
    EXPECT_TRUE(ctl->strip() == before);
    ctl->setStopName(QStringLiteral("駅"));
    EXPECT_TRUE(ctl->strip() == expectedStrip(192, {{QStringLiteral("駅"), 80}}, ctl->backColor(), rgb(0x00FF00)));
}

TEST_F(StopNameStripTest, AppearanceSetsTheLookErasesAndResizesTheWindow)
{
    ctl->setStopName(QStringLiteral("駅"));
    ctl->setAppearance(1);
    EXPECT_EQ(ctl->appearance(), 1);
    EXPECT_EQ(ctl->windowSize(), QSize(37, 195));
    EXPECT_TRUE(ctl->strip() == expectedStrip(192, {}, ctl->backColor(), ctl->dotColor()));
    // The sunken edge: the top-left corner is not the board's colour.
    EXPECT_NE(board(*ctl).pixel(0, 0) & 0xFFFFFF, oleToColor(ctl->backColor()).rgb() & 0xFFFFFF);

    ctl->setStopName(QStringLiteral("駅"));
    ctl->setAppearance(0);
    EXPECT_EQ(ctl->windowSize(), QSize(35, 185));
    EXPECT_TRUE(ctl->strip() == expectedStrip(192, {}, ctl->backColor(), ctl->dotColor()));
    const QImage b = board(*ctl);
    EXPECT_EQ(b.pixel(0, 0) & 0xFFFFFF, oleToColor(ctl->backColor()).rgb() & 0xFFFFFF) << "flat";
    EXPECT_NE(b.pixel(10, 188) & 0xFFFFFF, oleToColor(ctl->backColor()).rgb() & 0xFFFFFF)
        << "below the shortened window the board does not show";
}

// ---------------------------------------------------------------- the scroll machine alone

struct MachineRun {
    StripScroll m;
    int speed;
    qint32 wait;
    int strip = 224;
    double at(qint64 t) { return m.advance(t, speed, wait, kWin, strip); }
};

TEST(StripScroll, PassPauseAndNextPass)
{
    MachineRun r{{}, 200, 1500}; // 1 px a step
    r.m.start(0, r.wait);
    EXPECT_DOUBLE_EQ(r.at(1500 * kMs - 1), kWin) << "below the opening during the first pause";
    EXPECT_EQ(r.m.phase(), StripScroll::Phase::Pausing);
    EXPECT_DOUBLE_EQ(r.at(1500 * kMs), kWin);
    EXPECT_DOUBLE_EQ(r.at(1500 * kMs + kStep), kWin - 1);
    EXPECT_DOUBLE_EQ(r.at(1500 * kMs + 100 * kStep + kStep / 2), kWin - 100);
    // The last cell leaves the top and one more window height of blank passes.
    EXPECT_DOUBLE_EQ(r.at(1500 * kMs + 607 * kStep), kWin - 607);
    EXPECT_EQ(r.m.phase(), StripScroll::Phase::Moving);
    EXPECT_DOUBLE_EQ(r.at(1500 * kMs + 608 * kStep), kWin) << "pass over: back below the opening";
    EXPECT_EQ(r.m.phase(), StripScroll::Phase::Pausing);
    const qint64 nextPass = 1500 * kMs + 608 * kStep + 1500 * kMs;
    EXPECT_EQ(r.m.pauseEnd(), nextPass);
    EXPECT_DOUBLE_EQ(r.at(nextPass - 1), kWin);
    EXPECT_DOUBLE_EQ(r.at(nextPass + 3 * kStep), kWin - 3);
}

TEST(StripScroll, PositionFollowsElapsedTime)
{
    // (speed, seconds into the first pass): pos = 192 - speed / 200 × 8000 × t.
    const std::vector<std::pair<int, double>> cases = {
        {1, 0.25}, {1, 10.0}, {5, 2.5}, {200, 0.05}, {2000, 0.005}, {-200, 0.5}};
    for (const auto& [speed, t] : cases) {
        MachineRun r{{}, speed, 700};
        r.m.start(0, r.wait);
        const double got = r.at(700 * kMs + qint64(t * kSec));
        const double want = kWin - speed / 200.0 * 8000.0 * t;
        EXPECT_NEAR(got, want, std::abs(speed) / 200.0 + 1e-9) << "speed " << speed << " t " << t;
    }
}

TEST(StripScroll, LateOrFrequentFramesGiveTheSamePosition)
{
    // Several passes with short pauses: one late frame, 60 frames a second and
    // a frame every millisecond all put the strip at the same place.
    const qint64 end = 2 * kSec + 345 * kMs;
    std::vector<double> tops;
    for (qint64 frame : {end, 16 * kMs, 1 * kMs}) {
        MachineRun r{{}, 200, 10};
        r.m.start(0, r.wait);
        double top = 0;
        for (qint64 t = 0; t < end; t += frame)
            top = r.at(t);
        top = r.at(end);
        tops.push_back(top);
    }
    // Pass + pause = 608 steps + 10 ms = 86 ms; 2.345 s lands mid-pass.
    ASSERT_EQ(tops.size(), 3u);
    EXPECT_DOUBLE_EQ(tops[0], tops[1]);
    EXPECT_DOUBLE_EQ(tops[0], tops[2]);
    const qint64 inPass = (end - 10 * kMs) % (608 * kStep + 10 * kMs);
    EXPECT_DOUBLE_EQ(tops[0], kWin - double(inPass / kStep));
}

TEST(StripScroll, ZeroSpeedBecomesOneBeforeTheFirstPassOnly)
{
    MachineRun r{{}, 0, 100};
    r.m.start(0, r.wait);
    r.at(50 * kMs);
    EXPECT_EQ(r.speed, 0) << "not before the pause is over";
    r.at(100 * kMs + 200 * kStep);
    EXPECT_EQ(r.speed, 1);
    EXPECT_DOUBLE_EQ(r.m.top(), kWin - 1.0);

    // A 0 given later halts the strip where it is.
    r.speed = 0;
    EXPECT_DOUBLE_EQ(r.at(100 * kMs + 5000 * kStep), kWin - 1.0);
    EXPECT_EQ(r.speed, 0);

    // Nor is a 0 raised when a later pass starts: the strip stays below the opening.
    MachineRun later{{}, 2000, 100}; // a pass of 61 steps
    later.m.start(0, later.wait);
    later.at(100 * kMs + 61 * kStep);
    ASSERT_EQ(later.m.phase(), StripScroll::Phase::Pausing);
    later.speed = 0;
    EXPECT_DOUBLE_EQ(later.at(200 * kMs + 61 * kStep + 1000 * kStep), kWin);
    EXPECT_EQ(later.m.phase(), StripScroll::Phase::Moving);
    EXPECT_EQ(later.speed, 0);
}

TEST(StripScroll, SpeedChangeAppliesFromTheNextStep)
{
    MachineRun r{{}, 200, 100}; // no first pause, 100 ms after the pass
    r.m.start(0, 0);
    EXPECT_DOUBLE_EQ(r.at(100 * kStep), kWin - 100);
    r.speed = 400;
    EXPECT_DOUBLE_EQ(r.at(110 * kStep), kWin - 120);
    r.speed = 100;
    EXPECT_DOUBLE_EQ(r.at(130 * kStep), kWin - 130);
    // The pass still ends where the strip has travelled 608 px: 478 more at 0.5.
    EXPECT_DOUBLE_EQ(r.at((130 + 955) * kStep), kWin - 130 - 477.5);
    EXPECT_DOUBLE_EQ(r.at((130 + 956) * kStep), kWin);
    EXPECT_EQ(r.m.phase(), StripScroll::Phase::Pausing);
}

TEST(StripScroll, EachPauseTakesTheWaitInForceWhenItBegins)
{
    MachineRun r{{}, 2000, 300}; // 10 px a step, a pass of 61 steps
    r.m.start(0, r.wait);
    r.wait = 50;                  // too late for the first pause
    EXPECT_DOUBLE_EQ(r.at(299 * kMs), kWin);
    EXPECT_DOUBLE_EQ(r.at(300 * kMs + kStep), kWin - 10);
    r.at(300 * kMs + 61 * kStep);
    EXPECT_EQ(r.m.phase(), StripScroll::Phase::Pausing);
    EXPECT_EQ(r.m.pauseEnd(), 300 * kMs + 61 * kStep + 50 * kMs);

    MachineRun neg{{}, 200, -5};  // no wait at all, never a wait of years
    neg.m.start(0, neg.wait);
    EXPECT_DOUBLE_EQ(neg.at(kStep), kWin - 1);
}

TEST(StripScroll, StopAndRestart)
{
    MachineRun r{{}, 200, 0};
    r.m.start(0, 0);
    r.at(50 * kStep);
    r.m.stop();
    EXPECT_FALSE(r.m.running());
    EXPECT_DOUBLE_EQ(r.at(500 * kStep), 0.0);
    r.m.start(500 * kStep, 20);
    EXPECT_DOUBLE_EQ(r.at(500 * kStep + 19 * kMs), kWin);
    EXPECT_DOUBLE_EQ(r.at(500 * kStep + 20 * kMs + 2 * kStep), kWin - 2);
}

// ---------------------------------------------------------------- the scroll in the control

TEST_F(StopNameStripTest, BoardStaysEmptyForTheWaitThenTheNameRises)
{
    ctl->setScrollSpeed(200);
    ctl->setScrollPauseMs(1500);
    ctl->setStopName(kSeven);
    ASSERT_TRUE(ctl->scrolling());
    EXPECT_EQ(timer()->interval(), 1500) << "one wake-up at the end of the pause";
    at(1499 * kMs);
    EXPECT_EQ(ctl->stripTopPixel(), kWin);
    expectBoardBlank();

    at(1500 * kMs + 40 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 40);
    EXPECT_EQ(timer()->interval(), StopNameStrip::kFrameMs);
    EXPECT_EQ(timer()->timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(timer()->isActive());
    expectBoardShowsStrip();
    EXPECT_GT(countColour(board(*ctl), oleToColor(ctl->dotColor()).rgb()), 0);

    at(1500 * kMs + 300 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 300);
    expectBoardShowsStrip();

    // Pass over: the board is empty through the next pause.
    at(1500 * kMs + 608 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin);
    expectBoardBlank();
    at(1500 * kMs + 608 * kStep + 1499 * kMs);
    EXPECT_EQ(ctl->stripTopPixel(), kWin);
    at(1500 * kMs + 608 * kStep + 1500 * kMs + 5 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 5);
}

TEST_F(StopNameStripTest, PositionAtTheConsoleSpeedIsFortyPixelsASecond)
{
    ctl->setScrollSpeed(1);
    ctl->setScrollPauseMs(0);
    ctl->setStopName(kSeven);
    at(2 * kSec);
    EXPECT_NEAR(ctl->stripTop(), kWin - 80.0, 0.005 + 1e-9);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 80);
}

TEST_F(StopNameStripTest, ZeroSpeedIsWrittenAsOne)
{
    ctl->setScrollSpeed(0);
    ctl->setScrollPauseMs(100);
    ctl->setStopName(kSeven);
    at(50 * kMs);
    EXPECT_EQ(ctl->scrollSpeed(), 0);
    at(100 * kMs + kSec);
    EXPECT_EQ(ctl->scrollSpeed(), 1);
    EXPECT_NEAR(ctl->stripTop(), kWin - 40.0, 0.005 + 1e-9);
}

TEST_F(StopNameStripTest, SpeedWrittenDuringAScrollTakesEffectAtTheNextSteps)
{
    ctl->setScrollSpeed(200);
    ctl->setScrollPauseMs(0);
    ctl->setStopName(kSeven);
    at(100 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 100);
    ctl->setScrollSpeed(600);
    at(110 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 130);
}

TEST_F(StopNameStripTest, ShortNameStopsARunningScrollAndStandsStill)
{
    ctl->setScrollSpeed(200);
    ctl->setScrollPauseMs(0);
    ctl->setStopName(kSeven);
    at(100 * kStep);
    ASSERT_EQ(ctl->stripTopPixel(), kWin - 100);

    ctl->setStopName(QStringLiteral("市役所"));
    EXPECT_FALSE(ctl->scrolling());
    EXPECT_FALSE(timer()->isActive()) << "no frames while the strip stands still";
    EXPECT_EQ(ctl->stripTopPixel(), 0);
    at(10 * kSec);
    EXPECT_EQ(ctl->stripTopPixel(), 0);
    EXPECT_TRUE(ctl->strip()
                == expectedStrip(192,
                                 {{QStringLiteral("市"), 16}, {QStringLiteral("役"), 80}, {QStringLiteral("所"), 144}},
                                 ctl->backColor(), ctl->dotColor()));
    expectBoardShowsStrip();
}

TEST_F(StopNameStripTest, LongNameReplacesARunningScrollStartingWithThePause)
{
    ctl->setScrollSpeed(200);
    ctl->setScrollPauseMs(500);
    ctl->setStopName(kSeven);
    at(500 * kMs + 250 * kStep);
    ASSERT_EQ(ctl->stripTopPixel(), kWin - 250);

    const qint64 t2 = 500 * kMs + 250 * kStep;
    ctl->setStopName(kEight);
    EXPECT_TRUE(ctl->scrolling());
    EXPECT_EQ(ctl->strip().height(), 256);
    EXPECT_EQ(ctl->stripTopPixel(), kWin);
    at(t2 + 499 * kMs);
    EXPECT_EQ(ctl->stripTopPixel(), kWin) << "the new name's own pause";
    expectBoardBlank();
    at(t2 + 500 * kMs + 7 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 7);
    // The pass of 192 + 256 + 192 px ends on the new strip's height.
    at(t2 + 500 * kMs + 639 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 639);
    at(t2 + 500 * kMs + 640 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin);
    EXPECT_EQ(ctl->scroll().phase(), StripScroll::Phase::Pausing);
}

TEST_F(StopNameStripTest, EmptyTextDuringAScrollKeepsTheBlankStripMoving)
{
    ctl->setScrollSpeed(200);
    ctl->setScrollPauseMs(300);
    ctl->setStopName(kSeven);
    at(300 * kMs + 100 * kStep);
    ASSERT_EQ(ctl->stripTopPixel(), kWin - 100);

    ctl->setStopName(QString());
    EXPECT_TRUE(ctl->scrolling());
    EXPECT_EQ(ctl->stripTopPixel(), 0);
    EXPECT_EQ(ctl->strip().height(), 224) << "the blank strip keeps its length";
    EXPECT_TRUE(ctl->strip() == expectedStrip(224, {}, ctl->backColor(), ctl->dotColor()));
    expectBoardBlank();

    at(300 * kMs + 110 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 110) << "moving on from where the scroll was";
    at(300 * kMs + 608 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin);
    EXPECT_EQ(ctl->scroll().phase(), StripScroll::Phase::Pausing) << "pauses included";
    at(300 * kMs + 608 * kStep + 300 * kMs + 3 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 3);
    expectBoardBlank();

    ctl->setStopName(QStringLiteral("駅"));
    EXPECT_FALSE(ctl->scrolling());
    EXPECT_EQ(ctl->stripTopPixel(), 0);
}

// Counts the paint events of a widget and the timeouts of a timer.
class WakeCounter : public QObject {
public:
    WakeCounter(QWidget* widget, QTimer* timer) : widget_(widget)
    {
        widget->installEventFilter(this);
        connect(timer, &QTimer::timeout, this, [this] { ++ticks; });
    }
    int paints = 0;
    int ticks = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == widget_ && e->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    QWidget* widget_;
};

// Runs the event loop for `ms` of real time, so the control's own timer fires as it is set.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Moving a strip that shows nothing changes no pixel of the board: the blank
// strip of a display clear goes on with the scroll but is not painted and does
// not wake the control, and a name that has left the opening is not painted
// until it comes back.
TEST_F(StopNameStripTest, AStripWhosePictureCannotChangeIsNotRepainted)
{
    struct Row {
        const char* what;
        bool blank;        // the name is cleared mid-scroll
        qint64 from, to;   // steps of the pass (after the first pause) run through
        bool timerSleeps;  // no frames at all while it lasts
    };
    const Row rows[] = {
        {"the blank strip of a display clear, through a pass end and the pause", true, 100, 608 + 2400 + 300, true},
        {"the name above the opening, in the blank stretch of its pass", false, 192 + 224 + 2, 608 - 1, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        makeControl();
        ctl->setScrollSpeed(200); // a pixel a step
        ctl->setScrollPauseMs(300);
        ctl->setStopName(kSeven);
        at(300 * kMs + r.from * kStep);
        if (r.blank)
            ctl->setStopName(QString());
        QCoreApplication::processEvents(); // the frame that got it there
        WakeCounter counter(ctl.get(), timer());

        // The fake clock moves on 8 steps (1 ms) a frame while the real event loop runs.
        for (qint64 step = r.from; step <= r.to; step += 8) {
            now = origin + 300 * kMs + step * kStep;
            runEventLoopFor(2);
        }
        ctl->advance(); // wherever the frames left it
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.paints, 0) << "repainted a picture that did not change";
        if (r.timerSleeps) {
            EXPECT_EQ(counter.ticks, 0) << "woken while nothing could show";
            EXPECT_FALSE(timer()->isActive());
        }
        EXPECT_TRUE(ctl->scrolling()) << "the scroll itself goes on";
        expectBoardBlank();

        // The next name is painted and scrolls as ever.
        ctl->setScrollPauseMs(0);
        ctl->setStopName(kEight);
        EXPECT_TRUE(timer()->isActive());
        QCoreApplication::processEvents();
        at(300 * kMs + (r.to + 100) * kStep);
        QCoreApplication::processEvents();
        EXPECT_GT(counter.paints, 0);
        expectBoardShowsStrip();
    }
}

TEST_F(StopNameStripTest, TimerRunsOnlyWhileAScrollIsInProgress)
{
    EXPECT_FALSE(timer()->isActive());
    ctl->setStopName(QStringLiteral("駅前"));
    EXPECT_FALSE(timer()->isActive());
    ctl->setScrollPauseMs(0);
    ctl->setStopName(kSeven);
    EXPECT_TRUE(timer()->isActive());
    ctl->setStopName(QStringLiteral("A"));
    EXPECT_FALSE(timer()->isActive());
}

TEST_F(StopNameStripTest, RealTimerMovesTheNameAtFortyPixelsASecond)
{
    StopNameStrip live; // its own monotonic clock
    live.setScrollSpeed(1);
    live.setScrollPauseMs(0);
    live.show();
    QElapsedTimer wall;
    wall.start();
    live.setStopName(kSeven);
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const double moved = kWin - live.stripTop();
    EXPECT_GT(moved, 0.0) << "the frame timer drives the scroll";
    EXPECT_LE(moved, 40.0 * elapsed + 0.01);
    EXPECT_GE(moved, 40.0 * (elapsed - 0.2)) << "frames kept up with the clock";
}

// ---------------------------------------------------------------- names set while setStopName yields

TEST_F(StopNameStripTest, NameSetDuringTheFirstYieldWins)
{
    ctl->setScrollPauseMs(0);
    // Runs inside the first yield of the call below.
    QMetaObject::invokeMethod(
        ctl.get(), [this] { ctl->setStopName(kSeven); }, Qt::QueuedConnection);
    ctl->setStopName(QStringLiteral("駅"));
    EXPECT_TRUE(ctl->scrolling());
    EXPECT_EQ(ctl->strip().height(), 224);
    EXPECT_EQ(ctl->stripTopPixel(), kWin);
}

TEST_F(StopNameStripTest, NameSetDuringTheSecondYieldWinsWithItsOwnScrollState)
{
    struct Case {
        QString outer;
        QString inner;
        bool innerScrolls;
        int innerHeight;
    };
    for (const Case& c : {Case{QStringLiteral("駅"), kSeven, true, 224},
                          Case{kEight, QStringLiteral("市役所"), false, 192}}) {
        ctl->setStopName(QString());
        ctl->setStopName(QStringLiteral("A"));
        ctl->setScrollPauseMs(0);
        bool ranInside = false;
        // The first yield posts the handler that runs in the second one.
        QMetaObject::invokeMethod(
            ctl.get(),
            [&] {
                QMetaObject::invokeMethod(
                    ctl.get(),
                    [&] {
                        ranInside = true;
                        ctl->setStopName(c.inner);
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        ctl->setStopName(c.outer);
        ASSERT_TRUE(ranInside);
        EXPECT_EQ(ctl->scrolling(), c.innerScrolls) << c.inner.toStdString();
        EXPECT_EQ(ctl->strip().height(), c.innerHeight);
        EXPECT_EQ(ctl->stripTopPixel(), c.innerScrolls ? kWin : 0);
    }
}

TEST_F(StopNameStripTest, FramesWhileANameIsBeingSetDoNotMoveIt)
{
    ctl->setScrollSpeed(200);
    ctl->setScrollPauseMs(0);
    ctl->setStopName(kSeven);
    at(100 * kStep);
    ASSERT_EQ(ctl->stripTopPixel(), kWin - 100);

    // A frame falls inside the second yield of the call that sets a short name:
    // the old scroll must not show the new name at its scrolling position.
    int topInFrame = -1;
    QMetaObject::invokeMethod(
        ctl.get(),
        [&] {
            QMetaObject::invokeMethod(
                ctl.get(),
                [&] {
                    at(200 * kStep);
                    topInFrame = ctl->stripTopPixel();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    ctl->setStopName(QStringLiteral("駅"));
    EXPECT_EQ(topInFrame, 0);
    EXPECT_EQ(ctl->stripTopPixel(), 0);
    EXPECT_FALSE(ctl->scrolling());
}

// ---------------------------------------------------------------- very long names

TEST_F(StopNameStripTest, VeryLongNameIsCutToAThousandCells)
{
    QString name;
    for (int i = 0; i < 1500; ++i)
        name += (i % 2) ? QStringLiteral("駅") : QStringLiteral("前");
    ctl->setScrollPauseMs(0);
    ctl->setStopName(name);
    ASSERT_TRUE(ctl->scrolling());
    EXPECT_EQ(ctl->strip().height(), 32000);
    // The last cell that fits is drawn where the table puts it.
    const Dot16Cell ekiCell = dot16::patternOf(QStringLiteral("駅"), 0, false);
    QImage last = ctl->strip().copy(0, 31968, StopNameStrip::kStripWidth, 32);
    QImage want(StopNameStrip::kStripWidth, 32, QImage::Format_RGB32);
    want.fill(oleToColor(ctl->backColor()));
    dot16::drawPiece(want, 2, 0, QStringLiteral("駅"), 0, false, oleToColor(ctl->dotColor()).rgb());
    ASSERT_NE(ekiCell, Dot16Cell{});
    EXPECT_TRUE(last == want);

    // A far longer name gives the same strip: the cells past the cap are not drawn.
    const QImage capped = ctl->strip();
    QString huge = name;
    while (huge.size() < 60'000)
        huge += name;
    ctl->setStopName(huge);
    EXPECT_EQ(ctl->strip().height(), 32000);
    EXPECT_TRUE(ctl->strip() == capped);

    // And it scrolls like any other: one pass is 192 + 32000 + 192 px.
    ctl->setScrollSpeed(2000);
    at(10 * kStep);
    EXPECT_EQ(ctl->stripTopPixel(), kWin - 100);
}

TEST_F(StopNameStripTest, PiecesOfALongNameAreThoseOfTheWholeText)
{
    // Half-width characters before full-width ones (pieces that split a
    // character), half-width kana, characters of two UTF-16 units, characters
    // the code page lacks and a stray surrogate, over many stretches of text.
    QString name;
    for (int k = 0; k < 6; ++k) {
        name += QStringLiteral("A駅ｱBC") + QString::fromUcs4(U"\U0001F68C") + QStringLiteral("前");
        name += QChar(0xD800);
        name += QStringLiteral("X漢字テスト12ー3abc") + QString::fromUcs4(U"\U00020BB7");
        name += QStringLiteral("Ä€駅前広場東口行きバス停留所ＡＢ");
    }
    const qint64 bytes = companion::byteLength(name);
    const int n = int(bytes / 2);
    ASSERT_GE(n, 7);
    ASSERT_LE(n, StopNameStrip::kMaxCells);
    Cells cells;
    for (int i = 1; i <= (bytes + 1) / 2; ++i)
        cells.push_back({companion::midBytes(name, 2 * i - 1, 2), 32 * (i - 1)});
    ctl->setStopName(name);
    ASSERT_EQ(ctl->strip().height(), 32 * n);
    EXPECT_TRUE(ctl->strip() == expectedStrip(32 * n, cells, ctl->backColor(), ctl->dotColor()));
}

TEST_F(StopNameStripTest, CapHoldsForCharactersOfTwoUnitsAndOneByte)
{
    // Characters outside the BMP are two UTF-16 units but one byte ("?") each:
    // the thousandth cell still gets the two bytes of its pair.
    const QString emoji = QString::fromUcs4(U"\U0001F68C");
    QString name;
    for (int i = 0; i < 5000; ++i)
        name += emoji;
    const QString pair = QStringLiteral("??");
    ASSERT_NE(dot16::patternOf(pair, 0, false), Dot16Cell{});
    ctl->setStopName(name);
    EXPECT_EQ(ctl->strip().height(), 32000);
    QImage want(StopNameStrip::kStripWidth, 32, QImage::Format_RGB32);
    want.fill(oleToColor(ctl->backColor()));
    dot16::drawPiece(want, 2, 0, pair, 0, false, oleToColor(ctl->dotColor()).rgb());
    EXPECT_TRUE(ctl->strip().copy(0, 31968, StopNameStrip::kStripWidth, 32) == want);
}

} // namespace

// ---------------------------------------------------------------- the LED look

TEST_F(StopNameStripTest, LedLookShowsTheUnlitDotsDimlyAndNothingElseChanges)
{
    EXPECT_FALSE(ctl->ledLook()) << "off by default";
    const QRgb back = oleToColor(ctl->backColor()).rgb();
    const QRgb lit = oleToColor(ctl->dotColor()).rgb();
    const QRgb dim = ctl->unlitDotColor();
    ASSERT_NE(dim & 0xFFFFFF, back & 0xFFFFFF);
    ASSERT_NE(dim & 0xFFFFFF, lit & 0xFFFFFF);

    for (const QString& name : {QString(), QStringLiteral("駅前"), kSeven}) {
        SCOPED_TRACE(name.toStdString());
        ctl->setStopName(name);
        if (ctl->scrolling())
            at(1600 * kMs); // the pause is over and the name is rising
        expectBoardShowsStrip(); // LED off: the board as it always was
        const QImage plain = board(*ctl);

        ctl->setLedLook(true);
        ASSERT_EQ(ctl->stripTopPixel() % StopNameStrip::kDotPitch, 0);
        const QImage led = board(*ctl);
        int dimDots = 0, litDots = 0, mismatches = 0;
        for (int y = 0; y < StopNameStrip::kHeight; ++y) {
            for (int x = 0; x < StopNameStrip::kWidth; ++x) {
                const bool dotPlace = y % 2 == 0 && x >= 2 && x <= 32 && x % 2 == 0;
                const QRgb was = plain.pixel(x, y) & 0xFFFFFF;
                QRgb want = was;
                if (dotPlace && was == (back & 0xFFFFFF))
                    want = dim & 0xFFFFFF;
                mismatches += (led.pixel(x, y) & 0xFFFFFF) != want;
                dimDots += dotPlace && want == (dim & 0xFFFFFF);
                litDots += dotPlace && was == (lit & 0xFFFFFF);
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(dimDots + litDots, 16 * 96) << "every dot of the board is either lit or dim";
        EXPECT_GT(dimDots, 0);
        if (!name.isEmpty()) {
            EXPECT_GT(litDots, 0) << "the name still shows";
        }

        ctl->setLedLook(false);
        EXPECT_EQ(board(*ctl), plain) << "off again, as before";
    }
}

TEST_F(StopNameStripTest, LedLookScrollsByWholeDots)
{
    for (bool led : {false, true}) {
        SCOPED_TRACE(led);
        makeControl();
        ctl->setLedLook(led);
        ctl->setScrollSpeed(3); // 0.12 px a millisecond: many frames fall between pixels
        ctl->setStopName(kSeven);
        int odd = 0, frames = 0;
        std::vector<int> tops;
        for (qint64 t = 1500 * kMs; t < 4000 * kMs; t += 7 * kMs) {
            at(t);
            ++frames;
            odd += ctl->stripTopPixel() % 2 != 0;
            if (tops.empty() || tops.back() != ctl->stripTopPixel())
                tops.push_back(ctl->stripTopPixel());
        }
        ASSERT_GT(tops.size(), 50u) << "the name moved";
        if (led) {
            EXPECT_EQ(odd, 0) << "never between two rows of dots";
            for (size_t i = 1; i < tops.size(); ++i)
                EXPECT_EQ(tops[i - 1] - tops[i], 2) << "one dot at a time, none skipped";
            // The board's lit dots stay on the dot rows.
            const QImage b = board(*ctl);
            for (int y = 1; y < b.height(); y += 2)
                for (int x = 0; x < b.width(); ++x)
                    ASSERT_EQ(b.pixel(x, y) & 0xFFFFFF, oleToColor(ctl->backColor()).rgb() & 0xFFFFFF) << x << "," << y;
        } else {
            EXPECT_GT(odd, frames / 4) << "without the LED look the name moves pixel by pixel";
        }
    }
}
