// SPDX-License-Identifier: GPL-3.0-or-later
// The panel shown for a stream or a recording: the zoom and its pictures, the
// mouse at every zoom, the window menu, saving and copying the picture, and
// the panel's own small settings file.
#include "FileFaults.h"
#include "ScopedVariable.h"
#include "TestSupport.h"

#include "controls/SegmentDigit.h"
#include "controls/StopNameStrip.h"
#include "formats/PanelView.h"
#include "windows/panel/PanelWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

namespace {

QImage rgb32(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// The pixels of `big` that differ from `small` enlarged `n` times by
// nearest neighbour (every pixel an n × n square); -1 for the wrong size.
int mismatchesWithEnlarged(const QImage& big, const QImage& small, int n)
{
    if (big.size() != small.size() * n)
        return -1;
    const QImage b = rgb32(big), s = rgb32(small);
    int bad = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            bad += b.pixel(x, y) != s.pixel(x / n, y / n);
    return bad;
}

// A backdrop in which every pixel differs from its neighbours: any blending
// or shift of a scaled drawing shows.
QImage noisePicture()
{
    QImage img(PanelWindow::kWidth, PanelWindow::kHeight + 1, QImage::Format_RGB32);
    QRandomGenerator gen(20261220);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, 0xFF000000u | (gen.generate() & 0xFFFFFFu));
    return img;
}

QStringList picturesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files);
}

// Points Qt's Pictures folder at `folder` through the desktop's user-dirs file.
class PicturesFolder {
public:
    explicit PicturesFolder(const QString& folder)
        : config_(), home_("XDG_CONFIG_HOME", config_.path())
    {
        QFile f(QDir(config_.path()).filePath(QStringLiteral("user-dirs.dirs")));
        if (f.open(QIODevice::WriteOnly))
            f.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(folder) + "\"\n");
    }

private:
    QTemporaryDir config_;
    ScopedVariable home_;
};

} // namespace

class PanelViewTest : public ProgramTest {
protected:
    void start()
    {
        prog->start();
        f = &prog->panel();
        QCoreApplication::processEvents();
    }
    // A route as the console shows one: every fare lit, the ticket numbers
    // over the cells, a name standing on the strip.
    void showRoute()
    {
        for (int i = 1; i <= PanelWindow::kFareCells; ++i)
            f->showFare(i, DigitValue(i * 10 + 150));
        f->setStopName(QStringLiteral("中央駅前"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(f->ticketLabels[7]->isVisible());
    }
    QString viewFile() const { return panelview::filePath(prog->configDir); }
    QAction* action(const char* name) { return f->findChild<QAction*>(QString::fromLatin1(name)); }

    PanelWindow* f = nullptr;
};

// ---- the zoom ----------------------------------------------------------------

TEST_F(PanelViewTest, ZoomEnlargesTheWindowAndEveryPartOnIt)
{
    start();
    EXPECT_EQ(f->zoom(), 1);
    std::vector<QWidget*> parts{f->stopNameStrip};
    for (int i = 1; i <= 24; ++i) {
        parts.push_back(f->fareCells[size_t(i)]);
        parts.push_back(f->ticketLabels[size_t(i)]);
    }
    std::vector<QRect> layout; // the ×1 layout
    for (QWidget* part : parts)
        layout.push_back(part->geometry());
    for (int n : {2, 3, 4, 1}) {
        SCOPED_TRACE(n);
        f->setZoom(n);
        EXPECT_EQ(f->size(), QSize(614 * n, 269 * n));
        EXPECT_EQ(f->mask().boundingRect(), QRect(0, 0, 614 * n, 269 * n)) << "the window's shape follows";
        for (size_t k = 0; k < parts.size(); ++k) {
            const QRect g = layout[k];
            EXPECT_EQ(f->shownRect(parts[k]), QRect(g.x() * n, g.y() * n, g.width() * n, g.height() * n))
                << parts[k]->objectName().toStdString();
        }
    }
    for (size_t k = 0; k < parts.size(); ++k)
        EXPECT_EQ(parts[k]->geometry(), layout[k]) << "back at ×1, every part stands where it stood";
    f->setZoom(9);
    EXPECT_EQ(f->zoom(), 4);
    f->setZoom(0);
    EXPECT_EQ(f->zoom(), 1);
}

TEST_F(PanelViewTest, ZoomedPictureIsTheOneTimesPictureEnlargedPixelForPixel)
{
    start();
    showRoute();
    struct Backdrop {
        const char* label;
        QImage picture;
    };
    const Backdrop backdrops[] = {{"built-in panel", f->picture()}, {"user picture", noisePicture()}};
    for (const Backdrop& b : backdrops) {
        SCOPED_TRACE(b.label);
        f->setZoom(1);
        f->setPicture(b.picture);
        QCoreApplication::processEvents();
        const QImage one = rgb32(f->grab().toImage());
        ASSERT_EQ(one.size(), QSize(614, 269));
        EXPECT_EQ(rgb32(f->panelImage()), one);
        for (int n : {2, 3}) {
            SCOPED_TRACE(n);
            f->setZoom(n);
            QCoreApplication::processEvents();
            const QImage shown = f->grab().toImage();
            EXPECT_EQ(mismatchesWithEnlarged(shown, one, n), 0);
            EXPECT_EQ(rgb32(f->panelImage()), rgb32(shown)) << "the picture at the window's zoom";
            EXPECT_EQ(rgb32(f->panelImage(1)), one) << "the ×1 picture while zoomed";
            EXPECT_EQ(mismatchesWithEnlarged(f->panelImage(4), one, 4), 0);
        }
        // What changes while zoomed shows zoomed: a new fare and a new name.
        f->showFare(3, DigitValue(999));
        f->setStopName(QStringLiteral("市役所"));
        QCoreApplication::processEvents();
        const QImage after = f->grab().toImage();
        // As painted on the screen, not only as a fresh drawing shows it.
        EXPECT_TRUE(rgb32(f->screen()->grabWindow(f->winId()).toImage()) == rgb32(after))
            << "the window has not painted what changed";
        f->setZoom(1);
        QCoreApplication::processEvents();
        const QImage oneAfter = rgb32(f->grab().toImage());
        EXPECT_NE(oneAfter, one);
        EXPECT_EQ(mismatchesWithEnlarged(after, oneAfter, 3), 0);
        f->showFare(3, DigitValue(180));
        f->setStopName(QStringLiteral("中央駅前"));
    }
}

TEST_F(PanelViewTest, MouseReachesThePartUnderItAtEveryZoom)
{
    start();
    for (int i = 1; i <= 24; ++i)
        f->fareCells[size_t(i)]->setZeroMode(0);
    f->fareCells[8]->setZeroMode(2); // the dialog shows the settings of the cell it belongs to
    int dialogs = 0;
    int zeroModeShown = -1;
    onDialog = [&](QDialog* dlg) {
        ++dialogs;
        zeroModeShown = dlg->findChild<QComboBox*>(QStringLiteral("cboZeroMode"))->currentIndex();
        dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    };
    SegmentDigit reference;
    reference.setZeroMode(2);
    int referenceIndex = -1;
    {
        auto saved = onDialog;
        onDialog = [&](QDialog* dlg) {
            referenceIndex = dlg->findChild<QComboBox*>(QStringLiteral("cboZeroMode"))->currentIndex();
            dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        };
        reference.openSettingsDialog();
        onDialog = saved;
    }
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(n);
        f->setZoom(n);
        QCoreApplication::processEvents();
        dialogs = 0;
        zeroModeShown = -1;
        const QRect cell = f->shownRect(f->fareCells[8]);
        QTest::mouseMove(f->windowHandle(), cell.bottomRight() - QPoint(2, 2));
        QTest::mouseDClick(f->windowHandle(), Qt::LeftButton, Qt::NoModifier, cell.bottomRight() - QPoint(2, 2));
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(zeroModeShown, referenceIndex);
        // Just outside the cell, on the background: no dialog.
        QTest::mouseDClick(f->windowHandle(), Qt::LeftButton, Qt::NoModifier, cell.bottomRight() + QPoint(2, 2));
        EXPECT_EQ(dialogs, 1);
    }
}

TEST_F(PanelViewTest, WithoutASystemMoveTheBackgroundDragsTheWindowItself)
{
    start();
    f->setZoom(2);
    QCoreApplication::processEvents();
    struct Case {
        const char* label;
        Qt::MouseButton button;
        QPoint at; // where the press falls, in the window
        bool moves;
    };
    const QPoint onCell = f->shownRect(f->fareCells[1]).center();
    const QPoint onStrip = f->shownRect(f->stopNameStrip).center();
    const Case cases[] = {
        {"left on the background", Qt::LeftButton, {10, 10}, true},
        {"left on the zoomed background past the ×1 size", Qt::LeftButton, {1000, 500}, true},
        {"right on the background", Qt::RightButton, {10, 10}, false},
        {"left on a cell", Qt::LeftButton, onCell, false},
        {"left on the strip", Qt::LeftButton, onStrip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        f->move(100, 80);
        QCoreApplication::processEvents();
        const QPoint before = f->pos();
        // The mouse goes 40 right and 25 down on the screen and is let go there,
        // wherever the window has gone meanwhile.
        const QPoint to = f->mapToGlobal(c.at) + QPoint(40, 25);
        QTest::mousePress(f->windowHandle(), c.button, Qt::NoModifier, c.at);
        QTest::mouseMove(f->windowHandle(), f->mapFromGlobal(to));
        QTest::mouseRelease(f->windowHandle(), c.button, Qt::NoModifier, f->mapFromGlobal(to));
        QCoreApplication::processEvents();
        EXPECT_EQ(f->pos(), c.moves ? before + QPoint(40, 25) : before);
        if (f->contextMenu()->isVisible())
            f->contextMenu()->hide();
    }
    // After the release, moving the mouse moves nothing.
    const QPoint rest = f->pos();
    QTest::mouseMove(f->windowHandle(), QPoint(300, 200));
    QCoreApplication::processEvents();
    EXPECT_EQ(f->pos(), rest);
}

// ---- the menu ------------------------------------------------------------------

TEST_F(PanelViewTest, RightClickOpensTheMenuWithItsJapaneseCaptions)
{
    start();
    QTest::mouseClick(f->windowHandle(), Qt::RightButton, Qt::NoModifier, f->shownRect(f->fareCells[2]).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->contextMenu()->isVisible());
    f->contextMenu()->hide();

    const struct {
        const char* name;
        const char* caption;
    } rows[] = {
        {"actZoom1", "×1"},
        {"actZoom2", "×2"},
        {"actZoom3", "×3"},
        {"actZoom4", "×4"},
        {"actAlwaysOnTop", "常に手前に表示"},
        {"actLedLook", "LED風の表示"},
        {"actSavePicture", "パネルの画像を保存"},
        {"actCopyPicture", "パネルをクリップボードにコピー"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QAction* a = action(r.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption));
    }
    auto* zoomMenu = qobject_cast<QMenu*>(action("actZoom2")->parent());
    ASSERT_NE(zoomMenu, nullptr);
    EXPECT_EQ(zoomMenu->title(), QStringLiteral("拡大"));
    EXPECT_TRUE(action("actZoom1")->isChecked());
}

TEST_F(PanelViewTest, MenuActionsActAndAreKeptInThePanelFile)
{
    start();
    ASSERT_FALSE(QFile::exists(viewFile()));

    action("actZoom3")->trigger();
    EXPECT_EQ(f->zoom(), 3);
    EXPECT_EQ(f->size(), QSize(614 * 3, 269 * 3));
    EXPECT_TRUE(action("actZoom3")->isChecked());
    EXPECT_FALSE(action("actZoom1")->isChecked());
    EXPECT_EQ(panelview::read(viewFile()).zoom, 3);

    action("actAlwaysOnTop")->trigger();
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f->isVisible()) << "the window comes back after its flags change";
    EXPECT_EQ(f->size(), QSize(614 * 3, 269 * 3));
    EXPECT_TRUE(panelview::read(viewFile()).onTop);

    action("actLedLook")->trigger();
    EXPECT_TRUE(f->stopNameStrip->ledLook());
    EXPECT_TRUE(panelview::read(viewFile()).ledLook);

    action("actAlwaysOnTop")->trigger();
    EXPECT_FALSE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(panelview::read(viewFile()), (PanelView{3, false, true}));

    // The settings file itself is not touched by the panel's look.
    EXPECT_EQ(QDir(prog->configDir).entryList(QDir::Files), QStringList{QStringLiteral("tabrino-panel.ini")});
}

TEST_F(PanelViewTest, StartUpTakesThePanelFile)
{
    ASSERT_TRUE(panelview::write(panelview::filePath(prog->configDir), PanelView{2, true, true}));
    start();
    EXPECT_EQ(f->zoom(), 2);
    EXPECT_EQ(f->size(), QSize(1228, 538));
    EXPECT_EQ(f->mask().boundingRect(), QRect(0, 0, 1228, 538));
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f->stopNameStrip->ledLook());
    EXPECT_TRUE(action("actZoom2")->isChecked());
    EXPECT_TRUE(action("actAlwaysOnTop")->isChecked());
    EXPECT_TRUE(action("actLedLook")->isChecked());
}

// ---- saving and copying the picture ----------------------------------------------

TEST_F(PanelViewTest, CtrlSSavesTheZoomedPictureIntoPicturesWithATimeStamp)
{
    QTemporaryDir home;
    const QString folder = home.filePath(QStringLiteral("画像/配信")); // not there yet
    PicturesFolder pictures(folder);
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), folder);
    start();
    showRoute();
    f->setZoom(2);
    f->activateWindow();
    QApplication::setActiveWindow(f);
    QCoreApplication::processEvents();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier);
    const QStringList files = picturesIn(folder);
    ASSERT_EQ(files.size(), 1);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^tabrino-(\\d{8}-\\d{6})\\.png$")).match(files[0]);
    ASSERT_TRUE(m.hasMatch()) << files[0].toStdString();
    const QDateTime stamp = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTime());
    const QImage saved(QDir(folder).filePath(files[0]));
    EXPECT_EQ(saved.size(), QSize(1228, 538));
    EXPECT_EQ(rgb32(saved), rgb32(f->panelImage()));

    // Another one within the same second is kept beside it.
    const QString second = f->savePanelImage();
    EXPECT_EQ(picturesIn(folder).size(), 2);
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PanelViewTest, APictureThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    QTemporaryDir home;
    start();
    {
        SCOPED_TRACE("a file where the folder should be");
        QFile blocker(home.filePath(QStringLiteral("blocker")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PicturesFolder pictures(home.filePath(QStringLiteral("blocker/Pictures")));
        answers = {QStringLiteral("OK")};
        EXPECT_TRUE(action("actSavePicture") != nullptr);
        action("actSavePicture")->trigger();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("パネルの画像を保存できませんでした。")));
        EXPECT_EQ(boxes[0].title, QStringLiteral("タブリノDor4"));
    }
    {
        SCOPED_TRACE("a full disk");
        const QString folder = home.filePath(QStringLiteral("full"));
        PicturesFolder pictures(folder);
        ASSERT_TRUE(QDir().mkpath(folder));
        answers = {QStringLiteral("OK")};
        QString written;
        {
            filefaults::FileSizeLimit limit(2000);
            ASSERT_TRUE(limit.ok());
            written = f->savePanelImage();
        }
        EXPECT_TRUE(written.isEmpty());
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_TRUE(boxes[1].text.contains(QDir::toNativeSeparators(folder)));
        EXPECT_TRUE(picturesIn(folder).isEmpty()) << "no cut-off picture stays";
    }
}

TEST_F(PanelViewTest, CopyPutsThePictureAtTheCurrentZoomOnTheClipboard)
{
    start();
    showRoute();
    f->setZoom(3);
    QCoreApplication::processEvents();
    QGuiApplication::clipboard()->clear();
    action("actCopyPicture")->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(614 * 3, 269 * 3));
    EXPECT_EQ(rgb32(copied), rgb32(f->panelImage()));
    EXPECT_EQ(mismatchesWithEnlarged(copied, f->panelImage(1), 3), 0);
}

// ---- the panel file -------------------------------------------------------------

TEST(PanelViewFile, RoundTripsAndBrokenContentGivesTheDefaults)
{
    QTemporaryDir dir;
    const QString path = panelview::filePath(dir.path());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("tabrino-panel.ini")));
    EXPECT_EQ(panelview::read(path), PanelView{}) << "missing file";
    for (const PanelView& v : {PanelView{4, true, false}, PanelView{1, false, true}, PanelView{2, true, true}}) {
        SCOPED_TRACE(v.zoom);
        ASSERT_TRUE(panelview::write(path, v));
        EXPECT_EQ(panelview::read(path), v);
    }
    struct Case {
        const char* label;
        QByteArray bytes;
        PanelView want;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"binary junk", QByteArray("\x00\xFF\x01[[\n=\x7F", 9), {}},
        {"zoom too large", "[panel]\nzoom=5\nalwaysOnTop=true\n", {1, true, false}},
        {"zoom zero", "[panel]\nzoom=0\n", {}},
        {"zoom not a number", "[panel]\nzoom=big\nledLook=1\n", {1, false, true}},
        {"flags not booleans", "[panel]\nzoom=3\nalwaysOnTop=maybe\nledLook=2\n", {3, false, false}},
        {"another section", "[other]\nzoom=2\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(panelview::read(path), c.want);
    }
    // A file rewritten with as many bytes within the same moment reads anew.
    ASSERT_TRUE(panelview::write(path, PanelView{4, true, false}));
    const QDateTime stamp = QFileInfo(path).lastModified();
    ASSERT_EQ(panelview::read(path), (PanelView{4, true, false}));
    ASSERT_TRUE(panelview::write(path, PanelView{1, false, true}));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(panelview::read(path), (PanelView{1, false, true})) << "the file as it is now, not as it was";
    // As INI files may be written by hand: spaces, comments, line ends, quotes.
    EXPECT_EQ(panelview::fromBytes("; mine\r\n[other]\r\nzoom=4\r\n[panel]\r\n  zoom = \"3\"  \r\nledLook = 1\r\n"),
              (PanelView{3, false, true}));
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(panelview::write(dir.filePath(QStringLiteral("blocker/x.ini")), PanelView{}));
}

TEST(PanelViewFile, PictureNamesCarryTheTimeStamp)
{
    const QDateTime at(QDate(2026, 12, 20), QTime(11, 30, 0));
    EXPECT_EQ(panelview::pictureFileName(at), QStringLiteral("tabrino-20261220-113000.png"));
    EXPECT_EQ(panelview::pictureFileName(at, 2), QStringLiteral("tabrino-20261220-113000-2.png"));
    EXPECT_EQ(panelview::pictureFileName(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("tabrino-20270102-030405.png"));
}
