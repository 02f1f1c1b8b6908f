// SPDX-License-Identifier: GPL-3.0-or-later
// The speech engine for real: MeCab readings, espeak-ng synthesis, the WAV
// writer, the engine playing headless, and its adjustment dialog.
#include "EventWait.h"
#include "FileFaults.h"
#include "QuietOutput.h"

#include "formats/ConfigFolder.h"
#include "formats/Cp932.h"
#include "platform/Modal.h"
#include "sound/SoundBackend.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// UTF-8 bytes in a std::string, a type gtest can compare with a plain literal such as "" and print
// in a failure message.
std::string u8(const QString& s)
{
    return s.toStdString();
}

// Lets events run for `ms`.
void pump(int ms)
{
    // The condition is never met, so the wait lasts until its time limit.
    waitFor([] { return false; }, ms);
}

// Assumes 16-bit mono, two bytes a sample: 44100 bytes at 22050 samples a second give 1.0. A rate
// of 0, which synthesize reports when there is no audio, gives 0 instead of a division by zero.
double seconds(const QByteArray& pcm, int rate)
{
    return rate > 0 ? double(pcm.size() / 2) / rate : 0.0;
}

// Loudest sample as a distance from zero, on a scale up to 32768; empty audio gives 0. Each sample
// is widened to int before std::abs, because the positive counterpart of -32768 does not fit in 16
// bits.
int peak(const QByteArray& pcm)
{
    int m = 0;
    // Testing i + 1 keeps both bytes of the sample inside the buffer; an odd last byte is ignored.
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        m = std::max(m, std::abs(int(qFromLittleEndian<qint16>(pcm.constData() + i))));
    return m;
}

// Has to last well over 150 ms when spoken: the stop test expects the engine to be still busy with
// it after that time.
const QString kSentence = u"次は、市役所前です。"_s;

// Keeps the user's files out of the way: the reading dictionary and the voice
// adjustments live in a temporary folder for the test.
class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs against a folder
        // that was never created.
        ASSERT_TRUE(dir.isValid());
        speech::setDictionaryFile(dir.filePath(u"tabrino-yomi.txt"_s));
        speech::setVoiceSettingsFile(dir.filePath(u"tabrino-speech.ini"_s));
    }
    void TearDown() override
    {
        // The responders capture locals of the test body by reference. Those locals are gone once
        // the body returns, so the responder has to go before another dialog could call it.
        modal::clearResponder();
        speech::setDictionaryFile(QString());
        speech::setVoiceSettingsFile(QString());
    }

    // Replaces the whole file, so entries from an earlier call in the same test are gone. A failed
    // open returns from this helper only; the test itself carries on, marked as failed.
    void writeDictionary(const QByteArray& utf8)
    {
        QFile f(dir.filePath(u"tabrino-yomi.txt"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // f is closed as the function returns, which flushes its buffer, so the next reading finds
        // the complete file.
        f.write(utf8);
    }

    // The folder is deleted with the fixture object, which happens after TearDown has turned the
    // two paths away from it.
    QTemporaryDir dir;
};

// ---- readings ------------------------------------------------------------------

TEST_F(SpeechTest, ReadsAnnouncementTextIntoKana)
{
    struct Case {
        QString text;
        QString kana;
    };
    const Case cases[] = {
        {u"駅前"_s, u"エキマエ"_s},
        {u"市役所"_s, u"シヤクショ"_s},                 // MeCab alone
        {u"停留所"_s, u"テーリュージョ"_s},             // our dictionary
        {u"お降りの方"_s, u"オオリノカタ"_s},           // MeCab says オフリ, and ホー
        {u"このバスは"_s, u"コノバスワ"_s},             // the particle as spoken
        {u"次は、終点です。"_s, u"ツギワ、シューテンデス。"_s},
        {u"千石"_s, u"センゴク"_s},                     // the lexicon: MeCab says センセキ
        {u"上山口"_s, u"カミヤマグチ"_s},               // the longer entry wins over 山口
        {u"12番"_s, u"ジューニバン"_s},
        {u"１２番"_s, u"ジューニバン"_s},               // full-width digits: one number
        {u"3丁目"_s, u"サンチョーメ"_s},
        {u"1丁目"_s, u"イッチョーメ"_s},
        {u"2,500円"_s, u"ニセンゴヒャクエン"_s},
        {u"ABC"_s, u"エービーシー"_s},                  // letters by their Japanese names
        {u"駅前　市役所 12番"_s, u"エキマエ シヤクショ ジューニバン"_s}, // a space stays a pause
    };
    for (const Case& c : cases)
        EXPECT_EQ(u8(speech::reading(c.text)), u8(c.kana)) << u8(c.text);
}

// A long sentence is read in pieces: where a clause ends, else where kana
// gives way to a word of kanji or katakana, else at the limit, never inside a
// character or a number's comma; the pieces are the sentence.
TEST(SpeechPieces, ALongSentenceIsCutWhereItsReadingAllowsIt)
{
    struct Case {
        QString sentence;
        qsizetype longest;
        QStringList pieces;
    };
    const Case cases[] = {
        {u"次は、市役所前です。"_s, 60, {u"次は、市役所前です。"_s}},
        {QString(), 60, {QString()}},
        {u"次は、市役所前です。"_s, 10, {u"次は、市役所前です。"_s}},            // as long as the limit
        {u"このバスは、市民病院前、中央駅経由です。"_s, 12, {u"このバスは、市民病院前、"_s, u"中央駅経由です。"_s}},
        {u"運賃は2,500円と3,000円です"_s, 12, {u"運賃は2,500円と"_s, u"3,000円です"_s}}, // not in 3,|000
        {u"運賃2,500円"_s, 6, {u"運賃"_s, u"2,500円"_s}},
        {u"お降りの方はお知らせください"_s, 8, {u"お降りの方はお"_s, u"知らせください"_s}},
        {u"12345678901234"_s, 5, {u"12345"_s, u"67890"_s, u"1234"_s}},   // nothing else to cut
        {u"「次は、」市役所前です"_s, 7, {u"「次は、」"_s, u"市役所前です"_s}},
        {u"市民病院前中央駅経由営業所"_s, 5, {u"市民病院前"_s, u"中央駅経由"_s, u"営業所"_s}},
        {u"𠮷野家𠮷野家𠮷野家"_s, 5, {u"𠮷野家"_s, u"𠮷野家"_s, u"𠮷野家"_s}}, // a pair stays whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.sentence) + " / " + std::to_string(c.longest));
        const std::vector<QString> got = speech::readingPieces(c.sentence, c.longest);
        EXPECT_EQ(QStringList(got.begin(), got.end()), c.pieces);
    }
}

// Read in its pieces, a long sentence cut where its clauses end says what it
// says read whole.
TEST_F(SpeechTest, ALongSentenceReadInPiecesSaysWhatItSaysWhole)
{
    const QString sentence = u"このバスは、市民病院前、中央駅経由、営業所行きです、お降りの方は、"
                             u"バスが停まってから、席をお立ちください、両替は、停車中にお願いいたします。"_s;
    const std::vector<QString> pieces = speech::readingPieces(sentence);
    ASSERT_GT(pieces.size(), size_t(1));
    QString joined;
    for (const QString& p : pieces) {
        EXPECT_LE(p.size(), speech::kLongestPiece);
        joined += speech::reading(p);
    }
    EXPECT_EQ(u8(joined), u8(speech::reading(sentence)));
}

// Thirty announcements as a route's tape says them, with the kana a listener
// should hear: stop names, counters, times, fares and the standard phrases.
// Where a row rests on MeCab's dictionary (proper nouns), the text names
// stops ipadic has carried for many versions.
TEST_F(SpeechTest, EverydayBusAnnouncementsReadAsABusSaysThem)
{
    struct Case {
        QString text;
        QString kana;
    };
    // Whole sentences put the rules to work together. In 最終バスは、22:15です。 the particle は becomes ワ,
    // the long vowel gives サイシュー, and the clock time is spoken as 22時15分: ニジューニジ and ジューゴフン.
    const Case cases[] = {
        {u"次は、市役所前です。"_s, u"ツギワ、シヤクショマエデス。"_s},
        {u"次は、中央三丁目です。"_s, u"ツギワ、チューオーサンチョーメデス。"_s},
        {u"次は、中町です。お降りの方はお知らせください。"_s, u"ツギワ、ナカマチデス。オオリノカタワオシラセクダサイ。"_s},
        {u"次は、府中町です。"_s, u"ツギワ、フチューマチデス。"_s},
        {u"次は、中央駅前です。"_s, u"ツギワ、チューオーエキマエデス。"_s},
        {u"次は、市民病院前です。"_s, u"ツギワ、シミンビョーインマエデス。"_s},
        {u"次は、東口です。"_s, u"ツギワ、ヒガシグチデス。"_s},
        {u"次は、北営業所です。"_s, u"ツギワ、キタエーギョーショデス。"_s},
        {u"このバスは、中央駅行きです。"_s, u"コノバスワ、チューオーエキユキデス。"_s},
        {u"ご乗車ありがとうございます。このバスは、市民病院行きです。"_s,
         u"ゴジョーシャアリガトーゴザイマス。コノバスワ、シミンビョーインユキデス。"_s},
        {u"整理券をお取りください。"_s, u"セーリケンヲオトリクダサイ。"_s},
        {u"運賃は、210円です。"_s, u"ウンチンワ、ニヒャクジューエンデス。"_s},
        {u"運賃は、1,000円です。"_s, u"ウンチンワ、センエンデス。"_s},
        {u"大人120円、子供60円です。"_s, u"オトナヒャクニジューエン、コドモロクジューエンデス。"_s},
        {u"次は、終点、中央バスターミナルです。"_s, u"ツギワ、シューテン、チューオーバスターミナルデス。"_s},
        {u"次、止まります。"_s, u"ツギ、トマリマス。"_s},
        {u"お降りの方は、お近くのボタンを押してください。"_s, u"オオリノカタワ、オチカクノボタンヲオシテクダサイ。"_s},
        {u"両替は、停車中にお願いします。"_s, u"リョーガエワ、テーシャチューニオネガイシマス。"_s},
        {u"次は、4丁目です。"_s, u"ツギワ、ヨンチョーメデス。"_s},
        {u"次は、1丁目です。"_s, u"ツギワ、イッチョーメデス。"_s},
        {u"このバスは、10時30分発、駅前行きです。"_s, u"コノバスワ、ジュージサンジュップンハツ、エキマエユキデス。"_s},
        {u"最終バスは、22:15です。"_s, u"サイシューバスワ、ニジューニジジューゴフンデス。"_s},
        {u"次は、髙島屋前です。"_s, u"ツギワ、タカシマヤマエデス。"_s},
        {u"次は、尼﨑駅です。"_s, u"ツギワ、アマガサキエキデス。"_s},
        {u"次は、渡邉病院前です。"_s, u"ツギワ、ワタナベビョーインマエデス。"_s},
        {u"次は、三軒茶屋です。"_s, u"ツギワ、サンゲンジャヤデス。"_s},
        {u"次は、日暮里駅入口です。"_s, u"ツギワ、ニッポリエキイリグチデス。"_s},
        {u"次は、御徒町です。"_s, u"ツギワ、オカチマチデス。"_s},
        {u"6番のりばから発車します。"_s, u"ロクバンノリバカラハッシャシマス。"_s},
        {u"整理券をお持ちでない方は、運転士にお申し出ください。"_s,
         u"セーリケンヲオモチデナイカタワ、ウンテンシニオモーシデクダサイ。"_s},
    };
    int right = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.text));
        const QString kana = speech::reading(c.text);
        EXPECT_TRUE(kana == c.kana) << "read " << u8(kana) << "\n want " << u8(c.kana);
        // A bool adds 0 or 1, so right counts the matching rows.
        right += kana == c.kana;
    }
    // Goes into gtest's XML report as a score, which shows how far a changed dictionary moved the
    // readings even when the test fails anyway.
    RecordProperty("read_right", right);
}

// Stands outside the tests, unlike their local Case types, so that expectReadings can name it and
// callers can pass plain braced rows.
struct ReadingCase {
    QString text;
    QString kana;
};

// Runs every row even after a mismatch. The trace names the row's text, and the message puts the
// two kana strings one above the other, where a single wrong vowel is easier to spot than in
// gtest's own output.
void expectReadings(std::initializer_list<ReadingCase> cases)
{
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(u8(c.text));
        const QString kana = speech::reading(c.text);
        EXPECT_TRUE(kana == c.kana) << "read " << u8(kana) << "\n want " << u8(c.kana);
    }
}

TEST_F(SpeechTest, TimesAndDatesReadWithTheirCounters)
{
    // In a clock time the minutes lose their leading zero, so 9:05 gives ゴフン, though a bare 07 is
    // read digit by digit as ゼロナナ; 7:00 drops its minutes altogether. 1日 depends on its
    // neighbours: ツイタチ after a month, イチニチ before 乗車券.
    expectReadings({
        {u"10:30"_s, u"ジュージサンジュップン"_s},
        {u"9:05発"_s, u"クジゴフンハツ"_s},
        {u"7:00"_s, u"シチジ"_s},
        {u"14時"_s, u"ジューヨジ"_s},
        {u"4月1日"_s, u"シガツツイタチ"_s},
        {u"9月20日から"_s, u"クガツハツカカラ"_s},
        {u"1日乗車券"_s, u"イチニチジョーシャケン"_s}, // a day's ticket, not the first
        {u"10:300"_s, u"ジュー:サンビャク"_s},         // no time: three digits after the colon
    });
}

TEST(SpeechNumbers, CountersChangeTheNumbersSound)
{
    struct Case {
        QString number;
        QString after;
        QString kana;
        // How many characters of `after` the kana already covers, so that reading can go on behind
        // them: 2 for 時間, 1 for the 人 of 人目, 0 when no counter was used.
        int counter;
    };
    // Number and counter can both change. 1本 turns イチ into イッ and ホン into ポン, while 3本 keeps サン
    // and voices the counter to ボン. Days 1, 2, 8, 10, 14, 20 and 24 have words of their own here,
    // but 11 and 17 are the plain number with ニチ.
    const Case cases[] = {
        {u"4"_s, u"時"_s, u"ヨジ"_s, 1},         {u"7"_s, u"時"_s, u"シチジ"_s, 1},
        {u"9"_s, u"時"_s, u"クジ"_s, 1},         {u"10"_s, u"時"_s, u"ジュージ"_s, 1},
        {u"0"_s, u"時"_s, u"レイジ"_s, 1},       {u"2"_s, u"時間"_s, u"ニジカン"_s, 2},
        {u"1"_s, u"分"_s, u"イップン"_s, 1},     {u"4"_s, u"分"_s, u"ヨンプン"_s, 1},
        {u"5"_s, u"分"_s, u"ゴフン"_s, 1},       {u"7"_s, u"分"_s, u"ナナフン"_s, 1},
        {u"8"_s, u"分"_s, u"ハップン"_s, 1},     {u"9"_s, u"分"_s, u"キューフン"_s, 1},
        {u"10"_s, u"分"_s, u"ジュップン"_s, 1},  {u"20"_s, u"分間"_s, u"ニジュップンカン"_s, 2},
        {u"4"_s, u"月"_s, u"シガツ"_s, 1},       {u"7"_s, u"月"_s, u"シチガツ"_s, 1},
        {u"9"_s, u"月"_s, u"クガツ"_s, 1},       {u"12"_s, u"月"_s, u"ジューニガツ"_s, 1},
        {u"1"_s, u"日"_s, u"ツイタチ"_s, 1},     {u"2"_s, u"日"_s, u"フツカ"_s, 1},
        {u"8"_s, u"日"_s, u"ヨーカ"_s, 1},       {u"10"_s, u"日"_s, u"トーカ"_s, 1},
        {u"14"_s, u"日"_s, u"ジューヨッカ"_s, 1}, {u"20"_s, u"日"_s, u"ハツカ"_s, 1},
        {u"24"_s, u"日"_s, u"ニジューヨッカ"_s, 1}, {u"11"_s, u"日"_s, u"ジューイチニチ"_s, 1},
        {u"17"_s, u"日"_s, u"ジューシチニチ"_s, 1}, {u"31"_s, u"日"_s, u"サンジューイチニチ"_s, 1},
        {u"1"_s, u"人"_s, u"ヒトリ"_s, 1},       {u"2"_s, u"人"_s, u"フタリ"_s, 1},
        {u"3"_s, u"人"_s, u"サンニン"_s, 1},     {u"4"_s, u"人"_s, u"ヨニン"_s, 1},
        {u"1"_s, u"本"_s, u"イッポン"_s, 1},     {u"2"_s, u"本"_s, u"ニホン"_s, 1},
        {u"3"_s, u"本"_s, u"サンボン"_s, 1},     {u"4"_s, u"本"_s, u"ヨンホン"_s, 1},
        {u"6"_s, u"本"_s, u"ロッポン"_s, 1},     {u"8"_s, u"本"_s, u"ハッポン"_s, 1},
        {u"10"_s, u"本"_s, u"ジュッポン"_s, 1},  {u"1000"_s, u"本"_s, u"センボン"_s, 1},
        {u"1"_s, u"階"_s, u"イッカイ"_s, 1},     {u"3"_s, u"階"_s, u"サンガイ"_s, 1},
        {u"4"_s, u"階"_s, u"ヨンカイ"_s, 1},     {u"6"_s, u"階"_s, u"ロッカイ"_s, 1},
        {u"8"_s, u"階"_s, u"ハッカイ"_s, 1},     {u"10"_s, u"階"_s, u"ジュッカイ"_s, 1},
        {u"4"_s, u"円"_s, u"ヨエン"_s, 1},       {u"120"_s, u"円"_s, u"ヒャクニジューエン"_s, 1},
        {u"1,000"_s, u"円"_s, u"センエン"_s, 1}, {u"1000"_s, u"円"_s, u"センエン"_s, 1},
        {u"3000"_s, u"円"_s, u"サンゼンエン"_s, 1}, {u"8000"_s, u"円"_s, u"ハッセンエン"_s, 1},
        {u"600"_s, u"円"_s, u"ロッピャクエン"_s, 1}, {u"14"_s, u"円"_s, u"ジューヨエン"_s, 1},
        {u"4"_s, u"番"_s, u"ヨンバン"_s, 1},     {u"9"_s, u"号"_s, u"キューゴー"_s, 1},
        {u"1"_s, u"丁目"_s, u"イッチョーメ"_s, 2}, {u"12"_s, u"系統"_s, u"ジューニケートー"_s, 2},
        {u"3"_s, u"便"_s, u"サンビン"_s, 1},
        {u"5"_s, u"人目"_s, u"ゴニン"_s, 1},     // 目 is MeCab's
        {u"3"_s, u"本木"_s, u"サンボン"_s, 1},
        {u"07"_s, u"時"_s, u"ゼロナナ"_s, 0},    // a code, read digit by digit, takes no counter
        {u"2.5"_s, u"分"_s, u"ニテンゴ"_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.number + c.after));
        // No row expects -1, so a call that forgets to set the count fails the check instead of
        // passing as 0.
        int used = -1;
        const QString kana = speech::numberReading(c.number, c.after, &used);
        EXPECT_TRUE(kana == c.kana) << "read " << u8(kana) << "\n want " << u8(c.kana);
        EXPECT_EQ(used, c.counter);
    }
}

TEST_F(SpeechTest, DictionaryEntriesMatchWholeWordsOnly)
{
    // One entry is written in hiragana and one starts with a digit; the digit must not be taken
    // away by the number reading before the dictionary has had its turn.
    writeDictionary("苔森,こけもり\n2番線,ニバンセン\n");
    expectReadings({
        {u"中町"_s, u"ナカマチ"_s},
        {u"府中町"_s, u"フチューマチ"_s},   // not フ + 中町
        {u"目次は"_s, u"モクジワ"_s},       // not モク + 次は
        {u"次は"_s, u"ツギワ"_s},
        {u"上山口"_s, u"カミヤマグチ"_s},   // the longer entry wins over 山口
        {u"苔森前"_s, u"コケモリマエ"_s},   // a reading in hiragana is spoken as katakana
        {u"2番線"_s, u"ニバンセン"_s},      // an entry may begin with a number
        {u"十一丁目"_s, u"ジューイッチョーメ"_s},
    });
}

// Of the entries that begin where a word does, the longest that ends where a
// word ends is read, whatever else shares its first characters or overlaps
// it; the user's entry wins over the built-in one for the same word.
TEST_F(SpeechTest, TheLongestWholeWordEntryIsReadAmongThoseThatShareOrOverlap)
{
    writeDictionary("苔森,コケモリ\n"
                    "苔森前,コケモリマエ\n"
                    "苔森前駅,コケモリマエエキ\n"
                    "苔森前駅東口,コケモリマエエキヒガシグチ\n"
                    "森前駅,シンゼンエキ\n"
                    "駅東,エキトウ\n"
                    "苔,コケ\n"
                    "駅前,エキノマエ\n"
                    "苔森前駅東口行,ミギ\n"
                    "葛飾,カツシカ\n"
                    "葛飾区役所前停留所,カツシカクヤクショマエテイリュウジョ\n");
    expectReadings({
        {u"苔森"_s, u"コケモリ"_s},
        {u"苔森前"_s, u"コケモリマエ"_s},
        {u"苔森前駅"_s, u"コケモリマエエキ"_s},
        {u"苔森前駅東口"_s, u"コケモリマエエキヒガシグチ"_s},
        {u"苔森前駅東口行き"_s, u"コケモリマエエキヒガシグチユキ"_s},   // 苔森前駅東口行 ends inside 行き
        {u"苔森前駅東"_s, u"コケモリマエエキトー"_s},           // MeCab: 苔|森|前|駅東: 苔森前駅 ends inside a word
        {u"苔森駅"_s, u"コケモリエキ"_s},
        {u"苔森前駅前"_s, u"コケモリマエエキノマエ"_s},         // 駅前 is one word: 苔森前 + the user's 駅前
        {u"次は、苔森前駅です。"_s, u"ツギワ、コケモリマエエキデス。"_s},
        {u"駅前"_s, u"エキノマエ"_s},                 // the user's entry over the built-in one
        {u"苔"_s, u"コケ"_s},
        {u"葛飾区役所前停留所"_s, u"カツシカクヤクショマエテーリュージョ"_s},  // the user's long entry, said as one word
        {u"葛飾区役所前"_s, u"カツシカクヤクショマエ"_s},
        {u"停留所"_s, u"テーリュージョ"_s},
    });
}

TEST_F(SpeechTest, PersonsAndDestinationsReadAsAnnouncementsSayThem)
{
    // The same characters read differently by use. 方 is カタ for people and ホー for a direction, even
    // after お or の; 行き is ユキ after a destination but イキ in the verb 行きます.
    expectReadings({
        {u"お降りの方は"_s, u"オオリノカタワ"_s},
        {u"お急ぎの方へ"_s, u"オイソギノカタエ"_s},
        {u"整理券をお持ちでない方は"_s, u"セーリケンヲオモチデナイカタワ"_s},
        {u"前の方へお進みください"_s, u"マエノホーエオススミクダサイ"_s}, // a direction
        {u"方向"_s, u"ホーコー"_s},
        {u"駅前行き"_s, u"エキマエユキ"_s},
        {u"東京駅行き"_s, u"トーキョーエキユキ"_s},
        {u"12系統中央駅行き"_s, u"ジューニケートーチューオーエキユキ"_s},
        {u"駅に行きます"_s, u"エキニイキマス"_s},
    });
}

TEST_F(SpeechTest, LongVowelsAreSpokenLongButWordJointsKeepTheirVowels)
{
    writeDictionary("堀之内,ホリノウチ\n駅前入口,エキマエイリグチ\n峠下,トウゲシタ\n大手町,オオテマチ\n");
    expectReadings({
        {u"整理券"_s, u"セーリケン"_s},         // our dictionary writes セイリケン
        {u"停留所"_s, u"テーリュージョ"_s},
        {u"大手町"_s, u"オーテマチ"_s},
        {u"峠下"_s, u"トーゲシタ"_s},
        {u"営業所"_s, u"エーギョーショ"_s},     // MeCab writes エイギョー
        {u"経営"_s, u"ケーエー"_s},
        {u"10日"_s, u"トーカ"_s},
        {u"5億"_s, u"ゴオク"_s},                // ゴ|オク: a joint inside a number
        {u"お降り"_s, u"オオリ"_s},             // オ|オリ
        {u"多い"_s, u"オーイ"_s},
        {u"山ノ内"_s, u"ヤマノウチ"_s},         // ノ|ウチ, as MeCab has it
        {u"堀之内"_s, u"ホリノウチ"_s},         // our entry, parted where MeCab's words part
        {u"駅前入口"_s, u"エキマエイリグチ"_s},
        {u"手入れ"_s, u"テイレ"_s},             // テ|イレ
    });
}

TEST_F(SpeechTest, VariantKanjiAreReadAndTheUnreadableAreReported)
{
    expectReadings({
        {u"髙島屋前"_s, u"タカシマヤマエ"_s},
        {u"尼﨑"_s, u"アマガサキ"_s},
        {u"渡邉"_s, u"ワタナベ"_s},
        {u"渡邊"_s, u"ワタナベ"_s},
        {u"德島"_s, u"トクシマ"_s},
        {u"濵松"_s, u"ハママツ"_s},
        {u"髙槗"_s, u"タカハシ"_s},
    });
    EXPECT_EQ(u8(speech::unreadableCharacters(u"次は、髙島屋前です。"_s)), "");
    // 鵆 is in no word list but KANJIDIC reads it; 𩸽 is in no dictionary at
    // all: reported once. MeCab takes 鵆島 for one unknown word; 島 beside it
    // is still read, and so is 鵆 by its own reading, as a guess.
    EXPECT_EQ(u8(speech::unreadableCharacters(u"鵆島前、𩸽、鵆"_s)), u8(u"𩸽"_s));
    EXPECT_EQ(u8(speech::reading(u"鵆島前"_s)), u8(u"チドリシママエ"_s));
    EXPECT_EQ(speech::guessedWords(u"鵆島前"_s), QStringList{u"鵆"_s});
    EXPECT_EQ(speech::guessedWords(u"次は、髙島屋前です。"_s), QStringList{});
    EXPECT_EQ(u8(speech::unreadableCharacters(u"ABC 12番"_s)), "");
}

TEST_F(SpeechTest, MecabsGoodReadingsAreKept)
{
    // Goes through the complete reading and not through mecabReading, so a dictionary entry or
    // vowel rule that spoils a word MeCab had right shows up here.
    expectReadings({
        {u"三丁目"_s, u"サンチョーメ"_s},
        {u"営業所"_s, u"エーギョーショ"_s},
        {u"入口"_s, u"イリグチ"_s},
        {u"御徒町"_s, u"オカチマチ"_s},
        {u"日暮里"_s, u"ニッポリ"_s},
        {u"三軒茶屋"_s, u"サンゲンジャヤ"_s},
    });
}

TEST_F(SpeechTest, MecabGivesThePronunciationNotTheReadingField)
{
    // Without a working MeCab the comparisons below would all fail for the same reason, so the
    // test stops here.
    ASSERT_TRUE(speech::readerAvailable());
    EXPECT_EQ(u8(speech::mecabReading(u"駅前"_s)), u8(u"エキマエ"_s));
    // The reading field would say シュウテン and ハ.
    EXPECT_EQ(u8(speech::mecabReading(u"終点は"_s)), u8(u"シューテンワ"_s));
    // A word that stood after a space keeps a pause before it.
    EXPECT_EQ(u8(speech::mecabReading(u"駅前 市役所"_s)), u8(u"エキマエ シヤクショ"_s));
}

TEST(SpeechNumbers, ReadsNumbersAsAmountsOrDigits)
{
    struct Case {
        QString number;
        QString after;
        QString kana;
        int counter;
    };
    // Digits go in groups of four: 20050 is 2 and 0050, giving ニマン and ゴジュー, with the zero places
    // silent. A 1 is spoken before マン but not before セン, so 1,200 starts with センニヒャク. Digits after
    // the point, numbers with leading zeros such as 007, and the 17-digit number are read one
    // digit at a time.
    const Case cases[] = {
        {u"0"_s, {}, u"ゼロ"_s, 0},
        {u"7"_s, {}, u"ナナ"_s, 0},
        {u"10"_s, {}, u"ジュー"_s, 0},
        {u"300"_s, {}, u"サンビャク"_s, 0},
        {u"600"_s, {}, u"ロッピャク"_s, 0},
        {u"8000"_s, {}, u"ハッセン"_s, 0},
        {u"3333"_s, {}, u"サンゼンサンビャクサンジューサン"_s, 0},
        {u"10000"_s, {}, u"イチマン"_s, 0},
        {u"100000000"_s, {}, u"イチオク"_s, 0},
        {u"1000000000000"_s, {}, u"イッチョー"_s, 0},
        {u"20050"_s, {}, u"ニマンゴジュー"_s, 0},
        {u"1,200"_s, {}, u"センニヒャク"_s, 0},
        {u"2.05"_s, {}, u"ニテンゼロゴ"_s, 0},
        {u"007"_s, {}, u"ゼロゼロナナ"_s, 0},
        {u"12345678901234567"_s, {}, u"イチニサンヨンゴロクナナハチキューゼロイチニサンヨンゴロクナナ"_s, 0},
        {u"8"_s, u"丁目"_s, u"ハッチョーメ"_s, 2},
        {u"10"_s, u"丁目です"_s, u"ジュッチョーメ"_s, 2},
        {u"2"_s, u"丁目"_s, u"ニチョーメ"_s, 2},
        {u"3"_s, u"分"_s, u"サンプン"_s, 1},
        {u"6"_s, u"分"_s, u"ロップン"_s, 1},
        {u"2"_s, u"分"_s, u"ニフン"_s, 1},
        {u"100"_s, u"分"_s, u"ヒャップン"_s, 1},
        {u"3"_s, u"分の1"_s, u"サン"_s, 0}, // a fraction: 分 is MeCab's to read
        {u"5"_s, u"番"_s, u"ゴバン"_s, 1},
    };
    for (const Case& c : cases) {
        int used = -1;
        EXPECT_EQ(u8(speech::numberReading(c.number, c.after, &used)), u8(c.kana)) << u8(c.number + c.after);
        EXPECT_EQ(used, c.counter) << u8(c.number + c.after);
    }
}

TEST_F(SpeechTest, UserDictionaryAddsAndOverridesAndIsReadAgainWhenChanged)
{
    const QString withoutEntry = speech::reading(u"下野"_s);
    EXPECT_NE(u8(withoutEntry), u8(u"シモツケ"_s));
    writeDictionary("\xEF\xBB\xBF# 路線の読み\n"
                    "下野,シモツケ\r\n"
                    "\n"
                    "苔森\tコケモリ\n"
                    "読みのない行\n");
    EXPECT_EQ(u8(speech::reading(u"下野"_s)), u8(u"シモツケ"_s));
    EXPECT_EQ(u8(speech::reading(u"次は、苔森です。"_s)), u8(u"ツギワ、コケモリデス。"_s));

    writeDictionary("苔森,コケノモリ\n");
    EXPECT_EQ(u8(speech::reading(u"苔森"_s)), u8(u"コケノモリ"_s));
    EXPECT_EQ(u8(speech::reading(u"下野"_s)), u8(withoutEntry)); // the default is back
}

TEST(TapeTool, CheckShowsTheSpokenKanaAndNamesUnreadableCharacters)
{
    QTemporaryDir dir;
    auto check = [&](const QString& text, QString* out, QString* err) {
        const QString path = dir.filePath(u"t.csv"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cp932::fromUnicode(text));
        f.close();
        QProcess p;
        p.start(QStringLiteral(TAPETOOL_PATH), {u"check"_s, path});
        EXPECT_TRUE(p.waitForFinished(20000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    // First on stderr: the dictionary read, the configuration folder's (none there).
    const QString dictionary = configfolder::chosen() + u"/tabrino-yomi.txt"_s;
    auto afterDictionary = [&](const QString& err) {
        const qsizetype end = err.indexOf(u'\n') + 1;
        EXPECT_TRUE(err.startsWith(u"読みの辞書: "_s + dictionary)) << u8(err);
        return err.mid(end);
    };
    QString out, err;
    EXPECT_EQ(check(u"次は、髙島屋前です。,1,0\r\n運賃は、210円です。,0,0\r\n"_s, &out, &err), 0) << u8(err);
    EXPECT_EQ(u8(out), u8(u"1\t送り=1\tサウンド=0\t次は、髙島屋前です。\n"
                          "\t読み=ツギワ、タカシマヤマエデス。\n"
                          "2\t送り=0\tサウンド=0\t運賃は、210円です。\n"
                          "\t読み=ウンチンワ、ニヒャクジューエンデス。\n"_s));
    EXPECT_EQ(u8(afterDictionary(err)), "");

    // 鋹 is in no dictionary, KANJIDIC's neither.
    EXPECT_EQ(check(u"次は、駅前です。,0,0\r\n次は、鋹島前です。,0,0\r\n鋹,0,0\r\n"_s, &out, &err), 1);
    EXPECT_TRUE(out.contains(u"2\t送り=0\tサウンド=0\t次は、鋹島前です。\n\t読み=ツギワ、鋹シママエデス。\t要確認（鋹）\n"))
        << u8(out);
    EXPECT_EQ(u8(afterDictionary(err)), u8(u"2 番目の案内: 読みのない文字 「鋹」 は読み上げられません。\n"
                          "3 番目の案内: 読みのない文字 「鋹」 は読み上げられません。\n"
                          "読みのない文字があります。tabrino-yomi.txt に「言葉,よみ」の行を加えるか、文字を書き換えてください。\n"_s));
}

// ---- synthesis ---------------------------------------------------------------

TEST_F(SpeechTest, SentenceGivesSecondsOfAudio)
{
    int rate = 0;
    QElapsedTimer t;
    t.start();
    const QByteArray pcm = speech::synthesize(kSentence, &rate);
    const qint64 ms = t.elapsed();
    ASSERT_GT(rate, 0);
    const double s = seconds(pcm, rate);
    // The bounds are wide because the exact length depends on the voice. They catch audio that is
    // cut off or runs on, and the peak below catches audio of the right length with nothing in it.
    EXPECT_GT(s, 0.5);
    EXPECT_LT(s, 10.0);
    EXPECT_GT(peak(pcm), 1000) << "only silence";
    // Recorded but not checked, since the time depends on the machine.
    RecordProperty("synthesis_ms", int(ms));
}

TEST_F(SpeechTest, NothingToSayGivesNoAudio)
{
    for (const QString& text : {QString(), u"  "_s, u"。、"_s}) {
        // Starts at -1 so that the 0 checked below must have been written by synthesize.
        int rate = -1;
        EXPECT_TRUE(speech::synthesize(text, &rate).isEmpty()) << u8(text);
        EXPECT_EQ(rate, 0);
    }
}

TEST_F(SpeechTest, CancelledSynthesisLeavesNothingBehind)
{
    const speech::VoiceSettings voice;
    int rate = 0;
    // The length of an undisturbed run, to be compared with the same text after the cancelled one.
    const QByteArray before = speech::synthesizeKana(u"ツギワ、シヤクショマエデス。"_s, voice, &rate);
    ASSERT_FALSE(before.isEmpty());
    int calls = 0;
    // The callback says no the first time and yes from the second call on, so the cancel lands
    // after synthesis has begun and not before it.
    const QByteArray cut = speech::synthesizeKana(u"ゴジョウシャアリガトウゴザイマス。"_s, voice, &rate,
                                                  [&calls] { return ++calls > 1; });
    EXPECT_TRUE(cut.isEmpty());
    EXPECT_EQ(rate, 0);
    const QByteArray after = speech::synthesizeKana(u"ツギワ、シヤクショマエデス。"_s, voice, &rate);
    // espeak-ng's output varies by a few samples from run to run; the rest of
    // the cancelled text would add a second or more.
    EXPECT_NEAR(double(after.size()), double(before.size()), before.size() * 0.02)
        << "the cancelled text leaked into the next one";
}

TEST_F(SpeechTest, VoiceSettingsChangeTheSound)
{
    speech::VoiceSettings voice;
    voice.rate = 175; // well above the slowest
    int rate = 0;
    const QByteArray normal = speech::synthesizeKana(u"ツギワ、シヤクショマエデス。"_s, voice, &rate);
    voice.rate = speech::kMinRate;
    const QByteArray slow = speech::synthesizeKana(u"ツギワ、シヤクショマエデス。"_s, voice, &rate);
    // This resets the rate as well, so quiet differs from normal in speed too; that is why the two
    // are compared by peak and not by length.
    voice = {};
    voice.volume = 40;
    const QByteArray quiet = speech::synthesizeKana(u"ツギワ、シヤクショマエデス。"_s, voice, &rate);
    // Slower speech needs more samples for the same words: at least half as many again.
    EXPECT_GT(slow.size(), normal.size() * 3 / 2);
    EXPECT_LT(peak(quiet), peak(normal) * 3 / 4);
}

// 𠮷 takes two UTF-16 units, and both must go, since half a pair is no character. 々 goes too, but
// the 、 stays because it gives the pause.
TEST_F(SpeechTest, KanjiTheVoiceCannotReadAreLeftOut)
{
    // espeak-ng would name them in English.
    EXPECT_EQ(u8(speech::speakableKana(u"𠮷ノヤ、テスト々"_s)), u8(u"ノヤ、テスト"_s));
}

// ---- WAV -----------------------------------------------------------------------

TEST_F(SpeechTest, WavHeaderDescribesThePcm)
{
    int rate = 0;
    const QByteArray pcm = speech::synthesize(u"駅前"_s, &rate);
    ASSERT_FALSE(pcm.isEmpty());
    const QString path = dir.filePath(u"a.wav"_s);
    ASSERT_TRUE(speech::writeWav(path, pcm, rate));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // The header is 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the head of
    // the data chunk.
    ASSERT_EQ(b.size(), 44 + pcm.size());
    // Reads at a byte offset in the file's little-endian order, whatever the byte order of the
    // machine.
    auto u32 = [&b](int at) { return qFromLittleEndian<quint32>(b.constData() + at); };
    auto u16 = [&b](int at) { return qFromLittleEndian<quint16>(b.constData() + at); };
    EXPECT_EQ(b.left(4), "RIFF");
    // The RIFF size leaves out the tag and the size field itself, so it is the PCM size plus 36.
    EXPECT_EQ(u32(4), quint32(b.size() - 8));
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), quint32(rate));
    // Bytes a second: one channel of two-byte samples, so 22050 samples a second would give 44100.
    EXPECT_EQ(u32(28), quint32(rate * 2));
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(b.mid(36, 4), "data");
    EXPECT_EQ(u32(40), quint32(pcm.size()));
    EXPECT_EQ(b.mid(44), pcm);
}

TEST_F(SpeechTest, WavRefusesWhatItCannotWrite)
{
    // 100 bytes are 50 whole samples, fine in themselves, so each call below has just one thing
    // wrong: no rate, half a sample at the end, or a folder that does not exist.
    const QByteArray pcm(100, '\0');
    EXPECT_FALSE(speech::writeWav(dir.filePath(u"rate.wav"_s), pcm, 0));
    EXPECT_FALSE(speech::writeWav(dir.filePath(u"odd.wav"_s), QByteArray(101, '\0'), 22050));
    EXPECT_FALSE(speech::writeWav(dir.filePath(u"no/such/folder/a.wav"_s), pcm, 22050));
    // A refusal must come before the file is created, or an empty file would be left behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"rate.wav"_s)));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"odd.wav"_s)));
}

// ---- the engine, headless ------------------------------------------------------

class SpeechEngineTest : public SpeechTest {
protected:
    void SetUp() override
    {
        SpeechTest::SetUp();
        engine = speech::createEngine();
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override
    {
        engine.reset();
        SpeechTest::TearDown();
    }
    // A bound against a hang only, never a speed asked for: the first speak
    // queues behind the engine's warm-up (place names, MeCab, the voices), and
    // a loaded machine or a sanitizer build takes its time over both.
    static constexpr int kIdleGuardMs = 120000;
    bool idleWithin(int ms)
    {
        return waitFor([this] { return engine->status() != 1; }, ms) && engine->status() == 0;
    }
    std::unique_ptr<SpeechEngine> engine;
};

// The first press after start finds ready what the engine could do before it:
// as soon as it starts, its own thread lists the voices and has MeCab read its
// first words, with this (the GUI) thread running no event and calling nothing.
TEST_F(SpeechTest, TheEngineListsTheVoicesAndReadsItsFirstWordsAsItStarts)
{
    speech::forgetVoiceList(); // as in a process that has just started
    speech::restartReader();
    ASSERT_FALSE(speech::voicesListed());
    ASSERT_FALSE(speech::readerWarm());
    std::unique_ptr<SpeechEngine> engine = speech::createEngine();
    ASSERT_NE(engine, nullptr);
    QElapsedTimer guard; // only for a fault: without the warm-up nothing ever gets ready
    guard.start();
    while (!(speech::voicesListed() && speech::readerWarm()) && guard.elapsed() < 60000)
        QThread::msleep(2);
    EXPECT_TRUE(speech::voicesListed()) << "the first press would list the voices";
    EXPECT_TRUE(speech::readerWarm()) << "the first press would read MeCab's first words";

    // The first press then speaks as any later one does.
    std::atomic<int> played{0};
    speech::EngineProbe probe;
    probe.samplesPlayed = [&played](const char*, qsizetype bytes) { played += int(bytes); };
    speech::setEngineProbe(probe);
    engine->speak(kSentence);
    EXPECT_TRUE(waitFor([&] { return played.load() > 0; }, 60000)) << "the first press never sounded";
    engine.reset();
    speech::setEngineProbe({});
}

TEST_F(SpeechEngineTest, SpeaksInRealTimeThenGoesIdle)
{
    EXPECT_EQ(engine->status(), 0);
    QElapsedTimer t;
    t.start();
    engine->speak(kSentence);
    EXPECT_EQ(engine->status(), 1);
    ASSERT_TRUE(idleWithin(kIdleGuardMs)) << "status " << engine->status();
    // About two seconds of speech; finishing at once would mean it never played.
    EXPECT_GT(t.elapsed(), 500);
}

TEST_F(SpeechEngineTest, StopSilencesAtOnceAndNothingStartsLater)
{
    engine->speak(kSentence);
    pump(150);
    ASSERT_EQ(engine->status(), 1);
    engine->stop();
    EXPECT_EQ(engine->status(), 0);

    // Stopped while the synthesis is still running: its result is dropped.
    engine->speak(kSentence);
    // No events run between speak and stop, so whatever the synthesis delivers can only arrive
    // after the stop.
    engine->stop();
    EXPECT_EQ(engine->status(), 0);
    // Here false is the good outcome: for 400 ms the status never left idle.
    EXPECT_FALSE(waitFor([this] { return engine->status() != 0; }, 400));
}

TEST_F(SpeechEngineTest, NewSpeakReplacesTheOld)
{
    QString longText;
    for (int i = 0; i < 3; ++i)
        longText += u"ご乗車ありがとうございます。このバスは、市民病院行きです。"_s;
    int rate = 0;
    const QByteArray longPcm = speech::synthesize(longText, &rate);
    const double longSeconds = seconds(longPcm, rate);
    ASSERT_GT(longSeconds, 4.0);

    // Counted in samples, not in time: what reaches the pipeline after the
    // second speak is its own word, not the rest of the long text.
    std::atomic<qsizetype> played{0};
    speech::EngineProbe probe;
    probe.samplesPlayed = [&played](const char*, qsizetype bytes) { played += bytes; };
    speech::setEngineProbe(probe);
    engine->speak(longText);
    ASSERT_TRUE(waitFor([&] { return played.load() > 0; }, kIdleGuardMs)) << "the long text never sounded";
    const qsizetype atReplace = played.load();
    engine->speak(u"駅前"_s);
    EXPECT_EQ(engine->status(), 1);
    ASSERT_TRUE(idleWithin(kIdleGuardMs));
    const QByteArray alone = speech::synthesize(u"駅前"_s, &rate);
    const qsizetype after = played.load() - atReplace;
    engine.reset(); // no pipeline left to call the probe
    speech::setEngineProbe({});
    EXPECT_LT(after, alone.size() + longPcm.size() / 4)
        << "the long text went on playing: " << after << " bytes after the new speak, the word alone " << alone.size()
        << ", the long text " << longPcm.size() << " (" << longSeconds << " s)";
}

TEST_F(SpeechEngineTest, EmptyTextIsNotAFailure)
{
    engine->speak(QString());
    EXPECT_EQ(engine->status(), 0);
    engine->speak(u"。"_s);
    EXPECT_TRUE(idleWithin(kIdleGuardMs));
}

TEST_F(SpeechEngineTest, WithoutASoundServerOrCardSpeakingWritesNothingAndLeavesNothingBehind)
{
    QuietRun run;
    ASSERT_TRUE(run.valid());
    if (QuietRun::soundCard())
        GTEST_SKIP() << "this machine has a sound card; the case is one without";
    sound::setHeadlessOutput(false); // the desktop's output, as the console speaks
    QElapsedTimer t;
    t.start();
    engine->speak(u"駅前"_s);
    const bool idle = idleWithin(kIdleGuardMs);
    const qint64 took = t.elapsed();
    const int status = engine->status();
    sound::setAutomaticOutput();
    EXPECT_TRUE(idle) << "status " << status;
    EXPECT_GT(took, 200) << "finished at once: it never played";
    run.expectNothingWrittenOrLeft();
}

// ---- the adjustment dialog ------------------------------------------------------

QDialog* adjustDialogOf(QDialog* d)
{
    // Null for a missing dialog or one with another name, so a test cannot work the controls of
    // the wrong window.
    return d && d->objectName() == u"SpeechAdjust" ? d : nullptr;
}

// Finds buttons by object name, so a changed caption does not break the tests.
QAbstractButton* button(QDialog* d, const char* name)
{
    return d->findChild<QAbstractButton*>(QString::fromLatin1(name));
}

TEST_F(SpeechEngineTest, AdjustDialogCancelKeepsTheVoice)
{
    const speech::VoiceSettings before = speech::voiceSettings();
    QString title;
    QStringList texts;
    // Plays the user's part while adjust is waiting on its modal dialog. A failing ASSERT in here
    // leaves only the lambda, not the test.
    modal::setResponder([&](QDialog* d) {
        ASSERT_NE(adjustDialogOf(d), nullptr);
        // Title and texts are copied out because the dialog may be gone once adjust returns.
        title = d->windowTitle();
        for (auto* l : d->findChildren<QLabel*>())
            texts << l->text();
        for (auto* b : d->findChildren<QAbstractButton*>())
            texts << b->text();
        // Moves sliders first, so that Cancel has changes to throw away.
        d->findChild<QSlider*>(u"rate"_s)->setValue(speech::kMinRate);
        d->findChild<QSlider*>(u"volume"_s)->setValue(speech::kMaxVolume);
        button(d, "cancel")->click();
    });
    QWidget owner;
    engine->adjust(&owner, u"音声の調節"_s);
    EXPECT_EQ(title, u"音声の調節");
    for (const QString& want : {u"速さ"_s, u"高さ"_s, u"音量"_s, u"OK"_s, u"キャンセル"_s})
        EXPECT_TRUE(texts.contains(want)) << u8(want);
    EXPECT_EQ(speech::voiceSettings(), before);
    // The temporary folder started empty, so a file here would mean that Cancel had saved
    // something.
    EXPECT_FALSE(QFile::exists(speech::voiceSettingsFile()));
}

TEST_F(SpeechEngineTest, AdjustDialogOkSlowsLaterSpeechAndIsKept)
{
    ASSERT_TRUE(speech::setVoiceSettings({175, 50, 100})); // well above the slowest
    int rate = 0;
    const QByteArray normal = speech::synthesize(kSentence, &rate);
    modal::setResponder([&](QDialog* d) {
        ASSERT_NE(adjustDialogOf(d), nullptr);
        d->findChild<QSlider*>(u"rate"_s)->setValue(speech::kMinRate);
        button(d, "ok")->click();
    });
    QWidget owner;
    engine->adjust(&owner, u"音声の調節"_s);
    EXPECT_EQ(speech::voiceSettings().rate, speech::kMinRate);
    const QByteArray slow = speech::synthesize(kSentence, &rate);
    EXPECT_GT(slow.size(), normal.size() * 3 / 2);

    // The next run finds the adjustment in the engine's own file.
    speech::setVoiceSettingsFile(speech::voiceSettingsFile());
    // Naming the path again makes the settings come from the file, so this proves that the value
    // was saved and not merely remembered.
    EXPECT_EQ(speech::voiceSettings().rate, speech::kMinRate);
}

TEST_F(SpeechEngineTest, AdjustDialogOkThatCannotBeSavedSaysSoAndKeepsTheFile)
{
    // Puts a known adjustment on disk, so that the failed saves below have something they could
    // damage.
    ASSERT_TRUE(speech::setVoiceSettings({200, 60, 90}));
    const QString path = speech::voiceSettingsFile();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    ASSERT_FALSE(before.isEmpty());

    QStringList titles, texts;
    modal::setResponder([&](QDialog* d) {
        // Called for two dialogs in each round: the adjustment dialog, and the message box that
        // its OK brings up when saving fails. QMessageBox is a QDialog too, so the cast tells them
        // apart.
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            titles << box->windowTitle();
            texts << box->text();
            box->accept();
            return;
        }
        ASSERT_NE(adjustDialogOf(d), nullptr);
        d->findChild<QSlider*>(u"rate"_s)->setValue(speech::kMinRate);
        button(d, "ok")->click();
    });
    QWidget owner;
    // With room for 0 bytes nothing can be written at all; with half the old size a write can
    // start and then break off. The old file must survive both, which rules out truncating it in
    // place.
    for (const rlim_t room : {rlim_t(0), rlim_t(before.size() / 2)}) {
        SCOPED_TRACE(room);
        // Cleared each round, so the count of one below means one message for this failure.
        titles.clear();
        texts.clear();
        {
            // Confined to this block, so the limit is lifted again before the results are checked
            // and reported.
            filefaults::FileSizeLimit full(room);
            ASSERT_TRUE(full.ok());
            engine->adjust(&owner, u"音声の調節"_s);
        }
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(titles[0], u"タブリノDor4"_s);
        EXPECT_EQ(texts[0], u"音声の調節を保存できませんでした。\r\n"_s + path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Compared byte for byte, because a file that merely still loads could have lost part of
        // its content.
        EXPECT_EQ(f.readAll(), before);
        f.close();
        EXPECT_EQ(speech::voiceSettings().rate, speech::kMinRate) << "this run uses it all the same";
    }
    // The earlier adjustment is what the next run finds.
    speech::setVoiceSettingsFile(path);
    EXPECT_EQ(speech::voiceSettings(), (speech::VoiceSettings{200, 60, 90}));
}

TEST_F(SpeechEngineTest, AdjustDialogTryItSpeaksAndClosingSilences)
{
    int statusWhileOpen = 0;
    modal::setResponder([&](QDialog* d) {
        ASSERT_NE(adjustDialogOf(d), nullptr);
        button(d, "try")->click();
        // Read while the dialog is still open, between the two clicks; after Cancel it would be
        // too late to see the sample being spoken.
        statusWhileOpen = engine->status();
        button(d, "cancel")->click();
    });
    QWidget owner;
    engine->adjust(&owner, u"音声の調節"_s);
    EXPECT_EQ(statusWhileOpen, 1);
    // Checked without waiting, so closing the dialog must have stopped the speech; it cannot
    // simply have run to its end.
    EXPECT_EQ(engine->status(), 0);
}

} // namespace

// Each name, as the route's stop, said in 次は、Xです。 as its published
// reading says (long vowels and ヂ/ジ alike).
struct StopCase {
    QString name, kana;
};
template <size_t N>
void expectReadAsTheStop(const StopCase (&cases)[N])
{
    for (const StopCase& c : cases) {
        SCOPED_TRACE(u8(c.name));
        speech::setStopNames({c.name});
        const QString said = speech::reading(u"次は、"_s + c.name + u"です。"_s);
        EXPECT_EQ(u8(speech::soundForm(said)), u8(speech::soundForm(u"ツギワ、"_s + c.kana + u"デス。"_s))) << u8(said);
    }
    speech::setStopNames({});
}

// Real names with their published readings (bench/data/: a public station
// list and Japan Post's town list; README there), spoken as the route's stop.
// The whole lists are measured by bench/measure_readings; these rows are the
// kinds that went wrong before: 町 as チョウ, on and kun readings, rendaku,
// numbers inside names, ヶ and ケ, variant kanji, エイ across two kanji.
TEST_F(SpeechTest, RealStationAndTownNamesReadAsPublishedWhenTheyAreTheRoutesStops)
{
    const StopCase cases[] = {
        {u"鈴木町"_s, u"スズキチョウ"_s},     {u"盆栽町"_s, u"ボンサイチョウ"_s},     {u"御成橋町"_s, u"オナリバシチョウ"_s},
        {u"瑠璃小路町"_s, u"ルリコウジチョウ"_s}, {u"半頭町"_s, u"ハンガシラチョウ"_s}, {u"東柳原町"_s, u"ヒガシヤナギハラチョウ"_s},
        {u"魚町"_s, u"ウオマチ"_s},           {u"首里"_s, u"シュリ"_s},               {u"麻布十番"_s, u"アザブジュウバン"_s},
        {u"志村坂上"_s, u"シムラサカウエ"_s}, {u"加茂川筋"_s, u"カモガワスジ"_s},     {u"四ツ橋"_s, u"ヨツバシ"_s},
        {u"千石"_s, u"センゴク"_s},           {u"十三軒屋"_s, u"ジュウサンゲンヤ"_s}, {u"小鶴新田"_s, u"コヅルシンデン"_s},
        {u"鴻池新田"_s, u"コウノイケシンデン"_s}, {u"狐ヶ崎"_s, u"キツネガサキ"_s},  {u"井土ヶ谷"_s, u"イドガヤ"_s},
        {u"恋ヶ窪"_s, u"コイガクボ"_s},       {u"藤ケ谷新田"_s, u"フジガヤシンデン"_s},{u"松ケ崎新田"_s, u"マツガサキシンデン"_s},
        {u"上冨居"_s, u"カミフゴ"_s},         {u"小金井"_s, u"コガネイ"_s},           {u"溜池"_s, u"タメイケ"_s},
        {u"立石"_s, u"タテイシ"_s},           {u"手稲"_s, u"テイネ"_s},               {u"三軒茶屋"_s, u"サンゲンヂャヤ"_s},
        {u"小牛田"_s, u"コゴタ"_s},           {u"郡家"_s, u"コオゲ"_s},               {u"桑折"_s, u"コオリ"_s},
        {u"強羅"_s, u"ゴウラ"_s},             {u"香櫨園"_s, u"コウロエン"_s},         {u"不入斗"_s, u"イリヤマズ"_s},
        {u"海士有木"_s, u"アマアリキ"_s},     {u"飯給"_s, u"イタブ"_s},               {u"墨名"_s, u"トナ"_s},
        {u"藤心"_s, u"フジゴコロ"_s},         {u"呼塚"_s, u"ヨバツカ"_s},             {u"浜行川"_s, u"ハマナメガワ"_s},
        {u"潤井戸"_s, u"ウルイド"_s},
    };
    expectReadAsTheStop(cases);
}

// A stop named after a railway station says it as SKK-JISYO.station calls the
// station, where MeCab's reading is not one of the station's (bench/data/
// stations.tsv: 幸崎 is サイザキ as a town elsewhere, 下条 シモジョウ); 越ケ浜
// is found as the list's 越ヶ浜, also before a stop's suffix. The last rows are towns of places.tsv that must keep
// their own reading: X町's ending is the region's, not a station's (住吉町
// スミヨシマチ though a station is スミヨシチョウ), and a station's name inside
// a longer one is no station (宮田 ミヤダ in 植野元宮田).
TEST_F(SpeechTest, AStopNamedAfterAStationReadsAsTheStationIsCalled)
{
    const StopCase cases[] = {
        {u"下条"_s, u"ゲジョウ"_s},           {u"甲賀"_s, u"コウカ"_s},           {u"幸崎"_s, u"コウザキ"_s},
        {u"甲西"_s, u"コウセイ"_s},           {u"郷原"_s, u"ゴウバラ"_s},         {u"五和"_s, u"ゴカ"_s},
        {u"越ケ浜"_s, u"コシガハマ"_s},       {u"越ケ浜駅前"_s, u"コシガハマエキマエ"_s},

        {u"住吉町"_s, u"スミヨシマチ"_s},     {u"春日町"_s, u"カスガマチ"_s},     {u"錦町"_s, u"ニシキマチ"_s},
        {u"天王町"_s, u"テンノウマチ"_s},     {u"若松町"_s, u"ワカマツマチ"_s},   {u"植野元宮田"_s, u"ウエノモトミヤタ"_s},
    };
    expectReadAsTheStop(cases);
}

// Real town names of bench/data/places.tsv with a stop's suffix, as the
// route's stop. MeCab reads the suffix's first kanji with the name's last one
// (墨|名前, 小羽|戸前, 大和|田口), so no place name ends where its words do;
// the name is found as the lexicon's longest name before the suffix. The
// second half are names MeCab already parts before a suffix, or holds whole:
// they keep that reading (not 春日町駅|前 read as a station's name, nor
// 柏原市|役所, nor 高野口 split).
TEST_F(SpeechTest, APlaceNameBeforeAStopsSuffixIsFoundWhereMecabsWordsCrossIt)
{
    const StopCase cases[] = {
        {u"墨名前"_s, u"トナマエ"_s},           {u"小羽戸前"_s, u"コバドマエ"_s},
        {u"大和田口"_s, u"オオワダグチ"_s},     {u"古川口"_s, u"フルカワグチ"_s},
        {u"天羽田口"_s, u"アモウダグチ"_s},     {u"小折口"_s, u"コオリグチ"_s},
        {u"小谷田口"_s, u"コヤタグチ"_s},       {u"柏原口"_s, u"カシワバラグチ"_s},
        {u"浜行川口"_s, u"ハマナメガワグチ"_s}, {u"鷲野谷口"_s, u"ワシノヤグチ"_s},

        {u"春日町駅前"_s, u"カスガマチエキマエ"_s}, {u"末広町駅前"_s, u"スエヒロマチエキマエ"_s},
        {u"本郷町駅前"_s, u"ホンゴウマチエキマエ"_s}, {u"錦町駅前"_s, u"ニシキマチエキマエ"_s},
        {u"若松町駅前"_s, u"ワカマツマチエキマエ"_s}, {u"天王町駅前"_s, u"テンノウマチエキマエ"_s},
        {u"栄町東口"_s, u"サカエマチヒガシグチ"_s},   {u"大和田駅前"_s, u"オオワダエキマエ"_s},
        {u"神崎駅前"_s, u"カンザキエキマエ"_s},       {u"柏原市役所"_s, u"カシワバラシヤクショ"_s},
        {u"高野口"_s, u"コウヤグチ"_s},               {u"藤心入口"_s, u"フジゴコロイリグチ"_s},
        {u"呼塚二丁目"_s, u"ヨバツカニチョウメ"_s},   {u"潤井戸営業所"_s, u"ウルイドエイギョウショ"_s},
    };
    expectReadAsTheStop(cases);
}

// A stop name is read alone, once, by the same rules: every sentence that
// contains it says it the same (MeCab alone reads 立花 リッカ before です and
// タチバナ before 行き).
TEST_F(SpeechTest, TheRoutesStopNamesReadTheSameInEverySentence)
{
    const QStringList stops = {u"立花"_s, u"日出"_s, u"御影"_s, u"新高島"_s, u"魚町"_s};
    speech::setStopNames(stops);
    for (const QString& stop : stops) {
        SCOPED_TRACE(u8(stop));
        const QString alone = speech::stopNameReading(stop);
        EXPECT_FALSE(alone.isEmpty());
        for (const QString& sentence : {u"次は、%1です。"_s, u"このバスは、%1行きです。"_s, u"%1、%1方面"_s,
                                        u"次は、%1駅前です。"_s}) {
            const QString said = speech::reading(sentence.arg(stop));
            EXPECT_TRUE(said.contains(alone)) << u8(sentence.arg(stop)) << " " << u8(said) << " " << u8(alone);
        }
    }
    speech::setStopNames({});
}

// Real towns of bench/data/places.tsv (Japan Post's names and readings), each
// row a route through one city's towns. The same written name is read
// differently in different places: 碧南市's 町 are マチ, 津島市's and 刈谷市's
// チョウ; 市場 is イチバ in 市原市. The first names of each route are ones the
// route's region settles; the rest are names with several readings that the
// region must not unsettle.
TEST_F(SpeechTest, TheRoutesCityChoosesAmongAPlaceNamesReadings)
{
    struct RouteCase {
        const char* city;
        std::vector<StopCase> stops;
    };
    const RouteCase routes[] = {
        {"愛知県津島市",
         {{u"松ケ下町"_s, u"マツガシタチョウ"_s}, {u"古川町"_s, u"フルカワチョウ"_s}, {u"牧野町"_s, u"マキノチョウ"_s},
          {u"弥生町"_s, u"ヤヨイチョウ"_s}, {u"松原町"_s, u"マツバラチョウ"_s}, {u"大和町"_s, u"ヤマトチョウ"_s},
          {u"瑞穂町"_s, u"ミズホチョウ"_s}, {u"藤里町"_s, u"フジサトチョウ"_s},
          {u"西柳原町"_s, u"ニシヤナギハラチョウ"_s}, {u"薬師町"_s, u"ヤクシチョウ"_s}, {u"古川"_s, u"フルカワ"_s}}},
        {"愛知県碧南市",
         {{u"築山町"_s, u"ツキヤママチ"_s}, {u"宮後町"_s, u"ミヤゴマチ"_s}, {u"浜町"_s, u"ハママチ"_s},
          {u"中山町"_s, u"ナカヤママチ"_s}, {u"沢渡町"_s, u"サワタリマチ"_s}, {u"城山町"_s, u"シロヤママチ"_s},
          {u"緑町"_s, u"ミドリマチ"_s}, {u"入船町"_s, u"イリフネマチ"_s}, {u"善明町"_s, u"ゼンメイマチ"_s},
          {u"相生町"_s, u"アイオイマチ"_s}, {u"旭町"_s, u"アサヒマチ"_s}, {u"明石町"_s, u"アカシマチ"_s},
          {u"石橋町"_s, u"イシバシマチ"_s}}},
        {"愛知県刈谷市", {{u"荒井町"_s, u"アライチョウ"_s}, {u"青山町"_s, u"アオヤマチョウ"_s}, {u"逢妻町"_s, u"アイヅマチョウ"_s}}},
        {"千葉県柏市",
         {{u"豊町"_s, u"ユタカチョウ"_s}, {u"若葉町"_s, u"ワカバチョウ"_s}, {u"向原町"_s, u"ムカイハラチョウ"_s},
          {u"南柏"_s, u"ミナミカシワ"_s}, {u"藤ケ谷"_s, u"フジガヤ"_s}, {u"船戸"_s, u"フナト"_s}}},
        {"千葉県勝浦市",
         {{u"中谷"_s, u"ナカヤ"_s}, {u"中里"_s, u"ナカザト"_s}, {u"大沢"_s, u"オオサワ"_s}, {u"興津"_s, u"オキツ"_s},
          {u"勝浦"_s, u"カツウラ"_s}}},
        {"千葉県市原市",
         {{u"市場"_s, u"イチバ"_s}, {u"大戸"_s, u"オオト"_s}, {u"市原"_s, u"イチハラ"_s}, {u"青柳"_s, u"アオヤギ"_s},
          {u"石塚"_s, u"イシヅカ"_s}, {u"今富"_s, u"イマドミ"_s}}},
    };
    for (const RouteCase& route : routes) {
        SCOPED_TRACE(route.city);
        QStringList names;
        for (const StopCase& s : route.stops)
            names << s.name;
        speech::setStopNames(names);
        for (const StopCase& s : route.stops) {
            SCOPED_TRACE(u8(s.name));
            for (const QString& sentence : {u"次は、%1です。"_s, u"次は、%1駅前です。"_s}) {
                const QString said = speech::reading(sentence.arg(s.name));
                const QString kana = sentence.contains(u"駅前") ? s.kana + u"エキマエ"_s : s.kana;
                EXPECT_EQ(u8(speech::soundForm(said)), u8(speech::soundForm(u"ツギワ、"_s + kana + u"デス。"_s))) << u8(said);
            }
        }
    }
    speech::setStopNames({});
}

// A sentence alone, or a route of one stop, has no region: the name is read as
// it would be anywhere, and a route's region goes with its stop names.
TEST_F(SpeechTest, WithoutARouteNoRegionChoosesTheReading)
{
    speech::setStopNames({});
    const QString anywhere = speech::stopNameReading(u"浜町"_s);
    speech::setStopNames({u"浜町"_s});
    EXPECT_EQ(u8(speech::stopNameReading(u"浜町"_s)), u8(anywhere));
    speech::setStopNames({u"浜町"_s, u"築山町"_s, u"宮後町"_s});
    EXPECT_EQ(u8(speech::soundForm(speech::stopNameReading(u"浜町"_s))), u8(speech::soundForm(u"ハママチ"_s)));
    speech::setStopNames({});
    EXPECT_EQ(u8(speech::stopNameReading(u"浜町"_s)), u8(anywhere));
}
