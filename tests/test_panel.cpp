// SPDX-License-Identifier: GPL-3.0-or-later
// The panel window: its built-in picture, cells, labels and strip, the label
// schemes, applying the options, the backlight and the digit-settings copy.
#include "TestSupport.h"

#include "controls/StopNameStrip.h"
#include "controls/SegmentDigit.h"
#include "platform/Faces.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "windows/panel/PanelPicture.h"
#include "windows/panel/TicketLabels.h"
#include "windows/options/OptionsWindow.h"
#include "app/SettingsSession.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {
// Checks the panel from its parts up to the running program: first the picture and the caption
// functions alone, then the windows of a started Program. The window tests set widgets in the
// options window, call onOkClicked() to apply them, check a backlight button in the console window
// and read the result from the panel. Settings are therefore put in place before OK, and the state
// is switched after it where a picture is to be loaded. Message boxes are read from boxes, with
// the replies put in answers beforehand. fw() and writeSolidGif() make expected captions and a
// test picture.
QString fw(const char* ascii) // full-width digits of an ASCII number
{
    QString out;
    // '7' becomes 0xFF10 + 7 = U+FF17. The sum holds for the digits 0 to 9 alone, so other
    // characters must not be passed in.
    for (const char* p = ascii; *p; ++p)
        out.append(QChar(char16_t(0xFF10 + (*p - '0'))));
    return out;
}

// A one-colour GIF written by hand (Qt reads GIF but cannot write it): literal
// LZW codes of 3 bits with a clear code before the table would widen them.
void writeSolidGif(const QString& path, int w, int h, QColor colour)
{
    QByteArray out("GIF89a");
    // GIF stores 16-bit numbers low byte first: 100 is written as 64 00 in hexadecimal.
    auto le16 = [&](int v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    le16(w);
    le16(h);
    // Bit 7 of 0x81 says that a global table follows, and its low three bits, here 1, give 2^(1+1)
    // = 4 entries. The two zeros are the background index and the aspect ratio.
    out.append(char(0x81)).append('\0').append('\0'); // global table of 4 colours
    // The pixels use index 0, so the wanted colour stands first; the others fill the table up to
    // its four entries.
    const QColor table[4] = {colour, Qt::black, Qt::white, Qt::black};
    for (const QColor& c : table)
        out.append(char(c.red())).append(char(c.green())).append(char(c.blue()));
    out.append(',');
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    // A minimum size of 2 makes 4 the clear code and 5 the end code, and codes start 3 bits wide.
    out.append('\0').append(char(2)); // no local table; minimum code size 2
    QByteArray codes;
    quint32 acc = 0;
    int bits = 0;
    // Packs codes from the lowest bit up, as GIF wants. The codes 4, 0, 0 make nine bits: the byte
    // 0x04 goes out and one bit waits in acc for the next code.
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            codes.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    // After a clear, the first free table entry is 6. Two pixels add no more than that one entry,
    // so the reader never reaches the point where codes grow to 4 bits.
    for (int i = 0; i < w * h; ++i) {
        if (i % 2 == 0)
            put(4); // clear
        put(0);
    }
    put(5); // end of information
    // Flushes the last partial byte. For 100 × 50 pixels there are 2500 clears, 5000 pixels and
    // one end code, 22503 bits in all, which leaves 7 bits after 2812 bytes.
    if (bits > 0)
        codes.append(char(acc & 0xFF));
    // The length of a block is a single byte, so the data is cut at 255. The 2813 bytes of a 100 ×
    // 50 picture make 11 full blocks and one of 8.
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        out.append(char(block.size())).append(block);
    }
    // An empty block closes the picture data and the semicolon closes the file.
    out.append('\0').append(';');
    QFile f(path);
    // A failed ASSERT returns from this helper alone and the calling test goes on; it also needs
    // the function to return void.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(out);
}
} // namespace

TEST(PanelPicture, StoredPictureIsTheOneTheToolMakes)
{
    const QImage stored(QStringLiteral(TABRINO_SOURCE_DIR "/resources/panel.png"));
    ASSERT_FALSE(stored.isNull());
    const QImage made = panelpicture::make();
    // Both sides are brought to RGB32 so that pixels are compared, not storage formats or the
    // order of a colour table.
    EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), made.convertToFormat(QImage::Format_RGB32))
        << "resources/panel.png is out of date: run build/mkpanel resources/panel.png";
    EXPECT_EQ(panelpicture::builtIn().convertToFormat(QImage::Format_RGB32), made.convertToFormat(QImage::Format_RGB32))
        << "the program carries the stored picture";
}

TEST(PanelPicture, RegionsLieWhereThePanelNeedsThem)
{
    const QImage img = panelpicture::make();
    ASSERT_EQ(img.size(), QSize(614, 270));
    EXPECT_EQ(img.format(), QImage::Format_Indexed8);
    EXPECT_EQ(img.colorCount(), 20);
    for (QRgb c : img.colorTable())
        EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << "grey tones only";

    // qGray gives back the channel value itself when red, green and blue are equal, which the loop
    // above has just checked, so the grey levels can be compared exactly.
    auto grey = [&](int x, int y) { return qGray(img.pixel(x, y)); };
    EXPECT_GT(grey(0, 100), 0xA0) << "light frame";
    EXPECT_GT(grey(613, 269), 0xA0);
    for (int y : {2, 15, 256, 267})
        EXPECT_EQ(grey(300, y), 0x00) << "black band at row " << y;
    EXPECT_EQ(grey(80, 20), 0x52) << "dark grey face";
    EXPECT_EQ(grey(80, 250), 0x52);
    EXPECT_EQ(grey(30, 41), 0x80) << "bed under the strip";
    EXPECT_EQ(grey(63, 232), 0x80);
    EXPECT_EQ(grey(29, 41), 0x52);
    // Cell beds: exactly the cells' columns, at the rows the picture gives.
    const int bedRows[4][2] = {{53, 80}, {105, 133}, {157, 185}, {209, 236}};
    // The columns follow from the cells: the first starts at 102, and the last starts at 518 and
    // is 76 wide, so it ends at 593. One pixel further left or up must already be another grey.
    for (auto& r : bedRows) {
        EXPECT_EQ(grey(102, r[0]), 0x80);
        EXPECT_EQ(grey(593, r[1]), 0x80);
        EXPECT_NE(grey(101, r[0]), 0x80);
        EXPECT_NE(grey(102, r[0] - 1), 0x80);
    }
    for (int top : {31, 85, 137, 189})
        EXPECT_EQ(grey(300, top - 2), 0xFF) << "white rule above the labels at " << top;
    // Light lettering along the lower edge, right of centre, and nowhere else there.
    int lettering = 0;
    // The middle of 614 columns is 307. A pixel right of it adds 1 and one elsewhere takes 1000
    // off, so that stray lettering weighs far more than lettering in its place.
    for (int y = 240; y < 256; ++y)
        for (int x = 0; x < 614; ++x)
            if (grey(x, y) == 0xB0)
                lettering += (x > 307) ? 1 : -1000;
    EXPECT_GT(lettering, 20);
}

// One scheme with the captions it must give. Numbers are written in ASCII and widened by fw() in
// the test, words are compared as they stand. An empty string means the label is blanked, which
// differs from nullptr, where no caption is given.
struct SchemeRow {
    int scheme, pad;
    const char* face;       // label 1's face
    const char* label1;     // nullptr: unchanged
    const char* label2;     // nullptr: unchanged
    const char* label24;
};

TEST(TicketLabelSchemes, SchemesAsATable)
{
    // Scheme 0 counts from 1 and scheme 1 from 0, so label 24 reads 24 or 23. From 2 to 11 each
    // word serves a pair: the even scheme puts 1 on label 2, the odd one 2. The rows -1 and 12 lie
    // outside the range and must give no numbers.
    const SchemeRow rows[] = {
        {0, 0, "Z_NumC2", "1", "2", "24"},
        {0, 1, "Z_NumC2", "01", "02", "24"},
        {1, 1, "Z_NumC2", "00", "01", "23"},
        {1, 0, "Z_NumC2", "0", "1", "23"},
        {2, 0, "ＭＳ Ｐゴシック", "な し", "1", "23"},
        {3, 0, "ＭＳ Ｐゴシック", "な し", "2", "24"},
        {4, 1, "ＭＳ Ｐゴシック", "無 券", "01", "23"},
        {5, 0, "ＭＳ Ｐゴシック", "無 券", "2", "24"},
        {6, 0, "ＭＳ Ｐゴシック", "券なし", "1", "23"},
        {7, 0, "ＭＳ Ｐゴシック", "券なし", "2", "24"},
        {8, 0, "ＭＳ Ｐゴシック", "券無し", "1", "23"},
        {9, 1, "ＭＳ Ｐゴシック", "券無し", "02", "24"},
        {10, 0, "ＭＳ Ｐゴシック", "", "1", "23"},
        {11, 0, "ＭＳ Ｐゴシック", "", "2", "24"},
        {-1, 0, "Z_NumC2", nullptr, nullptr, nullptr},
        {12, 0, "ＭＳ Ｐゴシック", "", nullptr, nullptr},
    };
    for (const SchemeRow& r : rows) {
        SCOPED_TRACE(r.scheme);
        const TicketLabels::Captions c = TicketLabels::schemeCaptions(r.scheme, r.pad);
        EXPECT_EQ(c.label1Face, QString::fromUtf8(r.face));
        // Scheme -1 counts as not numbered, so its label 1 is looked up as a word and must be
        // missing there too.
        const bool numbered = r.scheme == 0 || r.scheme == 1;
        // Label 1 is a number (schemes 0, 1) or a word (2 and above), never both.
        const std::optional<QString> label1 = numbered ? c.label[1] : c.label1Word;
        if (!r.label1) {
            EXPECT_FALSE(label1.has_value());
        } else {
            ASSERT_TRUE(label1.has_value());
            const bool word = r.scheme >= 2;
            EXPECT_EQ(*label1, word ? QString::fromUtf8(r.label1) : fw(r.label1));
        }
        if (!r.label2) {
            EXPECT_FALSE(c.label[2].has_value());
            EXPECT_FALSE(c.label[24].has_value());
        } else {
            EXPECT_EQ(c.label[2], fw(r.label2));
            EXPECT_EQ(c.label[24], fw(r.label24));
        }
        if (!numbered) {
            EXPECT_FALSE(c.label[1].has_value()) << "schemes 2 to 11 write no number on label 1";
        }
    }
    // Padding fills up to two digits: 7 gains a zero, while 12 is already wide enough and stays.
    EXPECT_EQ(TicketLabels::fullWidthNumber(7, true), QStringLiteral("０７"));
    EXPECT_EQ(TicketLabels::fullWidthNumber(12, true), QStringLiteral("１２"));
    EXPECT_EQ(TicketLabels::labelErrorText(9, QStringLiteral("X")),
              QStringLiteral("エラーです！\r\n\r\nコード：9\r\n\r\n内容：X\r\n\r\nモジュール：IniIO-SeirikenNumSet( )"));
}

class PanelTest : public ProgramTest {
protected:
    // The base set-up runs first because prog is used straight after it. The window pointers are
    // taken from the started program.
    void SetUp() override
    {
        ProgramTest::SetUp();
        prog->start();
        f = &prog->panel();
        c = &prog->console();
        o = &prog->options();
    }
    // Reads the face name that was asked for, which can differ from the installed family that the
    // label's font ends up with.
    QString faceOf(int i) { return f->ticketLabels[size_t(i)]->property("faceName").toString(); }
    OleColor labelColour(int i)
    {
        return colorToOle(f->ticketLabels[size_t(i)]->palette().color(QPalette::WindowText));
    }
    QImage shown() { return f->picture().convertToFormat(QImage::Format_RGB32); }

    // Borrowed from prog, not owned by the fixture, so they must not be deleted or used after the
    // program is gone.
    PanelWindow* f = nullptr;
    ConsoleWindow* c = nullptr;
    OptionsWindow* o = nullptr;
};

TEST_F(PanelTest, StartsWithPictureCellsLabelsAndBlankStrip)
{
    EXPECT_EQ(shown(), panelpicture::make().convertToFormat(QImage::Format_RGB32));
    const int lefts[6] = {102, 185, 268, 352, 435, 518};
    const int tops[4] = {51, 104, 156, 208};
    const int labelLefts[6] = {114, 197, 280, 364, 447, 530};
    const int labelTops[4] = {31, 85, 137, 189};
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 6; ++k) {
            // Cells are numbered row by row from 1: row 1, column 0 is 7, and row 3, column 5 is
            // 24. Index 0 is a spare outside the grid, checked separately below.
            const int i = 6 * r + k + 1;
            SCOPED_TRACE(i);
            SegmentDigit* d = f->fareCells[size_t(i)];
            EXPECT_EQ(d->objectName(), arrayName("Degit", i));
            EXPECT_EQ(d->geometry(), QRect(lefts[k], tops[r], 76, 29));
            EXPECT_EQ(d->digitSize(), 2);
            EXPECT_EQ(d->digitStyle(), 1);
            EXPECT_EQ(d->digitCount(), 4);
            EXPECT_TRUE(d->value() == DigitValue(0));
            EXPECT_TRUE(d->isVisible());
            QLabel* lb = f->ticketLabels[size_t(i)];
            EXPECT_EQ(lb->geometry(), QRect(labelLefts[k], labelTops[r], 52, 16));
            EXPECT_TRUE(lb->isVisible()) << "shown by the start-up's options";
            EXPECT_EQ(lb->text(), TicketLabels::fullWidthNumber(i, false));
            EXPECT_EQ(labelColour(i), rgb(0xFFFFFF));
            EXPECT_EQ(d->backColor(), rgb(0x808080));
            EXPECT_EQ(d->litColor(), rgb(0xF8D272));
        }
    }
    EXPECT_FALSE(f->fareCells[0]->isVisible());
    EXPECT_EQ(f->fareCells[0]->geometry(), QRect(140, 2, 52, 20));
    EXPECT_FALSE(f->ticketLabels[0]->isVisible());
    EXPECT_EQ(f->ticketLabels[0]->geometry(), QRect(79, 3, 52, 16));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(f->clockCells[size_t(i)]->isVisible());
        EXPECT_EQ(f->clockCells[size_t(i)]->digitCount(), 2);
    }
    EXPECT_EQ(f->clockCells[0]->geometry(), QRect(363, 2, 26, 20));
    EXPECT_EQ(f->clockCells[1]->geometry(), QRect(390, 2, 26, 20));
    EXPECT_FALSE(f->clockTimer->isActive());
    EXPECT_EQ(f->clockTimer->interval(), 1000);
    EXPECT_EQ(f->stopNameStrip->geometry(), QRect(29, 41, 35, 192));
    EXPECT_EQ(f->stopNameStrip->dotColor(), rgb(0xFFFF00)) << "the options' dot colour since start-up";
    EXPECT_EQ(f->stopNameStrip->appearance(), 0);
    EXPECT_EQ(f->stopNameStrip->fontMode(), -1) << "nothing chosen in the font list";
    // The label faces map to installed faces.
    EXPECT_EQ(faceOf(1), QStringLiteral("Z_NumC2"));
    // The face name property keeps the name asked for, while the font itself must carry the family
    // that faces::family() finds for it.
    EXPECT_EQ(f->ticketLabels[1]->font().family(), faces::family(QStringLiteral("Z_NumC2")));
}

TEST_F(PanelTest, ApplyingTheOptionsPaintsTheCellsAndLeavesTheSpareCellAlone)
{
    // Taken before the options are applied, so that the spare cell can be compared with its own
    // earlier colour.
    const OleColor spareBack = f->fareCells[0]->backColor();
    c->backlightButtons[1]->setChecked(true); // ON1
    // The label colours are indexed by backlight state, so entry 1 takes effect because ON1 was
    // checked just before.
    o->labelColourButtons[1]->setBackColor(rgb(0x123456));
    o->digitBackButton->setBackColor(rgb(0x010203));
    o->digitLitButton->setBackColor(rgb(0xFF0000));
    o->stripLitButton->setBackColor(rgb(0x00FF00));
    // Index 3 is scheme 3 of the table above: a word on label 1 and 2 on label 2, which the zero
    // padding chosen next turns into ０２.
    o->labelSchemeList->setCurrentIndex(3);
    o->zeroPadLabelsCheck->setChecked(true);
    o->stripFontList->setCurrentIndex(1);
    o->stripBoldCheck->setChecked(true);
    o->onOkClicked();

    for (int i = 1; i <= 24; ++i) {
        EXPECT_EQ(labelColour(i), rgb(0x123456)) << "ON1 takes Command5(1), label " << i;
        EXPECT_EQ(f->fareCells[size_t(i)]->backColor(), rgb(0x010203));
        EXPECT_EQ(f->fareCells[size_t(i)]->litColor(), rgb(0xFF0000));
    }
    EXPECT_EQ(f->clockCells[1]->litColor(), rgb(0xFF0000));
    EXPECT_EQ(f->fareCells[0]->backColor(), spareBack);
    EXPECT_EQ(f->ticketLabels[1]->text(), QStringLiteral("な し"));
    EXPECT_EQ(faceOf(1), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(f->ticketLabels[2]->text(), QStringLiteral("０２"));
    EXPECT_EQ(f->stopNameStrip->dotColor(), rgb(0x00FF00));
    EXPECT_EQ(f->stopNameStrip->fontMode(), 1);
    EXPECT_TRUE(f->stopNameStrip->fontBold());

    // Back to scheme 0: label 1 gets its number face and caption again.
    o->labelSchemeList->setCurrentIndex(0);
    o->onOkClicked();
    EXPECT_EQ(faceOf(1), QStringLiteral("Z_NumC2"));
    // The zero padding is still ticked from the first round, hence ０１ and not １.
    EXPECT_EQ(f->ticketLabels[1]->text(), QStringLiteral("０１"));

    o->autoTicketLabelsCheck->setChecked(false);
    o->onOkClicked();
    for (int i = 1; i <= 24; ++i)
        EXPECT_FALSE(f->ticketLabels[size_t(i)]->isVisible());
    const QImage before = shown();
    o->onOkClicked();
    EXPECT_EQ(shown(), before) << "running it twice changes nothing";
    EXPECT_TRUE(boxes.empty());
}

// Adds picture files to the panel tests. The temporary folder belongs to the fixture, so each test
// starts with an empty one and its files go when the test ends.
class BacklightTest : public PanelTest {
protected:
    // Takes the steps a user would: pictures per state, the user's own picture for this state, its
    // path, then OK. OK applies the options to the state that is lit, so a test that wants the
    // picture loaded later must be in another state here.
    void useUserPanel(int state, const QString& path)
    {
        o->perStatePicturesChoice->setChecked(true);
        o->statePictures[size_t(state)].userChoice->setChecked(true);
        o->statePictures[size_t(state)].pathEdit->setText(path);
        o->onOkClicked();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the path comes
    // back even when saving failed.
    QString write(const char* name, const QImage& img, const char* format)
    {
        const QString path = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(img.save(path, format));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(BacklightTest, BuiltInPicturesOnlyChangeTheLabelColour)
{
    const QImage built = shown();
    // Indexed by state: white at OFF, the same light green at both ON states.
    const OleColor expected[3] = {rgb(0xFFFFFF), rgb(0xC0FFC0), rgb(0xC0FFC0)};
    // The program starts at OFF, so 0 comes last. Checking a button that is already checked
    // changes nothing and would leave the switch untested.
    for (int k : {1, 2, 0}) {
        c->backlightButtons[size_t(k)]->setChecked(true);
        EXPECT_EQ(shown(), built);
        EXPECT_EQ(labelColour(5), expected[k]);
    }
    // "個別に設定する" with "内蔵" for a state shows the built-in picture.
    o->perStatePicturesChoice->setChecked(true);
    o->onOkClicked();
    c->backlightButtons[1]->setChecked(true);
    EXPECT_EQ(shown(), built);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BacklightTest, AUsersPictureShowsOnlyWhileThePicturesAreSetPerState)
{
    // Every state has a picture file of its own with "ユーザーパネル" chosen;
    // both stay (hidden) while the built-in pictures are chosen instead.
    const QImage built = shown();
    // Three different colours, so that a picture shown for the wrong state is noticed.
    const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
    const char* files[3] = {"off.bmp", "on1.bmp", "on2.bmp"};
    QImage own[3];
    for (int k = 0; k < 3; ++k) {
        own[k] = QImage(200, 100, QImage::Format_RGB32);
        own[k].fill(colours[k]);
        useUserPanel(k, write(files[k], own[k], "BMP"));
    }
    struct Step {
        const char* what;
        QRadioButton* choice;
        bool usersPictures;
    };
    // Each choice comes twice, to show that going to the built-in pictures and back does not lose
    // the users' files. The last step leaves the automatic choice set, which is the state saved
    // below.
    const Step steps[] = {
        {"個別に設定する", o->perStatePicturesChoice, true},
        {"内蔵しているパネルを自動で割り当てる", o->autoPicturesChoice, false},
        {"個別に設定する again", o->perStatePicturesChoice, true},
        {"自動 again", o->autoPicturesChoice, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.choice->click();
        o->onOkClicked();
        for (int k : {1, 2, 0}) {
            SCOPED_TRACE(k);
            c->backlightButtons[size_t(k)]->setChecked(true);
            EXPECT_TRUE(shown() == (s.usersPictures ? own[k] : built))
                << (s.usersPictures ? "not the user's picture" : "not the built-in picture");
        }
    }

    // Saved so and started again: the built-in pictures, the files still chosen.
    settingssession::save(*prog);
    // A second program reads what the first one saved. It must get the same names and folders
    // before start(), or it would look for its settings elsewhere.
    Program next;
    next.exeName = prog->exeName;
    next.exeDir = prog->exeDir;
    next.configDir = prog->configDir;
    next.start();
    // The choice for the state is kept in the settings although the automatic pictures hide its
    // effect.
    EXPECT_TRUE(next.options().statePictures[1].userChoice->isChecked());
    for (int k : {1, 2, 0}) {
        SCOPED_TRACE(k);
        next.console().backlightButtons[size_t(k)]->setChecked(true);
        EXPECT_TRUE(next.panel().picture().convertToFormat(QImage::Format_RGB32) == built) << "not the built-in picture";
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BacklightTest, UserPicturesShowUnscaledFromTheTopLeft)
{
    // Larger than the 614 × 270 panel both ways, so scaling down to fit would change the size
    // checked below.
    QImage big(800, 400, QImage::Format_RGB32);
    big.fill(Qt::red);
    useUserPanel(1, write("big.bmp", big, "BMP"));
    c->backlightButtons[1]->setChecked(true);
    EXPECT_EQ(f->picture().size(), QSize(800, 400)) << "not scaled; the window cuts it";
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::blue);
    const QString gif = dir.filePath(QStringLiteral("small.gif"));
    writeSolidGif(gif, 100, 50, Qt::blue);
    useUserPanel(2, gif);
    c->backlightButtons[2]->setChecked(true);
    EXPECT_EQ(f->picture().size(), QSize(100, 50));
    const QImage window = f->grab().toImage();
    // The point (10, 10) lies inside the 100 × 50 picture. The next one, (80, 200), is below it
    // and in the gap between the strip, which ends at column 63, and the cells, which begin at
    // 102.
    EXPECT_EQ(window.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(window.pixelColor(80, 200), oleToColor(rgb(0xF0F0F0))) << "grey around a small picture";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BacklightTest, NotAPictureIs481AndTheLabelsAreStillColoured)
{
    const QImage before = shown();
    const QString path = dir.filePath(QStringLiteral("note.jpg"));
    QFile text(path);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture\n");
    text.close();
    o->labelColourButtons[1]->setBackColor(rgb(0x0000FF));
    o->onOkClicked();
    useUserPanel(1, path);
    // The reply is set before the button is checked, because the box comes up while the picture is
    // being loaded.
    answers = {QStringLiteral("OK")};
    c->backlightButtons[1]->setChecked(true);
    // Stops the test when no box came, since boxes[0] is read on the following lines.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("エラー"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].text, QStringLiteral("エラーです。\r\n\r\nエラーコード：481　指定した画像の内容が不正です。この部分では扱えません。"));
    EXPECT_EQ(shown(), before) << "the panel keeps its picture";
    // The colour set for ON1 reaches the labels although the picture was refused, so a failed load
    // must not end the switch early.
    EXPECT_EQ(labelColour(1), rgb(0x0000FF));
}

TEST_F(BacklightTest, BadPicturesAsATable)
{
    struct Row {
        const char* name;
        QByteArray bytes;
        int number;
    };
    // A BMP header announcing 10,000 × 10,000 pixels of 24 bits, without the pixels.
    QByteArray huge("BM");
    // BMP stores its numbers low byte first: 10000 is 0x2710 and is written 10 27 00 00.
    auto le32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            huge.append(char((v >> (8 * i)) & 0xFF));
    };
    // 10,000 × 10,000 pixels of 3 bytes are 300,000,000 bytes. A row of 30,000 bytes divides by 4
    // and needs no padding, and the two headers take 14 + 40 = 54 bytes.
    le32(54 + 300000000u);
    le32(0);
    le32(54);
    le32(40);
    le32(10000);
    le32(10000);
    // Two 16-bit fields, one plane and 24 bits for each pixel, each written with its zero high
    // byte.
    huge.append(char(1)).append('\0').append(char(24)).append('\0');
    le32(0);
    le32(300000000u);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    // Unreadable content gives 481 whatever the file's ending, and the well-formed but enormous
    // header gives 7. The GIF bytes carry their length, 9, because they end in a zero byte that
    // would otherwise be dropped.
    const Row rows[] = {
        {"text.jpg", QByteArray("just words\n"), 481},
        {"empty.bmp", QByteArray(), 481},
        {"garbage.gif", QByteArray("GIF89a\xff\xff\x00", 9), 481},
        {"huge.bmp", huge, 7},
    };
    const QImage before = shown();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(QString::fromUtf8(r.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.bytes);
        file.close();
        // Chosen at OFF, so the OK loads none of them yet.
        c->backlightButtons[0]->setChecked(true);
        useUserPanel(1, path);
        // Emptied after the options are applied, so the count below covers just the switch to ON1.
        boxes.clear();
        answers = {QStringLiteral("OK")};
        c->backlightButtons[1]->setChecked(true);
        ASSERT_EQ(boxes.size(), 1u);
        // Compares the text up to the number and the wide space after it, because the detail that
        // follows differs between 481 and 7.
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("エラーです。\r\n\r\nエラーコード：%1　").arg(r.number)))
            << boxes[0].text.toStdString();
        EXPECT_EQ(shown(), before) << "the panel keeps its picture";
    }
}

TEST_F(BacklightTest, MissingUserFileKeepsThePictureSilently)
{
    const QImage before = shown();
    useUserPanel(1, dir.filePath(QStringLiteral("gone.bmp")));
    c->backlightButtons[1]->setChecked(true);
    // Unlike a file that cannot be read as a picture, a missing one brings up no box, and the
    // labels still take the colour of the new state.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(labelColour(3), rgb(0xC0FFC0));
}

TEST(BacklightErrorText, DetailByNumber)
{
    // 53 and 76 share the missing-file detail, 68 has one of its own and 7 ends with the place of
    // the error. A number without a detail, such as 5, ends right after the code.
    EXPECT_TRUE(backlightErrorText(53).endsWith(QStringLiteral("：53　画像ファイルが見つからないか、指定している場所が不正です。")));
    EXPECT_TRUE(backlightErrorText(76).contains(QStringLiteral("画像ファイルが見つからない")));
    EXPECT_TRUE(backlightErrorText(68).endsWith(QStringLiteral("デバイスエラーもしくは準備が出来ていません。")));
    EXPECT_TRUE(backlightErrorText(7).endsWith(QStringLiteral("エラー場所：frmCtl.Option4_Click()")));
    EXPECT_EQ(backlightErrorText(5), QStringLiteral("エラーです。\r\n\r\nエラーコード：5"));
}

TEST_F(PanelTest, DoubleClickCopiesTheCellSettingsOnlyWhenConfirmed)
{
    // Gives each cell a value of its own, 10 to 240, so that a value copied along with the
    // settings would show.
    for (int i = 1; i <= 24; ++i)
        f->fareCells[size_t(i)]->setValue(i * 10);
    // Starts as false, so the check below also fails when no dialog was opened.
    bool ctlDisabledMeanwhile = false;
    // Runs while the dialog is open, the one moment when the console window can be seen disabled.
    // It changes the settings and then cancels, so none of them may reach the cells.
    onDialog = [&](QDialog* dlg) {
        ctlDisabledMeanwhile = !c->isEnabled();
        dlg->findChild<QComboBox*>(QStringLiteral("cboZeroMode"))->setCurrentIndex(1);
        dlg->findChild<QSpinBox*>(QStringLiteral("spnShift"))->setValue(1);
        dlg->findChild<QSpinBox*>(QStringLiteral("spnFillZero"))->setValue(3);
        dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    };
    f->onFareCellDoubleClicked(5);
    EXPECT_TRUE(ctlDisabledMeanwhile);
    EXPECT_TRUE(c->isEnabled());
    for (int i = 1; i <= 24; ++i)
        EXPECT_EQ(f->fareCells[size_t(i)]->fillZero(), 0);

    // Enters the same settings again, because the cancelled round must have left nothing behind,
    // and this time confirms them.
    onDialog = [&](QDialog* dlg) {
        dlg->findChild<QComboBox*>(QStringLiteral("cboZeroMode"))->setCurrentIndex(1);
        dlg->findChild<QSpinBox*>(QStringLiteral("spnShift"))->setValue(1);
        dlg->findChild<QSpinBox*>(QStringLiteral("spnFillZero"))->setValue(3);
        dlg->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    };
    f->onFareCellDoubleClicked(5);
    EXPECT_TRUE(c->isEnabled());
    for (int i = 1; i <= 24; ++i) {
        SegmentDigit* d = f->fareCells[size_t(i)];
        EXPECT_EQ(d->zeroMode(), 1);
        EXPECT_EQ(d->shift(), 1);
        EXPECT_EQ(d->fillZero(), 3);
        // Copying covers the settings alone: cell 5 was clicked, yet cell 1 keeps 10 and cell 24
        // keeps 240.
        EXPECT_TRUE(d->value() == DigitValue(i * 10)) << "values stay";
    }
    // The cells redrew with the new settings: 10 now shows as 010 shifted by one.
    SegmentDigit expect;
    // Starts from the default properties and then repeats what the cells have: size 2, style 1 and
    // the three copied settings.
    expect.loadProperties(SegmentDigit::Properties{});
    expect.setDigitSize(2);
    expect.setDigitStyle(1);
    expect.setShift(1);
    expect.setFillZero(3);
    expect.setZeroMode(1);
    expect.setValue(10);
    // Cell 1 holds 10, the value given to the model, and is not the cell that was clicked, so
    // equal images show that the copied settings were also drawn.
    EXPECT_EQ(f->fareCells[1]->image(), expect.image());
}
