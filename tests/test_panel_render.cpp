// SPDX-License-Identifier: GPL-3.0-or-later
// tabrino --render and --sheet as real runs of the program: their pictures
// against the panel the console drives to the same stop, their refusals, and
// the settings file they read but never write.
#include "FileFaults.h"
#include "TestSupport.h"
#include "XSession.h"

#include "windows/console/ConsoleWindow.h"
#include "controls/StopNameStrip.h"
#include "formats/Hy3.h"
#include "app/PanelRender.h"
#include "formats/RouteData.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"
#include "app/SettingsSession.h"
#include "app/SettingsFile.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

constexpr int kStops = 8;

// Stop k: a name of its own (stop 6 long enough to scroll), ticket number k,
// column i = 10 k + i, except for -1 at column 3 of stop 4.
std::vector<hy3::Record> fixtureRoute(int stops = kStops)
{
    static const QString names[kStops] = {
        QStringLiteral("駅前"),     QStringLiteral("本町"),   QStringLiteral("市役所前"), QStringLiteral("中央公園"),
        QStringLiteral("県庁前"),   QStringLiteral("日赤病院前北口停留所"), QStringLiteral("桜町"), QStringLiteral("終点"),
    };
    std::vector<hy3::Record> r;
    for (int k = 1; k <= stops; ++k) {
        std::array<std::int16_t, hy3::kColumns> columns{};
        for (int i = 0; i < hy3::kColumns; ++i)
            columns[size_t(i)] = std::int16_t(10 * k + i + 1);
        if (k == 4)
            columns[2] = -1;
        r.push_back(*hy3::makeRecord(names[(k - 1) % kStops], std::int16_t(k), columns));
    }
    return r;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pixels in which two pictures of one size differ; -1 for pictures of different sizes.
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            n += x.pixel(col, row) != y.pixel(col, row);
    return n;
}

} // namespace

class PanelRenderTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("routes")));
        writeFile(QStringLiteral("routes/5.hy3"), hy3::write(fixtureRoute()));
        prog->start();
        c = &prog->console();
        f = &prog->panel();
        prog->options().routeFolder.pathEdit->setText(dir.filePath(QStringLiteral("routes")));
        prog->options().onOkClicked();
        // The strip's scroll on the test's clock: it moves only when the test moves it.
        f->stopNameStrip->setClock([this] { return clockNs; });
    }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile out(dir.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QString at(const QString& name) const { return dir.filePath(name); }

    // The program run in the fixture's folder with this test's configuration
    // folder, and no window system of any kind to be had: the modes must
    // choose the offscreen platform themselves.
    filefaults::Run run(QStringList args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(v));
        args << QStringLiteral("--config") << configDir.path();
        return filefaults::runIn(dir.path(), env, QStringLiteral(TABRINO_PATH), args);
    }
    // The route set on the keypad and stepped to `stop`, as the driver does.
    void driveTo(int section, int stop)
    {
        c->keypadKeys[ConsoleWindow::kRouteKey]->click();
        c->keypadKeys[5]->click();
        c->keypadKeys[ConsoleWindow::kSectionKey]->click();
        for (QChar d : QString::number(section))
            c->keypadKeys[size_t(d.digitValue())]->click();
        c->keypadResetButton->click();
        ASSERT_EQ(prog->route().stopIndex + 1, section);
        while (prog->route().stopIndex + 1 < stop)
            c->stepForward();
        while (prog->route().stopIndex + 1 > stop)
            c->stepBack();
    }
    QImage panelNow() { return f->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The panel as the console shows the stop once a scrolling name's first
    // pass has brought the name's top to the top of the strip: the strip's
    // own scroll run on to that moment.
    QImage panelAtNameTop()
    {
        StopNameStrip* strip = f->stopNameStrip;
        if (strip->scrolling()) {
            // The pass starts below the opening and rises speed / 200 px a step.
            const qint64 steps = qint64(strip->windowSize().height()) * 200 / strip->scrollSpeed();
            clockNs += qint64(strip->scrollPauseMs()) * 1'000'000 + steps * StripScroll::kStepNs;
            strip->advance();
            EXPECT_EQ(strip->stripTopPixel(), 0) << "the scroll did not bring the name's top to the strip's top";
        }
        return panelNow();
    }

    // Settings a default run would not have, saved where the program reads them.
    void saveUnusualSettings()
    {
        OptionsWindow& o = prog->options();
        o.showRouteNumberCheck->setChecked(true);
        o.routeNumberCellList->setCurrentIndex(23);
        o.showStopNumberCheck->setChecked(true);
        o.stopNumberCellList->setCurrentIndex(0);
        o.countStopsFromZeroCheck->setChecked(true);
        o.onOkClicked();
        c->lateNightFareCheck->setChecked(true);
        settingssession::save(*prog);
        ASSERT_TRUE(QFileInfo::exists(SettingsFile::fileName(*prog)));
    }

    QTemporaryDir dir;
    ConsoleWindow* c = nullptr;
    PanelWindow* f = nullptr;
    qint64 clockNs = 0;
};

TEST_F(PanelRenderTest, RenderIsThePanelAsTheConsoleShowsThatStopAndLeavesTheSettingsAlone)
{
    saveUnusualSettings();
    const QString settings = SettingsFile::fileName(*prog);
    const QByteArray settingsBefore = fileBytes(settings);
    const QDateTime modifiedBefore = QFileInfo(settings).lastModified();

    struct Case {
        const char* file;
        int section, stop;
    };
    const Case cases[] = {
        {"routes/5.hy3", 1, 1},
        {"routes/5.hy3", 2, 4},    // a -1 fare, the stop number in a cell below the section
        {"routes/5.hy3", 3, 6},    // a name long enough to scroll
        {"routes/5.hy3", 4, 2},    // stepped back below the section
        {"routes/5.hy3", 7, 8},    // the last stop
        {"Routes\\5.HY3", 2, 3},   // a name written the Windows way
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.file << " " << k.section << " " << k.stop);
        const QString out = at(QStringLiteral("out-%1-%2.png").arg(k.section).arg(k.stop));
        const filefaults::Run r = run({QStringLiteral("--render"), QString::fromUtf8(k.file),
                                       QString::number(k.section), QString::number(k.stop), out});
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err.toStdString();
        const QImage picture = QImage(out).convertToFormat(QImage::Format_RGB32);
        driveTo(k.section, k.stop);
        const QImage onScreen = panelAtNameTop();
        EXPECT_EQ(picture.size(), QSize(PanelWindow::kWidth, PanelWindow::kHeight));
        EXPECT_TRUE(picture == onScreen) << "the picture differs from the panel";
    }
    EXPECT_EQ(fileBytes(settings), settingsBefore);
    EXPECT_EQ(QFileInfo(settings).lastModified(), modifiedBefore);
}

TEST_F(PanelRenderTest, ZoomMakesEveryPixelASquareOfThatSize)
{
    // The panel window's own zoom, kept from a run on screen, is not the picture's.
    QFile view(QDir(configDir.path()).filePath(QStringLiteral("tabrino-panel.ini")));
    ASSERT_TRUE(view.open(QIODevice::WriteOnly));
    view.write("[panel]\nzoom=3\n");
    view.close();
    const filefaults::Run one =
        run({QStringLiteral("--render"), QStringLiteral("routes/5.hy3"), QStringLiteral("2"), QStringLiteral("5"),
             at(QStringLiteral("x1.png"))});
    ASSERT_TRUE(one.finished && one.exitCode == 0) << one.err.toStdString();
    const QImage base = QImage(at(QStringLiteral("x1.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(base.size(), QSize(PanelWindow::kWidth, PanelWindow::kHeight));
    for (int zoom : {2, 3}) {
        SCOPED_TRACE(zoom);
        const QString out = at(QStringLiteral("x%1.png").arg(zoom));
        const filefaults::Run r = run({QStringLiteral("--render"), QStringLiteral("routes/5.hy3"), QStringLiteral("2"),
                                       QStringLiteral("5"), out, QStringLiteral("--zoom"), QString::number(zoom)});
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err.toStdString();
        const QImage big = QImage(out).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(big.size(), base.size() * zoom);
        int wrong = 0;
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x)
                wrong += big.pixel(x, y) != base.pixel(x / zoom, y / zoom);
        EXPECT_EQ(wrong, 0) << "pixels that are not their ×1 pixel";
    }
}

TEST_F(PanelRenderTest, AScrollingNameIsDrawnWithItsTopAtTheTopOfTheStrip)
{
    // Stop 6: 日赤病院前北口停留所, ten characters, a name that scrolls.
    const QString out = at(QStringLiteral("long.png"));
    const filefaults::Run r =
        run({QStringLiteral("--render"), QStringLiteral("routes/5.hy3"), QStringLiteral("3"), QStringLiteral("6"), out});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err.toStdString();
    const QRect opening(f->stopNameStrip->pos(), f->stopNameStrip->windowSize());
    const QImage strip = QImage(out).convertToFormat(QImage::Format_RGB32).copy(opening);

    int lit = 0;
    const QRgb dot = oleToColor(f->stopNameStrip->dotColor()).rgb();
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            lit += strip.pixel(x, y) == dot;
    EXPECT_GT(lit, 200) << "the strip is blank";

    // The opening full of the name from its first character: as the name's
    // first six characters stand when they are a name of their own.
    f->setStopName(QStringLiteral("日赤病院前北"));
    ASSERT_FALSE(f->stopNameStrip->scrolling());
    EXPECT_TRUE(strip == panelNow().copy(opening)) << "the strip does not show the name from its top";
}

TEST_F(PanelRenderTest, ThePictureIsWrittenInTheFormatItsSuffixNames)
{
    const bool webp = QImageWriter::supportedImageFormats().contains("webp");
    struct Case {
        const char* mode;
        const char* file;
        const char* format; // as Qt reads the file back; null: refused
        QByteArray start;   // the file's first bytes
    };
    const Case cases[] = {
        {"--render", "a.png", "png", QByteArray("\x89PNG\r\n\x1a\n")},
        {"--render", "b.PNG", "png", QByteArray("\x89PNG")},
        {"--render", "c.jpg", "jpeg", QByteArray("\xff\xd8\xff")},
        {"--render", "d.jpeg", "jpeg", QByteArray("\xff\xd8\xff")},
        {"--render", "e.webp", webp ? "webp" : nullptr, QByteArray("RIFF")},
        {"--sheet", "f.jpg", "jpeg", QByteArray("\xff\xd8\xff")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const QString out = at(QString::fromLatin1(k.file));
        const QStringList args = QString::fromLatin1(k.mode) == QLatin1String("--sheet")
                                     ? QStringList{QStringLiteral("--sheet"), QStringLiteral("routes/5.hy3"), out}
                                     : QStringList{QStringLiteral("--render"), QStringLiteral("routes/5.hy3"),
                                                   QStringLiteral("1"), QStringLiteral("2"), out};
        const filefaults::Run r = run(args);
        ASSERT_TRUE(r.finished);
        if (!k.format) {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("の画像を書き出せません"))) << r.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(fileBytes(out).startsWith(k.start));
        QImageReader reader(out);
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray(k.format));
        const QImage picture = reader.read();
        EXPECT_FALSE(picture.isNull()) << reader.errorString().toStdString();
        if (QString::fromLatin1(k.mode) == QLatin1String("--render")) {
            EXPECT_EQ(picture.size(), QSize(PanelWindow::kWidth, PanelWindow::kHeight));
        }
    }
}

TEST_F(PanelRenderTest, AnOutputSuffixOfNoKnownFormatIsRefusedBeforeAnythingIsWritten)
{
    const char* const files[] = {"out.bmp", "out.gif", "out.txt", "out", "out.png.tmp", "出力.ｐｎｇ"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const QString out = at(QString::fromUtf8(file));
        for (const QStringList& args :
             {QStringList{QStringLiteral("--render"), QStringLiteral("routes/5.hy3"), QStringLiteral("1"),
                          QStringLiteral("1"), out},
              QStringList{QStringLiteral("--sheet"), QStringLiteral("routes/5.hy3"), out}}) {
            SCOPED_TRACE(args[0].toStdString());
            const filefaults::Run r = run(args);
            EXPECT_TRUE(r.finished);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("出力する画像の形式が分かりません"))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(out)) << "the message names the file";
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "something was written";
}

TEST_F(PanelRenderTest, TheZoomedWindowOnAnXServerShowsWhatRenderDraws)
{
    // The whole panel at ×4 beside the console, with no window manager to move either.
    xsession::XServer x;
    if (!x.start(xsession::XServer::Manager::None, QSize(2560, 1600)))
        GTEST_SKIP() << "needs Xvfb";
    // Stepped on from the route set, then back: every cell and the strip change
    // at each stop, and the last stop is one the window has shown before.
    const QStringList stops{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("3")};
    for (int zoom : {2, 3, 4}) {
        SCOPED_TRACE(zoom);
        // The zoom the panel keeps from the last run, as a user sets it.
        QFile view(QDir(configDir.path()).filePath(QStringLiteral("tabrino-panel.ini")));
        ASSERT_TRUE(view.open(QIODevice::WriteOnly | QIODevice::Truncate));
        view.write("[panel]\nzoom=" + QByteArray::number(zoom) + '\n');
        view.close();

        const QString prefix = at(QStringLiteral("shown-x%1").arg(zoom));
        QProcess probe;
        probe.setProcessEnvironment(x.environment());
        probe.start(QStringLiteral(ZOOM_PAINT_PROBE_PATH), QStringList{configDir.path(), at(QStringLiteral("routes")),
                                                                        QStringLiteral("5"), QStringLiteral("2"), prefix}
                                                               + stops);
        ASSERT_TRUE(probe.waitForFinished(120000));
        ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

        for (const QString& stop : stops) {
            SCOPED_TRACE(stop.toStdString());
            const QString rendered = at(QStringLiteral("render-x%1-%2.png").arg(zoom).arg(stop));
            const filefaults::Run r = run({QStringLiteral("--render"), QStringLiteral("routes/5.hy3"), QStringLiteral("2"),
                                           stop, rendered, QStringLiteral("--zoom"), QString::number(zoom)});
            ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err.toStdString();
            const QImage shown(QStringLiteral("%1-%2.png").arg(prefix, stop));
            ASSERT_EQ(shown.size(), QSize(PanelWindow::kWidth, PanelWindow::kHeight) * zoom);
            EXPECT_EQ(differingPixels(shown, QImage(rendered)), 0) << "pixels the window shows otherwise than --render";
        }
    }
}

TEST_F(PanelRenderTest, SheetHoldsEveryStopInOrderUnderItsCaption)
{
    const QString out = at(QStringLiteral("sheet.png"));
    const filefaults::Run r = run({QStringLiteral("--sheet"), QStringLiteral("routes/5.hy3"), out});
    ASSERT_TRUE(r.finished && r.exitCode == 0) << r.err.toStdString();
    const QImage sheet = QImage(out).convertToFormat(QImage::Format_RGB32);
    // Four half-size panels a row: 8 stops make two full rows.
    const QSize half(PanelWindow::kWidth / 2, PanelWindow::kHeight / 2);
    const int gap = panelrender::kSheetGap, caption = panelrender::kSheetCaptionHeight;
    EXPECT_EQ(sheet.size(), QSize(gap + 4 * (half.width() + gap), gap + 2 * (caption + half.height() + gap)));

    driveTo(1, 1);
    for (int stop = 1; stop <= kStops; ++stop) {
        SCOPED_TRACE(stop);
        if (stop > 1)
            c->stepForward();
        const QRect where = panelrender::sheetPanelRect(stop - 1);
        EXPECT_EQ(where.size(), half);
        EXPECT_TRUE(sheet.copy(where) == panelrender::sheetPanel(panelAtNameTop()).convertToFormat(QImage::Format_RGB32))
            << "the sheet does not hold this stop's panel there";
        // The caption line above it carries writing.
        const QImage line = sheet.copy(where.left(), where.top() - caption, where.width(), caption);
        int dark = 0;
        for (int y = 0; y < line.height(); ++y)
            for (int x = 0; x < line.width(); ++x)
                dark += qGray(line.pixel(x, y)) < 128;
        EXPECT_GT(dark, 10) << "no caption";
    }
}

TEST_F(PanelRenderTest, ARouteFileWhoseNameIsNotUtf8IsDrawnAsGiven)
{
    // Names in bytes a QProcess argument could not carry: bash passes them as
    // typed. The picture must be the one the same file draws under a plain name.
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"),
            {QStringLiteral("-c"),
             QStringLiteral("cp routes/5.hy3 $'5.hy\\xff' && \"$0\" --config \"$1\" --render $'5.hy\\xff' 2 5 odd.png"
                            " && \"$0\" --config \"$1\" --render routes/5.hy3 2 5 plain.png; s=$?; rm -f $'5.hy\\xff'; exit $s"),
             QStringLiteral(TABRINO_PATH), configDir.path()});
    const filefaults::Run r = filefaults::waitFor(p, 120000);
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage odd(dir.filePath(QStringLiteral("odd.png")));
    ASSERT_FALSE(odd.isNull());
    EXPECT_EQ(odd, QImage(dir.filePath(QStringLiteral("plain.png"))));
}

TEST_F(PanelRenderTest, RefusedRequestsSayWhyAndWriteNothing)
{
    writeFile(QStringLiteral("routes/0.hy3"), hy3::write({}));
    writeFile(QStringLiteral("routes/short.hy3"), hy3::write(fixtureRoute()).chopped(10));
    writeFile(QStringLiteral("routes/1.hy3"), hy3::write(fixtureRoute(1)));
    const QString out = at(QStringLiteral("refused.png"));
    auto render = [&](const char* file, const char* section, const char* stop) {
        return QStringList{QStringLiteral("--render"), QString::fromUtf8(file), QString::fromLatin1(section),
                           QString::fromLatin1(stop), out};
    };
    struct Case {
        const char* what;
        QStringList args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"missing route", render("routes/9.hy3", "1", "1"), 1, "運賃データがありません"},
        {"no stops", render("routes/0.hy3", "1", "1"), 1, "運賃データに停留所がありません"},
        {"cut short", render("routes/short.hy3", "1", "1"), 1, "運賃データを読めません"},
        {"a folder", render("routes", "1", "1"), 1, "運賃データを読めません"},
        {"one stop", render("routes/1.hy3", "1", "1"), 1, "停留所が1つだけの系統は設定できません"},
        {"section 0", render("routes/5.hy3", "0", "1"), 1, "区間は 1 から 7 までの数で指定してください: 0"},
        {"section = stops", render("routes/5.hy3", "8", "8"), 1, "区間は 1 から 7 まで"},
        {"section text", render("routes/5.hy3", "二", "1"), 1, "区間は 1 から 7 まで"},
        {"stop 0", render("routes/5.hy3", "1", "0"), 1, "停留所番号は 1 から 8 までの数で指定してください: 0"},
        {"stop past the end", render("routes/5.hy3", "1", "9"), 1, "停留所番号は 1 から 8 まで"},
        {"zoom 5", render("routes/5.hy3", "1", "1") << QStringLiteral("--zoom") << QStringLiteral("5"), 1,
         "--zoom の倍率は 1 から 4 まで"},
        {"zoom 0", render("routes/5.hy3", "1", "1") << QStringLiteral("--zoom") << QStringLiteral("0"), 1,
         "--zoom の倍率は 1 から 4 まで"},
        {"missing argument", {QStringLiteral("--render"), QStringLiteral("routes/5.hy3"), QStringLiteral("1"), out},
         2, "使い方: tabrino --render"},
        {"sheet of no stops", {QStringLiteral("--sheet"), QStringLiteral("routes/0.hy3"), out}, 1,
         "運賃データに停留所がありません"},
        {"sheet without output", {QStringLiteral("--sheet"), QStringLiteral("routes/5.hy3")}, 2,
         "使い方: tabrino --sheet"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const filefaults::Run r = run(k.args);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, k.status);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(k.message))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    // No settings file was made either: a render reads the settings, never writes them.
    EXPECT_FALSE(QFileInfo::exists(SettingsFile::fileName(*prog)));
}

TEST_F(PanelRenderTest, AnOutputThatCannotBeWrittenKeepsTheOldFileWhole)
{
    const QString render = QStringLiteral("--render");
    {
        SCOPED_TRACE("no such folder");
        const filefaults::Run r = run({render, QStringLiteral("routes/5.hy3"), QStringLiteral("1"), QStringLiteral("1"),
                                       at(QStringLiteral("nowhere/out.png"))});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("画像を書き込めません"))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("nowhere"))));
    }
    {
        SCOPED_TRACE("a full disk");
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("pictures")));
        writeFile(QStringLiteral("pictures/out.png"), QByteArray("the picture of an earlier run"));
        const filefaults::Run r = filefaults::run(
            QStringLiteral(TABRINO_PATH),
            {render, at(QStringLiteral("routes/5.hy3")), QStringLiteral("1"), QStringLiteral("1"),
             at(QStringLiteral("pictures/out.png")), QStringLiteral("--config"), configDir.path()},
            rlim_t(2048));
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("画像を書き込めません"))) << r.err.toStdString();
        EXPECT_EQ(fileBytes(at(QStringLiteral("pictures/out.png"))), QByteArray("the picture of an earlier run"));
        EXPECT_EQ(QDir(at(QStringLiteral("pictures"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("out.png")})
            << "a part-written file was left behind";
    }
}

namespace {
int windowsOfTheProgram()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PanelWindow*>(w) || qobject_cast<ConsoleWindow*>(w) || qobject_cast<OptionsWindow*>(w))
            ++n;
    return n;
}
} // namespace

TEST_F(PanelRenderTest, RenderBuildsNoWindowAndDrawsWhatThePanelShows)
{
    saveUnusualSettings();
    const int windowsBefore = windowsOfTheProgram();
    Program other;
    other.exeName = prog->exeName;
    other.exeDir = prog->exeDir;
    other.configDir = prog->configDir;
    const QString out = at(QStringLiteral("in-process.png"));
    ASSERT_EQ(panelrender::runRender(other, {dir.filePath(QStringLiteral("routes/5.hy3")), QStringLiteral("2"),
                                             QStringLiteral("4"), out},
                                     QString()),
              0);
    EXPECT_FALSE(other.panelLoaded());
    EXPECT_FALSE(other.consoleLoaded());
    EXPECT_FALSE(other.optionsWindowBuilt());
    EXPECT_EQ(windowsOfTheProgram(), windowsBefore) << "the render built a window";
    driveTo(2, 4);
    EXPECT_TRUE(QImage(out).convertToFormat(QImage::Format_RGB32) == panelAtNameTop())
        << "the picture differs from the panel";
}
