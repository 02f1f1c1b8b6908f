// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Real place and station names with their readings, and the on-readings of
// single kanji, from dictionaries Debian installs: SKK-JISYO.geo (towns and
// districts, from the postal code list) and SKK-JISYO.station (railway
// stations) of skkdic-extra, and KANJIDIC of kanjidic. Read on first use.
// SKK-JISYO.zipcode (the postal code list's addresses) tells which city a
// town lies in, read only once a route's region is asked for.
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace placenames {

// The readings (katakana, as written: コウエン, not コーエン) the lexicon holds
// for `name` as a whole, first the most likely; empty when it holds none.
// ケ, ヵ, ヶ and が between kanji are one (越ケ浜 is 越ヶ浜).
QStringList readings(QStringView name);
// Of those, the readings of the railway station so named; empty for a name
// that is no station's.
QStringList stationReadings(QStringView name);
// The length of the longest name the lexicon holds at the start of `text`
// (at least 2 characters), 0 when none.
qsizetype longestAt(QStringView text);

// A kanji's on-reading (katakana), or its kun-reading where it has none; empty
// for a character KANJIDIC does not hold.
QString kanjiReading(char32_t kanji);
// Whether KANJIDIC holds the character.
bool knowsKanji(char32_t kanji);

// The route's stop names: the city (or, where its towns do not settle it, the
// prefecture) whose towns most of them are is the route's region. An empty
// list: no region.
void setRegion(const QStringList& stopNames);
// Of the readings the lexicon holds for `name`, the one the towns of the
// route's region use: for X町 the region's habit (チョウ or マチ, as most of
// its towns are read; of those, `guess`, MeCab's reading, or its name with
// that ending), else the reading the region's other towns starting or ending
// with the name give it (北金沢 キタカネサワ for 金沢). Empty without a
// region, or where the region says nothing.
QString regionalReading(QStringView name, const QString& guess = {});

// Reads the postal list now, on the calling thread, so that the first reading
// after a route set does not wait a second for it; the readings meanwhile
// wait only if they need it.
void readAddressesAhead();

// How many names were read, 0 when no file could be.
qsizetype size();
// The files read, for messages.
QStringList files();

// Other files (tests, the reading benchmark); empty lists mean the installed
// ones; the first of `nameFiles` is the stations' list. `heldOut` names are
// left out as if the files lacked them.
void setFiles(const QStringList& nameFiles, const QString& kanjiFile, const QSet<QString>& heldOut = {},
              const QString& addressFile = {});

} // namespace placenames
