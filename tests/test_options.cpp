// The options window at work, through the real window offscreen.
#include "TestSupport.h"

#include "controls/StopNameStrip.h"
#include "controls/Dot16.h"
#include "controls/SegmentDigit.h"
#include "core/ConsoleWindow.h"
#include "panel/PanelWindow.h"
#include "settings/OptionsWindow.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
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
            const int z = o->children().indexOf(o->Frame1[size_t(i)]);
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
            o->Command4->click();
        });
        c->Command4->click();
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
        o->Option1[3]->click();
        EXPECT_EQ(frontPage(), 3);
        o->Option1[4]->click();
        o->Option5[0]->click();
    });
    EXPECT_FALSE(o->isVisible());
    editOptions([&] {
        EXPECT_EQ(frontPage(), 4) << "the page in front when hidden";
        const QObjectList& kids = o->Frame1[4]->children();
        EXPECT_GT(kids.indexOf(o->Frame2[0]), kids.indexOf(o->Frame2[1])) << "and its sub-page";
    });
}

TEST_F(OptionsTest, EnabledStatesFollowTheBoxesAlsoFromCode)
{
    EXPECT_TRUE(o->Frame3->isEnabled()) << "ticked by start-up";
    o->Check1->setChecked(false);
    EXPECT_FALSE(o->Frame3->isEnabled());
    o->Check1->click();
    EXPECT_TRUE(o->Frame3->isEnabled());

    struct Row {
        int box;
        std::vector<QWidget*> follow;
    };
    const Row rows[] = {
        {0, {o->Combo4[0], o->Check3[4]}},
        {1, {o->Combo4[1]}},
        {2, {o->Combo4[2]}},
        {3, {o->Combo4[3], o->Combo4[4]}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.box);
        o->Combo4[size_t(r.box)]->setCurrentIndex(5);
        o->Check3[size_t(r.box)]->setChecked(true);
        for (QWidget* w : r.follow)
            EXPECT_TRUE(w->isEnabled());
        o->Check3[size_t(r.box)]->click();
        for (QWidget* w : r.follow)
            EXPECT_FALSE(w->isEnabled());
        EXPECT_EQ(o->Combo4[size_t(r.box)]->currentIndex(), 5) << "a disabled list keeps its value";
    }

    o->txtSelectPanel[1]->setText(QStringLiteral("/tmp/own.bmp"));
    o->Option3[1]->setChecked(true); // 個別に設定する
    for (QGroupBox* fr : o->Frame6) {
        EXPECT_TRUE(fr->isEnabled());
        EXPECT_FALSE(fr->isHidden());
    }
    o->Option3[0]->click(); // 内蔵しているパネルを自動で割り当てる
    for (QGroupBox* fr : o->Frame6) {
        EXPECT_FALSE(fr->isEnabled());
        EXPECT_TRUE(fr->isHidden());
    }
    EXPECT_EQ(o->txtSelectPanel[1]->text(), QStringLiteral("/tmp/own.bmp")) << "hidden frames keep their values";
}

TEST_F(OptionsTest, DigitColourPreviewFollowsAtOnceTheCellsOnlyAtOk)
{
    const OleColor spare = f->Degit[0]->litColor();
    onDialog = [](QDialog* d) {
        auto* cd = qobject_cast<QColorDialog*>(d);
        ASSERT_NE(cd, nullptr);
        cd->setCurrentColor(QColor(0x12, 0x34, 0x56));
        cd->accept();
    };
    editOptions([&] {
        o->Command8[2]->click();
        EXPECT_EQ(o->Command8[2]->backColor(), rgb(0x123456));
        EXPECT_EQ(o->Z_Degit1->litColor(), rgb(0x123456)) << "the preview follows at once";
        EXPECT_EQ(f->Degit[1]->litColor(), rgb(0xF8D272)) << "the cells wait for OK";
    });
    for (int i = 1; i <= 24; ++i)
        EXPECT_EQ(f->Degit[size_t(i)]->litColor(), rgb(0x123456)) << i;
    EXPECT_EQ(f->Degit[0]->litColor(), spare) << "the spare cell keeps its colours";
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
            o->Command8[2]->click();
            o->Combo3->setCurrentIndex(round % 2); // ゴシック体 / 明朝体
            way.close();
            closed = !o->isVisible();
        });
        c->Command4->click(); // "設定...": returns once the window is hidden
        modal::setWindowResponder(nullptr);
        onDialog = nullptr;

        EXPECT_TRUE(closed) << "the close itself hid the window";
        EXPECT_FALSE(o->isVisible());
        EXPECT_TRUE(c->isEnabled());
        EXPECT_TRUE(f->isEnabled());
        const OleColor want = OleColor(colour.red() | colour.green() << 8 | colour.blue() << 16);
        for (int i = 1; i <= 24; ++i)
            EXPECT_EQ(f->Degit[size_t(i)]->litColor(), want) << i;
        EXPECT_EQ(f->ChimeiCtl->fontMode(), round % 2);
    }
}

TEST_F(OptionsTest, CancelledChoosersChangeNothing)
{
    o->Text2[0]->setText(QStringLiteral("/data/routes"));
    o->txtSelectPanel[2]->setText(QStringLiteral("/p.gif"));
    o->txtSelectSound[7]->setText(QStringLiteral("/s.wav"));
    const OleColor before = o->Command9[1]->backColor();
    std::vector<QString> titles;
    onDialog = [&](QDialog* d) {
        titles.push_back(d->windowTitle());
        d->reject();
    };
    o->Command3[0]->click();
    o->Option3[1]->setChecked(true); // the picture frames are usable only with 個別に設定する
    o->Command6[2]->click();
    o->cmdSelectSound[7]->click();
    o->Command9[1]->click();
    EXPECT_EQ(o->Text2[0]->text(), QStringLiteral("/data/routes"));
    EXPECT_EQ(o->txtSelectPanel[2]->text(), QStringLiteral("/p.gif"));
    EXPECT_EQ(o->txtSelectSound[7]->text(), QStringLiteral("/s.wav"));
    EXPECT_EQ(o->Command9[1]->backColor(), before);
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], QStringLiteral("フォルダーを選択してください"));
    EXPECT_EQ(titles[1], QStringLiteral("パネル画像の選択"));
    EXPECT_EQ(titles[2], QStringLiteral("サウンドの選択"));
}

TEST_F(OptionsTest, ChosenSoundAndFolderFillTheirBoxes)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("chime.wav"));
    QFile(wav).open(QIODevice::WriteOnly);
    chooseInDialogs([&](QFileDialog* fd) { return fd->fileMode() == QFileDialog::Directory ? dir.path() : wav; });
    o->cmdSelectSound[0]->click();
    EXPECT_EQ(o->txtSelectSound[0]->text(), wav);
    o->Command3[1]->click();
    EXPECT_EQ(QDir(o->Text2[1]->text()), QDir(dir.path()));
}

TEST_F(OptionsTest, AChosenPathTheSettingsFileCannotHoldIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("한글"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const char* name : {"패널.bmp", "소리.wav", "표.4SP"})
        ASSERT_TRUE(QFile(folder + u'/' + QString::fromUtf8(name)).open(QIODevice::WriteOnly));
    o->Option3[1]->setChecked(true);     // the picture frames are usable only with 個別に設定する
    o->chkUseSeiriPrev->setChecked(true); // and the plug-in page with the preview on
    o->Text2[0]->setText(QStringLiteral("/data/routes"));
    o->txtSelectPanel[0]->setText(QStringLiteral("/p.bmp"));
    o->txtSelectSound[0]->setText(QStringLiteral("/s.wav"));
    o->txtSeiriPlgDir->setText(QStringLiteral("/old.4SP"));

    struct Case {
        const char* what;
        QAbstractButton* chooser;
        QLineEdit* box;
        QString chosen;
    };
    const Case cases[] = {
        {"a data folder", o->Command3[0], o->Text2[0], folder},
        {"a panel picture", o->Command6[0], o->txtSelectPanel[0], folder + QStringLiteral("/패널.bmp")},
        {"a sound", o->cmdSelectSound[0], o->txtSelectSound[0], folder + QStringLiteral("/소리.wav")},
        {"a ticket plug-in", o->Command1, o->txtSeiriPlgDir, folder + QStringLiteral("/표.4SP")},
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
    const QString odd = QStringLiteral("/tmp/a folder; rm -rf ~ && echo `id`");
    o->Text2[1]->setText(odd);
    o->Command10[1]->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_TRUE(catcher.urls[0].isLocalFile());
    EXPECT_EQ(catcher.urls[0].toLocalFile(), odd) << "the text is a path, nothing else";
}

TEST_F(OptionsTest, MinchoAtOkDrawsTheNextStopNameInMincho)
{
    editOptions([&] { o->Combo3->setCurrentIndex(1); }); // 明朝体
    EXPECT_EQ(f->ChimeiCtl->fontMode(), 1);
    f->ChimeiCtl->setStopName(QStringLiteral("駅"));
    QImage expected(f->ChimeiCtl->strip().size(), QImage::Format_RGB32);
    expected.fill(oleToColor(f->ChimeiCtl->BackColor()));
    dot16::drawPiece(expected, 2, 80, QStringLiteral("駅"), 1, false, oleToColor(f->ChimeiCtl->dotColor()).rgb());
    EXPECT_EQ(f->ChimeiCtl->strip().convertToFormat(QImage::Format_RGB32), expected);
    QImage gothic = expected;
    gothic.fill(oleToColor(f->ChimeiCtl->BackColor()));
    dot16::drawPiece(gothic, 2, 80, QStringLiteral("駅"), 0, false, oleToColor(f->ChimeiCtl->dotColor()).rgb());
    EXPECT_NE(gothic, expected) << "the two faces differ for this character";
}

#include "test_options.moc"
