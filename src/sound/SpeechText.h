// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turning announcement text into the kana the voice speaks (speech::reading):
// variant kanji folded to their common forms, numbers and their counters read
// by us, MeCab's pronunciation for the words, and our reading dictionary over
// whole MeCab words (MeCab misreads words announcements use all the time).
// Long vowels come out as ー, the way the voice says them best.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>
#include <vector>

namespace speech {

// True once MeCab has started with a UTF-8 IPA dictionary (started on first use).
bool readerAvailable();
// Whether MeCab has read words since it started: its first words cost more
// (its dictionary comes into memory as they are looked up).
bool readerWarm();
// Tests: MeCab starts afresh at its next use, as in a new process.
void restartReader();

// MeCab alone: each word's pronunciation (ipadic's ninth feature: ワ for the
// particle は, ー for long vowels), or the word as written when it has none.
// Empty when MeCab cannot start.
QString mecabReading(const QString& text);

// A run of ASCII digits read as a number ("12" ジューニ, "2,500" ニセンゴヒャク,
// "2.5" ニテンゴ); a number with a leading zero or too long for 兆 is read
// digit by digit. `after` is the text right after the number: when it starts
// with a counter (時 時間 分 分間 月 日 人 本 階 円 丁目 番 号 系統 便) the
// reading includes the counter with the sound change Japanese makes (ヨジ,
// イップン, ツイタチ, フタリ, サンボン, サンガイ, ヨエン, イッチョーメ) and
// *usedCounter is its length.
QString numberReading(QStringView number, QStringView after = {}, int* usedCounter = nullptr);

// The characters of `text` that still have no reading after the dictionaries
// (a kanji neither MeCab nor our dictionary knows), each once, in order. The
// voice would leave them out, so callers report them.
QString unreadableCharacters(const QString& text);

// The words of `text` whose reading is a guess: no dictionary held them
// (MeCab's guess for a word it did not know, or a kanji read by its own
// reading), each once, in order. tapetool marks them 要確認.
QStringList guessedWords(const QString& text);

// The route's stop names: each is read alone, as stopNameReading says, and
// every announcement that contains it says it so. An empty list: none.
void setStopNames(const QStringList& names);
// A stop name read alone: the user's dictionary, then the lexicon of real
// place and station names (placenames), then MeCab.
QString stopNameReading(const QString& name);

// The kana as a listener hears it, for comparing readings: long vowels
// written out (ー, コウ and コー alike, セイ and セー alike), ヂ as ジ, ヅ as
// ズ, hiragana as katakana.
QString soundForm(const QString& kana);

// A sentence in the pieces it is read in, in order; together they are the
// sentence. One of up to `longest` characters is read whole; a longer one (an
// entry without marks) is cut where a clause ends (、), else where kana gives
// way to kanji, katakana or a number, else anywhere but inside a number (there
// only when nothing else is near): MeCab's work and the voice's clause stay
// small however long the entry is.
inline constexpr qsizetype kLongestPiece = 60;
std::vector<QString> readingPieces(const QString& sentence, qsizetype longest = kLongestPiece);

// The words our reading dictionary holds before a user adds any.
const std::vector<std::pair<QString, QString>>& defaultReadings();

// The user's reading dictionary: a UTF-8 text file in the speech files' folder
// (tabrino-yomi.txt, speech::filesFolder), one
// "word,reading" (or word<TAB>reading) a line, '#' starts a comment line. Its
// entries come on top of the defaults and win over them. An entry is read
// only where it stands as whole MeCab words of the text. Read again when it
// changes.
QString dictionaryFile();
// Points at another file (tests); an empty path means the one in the files' folder.
void setDictionaryFile(const QString& path);

} // namespace speech
