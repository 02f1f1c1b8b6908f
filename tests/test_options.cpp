// SPDX-License-Identifier: GPL-3.0-or-later
// The options window at work, through the real window offscreen.
#include "TestSupport.h"

#include "controls/StopNameStrip.h"
#include "controls/Dot16.h"
#include "controls/SegmentDigit.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "windows/options/OptionsWindow.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

class OptionsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        prog->start();
        o = &prog->options();
        f = &prog->panel();
        c = &prog->console();
    }
    // Front page among the six: the one raised last.
    int frontPage()
    {
        int best = -1, bestIndex = -1;
        for (int i = 0; i < 6; ++i) {
            const int z = o->children().indexOf(o->pages[size_t(i)]);
            if (z > best) {
                best = z;
                bestIndex = i;
            }
        }
        return bestIndex;
    }
    // Shows the options modally from the console, runs `work` inside, then OK.
    void editOptions(const std::function<void()>& work)
    {
        modal::setWindowResponder([&](QWidget*) {
            work();
            o->okButton->click();
        });
        c->optionsButton->click();
        modal::setWindowResponder(nullptr);
    }
    // File and folder choosers get `path` typed into their name box and their
    // accept button pressed, as a user would.
    void chooseInDialogs(const std::function<QString(QFileDialog*)>& path)
    {
        onDialog = [path](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(fd, nullptr);
            auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* box = fd->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(edit && box);
            // Typing into the focused name box lets go of the file selected in
            // the list; offscreen the box never has the focus, so that goes first.
            if (auto* list = fd->findChild<QAbstractItemView*>(QStringLiteral("listView")))
                list->clearSelection();
            edit->setText(path(fd));
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no accept button";
        };
    }
    OptionsWindow* o = nullptr;
    PanelWindow* f = nullptr;
    ConsoleWindow* c = nullptr;
};

TEST_F(OptionsTest, PagesSwitchAndTheFrontPageIsKeptWhileHidden)
{
    EXPECT_EQ(frontPage(), 0);
    editOptions([&] {
        o->pageButtons[3]->click();
        EXPECT_EQ(frontPage(), 3);
        o->pageButtons[4]->click();
        o->preAnnouncementSoundsTab->click();
    });
    EXPECT_FALSE(o->isVisible());
    editOptions([&] {
        EXPECT_EQ(frontPage(), 4) << "the page in front when hidden";
        const QObjectList& kids = o->pages[4]->children();
        EXPECT_GT(kids.indexOf(o->preAnnouncementSoundsFrame), kids.indexOf(o->stepSoundsFrame)) << "and its sub-page";
    });
}

TEST_F(OptionsTest, EnabledStatesFollowTheBoxesAlsoFromCode)
{
    EXPECT_TRUE(o->ticketLabelsFrame->isEnabled()) << "ticked by start-up";
    o->autoTicketLabelsCheck->setChecked(false);
    EXPECT_FALSE(o->ticketLabelsFrame->isEnabled());
    o->autoTicketLabelsCheck->click();
    EXPECT_TRUE(o->ticketLabelsFrame->isEnabled());

    struct Row {
        QCheckBox* box;
        QComboBox* list;
        std::vector<QWidget*> follow;
    };
    const Row rows[] = {
        {o->showStopNumberCheck, o->stopNumberCellList, {o->stopNumberCellList, o->countStopsFromZeroCheck}},
        {o->showTicketNumberCheck, o->ticketNumberCellList, {o->ticketNumberCellList}},
        {o->showRouteNumberCheck, o->routeNumberCellList, {o->routeNumberCellList}},
        {o->showColumnValueCheck, o->columnValueCellList, {o->columnValueCellList, o->valueColumnList}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.box->objectName().toStdString());
        r.list->setCurrentIndex(5);
        r.box->setChecked(true);
        for (QWidget* w : r.follow)
            EXPECT_TRUE(w->isEnabled());
        r.box->click();
        for (QWidget* w : r.follow)
            EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(r.list->currentIndex(), 5) << "a disabled list keeps its value";
    }

    o->statePictures[1].pathEdit->setText(QStringLiteral("/tmp/own.bmp"));
    o->perStatePicturesChoice->setChecked(true); // 個別に設定する
    for (const auto& row : o->statePictures) {
        EXPECT_TRUE(row.frame->isEnabled());
        EXPECT_FALSE(row.frame->isHidden());
    }
    o->autoPicturesChoice->click(); // 内蔵しているパネルを自動で割り当てる
    for (const auto& row : o->statePictures) {
        EXPECT_FALSE(row.frame->isEnabled());
        EXPECT_TRUE(row.frame->isHidden());
    }
    EXPECT_EQ(o->statePictures[1].pathEdit->text(), QStringLiteral("/tmp/own.bmp"))
        << "hidden frames keep their values";
}

TEST_F(OptionsTest, DigitColourPreviewFollowsAtOnceTheCellsOnlyAtOk)
{
    const OleColor spare = f->fareCells[0]->litColor();
    onDialog = [](QDialog* d) {
        auto* cd = qobject_cast<QColorDialog*>(d);
        ASSERT_NE(cd, nullptr);
        cd->setCurrentColor(QColor(0x12, 0x34, 0x56));
        cd->accept();
    };
    editOptions([&] {
        o->digitLitButton->click();
        EXPECT_EQ(o->digitLitButton->backColor(), rgb(0x123456));
        EXPECT_EQ(o->digitPreview->litColor(), rgb(0x123456)) << "the preview follows at once";
        EXPECT_EQ(f->fareCells[1]->litColor(), rgb(0xF8D272)) << "the cells wait for OK";
    });
    for (int i = 1; i <= 24; ++i)
        EXPECT_EQ(f->fareCells[size_t(i)]->litColor(), rgb(0x123456)) << i;
    EXPECT_EQ(f->fareCells[0]->litColor(), spare) << "the spare cell keeps its colours";
}

// The window manager can close the options window although it shows no close
// box; without a Cancel, closing it is OK, or the panel would keep showing the
// old options while the window (and the settings saved from it) hold the new ones.
TEST_F(OptionsTest, ClosingTheWindowAppliesTheOptionsAsOkDoes)
{
    struct Way {
        const char* what;
        std::function<void()> close;
    };
    const Way ways[] = {
        {"QWidget::close", [&] { o->close(); }},
        {"the window system's close request", [&] { o->windowHandle()->close(); }},
    };
    int round = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ++round;
        const QColor colour(0x10 * round, 0x34, 0x56);
        onDialog = [&](QDialog* d) {
            auto* cd = qobject_cast<QColorDialog*>(d);
            ASSERT_NE(cd, nullptr);
            cd->setCurrentColor(colour);
            cd->accept();
        };
        bool closed = false;
        modal::setWindowResponder([&](QWidget*) {
            o->digitLitButton->click();
            o->stripFontList->setCurrentIndex(round % 2); // ゴシック体 / 明朝体
            way.close();
            closed = !o->isVisible();
        });
        c->optionsButton->click(); // "設定...": returns once the window is hidden
        modal::setWindowResponder(nullptr);
        onDialog = nullptr;

        EXPECT_TRUE(closed) << "the close itself hid the window";
        EXPECT_FALSE(o->isVisible());
        EXPECT_TRUE(c->isEnabled());
        EXPECT_TRUE(f->isEnabled());
        const OleColor want = OleColor(colour.red() | colour.green() << 8 | colour.blue() << 16);
        for (int i = 1; i <= 24; ++i)
            EXPECT_EQ(f->fareCells[size_t(i)]->litColor(), want) << i;
        EXPECT_EQ(f->stopNameStrip->fontMode(), round % 2);
    }
}

TEST_F(OptionsTest, CancelledChoosersChangeNothing)
{
    o->routeFolder.pathEdit->setText(QStringLiteral("/data/routes"));
    o->statePictures[2].pathEdit->setText(QStringLiteral("/p.gif"));
    o->stepSound.pathEdit->setText(QStringLiteral("/s.wav"));
    const OleColor before = o->stripLitButton->backColor();
    std::vector<QString> titles;
    onDialog = [&](QDialog* d) {
        titles.push_back(d->windowTitle());
        d->reject();
    };
    o->routeFolder.chooseButton->click();
    o->perStatePicturesChoice->setChecked(true); // the picture frames are usable only with 個別に設定する
    o->statePictures[2].chooseButton->click();
    o->stepSound.chooseButton->click();
    o->stripLitButton->click();
    EXPECT_EQ(o->routeFolder.pathEdit->text(), QStringLiteral("/data/routes"));
    EXPECT_EQ(o->statePictures[2].pathEdit->text(), QStringLiteral("/p.gif"));
    EXPECT_EQ(o->stepSound.pathEdit->text(), QStringLiteral("/s.wav"));
    EXPECT_EQ(o->stripLitButton->backColor(), before);
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], QStringLiteral("フォルダーを選択してください"));
    EXPECT_EQ(titles[1], QStringLiteral("パネル画像の選択"));
    EXPECT_EQ(titles[2], QStringLiteral("サウンドの選択"));
}

TEST_F(OptionsTest, FileAndFolderChoosersOpenAtThePathInTheirBox)
{
    // Paths come as the user or the settings file wrote them: "\" between
    // folders and any letter case, as on Windows.
    QTemporaryDir dir;
    for (const char* folder : {"routes", "tapes", "pics", "sounds", "plugins"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(folder)));
    for (const char* file : {"pics/on1.bmp", "sounds/key.wav", "plugins/a.4SP"})
        ASSERT_TRUE(QFile(dir.filePath(QString::fromLatin1(file))).open(QIODevice::WriteOnly));
    const QString root = dir.path();
    o->perStatePicturesChoice->setChecked(true); // the picture frames are usable only with 個別に設定する
    o->ticketPreviewCheck->setChecked(true);     // and the plug-in page with the preview on

    struct Case {
        const char* what;
        QAbstractButton* chooser;
        QLineEdit* box;
        QString text;
        QString folder;   // where the chooser opens
        QString fileName; // the name it offers, empty for a folder chooser
    };
    const Case cases[] = {
        {"a data folder", o->routeFolder.chooseButton, o->routeFolder.pathEdit, root + QStringLiteral("/routes"),
         root + QStringLiteral("/routes"), QString()},
        {"a data folder the Windows way", o->announcementFolder.chooseButton, o->announcementFolder.pathEdit,
         root + QStringLiteral("\\TAPES"), root + QStringLiteral("/tapes"), QString()},
        {"a panel picture", o->statePictures[1].chooseButton, o->statePictures[1].pathEdit,
         root + QStringLiteral("/pics/on1.bmp"), root + QStringLiteral("/pics"), QStringLiteral("on1.bmp")},
        {"a picture that is gone", o->statePictures[2].chooseButton, o->statePictures[2].pathEdit,
         root + QStringLiteral("/pics/gone.bmp"), root + QStringLiteral("/pics"), QStringLiteral("gone.bmp")},
        {"a sound the Windows way", o->stepSound.chooseButton, o->stepSound.pathEdit,
         root + QStringLiteral("\\Sounds\\KEY.WAV"), root + QStringLiteral("/sounds"), QStringLiteral("key.wav")},
        {"a ticket plug-in", o->ticketPluginChooseButton, o->ticketPluginEdit, root + QStringLiteral("/plugins/a.4SP"),
         root + QStringLiteral("/plugins"), QStringLiteral("a.4SP")},
        // An empty folder is the current one, where the data is then read.
        {"an empty data folder", o->routeFolder.chooseButton, o->routeFolder.pathEdit, QString(),
         QDir::currentPath(), QString()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.box->setText(k.text);
        QString openedAt, offered;
        int shown = 0;
        onDialog = [&](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(fd, nullptr);
            ++shown;
            openedAt = QFileInfo(fd->directory().absolutePath()).canonicalFilePath();
            if (auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name && !k.fileName.isEmpty())
                offered = name->text();
            d->reject();
        };
        k.chooser->click();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(openedAt.toStdString(), QFileInfo(k.folder).canonicalFilePath().toStdString());
        EXPECT_EQ(offered.toStdString(), k.fileName.toStdString());
        EXPECT_EQ(k.box->text().toStdString(), k.text.toStdString()) << "a cancel keeps the text as it was written";
    }
}

TEST_F(OptionsTest, DateAndColourChoosersOpenAtTheirCurrentValue)
{
    o->ticketPreviewCheck->setChecked(true);
    o->fixedDateLabel->setText(QStringLiteral("2019/07/05")); // as the settings file gives it
    QDate shownDate;
    onDialog = [&](QDialog* d) {
        auto* calendar = d->findChild<QCalendarWidget*>(QStringLiteral("calendar"));
        ASSERT_NE(calendar, nullptr);
        shownDate = calendar->selectedDate();
        d->reject();
    };
    o->chooseDateButton->click();
    EXPECT_EQ(shownDate, QDate(2019, 7, 5));
    EXPECT_EQ(o->fixedDateLabel->text(), QStringLiteral("2019/07/05"));

    o->stripLitButton->setBackColor(rgb(0x123456));
    QColor shownColour;
    onDialog = [&](QDialog* d) {
        auto* cd = qobject_cast<QColorDialog*>(d);
        ASSERT_NE(cd, nullptr);
        shownColour = cd->currentColor();
        d->reject();
    };
    o->stripLitButton->click();
    EXPECT_EQ(shownColour, QColor(0x12, 0x34, 0x56));
}

TEST_F(OptionsTest, ChosenSoundAndFolderFillTheirBoxes)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("chime.wav"));
    QFile(wav).open(QIODevice::WriteOnly);
    chooseInDialogs([&](QFileDialog* fd) { return fd->fileMode() == QFileDialog::Directory ? dir.path() : wav; });
    o->routeSetSound.chooseButton->click();
    EXPECT_EQ(o->routeSetSound.pathEdit->text(), wav);
    o->announcementFolder.chooseButton->click();
    EXPECT_EQ(QDir(o->announcementFolder.pathEdit->text()), QDir(dir.path()));
}

TEST_F(OptionsTest, AChosenPathTheSettingsFileCannotHoldIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("한글"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const char* name : {"패널.bmp", "소리.wav", "표.4SP"})
        ASSERT_TRUE(QFile(folder + u'/' + QString::fromUtf8(name)).open(QIODevice::WriteOnly));
    o->perStatePicturesChoice->setChecked(true); // the picture frames are usable only with 個別に設定する
    o->ticketPreviewCheck->setChecked(true);     // and the plug-in page with the preview on
    o->routeFolder.pathEdit->setText(QStringLiteral("/data/routes"));
    o->statePictures[0].pathEdit->setText(QStringLiteral("/p.bmp"));
    o->routeSetSound.pathEdit->setText(QStringLiteral("/s.wav"));
    o->ticketPluginEdit->setText(QStringLiteral("/old.4SP"));

    struct Case {
        const char* what;
        QAbstractButton* chooser;
        QLineEdit* box;
        QString chosen;
    };
    const Case cases[] = {
        {"a data folder", o->routeFolder.chooseButton, o->routeFolder.pathEdit, folder},
        {"a panel picture", o->statePictures[0].chooseButton, o->statePictures[0].pathEdit,
         folder + QStringLiteral("/패널.bmp")},
        {"a sound", o->routeSetSound.chooseButton, o->routeSetSound.pathEdit, folder + QStringLiteral("/소리.wav")},
        {"a ticket plug-in", o->ticketPluginChooseButton, o->ticketPluginEdit, folder + QStringLiteral("/표.4SP")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString before = k.box->text();
        chooseInDialogs([&k](QFileDialog*) { return k.chosen; });
        boxes.clear();
        answers = {QStringLiteral("OK")};
        k.chooser->click();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.toStdString(),
                  (QStringLiteral("選択したパスには設定ファイルに保存できない文字が含まれています。\r\n") + k.chosen).toStdString());
        EXPECT_EQ(boxes[0].title, QStringLiteral("タブリノDor4"));
        EXPECT_EQ(k.box->text(), before) << "the previous value stays";
    }
}

class FileUrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

TEST_F(OptionsTest, OpeningAFolderHandsTheDesktopAFileUrlOnly)
{
    FileUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTemporaryDir dir;
    const QString odd = dir.filePath(QStringLiteral("a folder; rm -rf ~ && echo `id`"));
    ASSERT_TRUE(QDir().mkdir(odd)) << "a folder there, so that it is handed on";
    o->announcementFolder.pathEdit->setText(odd);
    o->announcementFolder.openButton->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_TRUE(catcher.urls[0].isLocalFile());
    EXPECT_EQ(catcher.urls[0].toLocalFile(), odd) << "the text is a path, nothing else";
}

TEST_F(OptionsTest, AFolderNothingOpensIsNamedInAMessage)
{
    // Offscreen there is no desktop to open a folder: as a desktop without
    // xdg-open, Qt's openUrl fails (the desktop test shows both on X).
    QTemporaryDir dir;
    QDir root(dir.path());
    for (const char* sub : {"Routes", "twice/AB", "twice/ab"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
    ASSERT_TRUE(QFile(root.filePath(QStringLiteral("file.txt"))).open(QIODevice::WriteOnly));
    struct Back {
        QString folder;
        ~Back() { QDir::setCurrent(folder); }
    } back{QDir::currentPath()};
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString noLauncher = QStringLiteral("フォルダーを開くプログラム（xdg-open）が見つかりません");
    const QString notFound = QStringLiteral("フォルダーが見つかりません");
    struct Case {
        const char* what;
        QString text;  // in the folder's box
        QString named; // in the message
        QString why;
    };
    const Case cases[] = {
        {"a folder written the Windows way", dir.path() + QStringLiteral("\\routes"), root.filePath(QStringLiteral("Routes")),
         noLauncher},
        {"an empty box: the current folder, where the data is read", QString(), dir.path(), noLauncher},
        {"a relative folder", QStringLiteral("Routes"), root.filePath(QStringLiteral("Routes")), noLauncher},
        {"a folder that is not there", QStringLiteral("Rootes"), root.filePath(QStringLiteral("Rootes")), notFound},
        {"a file", root.filePath(QStringLiteral("file.txt")), root.filePath(QStringLiteral("file.txt")), notFound},
        {"two folders that differ in case only", QStringLiteral("twice/Ab"), root.filePath(QStringLiteral("twice/Ab")),
         QStringLiteral("大文字と小文字だけが違う名前が複数あります（AB、ab）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (OptionsWindow::FolderRow* row : {&o->routeFolder, &o->announcementFolder}) {
            row->pathEdit->setText(c.text);
            boxes.clear();
            answers = {QStringLiteral("OK")};
            row->openButton->click();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text.toStdString(),
                      QStringLiteral("フォルダーを開けませんでした。\r\n%1\r\n%2。").arg(c.named, c.why).toStdString());
            EXPECT_EQ(boxes[0].title, QStringLiteral("タブリノDor4"));
            EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
            EXPECT_EQ(row->pathEdit->text(), c.text) << "the box keeps what was written";
        }
    }
}

TEST_F(OptionsTest, MinchoAtOkDrawsTheNextStopNameInMincho)
{
    editOptions([&] { o->stripFontList->setCurrentIndex(1); }); // 明朝体
    EXPECT_EQ(f->stopNameStrip->fontMode(), 1);
    f->stopNameStrip->setStopName(QStringLiteral("駅"));
    QImage expected(f->stopNameStrip->strip().size(), QImage::Format_RGB32);
    expected.fill(oleToColor(f->stopNameStrip->backColor()));
    dot16::drawPiece(expected, 2, 80, QStringLiteral("駅"), 1, false, oleToColor(f->stopNameStrip->dotColor()).rgb());
    EXPECT_EQ(f->stopNameStrip->strip().convertToFormat(QImage::Format_RGB32), expected);
    QImage gothic = expected;
    gothic.fill(oleToColor(f->stopNameStrip->backColor()));
    dot16::drawPiece(gothic, 2, 80, QStringLiteral("駅"), 0, false, oleToColor(f->stopNameStrip->dotColor()).rgb());
    EXPECT_NE(gothic, expected) << "the two faces differ for this character";
}

#include "test_options.moc"
