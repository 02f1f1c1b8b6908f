// Driving the display through the console: route entry, route set with its
// reset, composition, stepping, display clear and the panel commands.
#include "FileFaults.h"
#include "TestSupport.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "core/DataIo.h"
#include "core/Hy3.h"
#include "core/Platform.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelWindow.h"
#include "settings/OptionsWindow.h"
#include "sound/SoundChannels.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace {
// Stop k of a test route: name, ticket number k, column i = 100 k + i.
hy3::Record stop(int k, const QString& name)
{
    std::array<std::int16_t, hy3::kColumns> cols{};
    for (int i = 0; i < hy3::kColumns; ++i)
        cols[size_t(i)] = std::int16_t(100 * k + i + 1);
    return *hy3::makeRecord(name, std::int16_t(k), cols);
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
        o->Text2[0]->setText(dir.path());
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
            c->CommandButton1[size_t(*p == 'R' ? 10 : *p == 'S' ? 11 : *p - '0')]->click();
    }
    void setRoute(const char* routeDigits, const char* section)
    {
        c->CommandButton1[10]->click();
        key(routeDigits);
        c->CommandButton1[11]->click();
        key(section);
        c->Command1[1]->click();
    }
    DigitValue cell(int i) { return f->Degit[size_t(i)]->Value(); }
    // The strip shows exactly what a fresh strip shows for this name.
    bool stripShows(const QString& name)
    {
        StopNameStrip ref;
        StopNameStrip::SavedProperties p;
        p.dotColor = f->ChimeiCtl->dotColor();
        p.BackColor = f->ChimeiCtl->BackColor();
        p.appearance = f->ChimeiCtl->appearance();
        p.fontMode = f->ChimeiCtl->fontMode();
        ref.loadProperties(p);
        ref.setBackColor(f->ChimeiCtl->BackColor());
        ref.setStopName(name);
        return ref.strip() == f->ChimeiCtl->strip();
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
        EXPECT_EQ(data().FareTable(k).Chimei, name);
        EXPECT_TRUE(stripShows(name)) << "the strip does not show " << name.toStdString();
    }
    void expectBlankPanel()
    {
        for (int i = 1; i <= 24; ++i)
            EXPECT_TRUE(cell(i) == DigitValue(QString())) << "cell " << i;
        EXPECT_TRUE(stripShows(QString())) << "a name stands on the cleared panel";
    }
    DataIo& data() { return prog->data(); }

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
        c->Label2[0]->clear();
        c->Label2[2]->clear();
        c->InputMode = 0;
        key(r.keys);
        EXPECT_EQ(c->Label2[0]->text(), QString::fromUtf8(r.route));
        EXPECT_EQ(c->Label2[2]->text(), QString::fromUtf8(r.section));
    }
}

TEST_F(RouteTest, RouteSetRunsTheResetAndShowsTheStartingStop)
{
    writeRoute(QStringLiteral("7.hy3"), route(10));
    setRoute("007", "3");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(slept, std::vector<int>{3000}) << "the three-second reset, on the test clock";
    EXPECT_EQ(data().KeitouNum, QStringLiteral("007"));
    EXPECT_EQ(data().KukanNum, 3);
    EXPECT_EQ(data().DataIndex, 2);
    EXPECT_EQ(data().DataCount, 10);
    EXPECT_TRUE(c->Command2[0]->isEnabled());
    EXPECT_TRUE(c->Command2[1]->isEnabled());
    EXPECT_TRUE(c->Check1->isEnabled());
    EXPECT_TRUE(cell(1) == DigitValue(0)) << "below the section: the reset's 0";
    EXPECT_TRUE(cell(2) == DigitValue(0));
    EXPECT_TRUE(cell(3) == DigitValue(303)) << "stop 3, column 3";
    EXPECT_TRUE(cell(24) == DigitValue(324));
    EXPECT_TRUE(stripShows(stopName(3)));
    EXPECT_EQ(c->KeitouDate, QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));

    // The fixed date option takes Label10's caption.
    o->Option4[2]->setChecked(true);
    o->Label10->setText(QStringLiteral("2009/03/05"));
    c->Command1[1]->click();
    EXPECT_EQ(c->KeitouDate, QStringLiteral("2009/03/05"));
    EXPECT_EQ(slept.size(), 2u) << "every route set runs the whole reset";
}

TEST_F(RouteTest, ListPanelReadsTheFileWithoutLeadingZeros)
{
    writeRoute(QStringLiteral("12.hy3"), route(5));
    const int routeDigits[5] = {0, 0, 0, 1, 2};
    for (int i = 0; i < 5; ++i)
        c->List2[size_t(i)]->setCurrentRow(routeDigits[i]);
    c->List3[2]->setCurrentRow(2); // section lists 0 and 1 unselected: "0"
    c->Command1[0]->click();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(data().KeitouNum, QStringLiteral("00012"));
    EXPECT_EQ(data().KukanNum, 2);
    EXPECT_EQ(data().DataCount, 5);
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
        EXPECT_EQ(data().KukanNum, expected);
        EXPECT_EQ(data().DataIndex, expected - 1);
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
    o->Check3[2]->setChecked(true); // the route number into cell 1, below the section
    o->Combo4[2]->setCurrentIndex(0);
    setRoute("1", "2");
    ASSERT_TRUE(boxes.empty());
    c->Command2[1]->click(); // stop 3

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
        {"5", "1", "指定した系統のデータがありません..."},
        {"5", "5", "指定した系統のデータがありません..."},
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
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(r.message));
        EXPECT_EQ(boxes[0].title, QStringLiteral("タブリノDor4"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(slept.size(), 1u) << "no reset ran";
        // The run is exactly as it was: route, section, count, stop and table.
        EXPECT_EQ(data().KeitouNum, QStringLiteral("1"));
        EXPECT_EQ(data().KukanNum, 2);
        EXPECT_EQ(data().DataCount, 6);
        EXPECT_EQ(data().DataIndex, 2) << "the run stays at the previous route's stop";
        EXPECT_EQ(data().FareTable(7).Chimei, QString());
        expectShowsStop(3, stopName(3), 2);
        // The next steps compose the loaded route's stops whole, from its own
        // section up, with its own route number.
        c->Command2[1]->click();
        expectShowsStop(4, stopName(4), 2);
        EXPECT_TRUE(cell(1) == DigitValue(QStringLiteral("1")));
        c->Command2[0]->click();
        expectShowsStop(3, stopName(3), 2);
    }
    EXPECT_FALSE(fifo.hadToUnblock()) << "the route set waited on the pipe";
    // Stepping goes on over the loaded route, up to its own last stop.
    for (int i = 0; i < 10; ++i)
        c->Command2[1]->click();
    EXPECT_EQ(data().DataIndex, 5) << "the loaded route's last stop, whatever the refused count";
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
        c->Command2[1]->click();
        ++at;
        EXPECT_EQ(data().DataIndex, at - 1);
        expectShowsStop(at, stopName(at), 1);
    }
    c->Command2[1]->click();
    c->Command2[1]->click();
    EXPECT_EQ(data().DataIndex, 5) << "up to the loaded route's last stop, and no further";
}

TEST_F(RouteTest, MoreThan301StopsAreRefusedAndTheRunKeepsItsRoute)
{
    writeRoute(QStringLiteral("1.hy3"), route(6));
    setRoute("1", "2");
    c->Command2[1]->click(); // stop 3
    writeRoute(QStringLiteral("9.hy3"), route(303, 100));
    answers = {QStringLiteral("OK")};
    setRoute("9", "3");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("インデックスが有効範囲にありません。"));
    EXPECT_EQ(slept.size(), 1u) << "no reset ran";
    EXPECT_EQ(data().DataCount, 6);
    EXPECT_EQ(data().DataIndex, 2);
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(data().FareTable(k).Chimei, stopName(k)) << "row " << k << " holds the refused route";
    EXPECT_EQ(data().FareTable(7).Chimei, QString());
    EXPECT_EQ(data().FareTable(301).Chimei, QString());
    expectShowsStop(3, stopName(3), 2);
    c->Command2[1]->click();
    expectShowsStop(4, stopName(4), 2);
}

TEST_F(RouteTest, MoreThan301StopsAsTheFirstRouteLoadNothing)
{
    writeRoute(QStringLiteral("9.hy3"), route(303));
    answers = {QStringLiteral("OK")};
    setRoute("9", "300");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("インデックスが有効範囲にありません。"));
    EXPECT_EQ(data().DataCount, 0);
    EXPECT_EQ(data().DataIndex, 0);
    EXPECT_EQ(data().FareTable(1).Chimei, QString());
    EXPECT_FALSE(c->Command2[1]->isEnabled());
}

TEST_F(RouteTest, SteppingStopsAtBothEndsAndComposesEachStop)
{
    writeRoute(QStringLiteral("1.hy3"), route(3));
    setRoute("1", "1");
    c->Command2[0]->click();
    EXPECT_EQ(data().DataIndex, 0) << "nothing before the first stop";
    c->Command2[1]->click();
    c->Command2[1]->click();
    EXPECT_EQ(data().DataIndex, 2);
    EXPECT_TRUE(cell(1) == DigitValue(301));
    EXPECT_TRUE(stripShows(stopName(3)));
    c->Command2[1]->click();
    EXPECT_EQ(data().DataIndex, 2) << "nothing after the last stop";
    c->Command2[0]->click();
    EXPECT_EQ(data().DataIndex, 1);
    EXPECT_TRUE(cell(5) == DigitValue(205));
}

TEST_F(RouteTest, InfoDigitsOverwriteInTheirOrderAndLateNightDoubles)
{
    std::vector<hy3::Record> r = route(4);
    r[1].cols[0] = -1;   // stop 2, column 1
    r[1].cols[1] = 0;    // column 2
    r[1].cols[2] = 20000; // column 3: doubled beyond 16 bits
    writeRoute(QStringLiteral("12.hy3"), r);
    c->Check2->setChecked(true);
    setRoute("00012", "1");
    c->Command2[1]->click(); // stop 2
    EXPECT_TRUE(cell(1) == DigitValue(-1)) << "-1 stays -1";
    EXPECT_TRUE(cell(2) == DigitValue(0));
    EXPECT_TRUE(cell(3) == DigitValue(40000)) << "the true doubled fare";
    EXPECT_TRUE(cell(4) == DigitValue(2 * 204));

    o->Check3[0]->setChecked(true); // order number into cell 6
    o->Combo4[0]->setCurrentIndex(5);
    o->Check3[1]->setChecked(true); // ticket number into cell 7
    o->Combo4[1]->setCurrentIndex(6);
    o->Check3[2]->setChecked(true); // route number into cell 6 too: it wins
    o->Combo4[2]->setCurrentIndex(5);
    o->Check3[3]->setChecked(true); // column 100 into cell 8, not doubled
    o->Combo4[4]->setCurrentIndex(99);
    o->Combo4[3]->setCurrentIndex(7);
    c->DispData(2);
    EXPECT_TRUE(cell(6) == DigitValue(QStringLiteral("00012")));
    EXPECT_TRUE(cell(7) == DigitValue(2));
    EXPECT_TRUE(cell(8) == DigitValue(300));
    o->Check3[2]->setChecked(false);
    o->Check3[4]->setChecked(true); // count from 0
    c->DispData(1);
    EXPECT_TRUE(cell(6) == DigitValue(0));
    EXPECT_TRUE(slept.size() == 1u);
}

TEST_F(RouteTest, ClearAndRestore)
{
    writeRoute(QStringLiteral("1.hy3"), route(4));
    setRoute("1", "3");
    c->Check1->click();
    EXPECT_FALSE(c->Command2[0]->isEnabled());
    EXPECT_FALSE(c->Frame1[0]->isEnabled());
    EXPECT_FALSE(c->Frame1[1]->isEnabled());
    EXPECT_FALSE(c->Frame6->isEnabled());
    EXPECT_FALSE(c->grpZ_Tape->isEnabled());
    EXPECT_TRUE(c->Option4[1]->isEnabled()) << "the backlight stays usable";
    for (int i = 1; i <= 24; ++i)
        EXPECT_TRUE(cell(i) == DigitValue(QString())) << i;
    EXPECT_TRUE(stripShows(QString()));
    EXPECT_FALSE(f->Timer1->isActive());

    c->Check1->click();
    EXPECT_TRUE(c->Command2[1]->isEnabled());
    EXPECT_TRUE(c->Frame6->isEnabled());
    EXPECT_FALSE(c->grpZ_Tape->isEnabled()) << "announcements unavailable";
    EXPECT_FALSE(f->Timer1->isActive()) << "the clock is hidden, so it stays off";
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
        queueDuringReset(c->Command2[1]);
        c->Command1[1]->click();
        EXPECT_EQ(data().DataIndex, 1);
        expectShowsStop(2, stopName(2), 1);
        break;
    case Queued::ClearDuringReset:
        queueDuringReset(c->Check1);
        c->Command1[1]->click();
        EXPECT_TRUE(c->Check1->isChecked());
        expectBlankPanel();
        c->Check1->click();
        expectShowsStop(1, stopName(1), 1);
        break;
    case Queued::StepDuringBlockingSound: {
        o->Option2[0]->setChecked(true);
        o->txtSelectSound[7]->setText(QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/key.wav"));
        o->Option6[0]->setChecked(true); // played to its end, then the fares change
        int plays = 0;
        SoundChannels::setPlayObserver([&](const QString&, const QString& channel, int) {
            if (channel == QStringLiteral("S2") && plays++ == 0)
                postClick(c->Command2[1]);
        });
        c->Command2[1]->click();
        SoundChannels::setPlayObserver(nullptr);
        EXPECT_EQ(plays, 2) << "the second click stepped with its own sound";
        EXPECT_EQ(data().DataIndex, 2);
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
    c->Check1->click();
    modal::setWindowResponder([&](QWidget*) { o->Command4->click(); }); // OK
    c->Command4->click();
    modal::setWindowResponder(nullptr);
    expectBlankPanel();
    c->Check1->click();
    expectShowsStop(3, stopName(3), 3);
}

TEST_F(RouteTest, DoubleClickSwapsTheEntryPanelsOnlyWhileTheyAreEnabled)
{
    auto front = [&] { return c->children().indexOf(c->Frame1[1]) > c->children().indexOf(c->Frame1[0]) ? 1 : 0; };
    // A double-click on the front panel itself, where none of its controls lies.
    auto doubleClickFront = [&] {
        QGroupBox* panel = c->Frame1[size_t(front())];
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
    c->Check1->click(); // cleared: both entry panels rest
    doubleClickFront();
    EXPECT_EQ(front(), 1) << "a resting panel does not swap";
    EXPECT_EQ(c->BackFrame, 0);
    c->Check1->click();
    doubleClickFront();
    EXPECT_EQ(front(), 0);
    EXPECT_EQ(c->BackFrame, 1);
}

TEST_F(RouteTest, ScrollBarsSetBothStripProperties)
{
    c->HScroll1[0]->setVbValue(500);
    EXPECT_EQ(c->Label1[0]->text(), QStringLiteral("500"));
    EXPECT_EQ(f->ChimeiCtl->scrollSpeed(), 500);
    EXPECT_EQ(f->ChimeiCtl->scrollPauseMs(), 0);
    c->HScroll1[1]->setVbValue(1200);
    EXPECT_EQ(c->Label1[1]->text(), QStringLiteral("1200"));
    EXPECT_EQ(f->ChimeiCtl->scrollSpeed(), 500);
    EXPECT_EQ(f->ChimeiCtl->scrollPauseMs(), 1200);
}

TEST_F(RouteTest, EntryPanelsSwapOnADoubleClick)
{
    auto front = [&] { return c->children().indexOf(c->Frame1[1]) > c->children().indexOf(c->Frame1[0]) ? 1 : 0; };
    EXPECT_EQ(front(), 1);
    c->Frame1_DblClick(1);
    EXPECT_EQ(front(), 0);
    EXPECT_EQ(c->BackFrame, 1);
    c->Frame1_DblClick(0);
    EXPECT_EQ(front(), 1);
    EXPECT_EQ(c->BackFrame, 0);
}

TEST_F(RouteTest, SettingsButtonShowsOptionsModallyAndRedrawsTheName)
{
    bool disabledMeanwhile = false;
    modal::setWindowResponder([&](QWidget* w) {
        disabledMeanwhile = !c->isEnabled() && !f->isEnabled() && w->isVisible();
        o->Command4->click(); // OK
    });
    c->Command4->click();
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
    c->Command8->click();
    EXPECT_TRUE(shown.contains(QString::number(QDate::currentDate().year())));
    EXPECT_TRUE(f->isEnabled());
}

TEST_F(RouteTest, BundledFirstRouteLoadsFromTheWorkingFolder)
{
    // As `make run` starts the program: in examples/, with the folder options empty.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral(TABRINO_SOURCE_DIR "/examples")));
    o->Text2[0]->clear();
    setRoute("1", "1");
    QDir::setCurrent(before);
    EXPECT_TRUE(boxes.empty());
    EXPECT_GE(data().DataCount, 12);
    EXPECT_EQ(data().DataIndex, 0);
    EXPECT_FALSE(data().FareTable(1).Chimei.isEmpty());
    EXPECT_TRUE(stripShows(data().FareTable(1).Chimei));
    c->Command2[1]->click();
    EXPECT_TRUE(cell(1) == DigitValue(int(data().FareTable(2).Col(1))));
    EXPECT_GT(data().FareTable(2).Col(1), 0) << "a fare is owed from the first stop";
}

TEST_F(RouteTest, SteppingSoundComesFromTheStopArrivedAtAndPrecedesTheFares)
{
    std::vector<hy3::Record> r = route(5);
    r[1].cols[99] = 2; // column 100 of stop 2
    r[2].cols[99] = 0; // stop 3: no sound
    r[3].cols[99] = 3;
    r[4].cols[99] = -1;
    writeRoute(QStringLiteral("35.hy3"), r);
    for (int i = 7; i <= 10; ++i) {
        const QString path = dir.filePath(QStringLiteral("s%1.wav").arg(i));
        QFile(path).open(QIODevice::WriteOnly);
        o->txtSelectSound[size_t(i)]->setText(path);
    }
    struct Heard {
        QString file, channel;
        int wait;
        DigitValue cellAtPlay;
    };
    std::vector<Heard> heard;
    SoundChannels::setPlayObserver([&](const QString& f, const QString& ch, int w) {
        heard.push_back({f, ch, w, cell(1)});
    });
    setRoute("35", "1");
    heard.clear();

    o->Option2[1]->setChecked(true); // by column
    o->Combo1->setCurrentIndex(99);  // column 100
    o->Option6[0]->setChecked(true); // synchronous
    c->Command2[1]->click();         // to stop 2: value 2
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].file, o->txtSelectSound[9]->text());
    EXPECT_EQ(heard[0].channel, QStringLiteral("S2"));
    EXPECT_NE(heard[0].wait, 0);
    EXPECT_TRUE(heard[0].cellAtPlay == DigitValue(101)) << "the fares change only after the sound";
    EXPECT_TRUE(cell(1) == DigitValue(201));
    c->Command2[1]->click(); // stop 3: column holds 0, no sound
    c->Command2[1]->click(); // stop 4: value 3
    c->Command2[1]->click(); // stop 5: -1, no sound
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].file, o->txtSelectSound[10]->text());
    EXPECT_TRUE(cell(1) == DigitValue(501));
    c->Command2[0]->click(); // back to stop 4: chosen from the stop arrived at
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].file, o->txtSelectSound[10]->text());

    o->Option2[0]->setChecked(true); // always the one sound, asynchronously
    o->Option6[1]->setChecked(true);
    c->Command2[0]->click();
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].file, o->txtSelectSound[7]->text());
    EXPECT_EQ(heard[3].wait, 0);
    SoundChannels::setPlayObserver(nullptr);

    // Keys and lists click on S1 with the key sound, route set with its own.
    const QString keySound = dir.filePath(QStringLiteral("key.wav"));
    QFile(keySound).open(QIODevice::WriteOnly);
    o->txtSelectSound[1]->setText(keySound);
    heard.clear();
    SoundChannels::setPlayObserver([&](const QString& f, const QString& ch, int w) { heard.push_back({f, ch, w, {}}); });
    c->CommandButton1[10]->click();
    c->List2[0]->setCurrentRow(3);
    c->List3[0]->setCurrentRow(3);
    SoundChannels::setPlayObserver(nullptr);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].file, keySound);
    EXPECT_EQ(heard[0].channel, QStringLiteral("S1"));
    EXPECT_EQ(heard[1].file, keySound);
    EXPECT_EQ(heard[2].file, o->txtSelectSound[0]->text()) << "the section lists click with the route-set sound";
}
