// SPDX-License-Identifier: GPL-3.0-or-later
// The companion library's dialogs, driven headless through their real widgets,
// and its byte-wise text functions.
#include "companion/Companion.h"

#include "formats/Cp932.h"
#include "platform/Modal.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

class CompanionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modal::resetUnanswered();
        modal::setResponder([this](QDialog* d) {
            ++shown;
            if (onDialog)
                onDialog(d);
        });
    }
    void TearDown() override
    {
        modal::clearResponder();
        modal::resetUnanswered();
    }

    template <class W>
    static W* child(QDialog* d, const char* name)
    {
        W* w = d->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << "no child " << name << " in " << d->objectName().toStdString();
        return w;
    }

    // Types a path into a file dialog's name box and presses its accept button,
    // as a user would.
    static void typeAndAccept(QDialog* d, const QString& path)
    {
        auto* edit = child<QLineEdit>(d, "fileNameEdit");
        auto* box = child<QDialogButtonBox>(d, "buttonBox");
        ASSERT_TRUE(edit && box);
        edit->setText(path);
        pressAccept(box);
    }
    static void pressAccept(QDialogButtonBox* box)
    {
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
                EXPECT_TRUE(b->isEnabled());
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no accept button";
    }
    static void pressReject(QDialogButtonBox* box)
    {
        for (QAbstractButton* b : box->buttons()) {
            if (box->buttonRole(b) == QDialogButtonBox::RejectRole) {
                EXPECT_EQ(b->text(), QStringLiteral("キャンセル"));
                b->click();
                return;
            }
        }
        ADD_FAILURE() << "no reject button";
    }

    std::function<void(QDialog*)> onDialog;
    int shown = 0;
};

// ---- companion::askDigitSettings ------------------------------------------

TEST_F(CompanionTest, DigitDialogOffersRangesOfTheDigitCountAndReturnsEditedValuesOnOk)
{
    struct Case {
        std::int16_t digitCount;
        int shiftMax;
        int fillMax;
    };
    for (Case c : {Case{1, 0, 1}, Case{4, 3, 4}, Case{15, 14, 15}}) {
        SCOPED_TRACE(c.digitCount);
        std::int16_t zm = 1, sh = 0, fz = 1;
        onDialog = [&](QDialog* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("Call_dlg100"));
            auto* mode = child<QComboBox>(d, "cboZeroMode");
            auto* shift = child<QSpinBox>(d, "spnShift");
            auto* fill = child<QSpinBox>(d, "spnFillZero");
            auto* ok = child<QPushButton>(d, "btnOK");
            ASSERT_TRUE(mode && shift && fill && ok);
            EXPECT_EQ(mode->count(), 4);
            EXPECT_EQ(mode->currentIndex(), 1);
            EXPECT_EQ(shift->minimum(), 0);
            EXPECT_EQ(shift->maximum(), c.shiftMax);
            EXPECT_EQ(fill->minimum(), 0);
            EXPECT_EQ(fill->maximum(), c.fillMax);
            EXPECT_EQ(shift->value(), 0);
            EXPECT_EQ(fill->value(), 1);
            EXPECT_EQ(ok->text(), QStringLiteral("OK"));
            mode->setCurrentIndex(3);
            shift->setValue(c.shiftMax);
            fill->setValue(c.fillMax);
            ok->click();
        };
        EXPECT_EQ(companion::askDigitSettings(nullptr, c.digitCount, zm, sh, fz), 1);
        EXPECT_EQ(zm, 3);
        EXPECT_EQ(sh, c.shiftMax);
        EXPECT_EQ(fz, c.fillMax);
    }
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(modal::unanswered(), 0);
}

TEST_F(CompanionTest, DigitDialogShowsCurrentValuesAndCancelLeavesThemUnchanged)
{
    struct Case {
        const char* name;
        std::function<void(QDialog*)> close;
    };
    const Case cases[] = {
        {"キャンセル button", [](QDialog* d) { child<QPushButton>(d, "btnCancel")->click(); }},
        {"close box", [](QDialog* d) { d->reject(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int16_t zm = 2, sh = 1, fz = 3;
        onDialog = [&](QDialog* d) {
            auto* mode = child<QComboBox>(d, "cboZeroMode");
            auto* shift = child<QSpinBox>(d, "spnShift");
            auto* fill = child<QSpinBox>(d, "spnFillZero");
            ASSERT_TRUE(mode && shift && fill);
            EXPECT_EQ(child<QPushButton>(d, "btnCancel")->text(), QStringLiteral("キャンセル"));
            EXPECT_EQ(mode->currentIndex(), 2);
            EXPECT_EQ(shift->value(), 1);
            EXPECT_EQ(fill->value(), 3);
            mode->setCurrentIndex(0);
            shift->setValue(3);
            fill->setValue(0);
            c.close(d);
        };
        EXPECT_EQ(companion::askDigitSettings(nullptr, 4, zm, sh, fz), 0);
        EXPECT_EQ(zm, 2);
        EXPECT_EQ(sh, 1);
        EXPECT_EQ(fz, 3);
    }
}

TEST_F(CompanionTest, DigitDialogClampsOutOfRangeValuesForShowingOnly)
{
    struct Case {
        std::int16_t digitCount, zm, sh, fz;
        int shownZm, shownSh, shownFz, shiftMax, fillMax;
    };
    const Case cases[] = {
        {4, 9, -3, 20, 3, 0, 4, 3, 4},
        {4, -1, 7, -2, 0, 3, 0, 3, 4},
        {0, 1, 2, 3, 1, 0, 0, 0, 0},
        {-5, 0, 1, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "digitCount " << c.digitCount << " zm " << c.zm);
        std::int16_t zm = c.zm, sh = c.sh, fz = c.fz;
        onDialog = [&](QDialog* d) {
            EXPECT_EQ(child<QComboBox>(d, "cboZeroMode")->currentIndex(), c.shownZm);
            EXPECT_EQ(child<QSpinBox>(d, "spnShift")->value(), c.shownSh);
            EXPECT_EQ(child<QSpinBox>(d, "spnFillZero")->value(), c.shownFz);
            EXPECT_EQ(child<QSpinBox>(d, "spnShift")->maximum(), c.shiftMax);
            EXPECT_EQ(child<QSpinBox>(d, "spnFillZero")->maximum(), c.fillMax);
            d->reject();
        };
        EXPECT_EQ(companion::askDigitSettings(nullptr, c.digitCount, zm, sh, fz), 0);
        EXPECT_EQ(zm, c.zm);
        EXPECT_EQ(sh, c.sh);
        EXPECT_EQ(fz, c.fz);

        // Confirming what is shown gives the shown, in-range values.
        onDialog = [](QDialog* d) { child<QPushButton>(d, "btnOK")->click(); };
        EXPECT_EQ(companion::askDigitSettings(nullptr, c.digitCount, zm, sh, fz), 1);
        EXPECT_EQ(zm, c.shownZm);
        EXPECT_EQ(sh, c.shownSh);
        EXPECT_EQ(fz, c.shownFz);
    }
}

// ---- companion::chooseFile / companion::chooseFolder ----------------------

class FileDialogTest : public CompanionTest {
protected:
    void SetUp() override
    {
        CompanionTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        for (const char* name : {"chime.wav", "bell.mp3", "notes.txt"}) {
            QFile f(tmp.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("路線")));
    }

    QString soundFilter() const
    {
        return companion::makeFilter({{QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("*.wav")},
                                      {QStringLiteral("MP3サウンド(*.mp3)"), QStringLiteral("*.mp3")},
                                      {QStringLiteral("MIDIシーケンス(*.mid)"), QStringLiteral("*.mid")}});
    }

    QTemporaryDir tmp;
};

TEST_F(FileDialogTest, FilterBuiltFromPairsIsTheOldNulSeparatedText)
{
    const QString f = companion::makeFilter({{QStringLiteral("整理券プラグイン(*.4SP)"), QStringLiteral("*.4SP")}});
    EXPECT_EQ(f, QStringLiteral("整理券プラグイン(*.4SP)") + QChar(0) + QStringLiteral("*.4SP") + QChar(0) + QChar(0));
}

TEST_F(FileDialogTest, FilterTextsBecomeTheDialogsNameFilters)
{
    const QStringList expected = {QStringLiteral("Waveサウンド(*.wav) (*.wav)"),
                                  QStringLiteral("MP3サウンド(*.mp3) (*.mp3)"),
                                  QStringLiteral("MIDIシーケンス(*.mid) (*.mid)")};
    const QStringList descriptions = {QStringLiteral("Waveサウンド(*.wav)"), QStringLiteral("MP3サウンド(*.mp3)"),
                                      QStringLiteral("MIDIシーケンス(*.mid)")};
    // The same filter as Unicode text and as the code page 932 bytes of old.
    QByteArray bytes;
    for (const char* part : {"Waveサウンド(*.wav)", "*.wav", "MP3サウンド(*.mp3)", "*.mp3", "MIDIシーケンス(*.mid)",
                             "*.mid"}) {
        bytes += cp932::fromUnicode(QString::fromUtf8(part));
        bytes += '\0';
    }
    bytes += '\0';

    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "QString" : "QByteArray");
        onDialog = [&](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(fd, nullptr);
            EXPECT_EQ(fd->objectName(), QStringLiteral("Kr3FileDlg"));
            EXPECT_EQ(fd->windowTitle(), QStringLiteral("サウンドの選択"));
            EXPECT_TRUE(fd->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(fd->nameFilters(), expected);
            auto* combo = child<QComboBox>(d, "fileTypeCombo");
            ASSERT_NE(combo, nullptr);
            QStringList shownTexts;
            for (int i = 0; i < combo->count(); ++i)
                shownTexts << combo->itemText(i);
            EXPECT_EQ(shownTexts, descriptions);
            pressReject(child<QDialogButtonBox>(d, "buttonBox"));
        };
        const QString r = form == 0
            ? companion::chooseFile(nullptr, 0, soundFilter(), QString(), QStringLiteral("サウンドの選択"))
            : companion::chooseFile(nullptr, 0, bytes, QString(), QStringLiteral("サウンドの選択"));
        EXPECT_TRUE(r.isEmpty());
    }
    EXPECT_EQ(shown, 2);
}

TEST_F(FileDialogTest, ParsedFilterEntries)
{
    using companion::FilterEntry;
    const QChar nul(0);
    struct Case {
        const char* name;
        QString filter;
        QStringList nameFilters;
    };
    const Case cases[] = {
        {"empty", QString(), {}},
        {"closing NUL only", QString(nul), {}},
        {"no closing NUL", QStringLiteral("画像") + nul + QStringLiteral("*.bmp"), {QStringLiteral("画像 (*.bmp)")}},
        {"several masks", QStringLiteral("JPEG画像") + nul + QStringLiteral("*.jpg;*.jpeg") + nul + nul,
         {QStringLiteral("JPEG画像 (*.jpg *.jpeg)")}},
        {"description without pattern is dropped",
         QStringLiteral("A") + nul + QStringLiteral("*.a") + nul + QStringLiteral("B") + nul + nul,
         {QStringLiteral("A (*.a)")}},
        {"nothing read after the closing NUL",
         QStringLiteral("A") + nul + QStringLiteral("*.a") + nul + nul + QStringLiteral("B") + nul +
             QStringLiteral("*.b") + nul + nul,
         {QStringLiteral("A (*.a)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(companion::nameFilters(companion::parseFilter(c.filter)), c.nameFilters);
    }
}

TEST_F(FileDialogTest, ChosenFileIsReturnedAndCancelGivesEmpty)
{
    const QString wav = QDir(tmp.path()).absoluteFilePath(QStringLiteral("chime.wav"));
    onDialog = [&](QDialog* d) {
        EXPECT_EQ(child<QDialogButtonBox>(d, "buttonBox")->buttons().size(), 2);
        typeAndAccept(d, wav);
    };
    EXPECT_EQ(companion::chooseFile(nullptr, 0, soundFilter(), QString(), QStringLiteral("サウンドの選択")), wav);

    onDialog = [&](QDialog* d) {
        child<QLineEdit>(d, "fileNameEdit")->setText(wav);
        pressReject(child<QDialogButtonBox>(d, "buttonBox"));
    };
    EXPECT_EQ(companion::chooseFile(nullptr, 0, soundFilter(), QString(), QStringLiteral("サウンドの選択")), QString());

    // Closed without a button.
    onDialog = nullptr;
    EXPECT_EQ(companion::chooseFile(nullptr, 0, soundFilter(), QString(), QStringLiteral("サウンドの選択")), QString());
    EXPECT_EQ(modal::unanswered(), 1);
}

TEST_F(FileDialogTest, InitialFileOrFolderIsWhereTheDialogStarts)
{
    const QString mp3 = QDir(tmp.path()).absoluteFilePath(QStringLiteral("bell.mp3"));
    onDialog = [&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(QDir(fd->directory()).canonicalPath(), QDir(tmp.path()).canonicalPath());
        pressAccept(child<QDialogButtonBox>(d, "buttonBox"));
    };
    const QString r = companion::chooseFile(nullptr, 0, QString(), mp3, QStringLiteral("t"));
    EXPECT_EQ(QFileInfo(r).canonicalFilePath(), QFileInfo(mp3).canonicalFilePath());

    onDialog = [&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(QDir(fd->directory()).canonicalPath(), QDir(tmp.path()).canonicalPath());
        d->reject();
    };
    EXPECT_EQ(companion::chooseFile(nullptr, 0, QString(), tmp.path(), QStringLiteral("t")), QString());
}

TEST_F(FileDialogTest, FolderChosenOrCancelled)
{
    const QString folder = QDir(tmp.path()).absoluteFilePath(QStringLiteral("路線"));
    onDialog = [&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        ASSERT_NE(fd, nullptr);
        EXPECT_EQ(fd->objectName(), QStringLiteral("Kr3FolderDlg"));
        EXPECT_EQ(fd->windowTitle(), QStringLiteral("フォルダーを選択してください"));
        EXPECT_EQ(fd->fileMode(), QFileDialog::Directory);
        typeAndAccept(d, folder);
    };
    const QString r = companion::chooseFolder(nullptr, QStringLiteral("フォルダーを選択してください"));
    EXPECT_EQ(QFileInfo(r).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());

    onDialog = [&](QDialog* d) {
        child<QLineEdit>(d, "fileNameEdit")->setText(folder);
        pressReject(child<QDialogButtonBox>(d, "buttonBox"));
    };
    EXPECT_EQ(companion::chooseFolder(nullptr, QStringLiteral("フォルダーを選択してください")), QString());
}

// ---- companion::chooseColour ----------------------------------------------

class ColorDialogTest : public CompanionTest {
protected:
    void SetUp() override
    {
        CompanionTest::SetUp();
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = rgb(0x101010 * OleColor(i % 16)) + OleColor(i);
        block[5] = 0x80000005; // a value with bits beyond 0x00BBGGRR
        block[16] = 0x00ABCDEF;
        before = block;
    }

    // Checks the dialog was started at the colour and the block, adds `custom`
    // to the custom colours, picks `pick` and closes with OK or キャンセル.
    void answerWith(QColor custom, QColor pick, bool ok)
    {
        onDialog = [=, this](QDialog* d) {
            auto* cd = qobject_cast<QColorDialog*>(d);
            ASSERT_NE(cd, nullptr);
            EXPECT_EQ(cd->objectName(), QStringLiteral("Kr3ChooseColor"));
            EXPECT_TRUE(cd->testOption(QColorDialog::DontUseNativeDialog));
            EXPECT_EQ(cd->currentColor(), oleToColor(start));
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(QColorDialog::customColor(i).rgb(), oleToColor(before[size_t(i)]).rgb()) << i;
            auto* add = child<QPushButton>(d, "addCustomButton");
            auto* box = child<QDialogButtonBox>(d, "buttonBox");
            ASSERT_TRUE(add && box);
            EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
            cd->setCurrentColor(custom);
            add->click(); // into the first custom slot
            cd->setCurrentColor(pick);
            if (ok)
                pressAccept(box);
            else
                pressReject(box);
        };
    }

    CustomColourBlock block{};
    CustomColourBlock before{};
    const OleColor start = rgb(0xF8D272);
};

TEST_F(ColorDialogTest, ChosenColourAndCustomColoursComeBack)
{
    OleColor c = start;
    answerWith(QColor(0x12, 0x34, 0x56), QColor(0xC0, 0x40, 0x20), true);
    EXPECT_NE(companion::chooseColour(nullptr, c, block), 0);
    EXPECT_EQ(c, rgb(0xC04020));
    EXPECT_EQ(block[0], rgb(0x123456));
    for (size_t i = 1; i < block.size(); ++i)
        EXPECT_EQ(block[i], before[i]) << i; // untouched slots exactly, the 17th too
    EXPECT_EQ(modal::unanswered(), 0);
}

TEST_F(ColorDialogTest, CancelLeavesColourAndBlockUnchanged)
{
    OleColor c = start;
    answerWith(QColor(0x12, 0x34, 0x56), QColor(0xC0, 0x40, 0x20), false);
    EXPECT_EQ(companion::chooseColour(nullptr, c, block), 0);
    EXPECT_EQ(c, start);
    EXPECT_EQ(block, before);

    // The next chooser starts from the block again, not from the cancelled edit.
    answerWith(QColor(1, 2, 3), QColor(4, 5, 6), false);
    EXPECT_EQ(companion::chooseColour(nullptr, c, block), 0);
    EXPECT_EQ(shown, 2);
}

// ---- companion::showVersionBox / companion::chooseDate --------------------

TEST_F(CompanionTest, VersionTextShowsItsLinesReadOnly)
{
    const QString text = QStringLiteral("型番：tabrino\r\nバージョン：4.0.0\r\n\r\nクレジット\r\n");
    QStringList lines;
    bool readOnly = false;
    onDialog = [&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("Call_dlg110"));
        EXPECT_TRUE(d->isModal());
        auto* box = child<QPlainTextEdit>(d, "txtVersion");
        ASSERT_NE(box, nullptr);
        readOnly = box->isReadOnly();
        for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
            lines << b.text();
        child<QPushButton>(d, "btnOK")->click();
    };
    companion::showVersionBox(nullptr, 1, text);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("型番：tabrino"), QStringLiteral("バージョン：4.0.0"), QString(),
                                  QStringLiteral("クレジット"), QString()}));
    EXPECT_EQ(modal::unanswered(), 0);
}

TEST_F(CompanionTest, DateChooserSetsYearMonthDayOnly)
{
    SystemTime st{};
    st.hour = 7; // fields other than the date stay as they were
    onDialog = [&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("Call_dlg111"));
        auto* cal = child<QCalendarWidget>(d, "calendar");
        ASSERT_NE(cal, nullptr);
        EXPECT_EQ(cal->selectedDate(), QDate::currentDate()); // a zeroed record starts at today
        cal->setSelectedDate(QDate(2009, 3, 5));
        child<QPushButton>(d, "btnOK")->click();
    };
    EXPECT_NE(companion::chooseDate(nullptr, st), 0);
    EXPECT_EQ(st.year, 2009);
    EXPECT_EQ(st.month, 3);
    EXPECT_EQ(st.day, 5);
    EXPECT_EQ(st.dayOfWeek, 4); // a Thursday
    EXPECT_EQ(st.hour, 7);
    EXPECT_EQ(st.minute, 0);

    // Started again on that date; cancelling changes nothing.
    const SystemTime kept = st;
    onDialog = [&](QDialog* d) {
        auto* cal = child<QCalendarWidget>(d, "calendar");
        ASSERT_NE(cal, nullptr);
        EXPECT_EQ(cal->selectedDate(), QDate(2009, 3, 5));
        cal->setSelectedDate(QDate(2020, 1, 2));
        child<QPushButton>(d, "btnCancel")->click();
    };
    EXPECT_EQ(companion::chooseDate(nullptr, st), 0);
    EXPECT_EQ(std::memcmp(&st, &kept, sizeof st), 0);
}

// ---- system and text -----------------------------------------------------

TEST(CompanionText, OsNameIsThisSystemNotVista)
{
    const QString os = companion::osName();
    EXPECT_FALSE(os.trimmed().isEmpty());
    EXPECT_NE(os, QStringLiteral("Windows Vista"));
}

TEST(CompanionText, ByteLengthAndByteSlices)
{
    const QString R(QChar::ReplacementCharacter);
    struct Case {
        QString text;
        std::int32_t lenB;
        std::int32_t start, count;
        QString slice;
    };
    const Case cases[] = {
        {QStringLiteral("ABC"), 3, 1, 2, QStringLiteral("AB")},
        {QStringLiteral("ABC"), 3, 3, 1, QStringLiteral("C")},
        {QString(), 0, 1, 2, QString()},
        // Kanji are two bytes, half-width kana one.
        {QStringLiteral("漢字"), 4, 3, 2, QStringLiteral("字")},
        {QStringLiteral("漢字"), 4, 1, 4, QStringLiteral("漢字")},
        {QStringLiteral("ﾊﾞｽ"), 3, 2, 1, QStringLiteral("ﾞ")},
        {QStringLiteral("ﾊﾞｽ"), 3, 1, 2, QStringLiteral("ﾊﾞ")},
        // Past the end, or running over it.
        {QStringLiteral("AB"), 2, 3, 2, QString()},
        {QStringLiteral("AB"), 2, 99, 1, QString()},
        {QStringLiteral("AB"), 2, 2, 5, QStringLiteral("B")},
        {QStringLiteral("AB"), 2, 2, 0x7FFFFFFF, QStringLiteral("B")},
        // Start before byte 1 and counts of nothing.
        {QStringLiteral("ABC"), 3, 0, 2, QStringLiteral("A")},
        {QStringLiteral("ABC"), 3, -5, 2, QString()},
        {QStringLiteral("ABC"), 3, 1, 0, QString()},
        {QStringLiteral("ABC"), 3, 1, -1, QString()},
        // A kanji cut in half: each half inside the slice is one U+FFFD.
        {QStringLiteral("漢字"), 4, 2, 2, R + R},
        {QStringLiteral("A漢"), 3, 1, 2, QStringLiteral("A") + R},
        {QStringLiteral("漢A"), 3, 2, 2, R + QStringLiteral("A")},
        {QStringLiteral("漢"), 2, 2, 1, R},
        {QStringLiteral("漢"), 2, 1, 1, R},
        // Trail bytes 0x5C ("表", "ソ") are not a backslash of their own.
        {QStringLiteral("表ソ"), 4, 2, 2, R + R},
        {QStringLiteral("表ソ"), 4, 2, 1, R},
        // Pieces of two bytes over a name of odd half-width count.
        {QStringLiteral("ﾊﾞｽ停"), 5, 3, 2, QStringLiteral("ｽ") + R},
        {QStringLiteral("ﾊﾞｽ停"), 5, 5, 2, R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.toStdString() << " MidB(" << c.start << ", " << c.count << ")");
        EXPECT_EQ(companion::byteLength(c.text), c.lenB);
        EXPECT_EQ(companion::midBytes(c.text, c.start, c.count), c.slice);
    }
}

} // namespace
