// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/PlaceNameLexicon.h"

#include "formats/FileRead.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <iconv.h>

#include <algorithm>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const kNameFiles[] = {"/usr/share/skk/SKK-JISYO.station", "/usr/share/skk/SKK-JISYO.geo"};
const char kKanjiFile[] = "/usr/share/edict/kanjidic";
const char kAddressFile[] = "/usr/share/skk/SKK-JISYO.zipcode";

struct Lexicon {
    QHash<QString, QStringList> names;    // by lookupKey
    QHash<QString, QStringList> stations; // the stations' list alone, by lookupKey
    qsizetype longest = 0;
    QHash<char32_t, QString> kanji;
    QStringList files;
};

std::mutex g_lock;
QStringList g_nameFiles;
QString g_kanjiFile;
QSet<QString> g_heldOut;
std::unique_ptr<Lexicon> g_lexicon;

// The postal list's towns by city: a city is "愛知県津島市", "神奈川県横浜市西区"
// or "三重県三重郡朝日町", each in its prefecture.
struct Addresses {
    QStringList cities;
    QList<int> prefectureOf;
    QList<QStringList> townsOf;
    QHash<QString, QList<int>> citiesOf; // town → the cities it is in
    qsizetype longestTown = 0;
};
// Under a lock of its own, taken after g_lock where both are: the list can be
// read ahead on another thread (readAddressesAhead) without holding up the
// dictionaries' readers.
std::mutex g_addressLock;
QString g_addressFile;
std::unique_ptr<Addresses> g_addresses;

// Set with the stop names, worked out at the first reading that asks (the
// postal list takes about a second to read: not on the caller's thread,
// which is the GUI's when a route loads).
struct Region {
    quint64 generation = 0; // of the stops it was worked out from
    bool known = false;
    int city = -1, prefecture = -1;
    QHash<QString, QString> chosen;
};
Region g_region;
// The stops a route set hands over, under a lock of their own: the GUI thread
// that sets them must not wait while the speech worker holds g_lock to read
// the dictionaries (a second for the postal list).
std::mutex g_stopsLock;
QStringList g_stops;
quint64 g_stopsGeneration = 0;

// The dictionaries are EUC-JP (the postal one EUC-JIS-2004); a byte that
// cannot be decoded is dropped alone.
QString fromEucJp(const QByteArray& bytes, const char* encoding = "EUC-JP")
{
    iconv_t cd = iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out;
    out.resize(bytes.size() * 2 + 16);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* to = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = to - out.data();
            out.resize(out.size() * 2);
            to = out.data() + used;
            outLeft = size_t(out.size() - used);
        } else {
            ++in; // a byte EUC-JP has no character for
            --inLeft;
        }
    }
    iconv_close(cd);
    out.truncate(to - out.data());
    return QString::fromUtf8(out);
}

QString katakana(QStringView s)
{
    QString out = s.toString();
    for (QChar& c : out)
        if (c >= u'\u3041' && c <= u'\u3096')
            c = QChar(c.unicode() + 0x60);
    return out;
}

bool allKana(QStringView s)
{
    for (QChar c : s)
        if (!((c >= u'\u3041' && c <= u'\u3096') || c == u'ー' || (c >= u'\u30A1' && c <= u'\u30FA')))
            return false;
    return !s.isEmpty();
}

bool isKanji(QChar c)
{
    return (c >= u'\u4E00' && c <= u'\u9FFF') || (c >= u'\u3400' && c <= u'\u4DBF') || c == u'々';
}

// A name as the lexicon files it: ケ, ヵ and が between two kanji written as
// ヶ, since names are written all four ways (越ケ浜, 越ヶ浜) and the lists
// hold only one of them.
QString lookupKey(QStringView name)
{
    QString key = name.toString();
    for (qsizetype i = 1; i + 1 < key.size(); ++i)
        if (QStringView(u"ケヵが").contains(key[i]) && isKanji(key[i - 1]) && isKanji(key[i + 1]))
            key[i] = u'ヶ';
    return key;
}

void add(QHash<QString, QStringList>& to, const QString& key, const QString& reading)
{
    QStringList& list = to[key];
    if (!list.contains(reading))
        list.append(reading);
}

// "よみ /候補;注/候補/": each candidate, as written, gets the reading.
void readSkk(const QString& text, Lexicon& lex, bool stations)
{
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype space = line.indexOf(u" /");
        if (space <= 0)
            continue;
        const QStringView yomi = line.left(space);
        if (!allKana(yomi))
            continue;
        const QString reading = katakana(yomi);
        for (QStringView candidate : line.mid(space + 2).split(u'/')) {
            const qsizetype note = candidate.indexOf(u';');
            const QStringView word = note < 0 ? candidate : candidate.left(note);
            if (word.size() < 2 || word.startsWith(u'('))
                continue;
            const QString key = lookupKey(word);
            if (g_heldOut.contains(key))
                continue;
            add(lex.names, key, reading);
            if (stations)
                add(lex.stations, key, reading);
            lex.longest = std::max(lex.longest, word.size());
        }
    }
}

// KANJIDIC: "字 JIS U... … オン くん.おくり {meaning}": the first katakana field
// is the first on-reading, the first hiragana one the first kun-reading.
void readKanjidic(const QString& text, Lexicon& lex)
{
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QList<uint> first = line.left(2).toUcs4();
        if (first.isEmpty())
            continue;
        QString on, kun;
        for (QStringView field : line.split(u' ')) {
            if (field.startsWith(u'{'))
                break;
            const qsizetype dot = field.indexOf(u'.');
            QStringView stem = dot < 0 ? field : field.left(dot);
            while (stem.startsWith(u'-'))
                stem = stem.mid(1);
            while (stem.endsWith(u'-'))
                stem.chop(1);
            if (stem.isEmpty() || !allKana(stem))
                continue;
            if (stem.front() >= u'\u30A1' && on.isEmpty())
                on = stem.toString();
            else if (stem.front() < u'\u30A1' && kun.isEmpty())
                kun = katakana(stem);
        }
        if (!on.isEmpty() || !kun.isEmpty())
            lex.kanji.insert(char32_t(first.front()), on.isEmpty() ? kun : on);
    }
}

// Caller holds g_lock.
const Lexicon& lexicon()
{
    if (g_lexicon)
        return *g_lexicon;
    auto lex = std::make_unique<Lexicon>();
    QStringList nameFiles = g_nameFiles;
    if (nameFiles.isEmpty())
        for (const char* f : kNameFiles)
            nameFiles << QString::fromLatin1(f);
    for (const QString& path : nameFiles) {
        const fileio::ReadResult file = fileio::readFile(path, 64 * 1024 * 1024);
        if (!file.ok())
            continue;
        readSkk(fromEucJp(file.bytes), *lex, path == nameFiles.front());
        lex->files << path;
    }
    const QString kanjiPath = g_kanjiFile.isEmpty() ? QString::fromLatin1(kKanjiFile) : g_kanjiFile;
    const fileio::ReadResult kanji = fileio::readFile(kanjiPath, 64 * 1024 * 1024);
    if (kanji.ok()) {
        readKanjidic(fromEucJp(kanji.bytes), *lex);
        lex->files << kanjiPath;
    }
    g_lexicon = std::move(lex);
    return *g_lexicon;
}

// "2770000 /千葉県柏市/" is a city's own line (the list's "no town given");
// every other line is a city's town. A code may hold several addresses.
std::unique_ptr<Addresses> readAddresses(const QString& path)
{
    auto out = std::make_unique<Addresses>();
    const fileio::ReadResult file = fileio::readFile(path, 64 * 1024 * 1024);
    if (!file.ok())
        return out;
    const QString text = fromEucJp(file.bytes, "EUC-JISX0213");
    QStringList addresses;
    QSet<QString> cityLines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype space = line.indexOf(u" /");
        if (space != 7 || !line.front().isDigit())
            continue;
        const bool cityLine = line.mid(5, 2) == u"00";
        for (QStringView a : line.mid(space + 2).split(u'/', Qt::SkipEmptyParts)) {
            const QString address = (a.indexOf(u';') < 0 ? a : a.left(a.indexOf(u';'))).toString();
            addresses << address;
            if (cityLine)
                cityLines.insert(address);
        }
    }
    QHash<QString, int> cityIndex, prefectureIndex;
    for (const QString& a : addresses) {
        // The shortest city line the address starts with is its city.
        qsizetype cityEnd = 0;
        for (qsizetype n = 3; n <= a.size() && !cityEnd; ++n)
            if (cityLines.contains(a.left(n)) && QStringView(u"市区町村").contains(a[n - 1]))
                cityEnd = n;
        const qsizetype prefEnd = a.startsWith(u"北海道") ? 3 : a.indexOf(QRegularExpression(u"[都府県]"_s)) + 1;
        if (!cityEnd || prefEnd <= 0 || prefEnd >= cityEnd)
            continue;
        const QString city = a.left(cityEnd);
        auto at = cityIndex.constFind(city);
        if (at == cityIndex.cend()) {
            const QString pref = a.left(prefEnd);
            const int p = prefectureIndex.value(pref, int(prefectureIndex.size()));
            prefectureIndex.insert(pref, p);
            at = cityIndex.insert(city, int(out->cities.size()));
            out->cities << city;
            out->prefectureOf << p;
            out->townsOf << QStringList();
        }
        const QString town = a.mid(cityEnd);
        if (town.size() < 2 || out->citiesOf.value(town).contains(*at))
            continue;
        out->townsOf[*at] << town;
        out->citiesOf[town] << *at;
        out->longestTown = std::max(out->longestTown, town.size());
    }
    return out;
}

// Caller holds g_lock.
// Caller holds g_lock, under which alone g_addresses is let go.
const Addresses& addresses()
{
    std::lock_guard lock(g_addressLock);
    if (!g_addresses)
        g_addresses = readAddresses(g_addressFile.isEmpty() ? QString::fromLatin1(kAddressFile) : g_addressFile);
    return *g_addresses;
}

// The cities of the region: the city alone, or every city of the prefecture.
QList<int> regionCities(bool wholePrefecture)
{
    const Addresses& a = addresses();
    if (!wholePrefecture)
        return g_region.city >= 0 ? QList<int>{g_region.city} : QList<int>{};
    QList<int> out;
    if (g_region.prefecture >= 0)
        for (int c = 0; c < a.cities.size(); ++c)
            if (a.prefectureOf[c] == g_region.prefecture)
                out << c;
    return out;
}

// X町 in the region: the ending most of its towns' 町 are read with, where at
// least three towns read one way only and two in three of them agree.
QString townHabit(const QList<int>& cities)
{
    const Addresses& a = addresses();
    const Lexicon& lex = lexicon();
    int chou = 0, machi = 0;
    for (int c : cities)
        for (const QString& town : a.townsOf[c]) {
            if (!town.endsWith(u'町'))
                continue;
            const QStringList rs = lex.names.value(lookupKey(town));
            if (rs.isEmpty())
                continue;
            const bool allChou = std::all_of(rs.begin(), rs.end(), [](const QString& r) { return r.endsWith(u"チョウ"); });
            const bool allMachi = std::all_of(rs.begin(), rs.end(), [](const QString& r) { return r.endsWith(u"マチ"); });
            chou += allChou;
            machi += allMachi;
        }
    if (chou + machi < 3)
        return {};
    if (3 * chou >= 2 * (chou + machi))
        return u"チョウ"_s;
    if (3 * machi >= 2 * (chou + machi))
        return u"マチ"_s;
    return {};
}

// The reading of `name` that the region's other towns starting or ending with
// it give it there (北金沢 キタカネサワ), where they settle on one.
QString readingInTowns(const QString& name, const QStringList& readings, const QList<int>& cities)
{
    const Addresses& a = addresses();
    const Lexicon& lex = lexicon();
    QHash<QString, int> votes;
    for (int c : cities)
        for (const QString& town : a.townsOf[c]) {
            const bool front = town.startsWith(name), back = town.endsWith(name);
            if (town == name || (!front && !back))
                continue;
            for (const QString& whole : lex.names.value(lookupKey(town))) {
                QString only;
                int matches = 0;
                for (const QString& r : readings)
                    if ((front && whole.startsWith(r)) || (back && whole.endsWith(r))) {
                        only = r;
                        ++matches;
                    }
                if (matches == 1)
                    ++votes[only];
            }
        }
    QString best;
    int most = 0;
    bool tie = false;
    for (auto v = votes.cbegin(); v != votes.cend(); ++v) {
        if (v.value() > most) {
            best = v.key();
            most = v.value();
            tie = false;
        } else if (v.value() == most) {
            tie = true;
        }
    }
    return tie ? QString() : best;
}

QStringView stem(QStringView reading)
{
    for (QStringView end : {u"チョウ", u"マチ"})
        if (reading.endsWith(end))
            return reading.chopped(end.size());
    return {};
}

// Caller holds g_lock.
QString chooseInRegion(const QString& name, const QString& guess)
{
    const QStringList rs = lexicon().names.value(lookupKey(name));
    if (rs.size() < 2)
        return {};
    for (bool wholePrefecture : {false, true}) {
        const QList<int> cities = regionCities(wholePrefecture);
        if (cities.isEmpty())
            continue;
        if (name.endsWith(u'町')) {
            const QString habit = townHabit(cities);
            QStringList kept;
            for (const QString& r : rs)
                if (!habit.isEmpty() && r.endsWith(habit))
                    kept << r;
            if (!kept.isEmpty() && kept.size() < rs.size()) {
                if (kept.contains(guess))
                    return guess;
                // The guess's own name with the region's ending (アサヒチョウ → アサヒマチ).
                for (const QString& r : kept)
                    if (!stem(guess).isEmpty() && stem(r) == stem(guess))
                        return r;
                const QString within = kept.size() > 1 ? readingInTowns(name, kept, cities) : QString();
                return within.isEmpty() ? kept.front() : within;
            }
        }
        const QString within = readingInTowns(name, rs, cities);
        if (!within.isEmpty())
            return within;
    }
    return {};
}

// Caller holds g_lock.
void findRegion()
{
    QStringList stopNames;
    {
        std::lock_guard stops(g_stopsLock);
        stopNames = g_stops;
        g_region.generation = g_stopsGeneration;
    }
    g_region.known = true;
    g_region.city = g_region.prefecture = -1;
    g_region.chosen.clear();
    if (stopNames.isEmpty())
        return;
    const Addresses& a = addresses();
    // Each stop votes once for every city holding it as a town (or its
    // longest start that is one: 柏駅前 is in the city of 柏).
    QHash<int, int> votes;
    for (const QString& stop : stopNames) {
        for (qsizetype n = std::min(stop.size(), a.longestTown); n >= 2; --n) {
            const auto at = a.citiesOf.constFind(stop.left(n));
            if (at == a.citiesOf.cend())
                continue;
            for (int c : *at)
                ++votes[c];
            break;
        }
    }
    int most = 0;
    QList<int> best;
    for (auto v = votes.cbegin(); v != votes.cend(); ++v) {
        if (v.value() > most) {
            most = v.value();
            best = {v.key()};
        } else if (v.value() == most) {
            best << v.key();
        }
    }
    // One stop alone says too little of where it is (松原町 is in four prefectures).
    if (most < 2)
        return;
    const bool onePrefecture = std::all_of(best.begin(), best.end(),
                                           [&](int c) { return a.prefectureOf[c] == a.prefectureOf[best.front()]; });
    if (best.size() == 1)
        g_region.city = best.front();
    if (onePrefecture)
        g_region.prefecture = a.prefectureOf[best.front()];
}

} // namespace

void placenames::setRegion(const QStringList& stopNames)
{
    std::lock_guard lock(g_stopsLock);
    g_stops = stopNames;
    ++g_stopsGeneration;
}

void placenames::readAddressesAhead()
{
    std::lock_guard lock(g_addressLock);
    if (!g_addresses)
        g_addresses = readAddresses(g_addressFile.isEmpty() ? QString::fromLatin1(kAddressFile) : g_addressFile);
}

QString placenames::regionalReading(QStringView name, const QString& guess)
{
    std::lock_guard lock(g_lock);
    bool current;
    {
        std::lock_guard stops(g_stopsLock);
        current = g_region.known && g_region.generation == g_stopsGeneration;
    }
    if (!current)
        findRegion();
    if (g_region.prefecture < 0)
        return {};
    const QString key = name.toString() + u'\t' + guess;
    const auto known = g_region.chosen.constFind(key);
    if (known != g_region.chosen.cend())
        return *known;
    const QString r = chooseInRegion(name.toString(), guess);
    g_region.chosen.insert(key, r);
    return r;
}

QStringList placenames::readings(QStringView name)
{
    std::lock_guard lock(g_lock);
    return lexicon().names.value(lookupKey(name));
}

QStringList placenames::stationReadings(QStringView name)
{
    std::lock_guard lock(g_lock);
    return lexicon().stations.value(lookupKey(name));
}

qsizetype placenames::longestAt(QStringView text)
{
    std::lock_guard lock(g_lock);
    const Lexicon& lex = lexicon();
    for (qsizetype n = std::min(text.size(), lex.longest); n >= 2; --n)
        if (lex.names.contains(lookupKey(text.left(n))))
            return n;
    return 0;
}

QString placenames::kanjiReading(char32_t kanji)
{
    std::lock_guard lock(g_lock);
    return lexicon().kanji.value(kanji);
}

bool placenames::knowsKanji(char32_t kanji)
{
    std::lock_guard lock(g_lock);
    return lexicon().kanji.contains(kanji);
}

qsizetype placenames::size()
{
    std::lock_guard lock(g_lock);
    return lexicon().names.size();
}

QStringList placenames::files()
{
    std::lock_guard lock(g_lock);
    return lexicon().files;
}

void placenames::setFiles(const QStringList& nameFiles, const QString& kanjiFile, const QSet<QString>& heldOut,
                          const QString& addressFile)
{
    std::lock_guard lock(g_lock);
    g_nameFiles = nameFiles;
    g_kanjiFile = kanjiFile;
    g_heldOut.clear();
    for (const QString& name : heldOut)
        g_heldOut.insert(lookupKey(name));
    g_lexicon.reset();
    std::lock_guard addressLock(g_addressLock);
    g_addressFile = addressFile;
    g_addresses.reset();
    g_region.known = false;
    g_region.chosen.clear();
}
