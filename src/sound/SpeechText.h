#pragma once
// Turning announcement text into the kana the voice speaks: a reading
// dictionary of our own first (MeCab misreads words announcements use all the
// time), numbers read by us, MeCab's pronunciation for the rest.
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

namespace speech {

// True once MeCab has started with a UTF-8 IPA dictionary (started on first use).
bool readerAvailable();

// MeCab alone: each word's pronunciation (ipadic's ninth feature: ワ for the
// particle は, ー for long vowels), or the word as written when it has none.
// Empty when MeCab cannot start.
QString mecabReading(const QString& text);

// A run of ASCII digits read as a number ("12" ジュウニ, "2,500" ニセンゴヒャク,
// "2.5" ニテンゴ); a number with a leading zero or too long for 兆 is read
// digit by digit. `after` is the text right after the number: when it starts
// with a counter that changes the number's sound (丁目: イッチョウメ, 分:
// サンプン) the reading includes the counter and *usedCounter is its length.
QString numberReading(QStringView number, QStringView after = {}, int* usedCounter = nullptr);

// The words our reading dictionary holds before a user adds any.
const std::vector<std::pair<QString, QString>>& defaultReadings();

// The user's reading dictionary: a UTF-8 text file beside the executable, one
// "word,reading" (or word<TAB>reading) a line, '#' starts a comment line. Its
// entries come on top of the defaults and win over them. Read again when it
// changes.
QString dictionaryFile();
// Points at another file (tests); an empty path means the one beside the executable.
void setDictionaryFile(const QString& path);

} // namespace speech
