// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of the console: a fixed-seed random sequence of user actions over
// the sample routes and a few broken files, with every message box answered,
// every wait on the test clock, and memory that does not grow.
#include "TestSupport.h"

#include "formats/RouteData.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "sound/SpeechEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

// Returns the resident memory of this process in KiB. The kernel lists sizes in pages, the total
// first and the resident part second, so the first number is read only to reach the second. If the
// file cannot be read, the result is 0.
long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    // With pages of 4096 bytes, 2560 resident pages give 2560 * 4 = 10240 KiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
} // namespace

class SoakTest : public ProgramTest {
protected:
    AnnouncementTape::EngineFactory engine() override
    {
        return [] { return std::make_unique<SilentEngine>(); };
    }
};

TEST_F(SoakTest, TenThousandActionsLeaveTheConsoleWorking)
{
    QTemporaryDir data;
    const QDir examples(QStringLiteral(TABRINO_SOURCE_DIR "/examples"));
    for (const QString& name : examples.entryList({QStringLiteral("*.hy3"), QStringLiteral("*tp.csv")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(examples.filePath(name), data.filePath(name)));
    // Broken files beside the good ones: a cut route, a route of no stops, a bad tape.
    {
        // Leaving this block destroys the QFile objects, which flushes and closes them, so the
        // broken files are complete on disk before the console is given the folder.
        QFile good(examples.filePath(QStringLiteral("1.hy3")));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        QByteArray bytes = good.readAll();
        QFile cut(data.filePath(QStringLiteral("8.hy3")));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
        QFile empty(data.filePath(QStringLiteral("9.hy3")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        // The length must be passed: without it the QByteArray would end at the first zero byte
        // and the file would be empty.
        empty.write(QByteArray("\0\0", 2));
        QFile tape(data.filePath(QStringLiteral("8tp.csv")));
        ASSERT_TRUE(tape.open(QIODevice::WriteOnly));
        tape.write("\"open quote,1,0\r\n");
    }

    int boxesAnswered = 0;
    // Installed before start-up, so a box shown there is answered too. Dialogs that are not a
    // QMessageBox get no click from it.
    modal::setResponder([&](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            ++boxesAnswered;
            box->buttons().front()->click();
        }
    });
    startAndWaitForDevices();
    ConsoleWindow& c = prog->console();
    OptionsWindow& o = prog->options();
    o.routeFolder.pathEdit->setText(data.path());
    o.announcementFolder.pathEdit->setText(data.path());
    o.onOkClicked();

    std::mt19937 rng(20261220);
    // Gives 0 to n - 1, so n must be positive. Every call advances the one generator, so adding or
    // removing a call changes all the actions after it.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    // "8" and "9" are the broken files written above. The pick(8) in keyRoute must match the
    // number of entries here.
    const char* routes[] = {"1", "7", "12", "35", "8", "9", "99", "00012"};
    // Keys 0 to 9 are reached by their digit. For "12" and a last pick of 1, the clicks are keys
    // 10, 1, 2, 11 and 2, then the reset button.
    auto keyRoute = [&] {
        c.keypadKeys[10]->click();
        for (const char* p = routes[pick(8)]; *p; ++p)
            c.keypadKeys[size_t(*p - '0')]->click();
        c.keypadKeys[11]->click();
        c.keypadKeys[size_t(1 + pick(3))]->click();
        c.keypadResetButton->click();
    };

    long afterFirstThousand = 0;
    const int kActions = 10000;
    for (int step = 0; step < kActions; ++step) {
        // Cases 5 and 6 share the step buttons, which makes stepping twice as likely as the other
        // actions; 13 falls to the default.
        switch (pick(14)) {
        case 0: c.keypadKeys[size_t(pick(12))]->click(); break;
        case 1: c.routeDigitLists[size_t(pick(5))]->setCurrentRow(pick(10)); break;
        case 2: c.sectionDigitLists[size_t(pick(3))]->setCurrentRow(pick(10)); break;
        case 3: keyRoute(); break;
        case 4: c.listResetButton->click(); break;
        case 5:
        case 6: (pick(2) ? c.stepForwardButton : c.stepBackButton)->click(); break;
        case 7: (pick(2) ? c.tapeNextButton : c.tapeBackButton)->click(); break;
        case 8: c.tapeStopButton->click(); break;
        case 9: c.clearDisplayButton->click(); break;
        case 10: c.backlightButtons[size_t(pick(3))]->click(); break;
        case 11:
            // Speed runs from 1 to 2000 and is never 0; pause runs from 0 to 3000.
            c.scrollSpeedBar->setLogicalValue(1 + pick(2000));
            c.scrollPauseBar->setLogicalValue(pick(3001));
            break;
        case 12:
            if (pick(20) == 0) { // the options window, now and then: a few changes, then OK
                // Must be set before the click on optionsButton below, since it makes the changes
                // and presses OK. The settings are applied twice, by a direct call and then by the
                // button.
                modal::setWindowResponder([&](QWidget*) {
                    o.zeroPadLabelsCheck->setChecked(pick(2));
                    o.labelSchemeList->setCurrentIndex(pick(12));
                    o.stripFontList->setCurrentIndex(pick(5));
                    o.onOkClicked();
                    {
                        QCheckBox* const shows[] = {o.showStopNumberCheck, o.showTicketNumberCheck,
                                                    o.showRouteNumberCheck, o.showColumnValueCheck};
                        shows[pick(4)]->setChecked(pick(2));
                    }
                    o.okButton->click();
                });
                c.optionsButton->click();
                modal::setWindowResponder(nullptr);
            }
            break;
        default: QCoreApplication::processEvents(); break;
        }
        const RouteData& d = prog->route();
        // Checked after every action; as the seed is fixed, the printed step leads back to the
        // same action.
        ASSERT_GE(d.stopIndex, 0) << "step " << step;
        ASSERT_LE(d.stopIndex, RouteData::kRows - 1) << "step " << step;
        if (step == 999)
            afterFirstThousand = residentKiB();
    }
    const long atEnd = residentKiB();
    EXPECT_GT(boxesAnswered, 0) << "the broken files were met";
    EXPECT_GT(slept.size(), 10u) << "routes were set";
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory in quarantine, so the resident size grows
    // by design; under it, LeakSanitizer checks the leaks instead.
    (void)atEnd;
    (void)afterFirstThousand;
#else
    // Growth of a tenth is allowed: 50000 KiB after step 999 permits up to 55000 at the end.
    EXPECT_LE(atEnd, afterFirstThousand + afterFirstThousand / 10)
        << "memory after " << kActions << " actions: " << atEnd << " KiB, after 1000: " << afterFirstThousand;
#endif

    // Still working: a good route sets and steps.
    if (c.clearDisplayButton->isChecked())
        c.clearDisplayButton->click();
    // The same order as keyRoute, for the intact route 1, whatever state the random run left.
    c.keypadKeys[10]->click();
    c.keypadKeys[1]->click();
    c.keypadKeys[11]->click();
    c.keypadKeys[1]->click();
    c.keypadResetButton->click();
    EXPECT_EQ(prog->route().stopIndex, 0);
    c.stepForwardButton->click();
    EXPECT_EQ(prog->route().stopIndex, 1);
    // The responder holds a reference to boxesAnswered, so it must go before that variable does.
    modal::clearResponder();
}
