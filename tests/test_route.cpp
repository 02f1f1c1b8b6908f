// SPDX-License-Identifier: GPL-3.0-or-later
// Driving the display through the console: route entry, route set with its
// reset, composition, stepping, display clear and the panel commands.
#include "FileFaults.h"
#include "TestSupport.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "formats/RouteData.h"
#include "formats/Hy3.h"
#include "platform/Platform.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "sound/SoundChannels.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>

using SoundChannels::Channel;

namespace {
// Stop k of a test route: name, ticket number k, column i = 100 k + i.
hy3::Record stop(int k, const QString& name)
{
    std::array<std::int16_t, hy3::kColumns> columns{};
    for (int i = 0; i < hy3::kColumns; ++i)
        columns[size_t(i)] = std::int16_t(100 * k + i + 1);
    return *hy3::makeRecord(name, std::int16_t(k), columns);
}

// A stop name the strip tells apart from every other: two kanji of their own
// and 前, three cells that all show. (Names such as 停留所2 and 停留所3 draw
// the same three cells: the digit falls below the strip.) `first` shifts the
// names, so that two routes of one test share none.
QString stopName(int k, int first = 0)
{
    static const QString kanji = QStringLiteral("東西南北中本新大小上下山川田村森林石松竹");
    const int at = (first + k - 1) % (20 * 20);
    return QString(kanji[at / 20]) + kanji[at % 20] + QStringLiteral("前");
}

std::vector<hy3::Record> route(int stops, int first = 0)
{
    std::vector<hy3::Record> r;
    for (int k = 1; k <= stops; ++k)
        r.push_back(stop(k, stopName(k, first)));
    return r;
}

// A click as the user's press and release, queued: it runs at the next yield.
void postClick(QAbstractButton* b)
{
    const QPointF at = QRectF(b->rect()).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(b, new QMouseEvent(t, at, b->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier));
    }
}
} // namespace

class RouteTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        prog->start();
        c = &prog->console();
        f = &prog->panel();
        o = &prog->options();
        o->routeFolder.pathEdit->setText(dir.path());
        o->onOkClicked();
    }

    void writeRoute(const QString& file, const std::vector<hy3::Record>& records)
    {
        writeBytes(file, hy3::write(records));
    }
    void writeBytes(const QString& file, const QByteArray& bytes)
    {
        QFile out(dir.filePath(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    void key(const char* keys) // '系' 10, '区' 11 are written 'R' and 'S'
    {
        for (const char* p = keys; *p; ++p)
            c->keypadKeys[size_t(*p == 'R' ? 10 : *p == 'S' ? 11 : *p - '0')]->click();
    }
    void setRoute(const char* routeDigits, const char* section)
    {
        c->keypadKeys[10]->click();
        key(routeDigits);
        c->keypadKeys[11]->click();
        key(section);
        c->keypadResetButton->click();
    }
    DigitValue cell(int i) { return f->fareCells[size_t(i)]->value(); }
    // The strip shows exactly what a fresh strip shows for this name.
    bool stripShows(const QString& name)
    {
        return stripShowsAlone(*f->stopNameStrip, name);
    }
    // The panel shows stop k of a test route whole: its fares in every cell
    // from the section up and, on the strip, the name the table holds for it.
    void expectShowsStop(int k, const QString& name, int section)
    {
        std::string others;
        for (int i = section; i <= 24; ++i)
            if (!(cell(i) == DigitValue(100 * k + i)))
                others += " " + std::to_string(i);
        EXPECT_EQ(others, "") << "cells that do not show stop " << k << "'s fares";
        EXPECT_EQ(data().fareRecord(k).stopName, name);
        EXPECT_TRUE(stripShows(name)) << "the strip does not show " << name.toStdString();
    }
    void expectBlankPanel()
    {
        for (int i = 1; i <= 24; ++i)
            EXPECT_TRUE(cell(i) == DigitValue(QString())) << "cell " << i;
        EXPECT_TRUE(stripShows(QString())) << "a name stands on the cleared panel";
    }
    RouteData& data() { return prog->route(); }

    QTemporaryDir dir;
    ConsoleWindow* c = nullptr;
    PanelWindow* f = nullptr;
    OptionsWindow* o = nullptr;
};

struct KeyRow {
    const char* keys;
    const char* route;
    const char* section;
};

TEST_F(RouteTest, KeypadFillsRouteAndSection)
{
    const KeyRow rows[] = {
        {"12", "", "12"},            // digits before any mode key go to the section
        {"R123456", "12345", ""},    // the sixth route digit only clicks
        {"S4567", "", "456"},        // the fourth section digit only clicks
        {"R12R3", "3", ""},          // 系統 again empties the route
        {"R12S7R", "", "7"},         // 系統 empties the route even when already there
        {"R007S0", "007", "0"},
    };
    for (const KeyRow& r : rows) {
        SCOPED_TRACE(r.keys);
        c->keyedRoute->clear();
        c->keyedSection->clear();
        c->keypadTarget = ConsoleWindow::KeypadTarget::Section;
        key(r.keys);
        EXPECT_EQ(c->keyedRoute->text(), QString::fromUtf8(r.route));
        EXPECT_EQ(c->keyedSection->text(), QString::fromUtf8(r.section));
    }
}

TEST_F(RouteTest, RouteSetRunsTheResetAndShowsTheStartingStop)
{
    writeRoute(QStringLiteral("7.hy3"), route(10));
    setRoute("007", "3");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(slept, std::vector<int>{3000}) << "the three-second reset, on the test clock";
    EXPECT_EQ(data().routeNumber, QStringLiteral("007"));
    EXPECT_EQ(data().section, 3);
    EXPECT_EQ(data().stopIndex, 2);
    EXPECT_EQ(data().stopCount, 10);
    EXPECT_TRUE(c->stepBackButton->isEnabled());
    EXPECT_TRUE(c->stepForwardButton->isEnabled());
    EXPECT_TRUE(c->clearDisplayButton->isEnabled());
    EXPECT_TRUE(cell(1) == DigitValue(0)) << "below the section: the reset's 0";
    EXPECT_TRUE(cell(2) == DigitValue(0));
    EXPECT_TRUE(cell(3) == DigitValue(303)) << "stop 3, column 3";
    EXPECT_TRUE(cell(24) == DigitValue(324));
    EXPECT_TRUE(stripShows(stopName(3)));
    EXPECT_EQ(c->routeSetDate, QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));

    // The fixed date option takes Label10's caption.
    o->fixedDateChoice->setChecked(true);
    o->fixedDateLabel->setText(QStringLiteral("2009/03/05"));
    o->onOkClicked();
    c->keypadResetButton->click();
    EXPECT_EQ(c->routeSetDate, QStringLiteral("2009/03/05"));
    EXPECT_EQ(slept.size(), 2u) << "every route set runs the whole reset";
}

TEST_F(RouteTest, ListPanelReadsTheFileWithoutLeadingZeros)
{
    writeRoute(QStringLiteral("12.hy3"), route(5));
    const int routeDigits[5] = {0, 0, 0, 1, 2};
    for (int i = 0; i < 5; ++i)
        c->routeDigitLists[size_t(i)]->setCurrentRow(routeDigits[i]);
    c->sectionDigitLists[2]->setCurrentRow(2); // section lists 0 and 1 unselected: "0"
    c->listResetButton->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(data().routeNumber, QStringLiteral("00012"));
    EXPECT_EQ(data().section, 2);
    EXPECT_EQ(data().stopCount, 5);
}

TEST_F(RouteTest, SectionIsClampedIntoOneTo300)
{
    // A full table: every section the clamp gives is below its count.
    writeRoute(QStringLiteral("1.hy3"), route(301));
    const std::pair<const char*, int> rows[] = {{"0", 1}, {"", 1}, {"301", 300}, {"999", 300}, {"2", 2}};
    for (auto [section, expected] : rows) {
        SCOPED_TRACE(section);
        setRoute("1", section);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(data().section, expected);
        EXPECT_EQ(data().stopIndex, expected - 1);
    }
}

struct FailRow {
    const char* name;
    const char* section;
    const char* message;
};

TEST_F(RouteTest, RefusedRoutesKeepThePreviousRoute)
{
    writeRoute(QStringLiteral("1.hy3"), route(6));
    o->showRouteNumberCheck->setChecked(true); // the route number into cell 1, below the section
    o->routeNumberCellList->setCurrentIndex(0);
    o->onOkClicked();
    setRoute("1", "2");
    ASSERT_TRUE(boxes.empty());
    c->stepForwardButton->click(); // stop 3

    writeRoute(QStringLiteral("2.hy3"), {});
    writeRoute(QStringLiteral("3.hy3"), route(4, 50));
    QByteArray cut = hy3::write(route(3, 50));
    cut.chop(10);
    writeBytes(QStringLiteral("4.hy3"), cut);
    writeRoute(QStringLiteral("8.hy3"), route(20, 50));
    // Files that are no route file, each refused at once: a pipe, a link to
    // /dev/zero, a sparse file of 3 GB.
    filefaults::FifoWatchdog fifo(dir.filePath(QStringLiteral("10.hy3")));
    ASSERT_TRUE(fifo.created());
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("11.hy3"))));
    ASSERT_TRUE(filefaults::makeSparseFile(dir.filePath(QStringLiteral("13.hy3")), 3LL * 1024 * 1024 * 1024));
    const FailRow rows[] = {
        {"2", "1", "指定した系統はデータの数が0(未登録)の可能性があります..."},
        {"3", "4", "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい."},
        // A missing file: its path on a second line, so a wrong folder shows at once.
        {"5", "1", "指定した系統のデータがありません...\r\n  %1"},
        {"5", "5", "指定した系統のデータがありません...\r\n  %1"},
        {"4", "1", "ファイルにこれ以上データがありません。"},
        {"10", "1", "パス名が無効です。"},
        {"11", "1", "パス名が無効です。"},
        {"13", "1", "メモリが不足しています。"},
        // A refused file with more stops than the loaded route, and a section above the cells.
        {"8", "25", "指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい."},
    };
    for (const FailRow& r : rows) {
        SCOPED_TRACE(std::string(r.name) + "-" + r.section);
        boxes.clear();
        answers = {QStringLiteral("OK")};
        setRoute(r.name, r.section);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  QString::fromUtf8(r.message)
                      .replace(QStringLiteral("%1"), dir.filePath(QString::fromUtf8(r.name) + QStringLiteral(".hy3"))));
        EXPECT_EQ(boxes[0].title, QStringLiteral("タブリノDor4"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(slept.size(), 1u) << "no reset ran";
        // The run is exactly as it was: route, section, count, stop and table.
        EXPECT_EQ(data().routeNumber, QStringLiteral("1"));
        EXPECT_EQ(data().section, 2);
        EXPECT_EQ(data().stopCount, 6);
        EXPECT_EQ(data().stopIndex, 2) << "the run stays at the previous route's stop";
        EXPECT_EQ(data().fareRecord(7).stopName, QString());
        expectShowsStop(3, stopName(3), 2);
        // The next steps compose the loaded route's stops whole, from its own
        // section up, with its own route number.
        c->stepForwardButton->click();
        expectShowsStop(4, stopName(4), 2);
        EXPECT_TRUE(cell(1) == DigitValue(QStringLiteral("1")));
        c->stepBackButton->click();
        expectShowsStop(3, stopName(3), 2);
    }
    EXPECT_FALSE(fifo.hadToUnblock()) << "the route set waited on the pipe";
    // Stepping goes on over the loaded route, up to its own last stop.
    for (int i = 0; i < 10; ++i)
        c->stepForwardButton->click();
    EXPECT_EQ(data().stopIndex, 5) << "the loaded route's last stop, whatever the refused count";
}

TEST_F(RouteTest, RefusedCountLeavesSteppingOnTheLoadedRoute)
{
    writeRoute(QStringLiteral("1.hy3"), route(6));
    setRoute("1", "1");
    writeRoute(QStringLiteral("2.hy3"), {});
    writeBytes(QStringLiteral("3.hy3"), QByteArray("\xFF\xFF", 2)); // N = -1
    writeBytes(QStringLiteral("4.hy3"), QByteArray("\x00\x80", 2)); // N = -32768
    const QString noData = QStringLiteral("指定した系統はデータの数が0(未登録)の可能性があります...");
    const QString noSection = QStringLiteral("指定した区間はデータの数よりも多いです...\r\n  解決法：正しい区間を入力して下さい.");
    const std::pair<const char*, QString> refused[] = {{"2", noData}, {"3", noSection}, {"4", noSection}};
    int at = 1;
    for (const auto& [name, message] : refused) {
        SCOPED_TRACE(name);
        boxes.clear();
        answers = {QStringLiteral("OK")};
        setRoute(name, "1");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, message);
        c->stepForwardButton->click();
        ++at;
        EXPECT_EQ(data().stopIndex, at - 1);
        expectShowsStop(at, stopName(at), 1);
    }
    c->stepForwardButton->click();
    c->stepForwardButton->click();
    EXPECT_EQ(data().stopIndex, 5) << "up to the loaded route's last stop, and no further";
}

TEST_F(RouteTest, MoreThan301StopsAreRefusedAndTheRunKeepsItsRoute)
{
    writeRoute(QStringLiteral("1.hy3"), route(6));
    setRoute("1", "2");
    c->stepForwardButton->click(); // stop 3
    writeRoute(QStringLiteral("9.hy3"), route(303, 100));
    answers = {QStringLiteral("OK")};
    setRoute("9", "3");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("インデックスが有効範囲にありません。"));
    EXPECT_EQ(slept.size(), 1u) << "no reset ran";
    EXPECT_EQ(data().stopCount, 6);
    EXPECT_EQ(data().stopIndex, 2);
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(data().fareRecord(k).stopName, stopName(k)) << "row " << k << " holds the refused route";
    EXPECT_EQ(data().fareRecord(7).stopName, QString());
    EXPECT_EQ(data().fareRecord(301).stopName, QString());
    expectShowsStop(3, stopName(3), 2);
    c->stepForwardButton->click();
    expectShowsStop(4, stopName(4), 2);
}

TEST_F(RouteTest, MoreThan301StopsAsTheFirstRouteLoadNothing)
{
    writeRoute(QStringLiteral("9.hy3"), route(303));
    answers = {QStringLiteral("OK")};
    setRoute("9", "300");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("インデックスが有効範囲にありません。"));
    EXPECT_EQ(data().stopCount, 0);
    EXPECT_EQ(data().stopIndex, 0);
    EXPECT_EQ(data().fareRecord(1).stopName, QString());
    EXPECT_FALSE(c->stepForwardButton->isEnabled());
}

TEST_F(RouteTest, SteppingStopsAtBothEndsAndComposesEachStop)
{
    writeRoute(QStringLiteral("1.hy3"), route(3));
    setRoute("1", "1");
    c->stepBackButton->click();
    EXPECT_EQ(data().stopIndex, 0) << "nothing before the first stop";
    c->stepForwardButton->click();
    c->stepForwardButton->click();
    EXPECT_EQ(data().stopIndex, 2);
    EXPECT_TRUE(cell(1) == DigitValue(301));
    EXPECT_TRUE(stripShows(stopName(3)));
    c->stepForwardButton->click();
    EXPECT_EQ(data().stopIndex, 2) << "nothing after the last stop";
    c->stepBackButton->click();
    EXPECT_EQ(data().stopIndex, 1);
    EXPECT_TRUE(cell(5) == DigitValue(205));
}

TEST_F(RouteTest, InfoDigitsOverwriteInTheirOrderAndLateNightDoubles)
{
    std::vector<hy3::Record> r = route(4);
    r[1].columns[0] = -1;    // stop 2, column 1
    r[1].columns[1] = 0;     // column 2
    r[1].columns[2] = 20000; // column 3: doubled beyond 16 bits
    writeRoute(QStringLiteral("12.hy3"), r);
    c->lateNightFareCheck->setChecked(true);
    setRoute("00012", "1");
    c->stepForwardButton->click(); // stop 2
    EXPECT_TRUE(cell(1) == DigitValue(-1)) << "-1 stays -1";
    EXPECT_TRUE(cell(2) == DigitValue(0));
    EXPECT_TRUE(cell(3) == DigitValue(40000)) << "the true doubled fare";
    EXPECT_TRUE(cell(4) == DigitValue(2 * 204));

    o->showStopNumberCheck->setChecked(true); // order number into cell 6
    o->stopNumberCellList->setCurrentIndex(5);
    o->showTicketNumberCheck->setChecked(true); // ticket number into cell 7
    o->ticketNumberCellList->setCurrentIndex(6);
    o->showRouteNumberCheck->setChecked(true); // route number into cell 6 too: it wins
    o->routeNumberCellList->setCurrentIndex(5);
    o->showColumnValueCheck->setChecked(true); // column 100 into cell 8, not doubled
    o->valueColumnList->setCurrentIndex(99);
    o->columnValueCellList->setCurrentIndex(7);
    o->onOkClicked();
    c->showStop(2);
    EXPECT_TRUE(cell(6) == DigitValue(QStringLiteral("00012")));
    EXPECT_TRUE(cell(7) == DigitValue(2));
    EXPECT_TRUE(cell(8) == DigitValue(300));
    o->showRouteNumberCheck->setChecked(false);
    o->countStopsFromZeroCheck->setChecked(true); // count from 0
    o->onOkClicked();
    c->showStop(1);
    EXPECT_TRUE(cell(6) == DigitValue(0));
    EXPECT_TRUE(slept.size() == 1u);
}

TEST_F(RouteTest, ClearAndRestore)
{
    writeRoute(QStringLiteral("1.hy3"), route(4));
    setRoute("1", "3");
    c->clearDisplayButton->click();
    EXPECT_FALSE(c->stepBackButton->isEnabled());
    EXPECT_FALSE(c->digitListPanel->isEnabled());
    EXPECT_FALSE(c->keypadPanel->isEnabled());
    EXPECT_FALSE(c->scrollFrame->isEnabled());
    EXPECT_FALSE(c->tapeFrame->isEnabled());
    EXPECT_TRUE(c->backlightButtons[1]->isEnabled()) << "the backlight stays usable";
    for (int i = 1; i <= 24; ++i)
        EXPECT_TRUE(cell(i) == DigitValue(QString())) << i;
    EXPECT_TRUE(stripShows(QString()));
    EXPECT_FALSE(f->clockTimer->isActive());

    c->clearDisplayButton->click();
    EXPECT_TRUE(c->stepForwardButton->isEnabled());
    EXPECT_TRUE(c->scrollFrame->isEnabled());
    EXPECT_FALSE(c->tapeFrame->isEnabled()) << "announcements unavailable";
    EXPECT_FALSE(f->clockTimer->isActive()) << "the clock is hidden, so it stays off";
    EXPECT_TRUE(cell(2) == DigitValue(QString())) << "below the section stays blank";
    EXPECT_TRUE(cell(3) == DigitValue(303));
    EXPECT_TRUE(stripShows(stopName(3)));
}

// A click made while the console waits (the reset's three seconds, a stepping
// sound played to its end) is held back and runs at the next yield, inside the
// composition of a stop; whatever it does, the panel ends showing one stop
// whole, or the cleared panel.
enum class Queued { StepDuringReset, ClearDuringReset, StepDuringBlockingSound };

class QueuedClickTest : public RouteTest, public ::testing::WithParamInterface<Queued> {
protected:
    // The click is made during the reset's wait.
    void queueDuringReset(QAbstractButton* b)
    {
        platform::setSleeper([this, b](int ms) {
            slept.push_back(ms);
            if (ms == 3000)
                postClick(b);
        });
    }
};

TEST_P(QueuedClickTest, PanelEndsShowingOneStopWhole)
{
    writeRoute(QStringLiteral("1.hy3"), route(5));
    setRoute("1", "1");
    expectShowsStop(1, stopName(1), 1);
    switch (GetParam()) {
    case Queued::StepDuringReset:
        queueDuringReset(c->stepForwardButton);
        c->keypadResetButton->click();
        EXPECT_EQ(data().stopIndex, 1);
        expectShowsStop(2, stopName(2), 1);
        break;
    case Queued::ClearDuringReset:
        queueDuringReset(c->clearDisplayButton);
        c->keypadResetButton->click();
        EXPECT_TRUE(c->clearDisplayButton->isChecked());
        expectBlankPanel();
        c->clearDisplayButton->click();
        expectShowsStop(1, stopName(1), 1);
        break;
    case Queued::StepDuringBlockingSound: {
        o->stepSoundAlwaysChoice->setChecked(true);
        o->stepSound.pathEdit->setText(QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/key.wav"));
        o->stepSoundWaitChoice->setChecked(true); // played to its end, then the fares change
        o->onOkClicked();
        int plays = 0;
        SoundChannels::setPlayObserver([&](const QString&, Channel channel, bool) {
            if (channel == Channel::S2 && plays++ == 0)
                postClick(c->stepForwardButton);
        });
        c->stepForwardButton->click();
        SoundChannels::setPlayObserver(nullptr);
        EXPECT_EQ(plays, 2) << "the second click stepped with its own sound";
        EXPECT_EQ(data().stopIndex, 2);
        expectShowsStop(3, stopName(3), 1);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Console, QueuedClickTest,
                         ::testing::Values(Queued::StepDuringReset, Queued::ClearDuringReset,
                                           Queued::StepDuringBlockingSound),
                         [](const ::testing::TestParamInfo<Queued>& info) {
                             switch (info.param) {
                             case Queued::StepDuringReset: return std::string("StepDuringReset");
                             case Queued::ClearDuringReset: return std::string("ClearDuringReset");
                             case Queued::StepDuringBlockingSound: return std::string("StepDuringBlockingSound");
                             }
                             return std::string();
                         });

TEST_F(RouteTest, StopNamesOfTheTestRoutesDrawApart)
{
    // The name checks of these tests rely on this: a wrong stop's name shows.
    std::vector<QImage> drawn;
    for (int k = 1; k <= 8; ++k) {
        StopNameStrip strip;
        strip.setStopName(stopName(k));
        for (const QImage& before : drawn)
            EXPECT_NE(strip.strip(), before) << "stop " << k;
        drawn.push_back(strip.strip());
    }
}

TEST_F(RouteTest, OptionsAppliedWhileClearedLeaveThePanelBlank)
{
    writeRoute(QStringLiteral("1.hy3"), route(4));
    setRoute("1", "3");
    c->clearDisplayButton->click();
    modal::setWindowResponder([&](QWidget*) { o->okButton->click(); }); // OK
    c->optionsButton->click();
    modal::setWindowResponder(nullptr);
    expectBlankPanel();
    c->clearDisplayButton->click();
    expectShowsStop(3, stopName(3), 3);
}

TEST_F(RouteTest, DoubleClickSwapsTheEntryPanelsOnlyWhileTheyAreEnabled)
{
    auto front = [&] {
        return c->children().indexOf(c->keypadPanel) > c->children().indexOf(c->digitListPanel) ? 1 : 0;
    };
    // A double-click on the front panel itself, where none of its controls lies.
    auto doubleClickFront = [&] {
        QGroupBox* panel = front() == 1 ? c->keypadPanel : c->digitListPanel;
        const QPoint spot(4, 100);
        ASSERT_EQ(panel->childAt(spot), nullptr);
        QMouseEvent e(QEvent::MouseButtonDblClick, spot, panel->mapToGlobal(spot), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &e);
    };
    doubleClickFront();
    EXPECT_EQ(front(), 0);
    doubleClickFront();
    EXPECT_EQ(front(), 1);

    writeRoute(QStringLiteral("1.hy3"), route(2));
    setRoute("1", "1");
    c->clearDisplayButton->click(); // cleared: both entry panels rest
    doubleClickFront();
    EXPECT_EQ(front(), 1) << "a resting panel does not swap";
    EXPECT_EQ(c->backPanel, ConsoleWindow::EntryPanel::DigitLists);
    c->clearDisplayButton->click();
    doubleClickFront();
    EXPECT_EQ(front(), 0);
    EXPECT_EQ(c->backPanel, ConsoleWindow::EntryPanel::Keypad);
}

TEST_F(RouteTest, ScrollBarsSetBothStripProperties)
{
    c->scrollSpeedBar->setLogicalValue(500);
    EXPECT_EQ(c->scrollSpeedValue->text(), QStringLiteral("500"));
    EXPECT_EQ(f->stopNameStrip->scrollSpeed(), 500);
    EXPECT_EQ(f->stopNameStrip->scrollPauseMs(), 0);
    c->scrollPauseBar->setLogicalValue(1200);
    EXPECT_EQ(c->scrollPauseValue->text(), QStringLiteral("1200"));
    EXPECT_EQ(f->stopNameStrip->scrollSpeed(), 500);
    EXPECT_EQ(f->stopNameStrip->scrollPauseMs(), 1200);
}

TEST_F(RouteTest, EntryPanelsSwapOnADoubleClick)
{
    auto front = [&] {
        return c->children().indexOf(c->keypadPanel) > c->children().indexOf(c->digitListPanel) ? 1 : 0;
    };
    EXPECT_EQ(front(), 1);
    c->sendPanelToBack(ConsoleWindow::EntryPanel::Keypad);
    EXPECT_EQ(front(), 0);
    EXPECT_EQ(c->backPanel, ConsoleWindow::EntryPanel::Keypad);
    c->sendPanelToBack(ConsoleWindow::EntryPanel::DigitLists);
    EXPECT_EQ(front(), 1);
    EXPECT_EQ(c->backPanel, ConsoleWindow::EntryPanel::DigitLists);
}

TEST_F(RouteTest, SettingsButtonShowsOptionsModallyAndRedrawsTheName)
{
    bool disabledMeanwhile = false;
    modal::setWindowResponder([&](QWidget* w) {
        disabledMeanwhile = !c->isEnabled() && !f->isEnabled() && w->isVisible();
        o->okButton->click(); // OK
    });
    c->optionsButton->click();
    modal::setWindowResponder(nullptr);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(c->isEnabled());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_FALSE(o->isVisible());
    EXPECT_TRUE(stripShows(QString())) << "no route yet: an empty name";
}

TEST_F(RouteTest, VersionTextEndsWithThisYear)
{
    const QString text = c->versionText(2031);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("型番：tabrino"));
    EXPECT_EQ(lines[1], QStringLiteral("バージョン：4.0.0"));
    EXPECT_EQ(lines[2], QString());
    EXPECT_FALSE(lines[3].isEmpty());
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("-2031")));
    EXPECT_EQ(lines[5], QString()) << "the text ends with CR LF";

    QString shown;
    onDialog = [&](QDialog* d) {
        if (auto* t = d->findChild<QPlainTextEdit*>(QStringLiteral("txtVersion")))
            shown = t->toPlainText();
        d->accept();
    };
    c->versionButton->click();
    EXPECT_TRUE(shown.contains(QString::number(QDate::currentDate().year())));
    EXPECT_TRUE(f->isEnabled());
}

TEST_F(RouteTest, BundledFirstRouteLoadsFromTheWorkingFolder)
{
    // As `make run` starts the program: in examples/, with the folder options empty.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(TABRINO_SOURCE_DIR "/examples")));
    o->routeFolder.pathEdit->clear();
    o->onOkClicked();
    setRoute("1", "1");
    QDir::setCurrent(before);
    EXPECT_TRUE(boxes.empty());
    EXPECT_GE(data().stopCount, 12);
    EXPECT_EQ(data().stopIndex, 0);
    EXPECT_FALSE(data().fareRecord(1).stopName.isEmpty());
    EXPECT_TRUE(stripShows(data().fareRecord(1).stopName));
    c->stepForwardButton->click();
    EXPECT_TRUE(cell(1) == DigitValue(int(data().fareRecord(2).column(1))));
    EXPECT_GT(data().fareRecord(2).column(1), 0) << "a fare is owed from the first stop";
}

TEST_F(RouteTest, SteppingSoundComesFromTheStopArrivedAtAndPrecedesTheFares)
{
    std::vector<hy3::Record> r = route(5);
    r[1].columns[99] = 2; // column 100 of stop 2
    r[2].columns[99] = 0; // stop 3: no sound
    r[3].columns[99] = 3;
    r[4].columns[99] = -1;
    writeRoute(QStringLiteral("35.hy3"), r);
    OptionsWindow::SoundRow* rows[] = {&o->stepSound, &o->stepSoundsByValue[0], &o->stepSoundsByValue[1],
                                       &o->stepSoundsByValue[2]};
    for (int i = 7; i <= 10; ++i) {
        const QString path = dir.filePath(QStringLiteral("s%1.wav").arg(i));
        QFile(path).open(QIODevice::WriteOnly);
        rows[i - 7]->pathEdit->setText(path);
    }
    struct Heard {
        QString file;
        SoundChannels::Channel channel;
        bool wait;
        DigitValue cellAtPlay;
    };
    std::vector<Heard> heard;
    SoundChannels::setPlayObserver([&](const QString& f, Channel ch, bool w) {
        heard.push_back({f, ch, w, cell(1)});
    });
    setRoute("35", "1");
    heard.clear();

    o->stepSoundByColumnChoice->setChecked(true); // by column
    o->stepSoundColumnList->setCurrentIndex(99);  // column 100
    o->stepSoundWaitChoice->setChecked(true);     // synchronous
    o->onOkClicked();
    c->stepForwardButton->click();                // to stop 2: value 2
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].file, o->stepSoundsByValue[1].pathEdit->text());
    EXPECT_EQ(heard[0].channel, Channel::S2);
    EXPECT_TRUE(heard[0].wait);
    EXPECT_TRUE(heard[0].cellAtPlay == DigitValue(101)) << "the fares change only after the sound";
    EXPECT_TRUE(cell(1) == DigitValue(201));
    c->stepForwardButton->click(); // stop 3: column holds 0, no sound
    c->stepForwardButton->click(); // stop 4: value 3
    c->stepForwardButton->click(); // stop 5: -1, no sound
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].file, o->stepSoundsByValue[2].pathEdit->text());
    EXPECT_TRUE(cell(1) == DigitValue(501));
    c->stepBackButton->click(); // back to stop 4: chosen from the stop arrived at
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].file, o->stepSoundsByValue[2].pathEdit->text());

    o->stepSoundAlwaysChoice->setChecked(true); // always the one sound, asynchronously
    o->stepSoundOverlapChoice->setChecked(true);
    o->onOkClicked();
    c->stepBackButton->click();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].file, o->stepSound.pathEdit->text());
    EXPECT_FALSE(heard[3].wait);
    SoundChannels::setPlayObserver(nullptr);

    // Keys and lists click on S1 with the key sound, route set with its own.
    const QString keySound = dir.filePath(QStringLiteral("key.wav"));
    QFile(keySound).open(QIODevice::WriteOnly);
    o->resetSound.pathEdit->setText(keySound);
    o->onOkClicked();
    heard.clear();
    SoundChannels::setPlayObserver([&](const QString& f, Channel ch, bool w) { heard.push_back({f, ch, w, {}}); });
    c->keypadKeys[10]->click();
    c->routeDigitLists[0]->setCurrentRow(3);
    c->sectionDigitLists[0]->setCurrentRow(3);
    SoundChannels::setPlayObserver(nullptr);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].file, keySound);
    EXPECT_EQ(heard[0].channel, Channel::S1);
    EXPECT_EQ(heard[1].file, keySound);
    EXPECT_EQ(heard[2].file, o->routeSetSound.pathEdit->text()) << "the section lists click with the route-set sound";
}

// What the panel window has painted for the screen: its backing store, as the
// window system shows it (grabbed as a screenshot would be), the fare cells
// and the strip only (the clock goes on by itself).
class PaintedPanel {
public:
    explicit PaintedPanel(PanelWindow* panel) : panel_(panel) {}
    std::vector<QImage> now() const
    {
        const QImage window = panel_->screen()->grabWindow(panel_->winId()).toImage();
        std::vector<QImage> parts;
        auto add = [&](const QWidget* w) { parts.push_back(window.copy(QRect(w->mapTo(panel_, QPoint()), w->size()))); };
        for (int i = 1; i <= 24; ++i)
            add(panel_->fareCells[size_t(i)]);
        add(panel_->stopNameStrip);
        return parts;
    }

private:
    PanelWindow* panel_;
};

// A sound that does not wait starts once the panel shows what its press did:
// the new stop of a step, the lit reset of a route set. The press is seen,
// then heard, whatever the sound takes to start.
TEST_F(RouteTest, ASoundThatDoesNotWaitStartsOnceThePanelIsPainted)
{
    writeRoute(QStringLiteral("1.hy3"), route(5));
    const QString stepSound = dir.filePath(QStringLiteral("step.wav"));
    const QString routeSetSound = dir.filePath(QStringLiteral("set.wav"));
    for (const QString& s : {stepSound, routeSetSound})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/key.wav"), s));
    o->stepSoundAlwaysChoice->setChecked(true);
    o->stepSoundOverlapChoice->setChecked(true);
    o->stepSound.pathEdit->setText(stepSound);
    o->routeSetSound.pathEdit->setText(routeSetSound);
    o->onOkClicked();
    const PaintedPanel painted(f);
    QCoreApplication::processEvents();
    const std::vector<QImage> blank = painted.now();

    std::vector<std::vector<QImage>> atSound;
    std::vector<int> boxesAtSound;
    SoundChannels::setPlayObserver([&](const QString& file, Channel, bool) {
        if (file == stepSound || file == routeSetSound) {
            atSound.push_back(painted.now());
            boxesAtSound.push_back(int(boxes.size()));
        }
    });
    std::vector<QImage> duringReset;
    platform::setSleeper([&](int ms) {
        slept.push_back(ms);
        if (ms == 3000)
            duringReset = painted.now();
    });
    setRoute("1", "1");
    ASSERT_EQ(atSound.size(), 1u);
    ASSERT_FALSE(duringReset.empty());
    EXPECT_NE(duringReset, blank) << "the reset lights the panel";
    EXPECT_TRUE(atSound[0] == duringReset) << "the route-set sound started before the lit panel was painted";

    QCoreApplication::processEvents();
    const std::vector<QImage> first = painted.now();
    c->stepForwardButton->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(atSound.size(), 2u);
    const std::vector<QImage> second = painted.now();
    EXPECT_NE(second, first) << "the step changes the panel";
    EXPECT_TRUE(atSound[1] == second) << "the step sound started before the new stop was painted";

    // A refused route has nothing to paint: its sound starts before the message.
    answers = {QStringLiteral("OK")};
    setRoute("2", "1");
    SoundChannels::setPlayObserver(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxesAtSound.size(), 3u);
    EXPECT_EQ(boxesAtSound[2], 0) << "the message came before the route-set sound";
}
