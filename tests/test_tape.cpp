// SPDX-License-Identifier: GPL-3.0-or-later
// The announcement file, the tape module and the tape buttons, with a
// recording speech engine and a recording sound player.
#include "FileFaults.h"
#include "RecordingEngine.h"
#include "TestSupport.h"

#include "formats/Cp932.h"
#include "formats/FileRead.h"
#include "formats/RouteData.h"
#include "formats/Hy3.h"
#include "windows/console/ConsoleWindow.h"
#include "formats/OptionsModel.h"
#include "windows/options/OptionsWindow.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "formats/TapeFile.h"
#include "sound/SoundChannels.h"
#include "sound/AnnouncementTape.h"
#include "sound/AudioStatus.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using SoundChannels::Channel;

struct TapeParseRow {
    const char* name;
    const char* text; // UTF-8, written out in code page 932
    int entries;      // -1: the file fails
    int badLine;
};

TEST(TapeFileParse, LinesQuotesAndFailures)
{
    const TapeParseRow rows[] = {
        {"plain", "次は市役所前です,1,2\r\n", 1, 0},
        {"quoted comma", "\"次は、市役所前です\",0,1\r\n", 1, 0},
        {"LF and no last line end", "あ,1,0\nい,0,3", 2, 0},
        {"blank lines skipped", "あ,1,0\r\n\r\nい,0,0\r\n\r\n", 2, 0},
        {"blanks around numbers", "あ, 1 , 2\r\n", 1, 0},
        {"missing flag", "あ,1\r\n", -1, 1},
        {"not a number", "あ,1,0\r\nい,x,0\r\n", -1, 2},
        {"too many fields", "あ,1,0,9\r\n", -1, 1},
        {"open quote", "\"あ,1,0\r\n", -1, 1},
        {"empty file", "", -1, 0},
        {"only blank lines", "\r\n\r\n", -1, 0},
    };
    for (const TapeParseRow& r : rows) {
        SCOPED_TRACE(r.name);
        const tapefile::Parsed p = tapefile::parse(cp932::fromUnicode(QString::fromUtf8(r.text)));
        if (r.entries < 0) {
            EXPECT_FALSE(p.ok());
            EXPECT_TRUE(p.records.empty());
            EXPECT_EQ(p.badLine, r.badLine);
        } else {
            EXPECT_TRUE(p.ok());
            EXPECT_EQ(int(p.records.size()), r.entries);
        }
    }
    const tapefile::Parsed q = tapefile::parse(cp932::fromUnicode(QStringLiteral("\"次は、駅前\",1,3\r\n")));
    ASSERT_TRUE(q.ok());
    EXPECT_EQ(q.records[0], (TapeRecord{QStringLiteral("次は、駅前"), 1, 3}));
}

struct TapeEncodingRow {
    const char* name;
    QByteArray bytes;
    tapefile::Encoding encoding;
    const char* firstText; // UTF-8
};

TEST(TapeFileParse, EncodingByByteOrderMarkAndUtf8Validity)
{
    using E = tapefile::Encoding;
    const QByteArray bom("\xEF\xBB\xBF");
    auto sjis = [](const char* utf8) { return cp932::fromUnicode(QString::fromUtf8(utf8)); };
    const TapeEncodingRow rows[] = {
        {"UTF-8 with a byte-order mark", bom + "次は、市役所前です,1,2\r\n", E::Utf8WithBom, "次は、市役所前です"},
        {"a byte-order mark before a quoted text", bom + "\"次は、駅前\",1,3\r\n", E::Utf8WithBom, "次は、駅前"},
        {"UTF-8 kana and kanji", "次は市役所前です,1,2\r\nまもなく終点です,0,3\r\n", E::Utf8, "次は市役所前です"},
        {"UTF-8 half-width katakana", "ﾂｷﾞﾊ ｴｷﾏｴ,1,0\r\n", E::Utf8, "ﾂｷﾞﾊ ｴｷﾏｴ"},
        {"UTF-8 with two-byte signs among the kana", "運賃は200円×2、25°です,0,0\r\n", E::Utf8, "運賃は200円×2、25°です"},
        {"code page 932 kana and kanji", sjis("次は、県立こども病院前です。,1,2\r\n"), E::Cp932, "次は、県立こども病院前です。"},
        {"code page 932 extension forms", sjis("①髙島屋前～,0,0\r\n"), E::Cp932, "①髙島屋前～"},
        {"a line that starts with a rare kanji", sjis("縺れ,0,0\r\n"), E::Cp932, "縺れ"},
        {"pure ASCII", "Next stop: City Hall,1,0\r\n", E::Cp932, "Next stop: City Hall"},
        // Half-width katakana pairs can be valid two-byte UTF-8 by chance:
        // ﾊｲ is CA B2, ﾃ、ﾏｽ is C3 81 41 CF BD. They stay code page 932.
        {"half-width katakana that is valid UTF-8", "\xCA\xB2,1,0\r\n", E::Cp932, "ﾊｲ"},
        {"half-width katakana and a comma sign that are valid UTF-8", "\xC3\x81\x41\xCF\xBD,0,0\r\n", E::Cp932,
         "ﾃ、ﾏｽ"},
    };
    for (const TapeEncodingRow& r : rows) {
        SCOPED_TRACE(r.name);
        const tapefile::Parsed p = tapefile::parse(r.bytes);
        EXPECT_EQ(int(p.encoding), int(r.encoding));
        ASSERT_TRUE(p.ok());
        EXPECT_EQ(p.records[0].text, QString::fromUtf8(r.firstText));
    }
}

TEST(TapeFileParse, NoCodePage932TextIsTakenForUtf8)
{
    // Every character of code page 932, alone and before an ordinary phrase,
    // and every pair of half-width katakana (the texts that can be valid UTF-8).
    auto pair = [](int first, int second) {
        QByteArray b;
        b.append(char(first));
        b.append(char(second));
        return b;
    };
    std::vector<QByteArray> characters;
    for (int b = 0xA1; b <= 0xDF; ++b)
        characters.push_back(QByteArray(1, char(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const QByteArray c = pair(lead, trail);
            if ((lead <= 0x9F || lead >= 0xE0) && cp932::decode(c).clean)
                characters.push_back(c);
        }
    ASSERT_GT(characters.size(), 7000u);
    const QByteArray phrase = cp932::fromUnicode(QStringLiteral("前です。"));
    std::vector<QByteArray> texts;
    for (const QByteArray& c : characters) {
        texts.push_back(c);
        texts.push_back(c + phrase);
        texts.push_back(phrase + c);
    }
    for (int a = 0xA1; a <= 0xDF; ++a)
        for (int b = 0xA1; b <= 0xDF; ++b)
            texts.push_back(pair(a, b));
    int misread = 0;
    for (const QByteArray& t : texts) {
        const tapefile::Parsed p = tapefile::parse(t + ",1,0\r\n");
        if (p.encoding != tapefile::Encoding::Cp932 && ++misread <= 5)
            ADD_FAILURE() << "read as UTF-8: " << t.toHex().toStdString();
    }
    EXPECT_EQ(misread, 0);
    for (const char* route : {"1", "7", "12", "35"}) {
        SCOPED_TRACE(route);
        QFile sample(QStringLiteral(TABRINO_SOURCE_DIR "/examples/%1tp.csv").arg(QLatin1String(route)));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        const QByteArray bytes = sample.readAll();
        const tapefile::Parsed p = tapefile::parse(bytes);
        EXPECT_EQ(int(p.encoding), int(tapefile::Encoding::Cp932));
        // The same announcements saved as UTF-8 are read as UTF-8, to the same texts.
        const tapefile::Parsed u = tapefile::parse(cp932::toUnicode(bytes).toUtf8());
        EXPECT_EQ(int(u.encoding), int(tapefile::Encoding::Utf8));
        EXPECT_EQ(u.records, p.records);
    }
}

namespace {
struct Played {
    QString file;
    SoundChannels::Channel channel;
    bool wait;
};
} // namespace

class TapeTest : public ProgramTest {
protected:
    AnnouncementTape::EngineFactory engine() override
    {
        return [this] { return std::make_unique<RecordingEngine>(spoken); };
    }
    void SetUp() override
    {
        SoundChannels::setPlayObserver(
            [this](const QString& f, Channel ch, bool w) { played.push_back({f, ch, w}); });
        ProgramTest::SetUp();
        startAndWaitForDevices();
        c = &prog->console();
        o = &prog->options();
        o->routeFolder.pathEdit->setText(dir.path());
        o->announcementFolder.pathEdit->setText(dir.path());
        o->onOkClicked();
        // Sound files that exist, so the player is really asked to play them.
        OptionsWindow::SoundRow* rows[] = {&o->preAnnouncementSound, &o->preAnnouncementSoundsByFlag[0],
                                           &o->preAnnouncementSoundsByFlag[1], &o->preAnnouncementSoundsByFlag[2]};
        for (int i = 3; i <= 6; ++i) {
            const QString path = dir.filePath(QStringLiteral("pre%1.wav").arg(i));
            QFile(path).open(QIODevice::WriteOnly);
            rows[i - 3]->pathEdit->setText(path);
        }
        std::vector<hy3::Record> r;
        for (int k = 1; k <= 5; ++k)
            r.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), {}));
        QFile f(dir.filePath(QStringLiteral("12.hy3")));
        f.open(QIODevice::WriteOnly);
        f.write(hy3::write(r));
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        SoundChannels::setPlayObserver(nullptr);
    }
    void writeTape(const char* utf8)
    {
        QFile f(dir.filePath(QStringLiteral("12tp.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp932::fromUnicode(QString::fromUtf8(utf8)));
    }
    void setRoute(const char* route)
    {
        c->keypadKeys[10]->click();
        for (const char* p = route; *p; ++p)
            c->keypadKeys[size_t(*p - '0')]->click();
        c->keypadResetButton->click();
        played.clear();
    }
    std::vector<QString> spokenTexts() { return spoken.texts; }

    QTemporaryDir dir;
    Spoken spoken;
    std::vector<Played> played;
    ConsoleWindow* c = nullptr;
    OptionsWindow* o = nullptr;
};

TEST_F(TapeTest, EngineEnablesTheFrameAndALoadEnablesTheButtons)
{
    EXPECT_TRUE(prog->tape().isUsable());
    EXPECT_EQ(c->tapeFrame->title(), QStringLiteral("音合使用可"));
    EXPECT_TRUE(c->tapeFrame->isEnabled());
    EXPECT_FALSE(c->tapeNextButton->isEnabled()) << "until a file is loaded";
    writeTape("一,0,0\r\n二,0,0\r\n");
    setRoute("00012");
    EXPECT_EQ(prog->tape().entryCount(), 2);
    EXPECT_EQ(prog->tape().currentIndex(), 0);
    EXPECT_TRUE(c->tapeNextButton->isEnabled());
    EXPECT_TRUE(c->tapeAdjustButton->isEnabled());

    // A bad file disables the frame and leaves no announcements.
    writeTape("一,0\r\n");
    setRoute("12");
    EXPECT_FALSE(c->tapeFrame->isEnabled());
    EXPECT_EQ(prog->tape().entryCount(), 0);
}

// Without the audio module there is no engine; the tape frame says why, and
// keeps saying so above what each route's load found.
class TapeWithoutSoundTest : public TapeTest {
protected:
    AnnouncementTape::EngineFactory engine() override
    {
        return [] { return std::unique_ptr<SpeechEngine>(); };
    }
    void SetUp() override
    {
        sound::setUnavailableNote(kNote);
        TapeTest::SetUp();
    }
    void TearDown() override
    {
        TapeTest::TearDown();
        sound::setUnavailableNote({});
    }
    const QString kNote = QStringLiteral("音声ライブラリを読み込めないため、音と音声合成は使えません。\nlibx.so がありません");
};

TEST_F(TapeWithoutSoundTest, TheTapeFrameSaysWhyAboveEachLoadsNote)
{
    EXPECT_EQ(c->tapeFrame->title(), QStringLiteral("音合使用不可"));
    EXPECT_TRUE(c->tapeFrame->toolTip().startsWith(kNote)) << c->tapeFrame->toolTip().toStdString();
    struct Load {
        const char* name;
        const char* tape;
        const char* said;
    } loads[] = {
        {"two entries", "一,0,0\r\n二,0,0\r\n", "2件の案内"},
        {"a bad line", "一,0\r\n", "1行目の形式"},
    };
    for (const Load& l : loads) {
        SCOPED_TRACE(l.name);
        writeTape(l.tape);
        setRoute("12");
        const QString tip = c->tapeFrame->toolTip();
        EXPECT_TRUE(tip.startsWith(kNote + u'\n')) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QString::fromUtf8(l.said))) << tip.toStdString();
    }
}

TEST_F(TapeTest, ARefusedRouteLeavesTheAnnouncementsOfTheRouteThatRuns)
{
    writeTape("一,0,0\r\n二,0,0\r\n");
    setRoute("12");
    ASSERT_EQ(prog->tape().entryCount(), 2);
    c->tapeNextButton->click();
    const QString tooltip = c->tapeFrame->toolTip();

    // Routes refused after their announcement file was read: no route data at
    // all, and route data without a single stop.
    QFile other(dir.filePath(QStringLiteral("99tp.csv")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(cp932::fromUnicode(QStringLiteral("別の路線,0,0\r\n")));
    other.close();
    QFile empty(dir.filePath(QStringLiteral("98.hy3")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write(hy3::write({}));
    empty.close();
    for (const char* route : {"99", "98"}) {
        SCOPED_TRACE(route);
        answers = {QStringLiteral("OK")};
        setRoute(route);
        EXPECT_TRUE(answers.empty()) << "the refusal's message";
        EXPECT_EQ(prog->route().routeNumber, QStringLiteral("12"));
        EXPECT_EQ(prog->tape().entryCount(), 2) << "route 12 runs on, with its own announcements";
        EXPECT_EQ(prog->tape().currentIndex(), 1);
        EXPECT_TRUE(c->tapeFrame->isEnabled());
        EXPECT_TRUE(c->tapeNextButton->isEnabled());
        EXPECT_EQ(c->tapeFrame->toolTip(), tooltip);
    }
    c->tapeNextButton->click();
    EXPECT_EQ(spokenTexts().back(), QStringLiteral("二"));
}

TEST_F(TapeTest, IndexEdgesAndSteppingByFlag)
{
    writeTape("一,1,0\r\n二,0,0\r\n三,1,0\r\n");
    setRoute("12");
    const int start = prog->route().stopIndex;

    c->tapeBackButton->click(); // before the first entry: index 1, nothing spoken
    EXPECT_EQ(prog->tape().currentIndex(), 1);
    EXPECT_TRUE(spokenTexts().empty());
    EXPECT_EQ(prog->route().stopIndex, start) << "already at the first stop: stepping back does nothing";

    c->tapeNextButton->click(); // entry 2, step flag 0
    EXPECT_EQ(spokenTexts(), std::vector<QString>{QStringLiteral("二")});
    EXPECT_EQ(prog->route().stopIndex, start);
    c->tapeNextButton->click(); // entry 3, step flag 1
    EXPECT_EQ(spokenTexts().back(), QStringLiteral("三"));
    EXPECT_EQ(prog->route().stopIndex, start + 1);
    c->tapeNextButton->click(); // past the last: nothing spoken, still steps (flag of entry 3)
    EXPECT_EQ(spokenTexts().size(), 2u);
    EXPECT_EQ(prog->tape().currentIndex(), 3);
    EXPECT_EQ(prog->route().stopIndex, start + 2);

    c->tapeBackButton->click(); // entry 2, flag 0
    c->tapeBackButton->click(); // entry 1, flag 1: steps back
    EXPECT_EQ(spokenTexts().back(), QStringLiteral("一"));
    EXPECT_EQ(prog->route().stopIndex, start + 1);
    c->tapeBackButton->click(); // at entry 1: nothing spoken, still steps back
    EXPECT_EQ(spokenTexts().size(), 4u);
    EXPECT_EQ(prog->route().stopIndex, start);
}

TEST_F(TapeTest, PreAnnouncementSoundsByOptionAndChannel)
{
    writeTape("一,0,2\r\n二,0,4\r\n三,0,1\r\n");
    setRoute("12");
    // "常に右記のサウンドを鳴らす": 送り plays sound 3 on S3; 戻し still chooses by flag, on S2.
    o->preAnnouncementAlwaysChoice->setChecked(true);
    o->preAnnouncementWaitChoice->setChecked(true); // synchronous
    o->onOkClicked();
    c->tapeNextButton->click();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].file, o->preAnnouncementSound.pathEdit->text());
    EXPECT_EQ(played[0].channel, Channel::S3);
    EXPECT_TRUE(played[0].wait);
    c->tapeNextButton->click();
    c->tapeNextButton->click();
    played.clear();
    c->tapeBackButton->click(); // entry 2, flag 4: no sound
    EXPECT_TRUE(played.empty());
    c->tapeBackButton->click(); // entry 1, flag 2: sound 5 on S2
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].file, o->preAnnouncementSoundsByFlag[1].pathEdit->text());
    EXPECT_EQ(played[0].channel, Channel::S2);

    // By flag, asynchronously.
    o->preAnnouncementByFlagChoice->setChecked(true);
    o->preAnnouncementOverlapChoice->setChecked(true);
    o->onOkClicked();
    played.clear();
    c->tapeNextButton->click(); // entry 2, flag 4: spoken without a sound
    EXPECT_TRUE(played.empty());
    c->tapeNextButton->click(); // entry 3, flag 1
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].file, o->preAnnouncementSoundsByFlag[0].pathEdit->text());
    EXPECT_EQ(played[0].channel, Channel::S3);
    EXPECT_FALSE(played[0].wait);
    EXPECT_EQ(spokenTexts().back(), QStringLiteral("三"));
}

TEST_F(TapeTest, ShorterFileLeavesExactlyItsEntriesAndRestoreFollowsUsable)
{
    writeTape("一,0,0\r\n二,0,0\r\n三,0,0\r\n");
    setRoute("12");
    writeTape("一,0,0\r\n");
    setRoute("12");
    EXPECT_EQ(prog->tape().entryCount(), 1);
    EXPECT_EQ(prog->tape().stepFlag(2), 0);
    c->clearDisplayButton->click();
    EXPECT_FALSE(c->tapeFrame->isEnabled());
    c->clearDisplayButton->click();
    EXPECT_TRUE(c->tapeFrame->isEnabled()) << "usable engine: the restore enables the frame";
}

TEST_F(TapeTest, AnAnnouncementFileThatIsNoPlainFileFailsSilentlyAtOnce)
{
    const QString path = dir.filePath(QStringLiteral("12tp.csv"));
    struct Case {
        const char* what;
        std::function<std::unique_ptr<filefaults::FifoWatchdog>()> make;
    };
    const Case cases[] = {
        {"a pipe",
         [&] {
             auto fifo = std::make_unique<filefaults::FifoWatchdog>(path);
             EXPECT_TRUE(fifo->created());
             return fifo;
         }},
        {"a link to /dev/zero",
         [&] {
             EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
             return nullptr;
         }},
        {"a sparse file of 3 GB",
         [&] {
             EXPECT_TRUE(filefaults::makeSparseFile(path, 3LL * 1024 * 1024 * 1024));
             return nullptr;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        writeTape("一,0,0\r\n");
        setRoute("12");
        ASSERT_EQ(prog->tape().entryCount(), 1);
        ASSERT_TRUE(QFile::remove(path));
        const std::unique_ptr<filefaults::FifoWatchdog> fifo = k.make();
        const size_t resets = slept.size();

        setRoute("12");
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(c->tapeFrame->isEnabled());
        EXPECT_EQ(prog->tape().entryCount(), 0);
        EXPECT_EQ(slept.size(), resets + 1) << "the route itself is set";
        if (fifo) {
            EXPECT_FALSE(fifo->hadToUnblock()) << "the load waited on the pipe";
        }
        QFile::remove(path);
    }
}

TEST_F(TapeTest, NoEngineMeansNoAnnouncements)
{
    AnnouncementTape::setEngineFactory([] { return std::unique_ptr<SpeechEngine>(); });
    prog->tape().start();
    EXPECT_FALSE(prog->tape().isUsable());
    EXPECT_EQ(c->tapeFrame->title(), QStringLiteral("音合使用不可"));
    EXPECT_FALSE(c->tapeFrame->isEnabled());
    writeTape("一,0,0\r\n");
    setRoute("12");
    EXPECT_FALSE(c->tapeNextButton->isEnabled());
}

TEST_F(TapeTest, AUtf8FileIsSpokenAsWritten)
{
    const QByteArray utf8("次は、市役所前です。,0,0\r\n");
    for (const QByteArray& bytes : {utf8, QByteArray("\xEF\xBB\xBF") + utf8}) {
        SCOPED_TRACE(bytes.startsWith('\xEF') ? "with a byte-order mark" : "without one");
        {
            QFile f(dir.filePath(QStringLiteral("12tp.csv")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        setRoute("12");
        c->tapeNextButton->click();
        ASSERT_FALSE(spokenTexts().empty());
        EXPECT_EQ(spokenTexts().back(), QStringLiteral("次は、市役所前です。"));
        EXPECT_TRUE(c->tapeFrame->toolTip().contains(QStringLiteral("1件の案内（UTF-8）")))
            << c->tapeFrame->toolTip().toStdString();
    }
}

TEST_F(TapeTest, TheTapeFrameTellsWhichFileItLookedForAndWhy)
{
    const QString path = dir.filePath(QStringLiteral("12tp.csv"));
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* why;
    };
    const Case cases[] = {
        {"missing", [] {}, "見つかりません"},
        {"a folder named like the file", [&] { ASSERT_TRUE(QDir().mkdir(path)); }, "通常のファイルではありません"},
        {"too large",
         [&] { ASSERT_TRUE(filefaults::makeSparseFile(path, fileio::kMaxInputBytes + 1)); }, "大きすぎます"},
        {"a bad line", [&] { writeTape("一,0,0\r\n二,0\r\n"); }, "2行目の形式が正しくありません"},
        {"no entry", [&] { writeTape("\r\n\r\n"); }, "案内が1件もありません"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        writeTape("一,0,0\r\n");
        setRoute("12");
        ASSERT_TRUE(c->tapeNextButton->isEnabled());
        ASSERT_TRUE(QFile::remove(path));
        k.make();

        setRoute("12");
        EXPECT_FALSE(c->tapeFrame->isEnabled()) << "the tape stays disabled as before";
        EXPECT_EQ(prog->tape().entryCount(), 0);
        EXPECT_TRUE(boxes.empty());
        const QString tip = c->tapeFrame->toolTip();
        EXPECT_TRUE(tip.contains(path)) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QString::fromUtf8(k.why))) << tip.toStdString();
        QDir(path).removeRecursively();
        QFile::remove(path);
    }

    writeTape("一,0,0\r\n二,0,0\r\n三,0,0\r\n");
    setRoute("12");
    EXPECT_TRUE(c->tapeFrame->isEnabled());
    const QString tip = c->tapeFrame->toolTip();
    EXPECT_TRUE(tip.contains(path)) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("3件"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("ません"))) << tip.toStdString();
}

// tapetool check reads the stops of N.hy3 beside Ntp.csv as a route set does:
// each entry's kana is the one the run speaks. 立花 alone is タチバナ, but
// MeCab reads it リッカ before です; without route data beside the file the
// entries read as plain text, and nothing is said about stops.
TEST_F(TapeTest, TapetoolReadsTheRoutesStopsAsTheRunDoes)
{
    const QStringList entries = {QStringLiteral("次は、立花です。"), QStringLiteral("このバスは、日出行きです。"),
                                 QStringLiteral("立花、日出方面")};
    QString tape;
    for (const QString& e : entries)
        tape += e + QStringLiteral(",0,0\r\n");
    QFile::remove(dir.filePath(QStringLiteral("12.hy3")));
    QFile tapeFile(dir.filePath(QStringLiteral("12TP.csv")));
    ASSERT_TRUE(tapeFile.open(QIODevice::WriteOnly));
    tapeFile.write(cp932::fromUnicode(tape));
    tapeFile.close();
    speech::setDictionaryFile(dir.filePath(QStringLiteral("tabrino-yomi.txt"))); // none, as tapetool's --config
    auto toolReadings = [&](QString* err) {
        QProcess p;
        p.start(QStringLiteral(TAPETOOL_PATH), {QStringLiteral("--config"), dir.path(), QStringLiteral("check"),
                                                dir.filePath(QStringLiteral("12tp.csv"))});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        *err = QString::fromUtf8(p.readAllStandardError());
        QStringList kana;
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
            if (line.startsWith(QStringLiteral("\t読み=")))
                kana << line.mid(4).section(u'\t', 0, 0);
        return kana.join(u'\n').toStdString();
    };
    auto plainReadings = [&] {
        speech::setStopNames({});
        QStringList kana;
        for (const QString& e : entries)
            kana << speech::reading(e);
        return kana.join(u'\n').toStdString();
    };

    QString err;
    EXPECT_EQ(toolReadings(&err), plainReadings());
    EXPECT_FALSE(err.contains(QStringLiteral("停留所名"))) << err.toStdString();

    std::vector<hy3::Record> r;
    int k = 0;
    for (const char* stop : {"駅前", "立花", "日出", "終点"})
        r.push_back(*hy3::makeRecord(QString::fromUtf8(stop), std::int16_t(++k), {}));
    QFile route(dir.filePath(QStringLiteral("12.HY3")));
    ASSERT_TRUE(route.open(QIODevice::WriteOnly));
    route.write(hy3::write(r));
    route.close();
    setRoute("12");
    ASSERT_EQ(prog->tape().entryCount(), 3);
    QStringList spokenKana;
    for (const QString& e : entries)
        spokenKana << speech::reading(e);
    const std::string run = spokenKana.join(u'\n').toStdString();
    EXPECT_NE(run, plainReadings()) << "立花 read alone differs from 立花 in the sentence";
    EXPECT_EQ(toolReadings(&err), run);
    EXPECT_TRUE(err.contains(QStringLiteral("停留所名: ") + dir.filePath(QStringLiteral("12.HY3")) + QStringLiteral("（4 件）")))
        << err.toStdString();
    speech::setStopNames({});
    speech::setDictionaryFile(QString());
}

TEST(TapeTool, CheckListsEntriesOrNamesTheBadLine)
{
    QTemporaryDir dir;
    auto run = [&](const QByteArray& bytes, QString* out) {
        const QString path = dir.filePath(QStringLiteral("t.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.close();
        QProcess p;
        p.start(QStringLiteral(TAPETOOL_PATH), {QStringLiteral("check"), path});
        p.waitForFinished(20000);
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString out;
    EXPECT_EQ(run(cp932::fromUnicode(QStringLiteral("\"次は、駅前です\",1,2\r\n次は終点です,0,3\r\n")), &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("次は、駅前です"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("2\t送り=0\tサウンド=3")));
    EXPECT_EQ(run(cp932::fromUnicode(QStringLiteral("一,1,0\r\n二,1\r\n")), &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("2 行目"))) << out.toStdString();
    for (const char* route : {"1", "7", "12", "35"}) {
        QFile sample(QStringLiteral(TABRINO_SOURCE_DIR "/examples/%1tp.csv").arg(QLatin1String(route)));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly)) << route;
        EXPECT_EQ(run(sample.readAll(), &out), 0) << route << out.toStdString();
    }
}

TEST(TapeTool, AFullDiskFailsTheWavAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.wav"));
    const QStringList args{QStringLiteral("wav"), QStringLiteral("次は、市役所前です。"), out};
    // With room to spare the sound is written: the voice is there.
    const filefaults::Run made = filefaults::run(QStringLiteral(TAPETOOL_PATH), args);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QFile wav(out);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const qint64 size = wav.size();
    ASSERT_GT(size, 20000);
    EXPECT_EQ(wav.read(4), QByteArray("RIFF"));
    wav.close();

    for (const rlim_t room : {rlim_t(0), rlim_t(40), rlim_t(size / 2)}) {
        SCOPED_TRACE(room);
        {
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("previous");
        }
        const filefaults::Run r = filefaults::run(QStringLiteral(TAPETOOL_PATH), args, room);
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("書き込めません"))) << r.err.toStdString();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("previous"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no half-written file is left";
    }
}

TEST(TapeTool, CheckRefusesAPipeAtOnce)
{
    QTemporaryDir dir;
    filefaults::FifoWatchdog fifo(dir.filePath(QStringLiteral("t.csv")));
    ASSERT_TRUE(fifo.created());
    const filefaults::Run r =
        filefaults::run(QStringLiteral(TAPETOOL_PATH), {QStringLiteral("check"), dir.filePath(QStringLiteral("t.csv"))},
                        std::nullopt, 20000);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("読めません"))) << r.err.toStdString();
    EXPECT_FALSE(fifo.hadToUnblock()) << "the tool waited on the pipe";
}

namespace {
QString writeFileAt(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(TapeTool, CheckTellsTheEncodingAndRefusesUtf8WithoutAByteOrderMark)
{
    QTemporaryDir dir;
    const QByteArray utf8("次は、市役所前です。,1,2\r\n");
    struct Case {
        const char* what;
        QByteArray bytes;
        int exitCode;
        std::vector<const char*> said; // in the output, UTF-8
    };
    const Case cases[] = {
        {"UTF-8 without a byte-order mark", utf8, 1, {"UTF-8", "iconv -f UTF-8 -t CP932"}},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + utf8, 0,
         {"UTF-8（BOM 付き）として読みました", "1\t送り=1\tサウンド=2\t次は、市役所前です。"}},
        {"code page 932", cp932::fromUnicode(QString::fromUtf8(utf8)), 0, {"1\t送り=1\tサウンド=2\t次は、市役所前です。"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString path = writeFileAt(dir.filePath(QStringLiteral("t.csv")), k.bytes);
        const filefaults::Run r = filefaults::run(QStringLiteral(TAPETOOL_PATH), {QStringLiteral("check"), path});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.out.toStdString() << r.err.toStdString();
        for (const char* s : k.said)
            EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(s))) << s << "\n" << (r.out + r.err).toStdString();
        if (k.exitCode == 0 && k.said.size() == 1) {
            EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("UTF-8")));
        }
    }
}

class TapeToolWav : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkdir(outDir));
        writeFileAt(csv, cp932::fromUnicode(QStringLiteral("次は、駅前です。,1,2\r\n\"まもなく、市役所前です。お降りの方はお知らせください。\",0,1\r\n終点です。,0,3\r\n")));
    }
    filefaults::Run wav(std::optional<rlim_t> room = std::nullopt, bool permissionsApply = false)
    {
        return filefaults::run(QStringLiteral(TAPETOOL_PATH), {QStringLiteral("wav"), csv, outDir}, room, 60000,
                               permissionsApply);
    }
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("12tp.csv"));
    const QString outDir = dir.filePath(QStringLiteral("out"));
};

TEST_F(TapeToolWav, OneFilePerEntryInEntryOrder)
{
    const filefaults::Run r = wav();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList names{QStringLiteral("001.wav"), QStringLiteral("002.wav"), QStringLiteral("003.wav")};
    ASSERT_EQ(filesIn(outDir), names);
    // Each is what the text alone gives, the entries in their order. Within a
    // few samples: the voice's state after one text shifts the next one's end.
    const char* texts[] = {"次は、駅前です。", "まもなく、市役所前です。お降りの方はお知らせください。", "終点です。"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString single = dir.filePath(QStringLiteral("single.wav"));
        const filefaults::Run one = filefaults::run(QStringLiteral(TAPETOOL_PATH),
                                                    {QStringLiteral("wav"), QString::fromUtf8(texts[i]), single});
        ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
        const QByteArray made = contentOf(outDir + u'/' + names[i]);
        EXPECT_TRUE(made.startsWith("RIFF"));
        EXPECT_EQ(made.mid(8, 32), contentOf(single).mid(8, 32)) << "the same format";
        EXPECT_NEAR(double(made.size()), double(contentOf(single).size()), 100.0);
    }
}

TEST_F(TapeToolWav, ABadFileWritesNothing)
{
    writeFileAt(csv, cp932::fromUnicode(QStringLiteral("一,1,0\r\n二,1\r\n")));
    const filefaults::Run r = wav();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("2 行目"))) << r.err.toStdString();
    EXPECT_TRUE(filesIn(outDir).isEmpty());
}

TEST_F(TapeToolWav, AFullDiskStopsAtTheEntryThatDoesNotFitAndLeavesNoHalfFile)
{
    ASSERT_EQ(wav().exitCode, 0);
    const QByteArray first = contentOf(outDir + QStringLiteral("/001.wav"));
    const qint64 second = contentOf(outDir + QStringLiteral("/002.wav")).size();
    ASSERT_GT(second, first.size()) << "the second entry is the long one";
    QDir(outDir).removeRecursively();
    QDir().mkdir(outDir);

    struct Case {
        rlim_t room;
        QStringList written;
    };
    const Case cases[] = {
        {0, {}},
        {rlim_t(first.size() / 2), {}},
        {rlim_t(first.size() + (second - first.size()) / 2), {QStringLiteral("001.wav")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.room);
        // An old 002.wav, as a second run over the same folder finds it.
        writeFileAt(outDir + QStringLiteral("/002.wav"), "previous");
        const filefaults::Run r = wav(k.room);
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("書き込めません"))) << r.err.toStdString();
        QStringList expected = k.written;
        expected.append(QStringLiteral("002.wav"));
        EXPECT_EQ(filesIn(outDir), expected) << "no half-written file, nothing after the failure";
        EXPECT_EQ(contentOf(outDir + QStringLiteral("/002.wav")), QByteArray("previous"));
        if (!k.written.isEmpty()) {
            EXPECT_EQ(contentOf(outDir + QStringLiteral("/001.wav")), first);
        }
        QDir(outDir).removeRecursively();
        QDir().mkdir(outDir);
    }
}

TEST_F(TapeToolWav, AFolderThatTakesNoFileFailsTheCommand)
{
    const QByteArray folder = QFile::encodeName(outDir);
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    bool folderTakesFiles = false;
    {
        filefaults::PermissionsApply asAnyone;
        QFile probe(outDir + QStringLiteral("/probe"));
        folderTakesFiles = probe.open(QIODevice::WriteOnly);
        probe.remove();
    }
    filefaults::Run r;
    if (!folderTakesFiles)
        r = wav(std::nullopt, true);
    ::chmod(folder.constData(), 0755);
    if (folderTakesFiles)
        GTEST_SKIP() << "a read-only folder still takes new files here";
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("書き込めません"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("001.wav"))) << r.err.toStdString();
    EXPECT_TRUE(filesIn(outDir).isEmpty());
}

// The tape is a device of its own: it loads, steps, speaks and reports through
// its signals with no window built, which is what lets the console merely
// follow it.
TEST(AnnouncementTapeDevice, LoadsStepsAndReportsWithoutAnyWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto writeTape = [&](const char* utf8) {
        QFile f(dir.filePath(QStringLiteral("7tp.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp932::fromUnicode(QString::fromUtf8(utf8)));
    };
    Spoken spoken;
    AnnouncementTape::setEngineFactory([&] { return std::make_unique<RecordingEngine>(spoken); });
    std::vector<Played> played;
    SoundChannels::setPlayObserver([&](const QString& f, Channel ch, bool w) { played.push_back({f, ch, w}); });

    Options options;
    options.preAnnouncementSound = dir.filePath(QStringLiteral("pre.wav"));
    options.preAnnouncementWaits = false;
    OptionsModel model(options);
    AnnouncementTape tape(model);
    QSignalSpy usable(&tape, &AnnouncementTape::usableChanged);
    QSignalSpy entries(&tape, &AnnouncementTape::entriesChanged);
    QSignalSpy index(&tape, &AnnouncementTape::indexChanged);
    QSignalSpy note(&tape, &AnnouncementTape::noteChanged);

    tape.start();
    ASSERT_EQ(usable.count(), 1);
    EXPECT_TRUE(usable.at(0).at(0).toBool());
    EXPECT_TRUE(tape.isUsable());
    EXPECT_FALSE(tape.isLoaded()) << "nothing taken yet";

    writeTape("次は一丁目です,0,0\r\n次は二丁目です,1,0\r\n次は三丁目です,0,0\r\n");
    RouteData route;
    tape.load(dir.path(), QStringLiteral("7"), route);
    EXPECT_EQ(entries.count(), 1);
    EXPECT_TRUE(tape.isLoaded());
    EXPECT_EQ(tape.entryCount(), 3);
    EXPECT_EQ(tape.currentIndex(), 0);
    EXPECT_EQ(tape.nextEntryText(), QStringLiteral("次は一丁目です"));
    ASSERT_EQ(note.count(), 1);
    const QString loadedNote = note.at(0).at(0).toString();
    EXPECT_EQ(loadedNote, tape.note());
    EXPECT_TRUE(loadedNote.contains(QStringLiteral("3件の案内"))) << loadedNote.toStdString();
    EXPECT_TRUE(loadedNote.contains(QStringLiteral("7tp.csv"))) << loadedNote.toStdString();

    struct Press {
        const char* what;
        bool next; // else back
        long index;
        bool moves;        // an indexChanged is seen
        const char* spoke; // UTF-8; null: nothing spoken
    };
    const Press presses[] = {
        {"the first entry", true, 1, true, "次は一丁目です"},
        {"the second", true, 2, true, "次は二丁目です"},
        {"the last", true, 3, true, "次は三丁目です"},
        {"past the last stays there, silent", true, 3, false, nullptr},
        {"back one", false, 2, true, "次は二丁目です"},
        {"back to the first", false, 1, true, "次は一丁目です"},
        {"before the first stays there, silent", false, 1, false, nullptr},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        index.clear();
        spoken.texts.clear();
        played.clear();
        p.next ? tape.next() : tape.back();
        EXPECT_EQ(tape.currentIndex(), p.index);
        ASSERT_EQ(index.count(), p.moves ? 1 : 0);
        if (p.moves) {
            EXPECT_EQ(index.at(0).at(0).value<long>(), p.index);
        }
        if (!p.spoke) {
            EXPECT_TRUE(spoken.texts.empty());
            EXPECT_TRUE(played.empty());
            continue;
        }
        EXPECT_EQ(spoken.texts, std::vector<QString>{QString::fromUtf8(p.spoke)});
        if (p.next) {
            // The one sound of the model's options, on S3, not waited for.
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].file, options.preAnnouncementSound);
            EXPECT_EQ(played[0].channel, Channel::S3);
            EXPECT_FALSE(played[0].wait);
        } else {
            EXPECT_TRUE(played.empty()) << "back chooses by the entry's flag, and these have none";
        }
    }
    EXPECT_EQ(tape.nextEntryText(), QStringLiteral("次は二丁目です"));
    EXPECT_EQ(tape.stepFlag(2), 1);

    // A bad file: no announcements, back to the start, and the note says which line.
    writeTape("次は一丁目です,0,0\r\n次は,x,0\r\n");
    note.clear();
    tape.load(dir.path(), QStringLiteral("7"), route);
    EXPECT_EQ(entries.count(), 2);
    EXPECT_FALSE(tape.isLoaded());
    EXPECT_EQ(tape.entryCount(), 0);
    EXPECT_EQ(tape.currentIndex(), 0);
    EXPECT_TRUE(tape.nextEntryText().isEmpty());
    ASSERT_EQ(note.count(), 1);
    EXPECT_TRUE(note.at(0).at(0).toString().contains(QStringLiteral("2行目"))) << tape.note().toStdString();
    tape.next();
    EXPECT_EQ(tape.currentIndex(), 0) << "nothing to step to";

    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window was built";
    SoundChannels::setPlayObserver(nullptr);
    AnnouncementTape::setEngineFactory(nullptr);
}
