// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/SpeechText.h"
#include "sound/MecabTagger.h"
#include "sound/PlaceNameLexicon.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechVoice.h"

#include "formats/FileRead.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <mecab.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

#ifndef TABRINO_MECAB_DICDIR
#define TABRINO_MECAB_DICDIR "/usr/lib/x86_64-linux-gnu/mecab/dic"
#endif

using namespace Qt::StringLiterals;

namespace {

// ---- MeCab ----------------------------------------------------------------

// One tagger for the process; a tagger is not safe to share between threads,
// so every parse holds the lock.
std::mutex g_mecabLock;
std::unique_ptr<MeCab::Tagger> g_tagger;
bool g_mecabTried = false;
bool g_mecabParsed = false; // the tagger has read words since it started

bool isUtf8(const MeCab::Tagger* t)
{
    const MeCab::DictionaryInfo* info = t->dictionary_info();
    if (!info || !info->charset)
        return false;
    const QByteArray cs = QByteArray(info->charset).toLower();
    return cs == "utf-8" || cs == "utf8";
}

std::unique_ptr<MeCab::Tagger> tryTagger(const QList<QByteArray>& args)
{
    std::vector<QByteArray> storage(args.begin(), args.end());
    storage.insert(storage.begin(), QByteArray("mecab"));
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    std::unique_ptr<MeCab::Tagger> t(speech::createTagger(int(argv.size()), argv.data()));
    if (t && !isUtf8(t.get()))
        t.reset(); // an EUC-JP dictionary would hand back bytes we cannot read
    return t;
}

// Caller holds g_mecabLock.
MeCab::Tagger* tagger()
{
    if (g_mecabTried)
        return g_tagger.get();
    g_mecabTried = true;
    // The system's own choice first (/etc/mecabrc), then the UTF-8 IPA
    // dictionary where Debian and a plain MeCab install put it.
    g_tagger = tryTagger({});
    const QByteArray base(TABRINO_MECAB_DICDIR);
    const QByteArray dirs[] = {
        "/var/lib/mecab/dic/ipadic-utf8", "/var/lib/mecab/dic/debian", base + "/ipadic-utf8",
        base + "/ipadic", base + "/debian", "/usr/share/mecab/dic/ipadic",
    };
    for (const QByteArray& dir : dirs) {
        if (g_tagger)
            break;
        if (QFileInfo::exists(QString::fromLocal8Bit(dir + "/sys.dic")))
            g_tagger = tryTagger({"-r", "/dev/null", "-d", dir});
    }
    return g_tagger.get();
}

// ---- numbers ----------------------------------------------------------------

// Long vowels are written as the voice should say them (キュー, not キュウ):
// a number's parts are known here, so no joint can be mistaken for one.
const char16_t* const kDigit[10] = {u"ゼロ", u"イチ", u"ニ", u"サン", u"ヨン",
                                    u"ゴ",   u"ロク", u"ナナ", u"ハチ", u"キュー"};

QString digitByDigit(QStringView digits)
{
    QString out;
    for (QChar c : digits)
        out += QString::fromUtf16(kDigit[c.unicode() - '0']);
    return out;
}

// 1..9999
QString groupReading(int n)
{
    QString out;
    const int th = n / 1000, hu = n / 100 % 10, te = n / 10 % 10, on = n % 10;
    if (th) {
        if (th == 1)
            out += u"セン";
        else if (th == 3)
            out += u"サンゼン";
        else if (th == 8)
            out += u"ハッセン";
        else
            out += QString::fromUtf16(kDigit[th]) + u"セン"_s;
    }
    if (hu) {
        if (hu == 1)
            out += u"ヒャク";
        else if (hu == 3)
            out += u"サンビャク";
        else if (hu == 6)
            out += u"ロッピャク";
        else if (hu == 8)
            out += u"ハッピャク";
        else
            out += QString::fromUtf16(kDigit[hu]) + u"ヒャク"_s;
    }
    if (te)
        out += (te == 1 ? QString() : QString::fromUtf16(kDigit[te])) + u"ジュー"_s;
    if (on)
        out += QString::fromUtf16(kDigit[on]);
    return out;
}

// イチ, ハチ, ジュー (and ロク, ヒャク where `alsoRokuHyaku`) become the small ッ
// form before a counter that starts with a hard sound.
bool geminate(QString& r, bool alsoRokuHyaku)
{
    struct Ending {
        const char16_t* from;
        const char16_t* to;
        bool extra;
    };
    static const Ending endings[] = {
        {u"イチ", u"イッ", false}, {u"ハチ", u"ハッ", false}, {u"ジュー", u"ジュッ", false},
        {u"ロク", u"ロッ", true},  {u"ヒャク", u"ヒャッ", true},
    };
    for (const Ending& e : endings) {
        const QString from = QString::fromUtf16(e.from);
        if ((!e.extra || alsoRokuHyaku) && r.endsWith(from)) {
            r.chop(from.size());
            r += QString::fromUtf16(e.to);
            return true;
        }
    }
    return false;
}

QString integerReading(QStringView digits)
{
    if (digits.size() > 1 && digits.front() == u'0')
        return digitByDigit(digits); // a code or a number plate, not an amount
    if (digits.size() > 16)
        return digitByDigit(digits);
    qulonglong v = digits.toULongLong();
    if (v == 0)
        return QString::fromUtf16(kDigit[0]);
    struct Unit {
        qulonglong size;
        const char16_t* name;
    };
    static const Unit units[] = {{1000000000000ULL, u"チョー"}, {100000000ULL, u"オク"}, {10000ULL, u"マン"}};
    QString out;
    for (const Unit& u : units) {
        const int g = int(v / u.size);
        v %= u.size;
        if (!g)
            continue;
        QString part = groupReading(g);
        if (u.size == 1000000000000ULL)
            geminate(part, false); // イッチョー, ハッチョー, ジュッチョー
        out += part + QString::fromUtf16(u.name);
    }
    if (v)
        out += groupReading(int(v));
    return out;
}

// ---- counters -----------------------------------------------------------------

// The last part a number is read with: its last digit that is not 0 (1..9),
// or 10, 100, 1000 when the number ends in that place, 0 for a number that
// ends in 万 and up (and for 0 itself).
int lastPart(qulonglong v)
{
    if (v % 10)
        return int(v % 10);
    if (v % 100)
        return 10;
    if (v % 1000)
        return 100;
    if (v % 10000)
        return 1000;
    return 0;
}

// The reading with its last digit said another way: 4 ヨン → ヨ, 7 ナナ →
// シチ, 9 キュー → ク, as 時, 月 and 日 want.
QString replacedLastDigit(QString r, qulonglong v, const char16_t* four, const char16_t* seven, const char16_t* nine)
{
    const int d = lastPart(v);
    const char16_t* with = d == 4 ? four : d == 7 ? seven : d == 9 ? nine : nullptr;
    if (with) {
        r.chop(QString::fromUtf16(kDigit[d]).size());
        r += QString::fromUtf16(with);
    }
    return r;
}

// 2 to 10, 14, 20, 24 of 日: the old numbers of days.
QString dayReading(const QString& r, qulonglong v)
{
    static const char16_t* const days[] = {nullptr, nullptr, u"フツカ", u"ミッカ", u"ヨッカ", u"イツカ",
                                           u"ムイカ", u"ナノカ", u"ヨーカ", u"ココノカ", u"トーカ"};
    if (v >= 2 && v <= 10)
        return QString::fromUtf16(days[v]);
    if (v == 20)
        return u"ハツカ"_s;
    if (v % 10 == 4 && v < 100)
        return r.left(r.size() - 2) + u"ヨッカ"_s; // 14 ジューヨッカ, 24 ニジューヨッカ
    return replacedLastDigit(r, v, nullptr, u"シチ", u"ク") + u"ニチ"_s;
}

bool isKanjiOrKatakana(QChar c)
{
    return (c >= u'\u4E00' && c <= u'\u9FFF') || (c >= u'\u30A1' && c <= u'\u30FA');
}

// The number `r` (value `v`) with the counter `after` starts with, read as one
// word with the sound changes Japanese makes; *used is the counter's length
// (0 when `after` starts with no counter, and `r` comes back as it was).
QString withCounter(QString r, qulonglong v, QStringView after, int* used)
{
    *used = 0;
    auto take = [&](QStringView counter) {
        if (!after.startsWith(counter))
            return false;
        *used = int(counter.size());
        return true;
    };
    // ッ before a hard sound: 1, 8, 10 (and 6, 100 where `alsoRokuHyaku`).
    auto hard = [&](bool alsoRokuHyaku) { return geminate(r, alsoRokuHyaku); };
    auto endsWithN = [&] { return r.endsWith(u'ン'); };

    if (take(u"時間") || take(u"時")) {
        r = v == 0 ? u"レイ"_s : replacedLastDigit(r, v, u"ヨ", u"シチ", u"ク");
        return r + (*used == 2 ? u"ジカン"_s : u"ジ"_s);
    }
    if (after.startsWith(u"分") && !after.mid(1).startsWith(u"の")) {
        // 分 as minutes; "3分の1" is a fraction and keeps MeCab's ブン.
        take(after.mid(1).startsWith(u"間") ? u"分間" : u"分");
        const bool p = hard(true) || endsWithN();
        return r + (p ? u"プン"_s : u"フン"_s) + (*used == 2 ? u"カン"_s : QString());
    }
    if (take(u"月"))
        return replacedLastDigit(r, v, u"シ", u"シチ", u"ク") + u"ガツ"_s;
    if (take(u"日")) {
        // 1日 is the first of the month, but 1日乗車券 is a day's ticket.
        if (v == 1)
            return after.size() > 1 && isKanjiOrKatakana(after[1]) ? u"イチニチ"_s : u"ツイタチ"_s;
        return dayReading(r, v);
    }
    if (take(u"人")) {
        if (v == 1)
            return u"ヒトリ"_s;
        if (v == 2)
            return u"フタリ"_s;
        return replacedLastDigit(r, v, u"ヨ", nullptr, nullptr) + u"ニン"_s;
    }
    if (take(u"本")) {
        if (hard(true))
            return r + u"ポン"_s;
        const bool b = r.endsWith(u"サン") || r.endsWith(u"セン") || r.endsWith(u"ゼン") || r.endsWith(u"マン");
        return r + (b ? u"ボン"_s : u"ホン"_s);
    }
    if (take(u"階")) {
        if (hard(true))
            return r + u"カイ"_s;
        const bool g = r.endsWith(u"サン") || r.endsWith(u"セン") || r.endsWith(u"ゼン");
        return r + (g ? u"ガイ"_s : u"カイ"_s);
    }
    if (take(u"円玉"))
        return replacedLastDigit(r, v, u"ヨ", nullptr, nullptr) + u"エンダマ"_s;
    if (take(u"円"))
        return replacedLastDigit(r, v, u"ヨ", nullptr, nullptr) + u"エン"_s;
    if (v >= 1 && v <= 10 && (after.startsWith(u"つ") || after.startsWith(u"ツ"))) {
        // The old numbers of things: 1つ目 ヒトツメ, 2つ目 フタツメ.
        static const char16_t* const things[] = {nullptr, u"ヒトツ", u"フタツ", u"ミッツ", u"ヨッツ", u"イツツ",
                                                 u"ムッツ", u"ナナツ", u"ヤッツ", u"ココノツ", u"トオ"};
        const bool me = after.size() > 1 && after[1] == u'目';
        *used = me ? 2 : 1;
        return QString::fromUtf16(things[v]) + (me ? u"メ"_s : QString());
    }
    for (const char16_t* months : {u"ヶ月", u"ヵ月", u"か月", u"カ月", u"ケ月"}) {
        if (take(months)) {
            hard(true);
            return r + u"カゲツ"_s;
        }
    }
    for (const char16_t* places : {u"ヶ所", u"ヵ所", u"か所", u"カ所", u"ケ所"}) {
        if (take(places)) {
            hard(true);
            return r + u"カショ"_s;
        }
    }
    if (take(u"区")) {
        hard(true); // 1区 イック, 6区 ロック, 8区 ハック, 10区 ジュック
        return r + u"ク"_s;
    }
    if (take(u"丁目")) {
        hard(false);
        return r + u"チョーメ"_s;
    }
    struct Plain {
        const char16_t* counter;
        const char16_t* kana;
    };
    static const Plain plain[] = {{u"系統", u"ケートー"}, {u"番", u"バン"}, {u"号", u"ゴー"}, {u"便", u"ビン"}};
    for (const Plain& p : plain)
        if (take(p.counter))
            return r + QString::fromUtf16(p.kana);
    return r;
}

// ---- variant kanji -------------------------------------------------------------

// Forms place names keep that MeCab's dictionary does not know (髙島屋, 尼﨑,
// 渡邉), folded to the common form it reads. NFKC already folds most of the
// compatibility block; 﨑 and 﨔 are among those it leaves alone.
QString foldedVariants(const QString& s)
{
    static const QHash<char32_t, char32_t> fold = [] {
        static const char32_t pairs[][2] = {
            {U'髙', U'高'}, {U'﨑', U'崎'}, {U'嵜', U'崎'}, {U'碕', U'崎'}, {U'德', U'徳'}, {U'邉', U'辺'},
            {U'邊', U'辺'}, {U'濵', U'浜'}, {U'濱', U'浜'}, {U'槗', U'橋'}, {U'𣘺', U'橋'}, {U'𠮷', U'吉'},
            {U'澤', U'沢'}, {U'廣', U'広'}, {U'齋', U'斎'}, {U'齊', U'斉'}, {U'冨', U'富'}, {U'栁', U'柳'},
            {U'瀨', U'瀬'}, {U'淸', U'清'}, {U'眞', U'真'}, {U'國', U'国'}, {U'櫻', U'桜'}, {U'團', U'団'},
            {U'榮', U'栄'}, {U'惠', U'恵'}, {U'藏', U'蔵'}, {U'壽', U'寿'}, {U'豐', U'豊'}, {U'靜', U'静'},
            {U'驛', U'駅'}, {U'縣', U'県'}, {U'龜', U'亀'}, {U'黑', U'黒'}, {U'鷗', U'鴎'}, {U'嶋', U'島'},
            {U'嶌', U'島'}, {U'﨔', U'欅'}, {U'塲', U'場'}, {U'條', U'条'}, {U'圓', U'円'}, {U'寳', U'宝'},
            {U'寶', U'宝'}, {U'鄕', U'郷'}, {U'莊', U'荘'}, {U'峯', U'峰'}, {U'舊', U'旧'}, {U'學', U'学'},
        };
        QHash<char32_t, char32_t> h;
        for (const auto& p : pairs)
            h.insert(p[0], p[1]);
        return h;
    }();
    QString out;
    out.reserve(s.size());
    for (char32_t c : s.toUcs4()) {
        const char32_t to = fold.value(c, c);
        out += QString::fromUcs4(&to, 1);
    }
    return out;
}

// ---- long vowels ----------------------------------------------------------------

// The vowel a katakana ends in ('a', 'i', 'u', 'e', 'o'), 0 for ン, ッ, ー and
// anything else. Small ャュョ give the vowel of the pair they end.
char vowelOf(QChar c)
{
    static const QString rows[5] = {
        u"アカガサザタダナハバパマヤャラワァ"_s, u"イキギシジチヂニヒビピミリィ"_s,
        u"ウクグスズツヅヌフブプムユュルゥヴ"_s, u"エケゲセゼテデネヘベペメレェ"_s,
        u"オコゴソゾトドノホボポモヨョロヲォ"_s,
    };
    static const char vowels[5] = {'a', 'i', 'u', 'e', 'o'};
    for (int i = 0; i < 5; ++i)
        if (rows[i].contains(c))
            return vowels[i];
    return 0;
}

bool isBareVowel(QChar c)
{
    return c == u'ア' || c == u'イ' || c == u'ウ' || c == u'エ' || c == u'オ';
}

enum class Vowels {
    EiOnly, // a word MeCab read: it writes ー itself except for エイ
    All,    // our own reading: オウ, ウウ, オオ, エイ
};

// ウ after an o or u sound, イ after an e sound and オ after an o sound become
// ー, as Japanese says them: チョウメ チョーメ, セイリケン セーリケン, オオテ
// オーテ. `kana` is one word: a vowel of its own (マエ|イリグチ, シオ|ウラ) is
// left alone except at the word's start (オウジ, エイギョウ), since a joint
// between words can only be told by where the words part.
QString longVowels(const QString& kana, Vowels which)
{
    QString out;
    out.reserve(kana.size());
    for (qsizetype i = 0; i < kana.size(); ++i) {
        const QChar c = kana[i];
        if (!out.isEmpty()) {
            const QChar prev = out.back();
            const bool bare = isBareVowel(prev);
            // A bare vowel counts only as the word's first sound; エイ also in
            // a word MeCab read, whose エ is always a syllable of its own.
            const bool first = out.size() == 1;
            const char v = vowelOf(prev);
            bool lengthen = false;
            if (c == u'イ')
                lengthen = v == 'e' && (!bare || first || which == Vowels::EiOnly);
            else if (which == Vowels::All && c == u'ウ')
                lengthen = (v == 'o' || v == 'u') && (!bare || first);
            else if (which == Vowels::All && c == u'オ')
                lengthen = v == 'o';
            if (lengthen) {
                out += u'ー';
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString katakana(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= u'\u3041' && c <= u'\u3096')
            c = QChar(c.unicode() + 0x60);
    return out;
}

bool allKanji(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!(c >= u'\u4E00' && c <= u'\u9FFF') && c != u'々')
            return false;
    return true;
}

// ---- MeCab's words ---------------------------------------------------------------

struct Word {
    QString surface;
    QString reading;       // ipadic's eighth feature (kana as written), empty when none
    QString pronunciation; // the ninth (as spoken), empty when none
    QString partOfSpeech;  // the first feature: 名詞, 助詞, 動詞 …
    QString detail;        // the second: 固有名詞, 接尾, 一般 …
    bool known = false;
};

Word wordOf(const MeCab::Node* n)
{
    Word w;
    w.surface = QString::fromUtf8(n->surface, int(n->length));
    const QList<QByteArray> f = QByteArray(n->feature).split(',');
    w.partOfSpeech = QString::fromUtf8(f.value(0));
    w.detail = QString::fromUtf8(f.value(1));
    if (f.size() >= 9 && f[8] != "*" && !f[8].isEmpty()) {
        w.reading = QString::fromUtf8(f[7]);
        w.pronunciation = QString::fromUtf8(f[8]);
    }
    w.known = n->stat != MECAB_UNK_NODE && !w.pronunciation.isEmpty();
    return w;
}

bool hasIdeograph(const QString& s)
{
    for (QChar c : s)
        if ((c >= u'\u4E00' && c <= u'\u9FFF') || (c >= u'\u3400' && c <= u'\u4DBF') || c.isSurrogate())
            return true;
    return false;
}

// Caller holds g_mecabLock. The words of a text without spaces, in order; their
// surfaces put together give the text back. An unknown run of kanji is read
// again a character at a time, so one kanji MeCab lacks does not take its
// neighbours' readings with it.
std::vector<Word> wordsLocked(MeCab::Tagger* t, const QString& text)
{
    // Copied out first: parsing again below reuses the tagger's nodes.
    std::vector<Word> parsed;
    const QByteArray utf8 = text.toUtf8();
    for (const MeCab::Node* n = t->parseToNode(utf8.constData(), size_t(utf8.size())); n; n = n->next)
        if (n->stat != MECAB_BOS_NODE && n->stat != MECAB_EOS_NODE)
            parsed.push_back(wordOf(n));
    g_mecabParsed = true;
    std::vector<Word> out;
    for (Word& w : parsed) {
        const QList<uint> chars = w.surface.toUcs4();
        if (!w.known && chars.size() > 1 && hasIdeograph(w.surface)) {
            for (char32_t c : chars) {
                const std::vector<Word> one = wordsLocked(t, QString::fromUcs4(&c, 1));
                out.insert(out.end(), one.begin(), one.end());
            }
            continue;
        }
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<Word> words(const QString& text)
{
    std::lock_guard lock(g_mecabLock);
    MeCab::Tagger* t = tagger();
    return t ? wordsLocked(t, text) : std::vector<Word>{};
}

// How a word MeCab read is spoken: its pronunciation, with エイ made long in
// a common word of kanji alone (ipadic writes セイリ, エイギョー as they are
// spelled). A name keeps its エイ: there it is as often the joint of two
// kanji (小金井 コガネイ, 立石 タテイシ, 手稲 テイネ) as one long vowel.
QString spokenWord(const Word& w)
{
    if (w.pronunciation.isEmpty())
        return w.surface;
    const bool name = w.detail == u"固有名詞";
    return allKanji(w.surface) && !name ? longVowels(w.pronunciation, Vowels::EiOnly) : w.pronunciation;
}

// A dictionary entry's reading as spoken. Where MeCab's words of the entry
// read as the entry says (from the front and from the back), their own
// pronunciations are taken, which also tells where the words part; the rest
// is made long as one word.
QString spokenEntry(const QString& word, const QString& yomi)
{
    const QString reading = katakana(yomi);
    const std::vector<Word> ws = words(word);
    QString head, tail;
    qsizetype from = 0, to = reading.size();
    size_t i = 0, j = ws.size();
    for (; i < j; ++i) {
        const QString& r = ws[i].reading;
        if (r.isEmpty() || !QStringView(reading).mid(from).startsWith(r))
            break;
        head += spokenWord(ws[i]);
        from += r.size();
    }
    for (; j > i; --j) {
        const QString& r = ws[j - 1].reading;
        if (r.isEmpty() || to - r.size() < from || !QStringView(reading).left(to).endsWith(r))
            break;
        tail.prepend(spokenWord(ws[j - 1]));
        to -= r.size();
    }
    return head + longVowels(reading.mid(from, to - from), Vowels::All) + tail;
}

// ---- the reading dictionary -------------------------------------------------

struct Dictionary {
    // The readings by their whole (folded) word.
    QHash<QString, QString> byWord;
    // The lengths of the words that begin with a character, longest first: a
    // place in the text is looked up once for each, not once for each entry.
    QHash<QChar, std::vector<qsizetype>> lengthsByFirst;
};

std::mutex g_dictLock;
QString g_dictPath; // empty: the one in the speech files' folder
QString g_loadedPath;
QDateTime g_loadedTime;
qint64 g_loadedSize = -1;
bool g_loaded = false;
std::shared_ptr<const Dictionary> g_dict;

// Caller holds g_dictLock.
QString dictionaryPathLocked()
{
    if (!g_dictPath.isEmpty())
        return g_dictPath;
    const QString folder = speech::filesFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/tabrino-yomi.txt");
}

QString normalizedKey(const QString& s)
{
    return foldedVariants(s.normalized(QString::NormalizationForm_KC)).trimmed();
}

std::vector<std::pair<QString, QString>> readUserFile(const QString& path)
{
    std::vector<std::pair<QString, QString>> out;
    const fileio::ReadResult file = fileio::readFile(path);
    if (!file.ok())
        return out;
    QString text = QString::fromUtf8(file.bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        qsizetype cut = line.indexOf(u'\t');
        if (cut < 0)
            cut = line.indexOf(u',');
        if (cut <= 0)
            continue;
        const QString word = normalizedKey(line.left(cut));
        const QString yomi = line.mid(cut + 1).trimmed();
        if (!word.isEmpty() && !yomi.isEmpty())
            out.emplace_back(word, yomi);
    }
    return out;
}

std::shared_ptr<const Dictionary> dictionary()
{
    std::lock_guard lock(g_dictLock);
    const QString path = dictionaryPathLocked();
    const QFileInfo fi(path);
    const bool exists = !path.isEmpty() && fi.isFile();
    const QDateTime time = exists ? fi.lastModified() : QDateTime();
    const qint64 size = exists ? fi.size() : -1;
    if (g_loaded && path == g_loadedPath && time == g_loadedTime && size == g_loadedSize)
        return g_dict;

    QHash<QString, QString> words;
    for (const auto& [w, r] : speech::defaultReadings())
        words.insert(normalizedKey(w), r);
    if (exists)
        for (const auto& [w, r] : readUserFile(path))
            words.insert(w, r); // the user's reading wins
    auto dict = std::make_shared<Dictionary>();
    for (auto it = words.cbegin(); it != words.cend(); ++it)
        dict->lengthsByFirst[it.key().front()].push_back(it.key().size());
    for (auto& lengths : dict->lengthsByFirst) {
        std::sort(lengths.begin(), lengths.end(), std::greater<>());
        lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    }
    dict->byWord = std::move(words);
    g_dict = std::move(dict);
    g_loaded = true;
    g_loadedPath = path;
    g_loadedTime = time;
    g_loadedSize = size;
    return g_dict;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The length of the number at the start of `s`: digits, "," groups of three
// after a first group of one to three digits, and one decimal part.
qsizetype numberLength(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isAsciiDigit(s[i]))
        ++i;
    const qsizetype first = i;
    if (first <= 3 && s[0] != u'0') {
        while (i + 3 < s.size() && s[i] == u',' && isAsciiDigit(s[i + 1]) && isAsciiDigit(s[i + 2])
               && isAsciiDigit(s[i + 3]) && (i + 4 >= s.size() || !isAsciiDigit(s[i + 4])))
            i += 4;
    }
    if (i + 1 < s.size() && s[i] == u'.' && isAsciiDigit(s[i + 1])) {
        i += 1;
        while (i < s.size() && isAsciiDigit(s[i]))
            ++i;
    }
    return i;
}

} // namespace

// ---- public -------------------------------------------------------------------

bool speech::readerAvailable()
{
    std::lock_guard lock(g_mecabLock);
    return tagger() != nullptr;
}

bool speech::readerWarm()
{
    std::lock_guard lock(g_mecabLock);
    return g_mecabParsed;
}

void speech::restartReader()
{
    std::lock_guard lock(g_mecabLock);
    g_tagger.reset();
    g_mecabTried = false;
    g_mecabParsed = false;
}

QString speech::mecabReading(const QString& text)
{
    std::lock_guard lock(g_mecabLock);
    MeCab::Tagger* t = tagger();
    if (!t)
        return {};
    // MeCab takes line ends for the end of its input.
    QString flat = text;
    for (QChar& c : flat)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    const QByteArray utf8 = flat.toUtf8();
    QString out(QLatin1String("")); // not null: an empty text still reads as ""
    g_mecabParsed = true;
    for (const MeCab::Node* n = t->parseToNode(utf8.constData(), size_t(utf8.size())); n; n = n->next) {
        if (n->stat == MECAB_BOS_NODE || n->stat == MECAB_EOS_NODE)
            continue;
        if (n->rlength > n->length && !out.isEmpty())
            out += u' '; // keep the space that stood before the word: a pause
        const QString surface = QString::fromUtf8(n->surface, int(n->length));
        const QList<QByteArray> features = QByteArray(n->feature).split(',');
        if (features.size() >= 9 && features[8] != "*" && !features[8].isEmpty())
            out += QString::fromUtf8(features[8]);
        else
            out += surface;
    }
    return out;
}

QString speech::numberReading(QStringView number, QStringView after, int* usedCounter)
{
    if (usedCounter)
        *usedCounter = 0;
    const qsizetype dot = number.indexOf(u'.');
    QString digits = (dot < 0 ? number : number.left(dot)).toString();
    digits.remove(u',');
    QString out = integerReading(digits);
    if (dot >= 0)
        return out + u"テン"_s + digitByDigit(number.mid(dot + 1));
    if (digits.size() > 1 && digits.front() == u'0')
        return out; // a code read digit by digit takes no counter

    int used = 0;
    out = withCounter(out, digits.size() > 16 ? 0 : digits.toULongLong(), after, &used);
    if (usedCounter)
        *usedCounter = used;
    return out;
}

std::vector<QString> speech::readingPieces(const QString& sentence, qsizetype longest)
{
    std::vector<QString> out;
    const QStringView s(sentence);
    longest = std::max<qsizetype>(longest, 2);
    qsizetype from = 0; // where the piece being cut begins
    auto isHiragana = [](QChar c) { return c >= u'\u3041' && c <= u'\u309F'; };
    auto inNumber = [&](qsizetype i) {
        const QChar before = s[i - 1], at = s[i];
        const bool digitBefore =
            isAsciiDigit(before) || ((before == u',' || before == u'.') && i >= 2 && isAsciiDigit(s[i - 2]));
        return digitBefore && (isAsciiDigit(at) || at == u',' || at == u'.');
    };
    // Where a cut before s[i] is best: 2 after a clause mark (not the comma of
    // 2,500), 1 where kana gives way to kanji, katakana or a number, 0 anywhere
    // else, -1 inside a number (only when nothing else is near), and never
    // inside a character.
    auto rank = [&](qsizetype i) {
        const QChar before = s[i - 1], at = s[i];
        if (at.isLowSurrogate())
            return -2;
        if (inNumber(i))
            return -1;
        // After a run of marks and closing brackets with a mark in it, as
        // splitClauses cuts (a closing bracket stays with the mark before it).
        auto closing = [](QChar c) { return QStringView(u"」』）)］】〉》").contains(c); };
        if (pauseAt(at) == Pause::None && !closing(at)) {
            bool mark = false;
            for (qsizetype j = i - 1; j >= from && (pauseAt(s[j]) != Pause::None || closing(s[j])); --j)
                mark = mark || pauseAt(s[j]) != Pause::None;
            if (mark)
                return 2;
        }
        if (isHiragana(before) && (isKanjiOrKatakana(at) || isAsciiDigit(at)))
            return 1;
        return 0;
    };
    while (s.size() - from > longest) {
        qsizetype cut = -1;
        int best = -2;
        for (qsizetype i = from + longest; i > from; --i) {
            const int r = rank(i);
            if (r > best) {
                best = r;
                cut = i;
            }
            if (best == 2)
                break;
        }
        out.push_back(s.mid(from, cut - from).toString());
        from = cut;
    }
    if (from < s.size() || out.empty())
        out.push_back(s.mid(from).toString());
    return out;
}

const std::vector<std::pair<QString, QString>>& speech::defaultReadings()
{
    static const std::vector<std::pair<QString, QString>> words = {
        // What the announcements say on every route.
        {u"お降り"_s, u"オオリ"_s},
        {u"降車"_s, u"コウシャ"_s},
        {u"停留所"_s, u"テイリュウジョ"_s},
        {u"整理券"_s, u"セイリケン"_s},
        {u"両替"_s, u"リョウガエ"_s},
        {u"次は"_s, u"ツギワ"_s},
        {u"終点"_s, u"シュウテン"_s},
        {u"発車"_s, u"ハッシャ"_s},
        {u"ご乗車"_s, u"ゴジョウシャ"_s},
        {u"後払い"_s, u"アトバライ"_s},
        {u"前払い"_s, u"マエバライ"_s},
        {u"前扉"_s, u"マエトビラ"_s},
        {u"一丁目"_s, u"イッチョウメ"_s},
        {u"八丁目"_s, u"ハッチョウメ"_s},
        {u"十丁目"_s, u"ジュッチョウメ"_s},
        // Words of the sample routes' stops that are no place's name (a
        // place name is the lexicon's or the user's: the samples' own are in
        // examples/tabrino-yomi.txt). Single characters are left out: they
        // would match inside other words.
        {u"駅前"_s, u"エキマエ"_s},
        {u"市役所前"_s, u"シヤクショマエ"_s},
        {u"中央公園"_s, u"チュウオウコウエン"_s},
        {u"県庁前"_s, u"ケンチョウマエ"_s},
        {u"日赤病院前"_s, u"ニッセキビョウインマエ"_s},
        {u"文化会館前"_s, u"ブンカカイカンマエ"_s},
        {u"東高校前"_s, u"ヒガシコウコウマエ"_s},
        {u"運動公園入口"_s, u"ウンドウコウエンイリグチ"_s},
        {u"市民病院"_s, u"シミンビョウイン"_s},
        {u"中央バスターミナル"_s, u"チュウオウバスターミナル"_s},
        {u"市民センター"_s, u"シミンセンター"_s},
        {u"北口"_s, u"キタグチ"_s},
        {u"東口"_s, u"ヒガシグチ"_s},
        {u"西口"_s, u"ニシグチ"_s},
        {u"南口"_s, u"ミナミグチ"_s},
        {u"いーあす"_s, u"イーアス"_s},
        {u"グリーンヒル入口"_s, u"グリーンヒルイリグチ"_s},
        {u"県立こども病院前"_s, u"ケンリツコドモビョウインマエ"_s},
        {u"ふれあいの里"_s, u"フレアイノサト"_s},
        {u"公園前"_s, u"コウエンマエ"_s},
        {u"スポーツセンター前"_s, u"スポーツセンターマエ"_s},
        {u"ニュータウン中央"_s, u"ニュータウンチュウオウ"_s},
        {u"みらい館"_s, u"ミライカン"_s},
        {u"ゆめの森"_s, u"ユメノモリ"_s},
        {u"こども園前"_s, u"コドモエンマエ"_s},
        {u"北部リサーチパーク"_s, u"ホクブリサーチパーク"_s},
        {u"西中学校前"_s, u"ニシチュウガッコウマエ"_s},
        {u"農協前"_s, u"ノウキョウマエ"_s},
        {u"温泉入口"_s, u"オンセンイリグチ"_s},
        {u"図書館"_s, u"トショカン"_s},
        {u"福祉会館"_s, u"フクシカイカン"_s},
        {u"保健センター"_s, u"ホケンセンター"_s},
    };
    return words;
}

QString speech::dictionaryFile()
{
    std::lock_guard lock(g_dictLock);
    return dictionaryPathLocked();
}

void speech::setDictionaryFile(const QString& path)
{
    std::lock_guard lock(g_dictLock);
    g_dictPath = path;
    g_loaded = false;
}

namespace {

// One piece of the text with the kana it is spoken as: a word MeCab read, a
// reading-dictionary entry, a place name, a number with its counter, Latin
// letters, or a run of spaces (a pause).
struct Unit {
    enum Kind { Word, Entry, Place, Number, Letters, Space };
    Kind kind = Word;
    qsizetype start = 0, end = 0; // in the normalised text
    QString surface;
    QString kana;
    QString partOfSpeech; // MeCab's, for words
    QString detail;       // MeCab's second feature, for words
    QString reading;      // MeCab's kana as written, for words
    QString pronunciation; // MeCab's kana as spoken, for words
    bool guessed = false; // no dictionary held it: MeCab's guess or a kanji's own reading
};

// "10:30": hours and minutes; the length taken, 0 when `s` is no time.
qsizetype timeLength(QStringView s)
{
    qsizetype h = 0;
    while (h < s.size() && h < 3 && isAsciiDigit(s[h]))
        ++h;
    if (h < 1 || h > 2 || h + 3 > s.size() || s[h] != u':' || !isAsciiDigit(s[h + 1]) || !isAsciiDigit(s[h + 2]))
        return 0;
    if (h + 3 < s.size() && isAsciiDigit(s[h + 3]))
        return 0;
    return s.mid(h + 1, 2).toInt() < 60 ? h + 3 : 0;
}

QString timeReading(QStringView time)
{
    const qsizetype colon = time.indexOf(u':');
    const int minutes = time.mid(colon + 1).toInt();
    QString out = speech::numberReading(time.left(colon), u"時");
    if (minutes)
        out += speech::numberReading(QString::number(minutes), u"分");
    return out;
}

bool isLatin(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Latin letters by their Japanese names (IC アイシー, JR ジェイアール, NHK
// エヌエイチケー): the Japanese voice says a Latin letter in English.
QString letterNames(QStringView letters)
{
    static const char16_t* const names[26] = {
        u"エー",   u"ビー", u"シー", u"ディー", u"イー", u"エフ", u"ジー", u"エイチ", u"アイ",
        u"ジェイ", u"ケー", u"エル", u"エム",   u"エヌ", u"オー", u"ピー", u"キュー", u"アール",
        u"エス",   u"ティー", u"ユー", u"ブイ", u"ダブリュー", u"エックス", u"ワイ", u"ゼット"};
    QString out;
    for (QChar c : letters)
        out += QString::fromUtf16(names[c.toUpper().unicode() - u'A']);
    return out;
}

// The route's stop names, longest first: each is read alone and spoken so in
// every sentence.
std::mutex g_stopsLock;
QStringList g_stops;
thread_local bool t_readingStop = false;

QStringList stopNames()
{
    std::lock_guard lock(g_stopsLock);
    return g_stops;
}

struct Reading {
    QString kana;
    QStringList guessed;
};
Reading readText(const QString& text);

// A variant kanji MeCab does not know (髙, 﨑, 邉 …) becomes the common form it
// reads; one it knows is left as written, since MeCab reads it as the name it
// is (上冨居, 下條). Only forms of one UTF-16 unit, so places stay where they were.
QString foldedForMecab(const QString& s)
{
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isSurrogate())
            continue;
        const QString one(out[i]);
        const QString folded = foldedVariants(one);
        if (folded == one || folded.size() != 1)
            continue;
        const std::vector<Word> ws = words(one);
        if (ws.size() == 1 && ws.front().known)
            continue;
        out[i] = folded[0];
    }
    return out;
}

// The text cut into units: spaces, numbers, Latin letters and the route's stop
// names by us, the rest by MeCab.
std::vector<Unit> units(const QString& t, const QStringList& stops)
{
    std::vector<Unit> out;
    qsizetype chunkStart = 0;
    auto flush = [&](qsizetype end) {
        qsizetype at = chunkStart;
        const QString chunk = t.mid(chunkStart, end - chunkStart);
        if (!chunk.isEmpty()) {
            const std::vector<Word> ws = words(foldedForMecab(chunk));
            qsizetype total = 0;
            for (const Word& w : ws)
                total += w.surface.size();
            if (total != chunk.size()) {
                // MeCab left something out: one unit, so nothing is misplaced.
                out.push_back({Unit::Word, chunkStart, end, chunk, speech::mecabReading(chunk), {}, {}, {}, {}, true});
            } else {
                for (const Word& w : ws) {
                    const qsizetype len = w.surface.size();
                    Unit u{Unit::Word, at, at + len, t.mid(at, len), spokenWord(w), w.partOfSpeech, w.detail,
                           w.reading, w.pronunciation, !w.known && hasIdeograph(w.surface)};
                    out.push_back(u);
                    at += len;
                }
            }
        }
        chunkStart = end;
    };
    qsizetype i = 0;
    while (i < t.size()) {
        const QStringView rest = QStringView(t).mid(i);
        const auto stop = std::find_if(stops.begin(), stops.end(), [&](const QString& s) { return rest.startsWith(s); });
        if (stop != stops.end()) {
            flush(i);
            const bool was = t_readingStop;
            t_readingStop = true;
            const Reading r = readText(*stop);
            t_readingStop = was;
            Unit u{Unit::Entry, i, i + stop->size(), *stop, r.kana, {}, {}, {}, {}, !r.guessed.isEmpty()};
            out.push_back(u);
            i = chunkStart = u.end;
        } else if (t[i].isSpace() || t[i] == u'・') {
            // ・ between names is a short pause, as a space is.
            flush(i);
            qsizetype j = i;
            while (j < t.size() && (t[j].isSpace() || t[j] == u'・'))
                ++j;
            out.push_back({Unit::Space, i, j, t.mid(i, j - i), u" "_s, {}, {}, {}, {}, false});
            i = chunkStart = j;
        } else if (isLatin(t[i])) {
            flush(i);
            qsizetype j = i;
            while (j < t.size() && isLatin(t[j]))
                ++j;
            out.push_back({Unit::Letters, i, j, t.mid(i, j - i), letterNames(rest.left(j - i)), {}, {}, {}, {}, false});
            i = chunkStart = j;
        } else if (isAsciiDigit(t[i])) {
            flush(i);
            Unit u{Unit::Number, i, i, {}, {}, {}, {}, {}, {}, false};
            if (const qsizetype time = timeLength(rest)) {
                u.kana = timeReading(rest.left(time));
                u.end = i + time;
            } else {
                const qsizetype len = numberLength(rest);
                int counter = 0;
                u.kana = speech::numberReading(rest.left(len), rest.mid(len), &counter);
                u.end = i + len + counter;
            }
            u.surface = t.mid(i, u.end - i);
            out.push_back(u);
            i = chunkStart = u.end;
        } else {
            ++i;
        }
    }
    flush(t.size());
    return out;
}

// Dictionary entries replace whole units only: an entry must begin where a
// unit begins and end where one ends (中町 is not read inside 府中町).
std::vector<Unit> withEntries(const QString& t, const std::vector<Unit>& in, const Dictionary& dict)
{
    QHash<qsizetype, size_t> endingAt;
    for (size_t k = 0; k < in.size(); ++k)
        endingAt.insert(in[k].end, k);
    QString tf = t; // the keys are folded
    for (QChar& c : tf)
        if (!c.isSurrogate())
            if (const QString f = foldedVariants(QString(c)); f.size() == 1)
                c = f[0];
    std::vector<Unit> out;
    for (size_t k = 0; k < in.size(); ++k) {
        const Unit& u = in[k];
        bool matched = false;
        const auto lengths = dict.lengthsByFirst.constFind(tf[u.start]);
        if (u.kind != Unit::Space && lengths != dict.lengthsByFirst.cend()) {
            // The longest first; only lengths that fit in the rest of the text.
            const auto fits =
                std::lower_bound(lengths->begin(), lengths->end(), tf.size() - u.start, std::greater<>());
            for (auto len = fits; len != lengths->end(); ++len) {
                const auto last = endingAt.constFind(u.start + *len);
                if (last == endingAt.cend() || *last < k)
                    continue;
                const QString word = tf.mid(u.start, *len);
                const auto entry = dict.byWord.constFind(word);
                if (entry == dict.byWord.cend())
                    continue;
                out.push_back({Unit::Entry, u.start, u.start + *len, t.mid(u.start, *len), spokenEntry(word, *entry), {},
                               {}, {}, {}, false});
                k = *last;
                matched = true;
                break;
            }
        }
        if (!matched)
            out.push_back(u);
    }
    return out;
}

bool isKanji(QChar c)
{
    return (c >= u'\u4E00' && c <= u'\u9FFF') || (c >= u'\u3400' && c <= u'\u4DBF') || c == u'々';
}

// Katakana with ー where a name's own vowels are long: ウ after an o or u
// sound, オ after an o sound. エイ is left as written: in a name it is as often
// two kanji (小金井 コガネイ) as one long vowel.
QString spokenName(const QString& reading)
{
    QString out;
    for (QChar c : reading) {
        if (c == u'ヂ' || c == u'ヅ')
            c = c == u'ヂ' ? u'ジ' : u'ズ'; // as said today (さんげんぢゃや)
        const char v = out.isEmpty() ? 0 : vowelOf(out.back());
        if ((c == u'ウ' && (v == 'o' || v == 'u')) || (c == u'オ' && v == 'o'))
            out += u'ー';
        else
            out += c;
    }
    return out;
}

// A stop named after a railway station (the whole name is one) says it as
// the station is called (幸崎 コウザキ, not the town's サイザキ elsewhere),
// unless MeCab's reading is one the station has; empty where it keeps MeCab's.
// X町's ending is the town's region's habit, not a far station's: MeCab's
// reading that differs from the station's only in チョウ/マチ is kept.
QString stationReading(const QString& name, const QString& mecab)
{
    const QStringList asStation = placenames::stationReadings(name);
    if (asStation.isEmpty())
        return {};
    const auto stemOf = [](const QString& r) {
        const QString sound = speech::soundForm(r);
        for (QStringView end : {u"チョオ", u"マチ"})
            if (sound.endsWith(end))
                return sound.chopped(end.size());
        return sound;
    };
    for (const QString& r : asStation)
        if (speech::soundForm(r) == speech::soundForm(mecab)
            || (name.endsWith(u'町') && stemOf(r) == stemOf(mecab)))
            return {};
    return asStation.front();
}

// Real place and station names over MeCab's words. A name must begin and end
// where MeCab's words do. Of the readings the lexicon holds, the one the
// route's region uses (placenames::regionalReading) is taken, else a station's
// (stationReading, for a stop name that is one), else the one MeCab
// also gives, else its first; the region's and the first only where MeCab took the words
// for a name or did not know them (or `wholeName`, a stop name read alone):
// a common word that happens to be a place somewhere keeps MeCab's reading.
void applyPlaceNames(const QString& t, std::vector<Unit>& us, bool wholeName)
{
    QHash<qsizetype, size_t> endingAt;
    for (size_t k = 0; k < us.size(); ++k)
        endingAt.insert(us[k].end, k);
    std::vector<Unit> out;
    for (size_t k = 0; k < us.size(); ++k) {
        const Unit& u = us[k];
        if (u.kind != Unit::Word || !isKanji(t[u.start])) {
            out.push_back(u);
            continue;
        }
        bool matched = false;
        for (qsizetype n = std::min<qsizetype>(t.size() - u.start, 40); n >= 2 && !matched; --n) {
            const auto last = endingAt.constFind(u.start + n);
            if (last == endingAt.cend() || *last < k)
                continue;
            bool onlyWords = true, nameLike = false;
            QString mecab;
            for (size_t j = k; j <= *last; ++j) {
                onlyWords = onlyWords && us[j].kind == Unit::Word;
                nameLike = nameLike || us[j].detail == u"固有名詞" || us[j].guessed || us[j].reading.isEmpty()
                           || us[j].surface == u"ヶ" || us[j].surface == u"ケ";
                mecab += us[j].reading;
            }
            // MeCab parted the name into words of its own (千|石, 麻布|十|番):
            // it does not hold it as one.
            nameLike = nameLike || *last > k;
            if (!onlyWords)
                continue;
            const QStringList readings = placenames::readings(QStringView(t).mid(u.start, n));
            if (readings.isEmpty())
                continue;
            matched = true;
            const bool agrees = std::any_of(readings.begin(), readings.end(), [&](const QString& r) {
                return speech::soundForm(r) == speech::soundForm(mecab);
            });
            // The reading the route's towns use wins over MeCab's (松原町 in a
            // city whose 町 are チョウ), but only for a name, as above.
            const QString regional = nameLike || wholeName ? placenames::regionalReading(QStringView(t).mid(u.start, n), mecab) : QString();
            const QString station = wholeName && u.start == 0 && n == t.size() ? stationReading(t, mecab) : QString();
            const QString chosen = regional.isEmpty() ? station
                                   : speech::soundForm(regional) != speech::soundForm(mecab) ? regional
                                                                                             : QString();
            if (!chosen.isEmpty()) {
                out.push_back({Unit::Place, u.start, u.start + n, t.mid(u.start, n), spokenName(chosen), u"名詞"_s,
                               u"固有名詞"_s, chosen, {}, false});
            } else if (agrees) {
                // MeCab agrees: its own pronunciations, which know the long vowels.
                for (size_t j = k; j <= *last; ++j) {
                    Unit w = us[j];
                    w.guessed = false;
                    if (!w.pronunciation.isEmpty())
                        w.kana = w.pronunciation; // エイ as written (溜池 タメイケ)
                    out.push_back(w);
                }
            } else if (nameLike || wholeName) {
                out.push_back({Unit::Place, u.start, u.start + n, t.mid(u.start, n), spokenName(readings.front()), u"名詞"_s,
                               u"固有名詞"_s, readings.front(), {}, false});
            } else {
                for (size_t j = k; j <= *last; ++j)
                    out.push_back(us[j]);
            }
            k = *last;
        }
        if (!matched)
            out.push_back(u);
    }
    us = std::move(out);
}

bool nounLike(const Unit& u)
{
    return u.kind == Unit::Entry || u.kind == Unit::Place || u.kind == Unit::Number || u.kind == Unit::Letters
           || (u.kind == Unit::Word && u.partOfSpeech == u"名詞");
}

// 方 of a person (お降りの方, お持ちでない方) is カタ; MeCab says ホー
// everywhere, and 前の方へ (toward the front) stays ホー. 行き after a place
// (駅前行き) is ユキ. ヶ or ケ between names is ガ (狐ヶ崎, 松ケ崎).
void applyAnnouncementWords(std::vector<Unit>& us)
{
    for (size_t k = 1; k < us.size(); ++k) {
        Unit& u = us[k];
        const Unit& prev = us[k - 1];
        if (u.kind != Unit::Word)
            continue;
        if ((u.surface == u"ヶ" || u.surface == u"ケ" || u.surface == u"ヵ") && k + 1 < us.size() && nounLike(prev)
            && nounLike(us[k + 1])) {
            u.kana = u"ガ"_s;
        } else if (u.surface == u"行き" && nounLike(prev)) {
            u.kana = u"ユキ"_s;
        } else if (u.surface == u"方") {
            bool person = prev.partOfSpeech == u"動詞" || prev.partOfSpeech == u"助動詞";
            if (prev.surface == u"の" && prev.partOfSpeech == u"助詞") {
                // The phrase before の: honorific お/ご makes it a person's act.
                size_t first = k - 1;
                while (first > 0 && (nounLike(us[first - 1]) || us[first - 1].partOfSpeech == u"接頭詞"
                                     || us[first - 1].partOfSpeech == u"動詞"))
                    --first;
                const QString& s = us[first].surface;
                person = first < k - 1 && (s.startsWith(u'お') || s.startsWith(u'ご') || s.startsWith(u'御'));
            }
            if (person)
                u.kana = u"カタ"_s;
        }
    }
}

// A kanji no dictionary read (MeCab left it as written) is said by its own
// reading from KANJIDIC (頸 ケイ), so its neighbours keep theirs.
void applyKanjiReadings(std::vector<Unit>& us)
{
    for (Unit& u : us) {
        if (u.kind != Unit::Word)
            continue;
        QString kana;
        bool changed = false;
        for (char32_t c : u.kana.toUcs4()) {
            const QString one = QString::fromUcs4(&c, 1);
            const QString r = hasIdeograph(one) ? placenames::kanjiReading(c) : QString();
            if (!r.isEmpty()) {
                kana += r;
                changed = true;
            } else {
                kana += one;
            }
        }
        if (changed) {
            u.kana = kana;
            u.guessed = true;
        }
    }
}

bool isSpeakableKatakana(QChar c)
{
    return c >= u'\u30A1' && c <= u'\u30F4';
}

bool isSmallKana(QChar c)
{
    return QStringView(u"ァィゥェォッャュョヮ").contains(c);
}

// Only what the Japanese voice says in Japanese: katakana, ー after a sound,
// the clause marks and spaces; kanji without a reading stay for
// speech::unreadableCharacters to name (the voice leaves them out). Any other
// mark becomes a pause, and a few are said by name; a small kana or ー with no
// sound before it becomes the full kana or goes (the voice would spell them in
// English, and with them the rest of the clause).
QString voiceSafe(const QString& kana)
{
    QString out;
    for (char32_t c : kana.toUcs4()) {
        const QChar q = c <= 0xFFFF ? QChar(char16_t(c)) : QChar();
        const bool afterSound = !out.isEmpty() && (isSpeakableKatakana(out.back()) || out.back() == u'ー');
        if (c > 0xFFFF || hasIdeograph(QString(q))) {
            out += QString::fromUcs4(&c, 1);
        } else if (q == u'ヶ' || q == u'ヵ') {
            out += u"ガ"_s;
        } else if (isSmallKana(q)
                   && (!afterSound
                       || (q != u'ッ' && (isBareVowel(out.back()) || isSmallKana(out.back())
                                          || QStringView(u"ンー").contains(out.back()))))) {
            // A small kana ends the sound before it (シャ, ティ; ッ doubles the
            // next, イッチョーメ); after a vowel or alone it is said full.
            out += q == u'ッ' ? QString() : QString(QChar(q.unicode() + 1));
        } else if (isSpeakableKatakana(q)) {
            out += q;
        } else if (q == u'ー') {
            if (afterSound)
                out += q;
        } else if (q == u'%') {
            out += u"パーセント"_s;
        } else if (q == u'&') {
            out += u"アンド"_s;
        } else if (q == u'+') {
            out += u"プラス"_s;
        } else if (QStringView(u"、。！？!?,:").contains(q)) {
            out += q;
        } else if (!out.isEmpty() && !out.endsWith(u' ')) {
            out += u' ';
        }
    }
    return out;
}

// The words a bus stop adds to a place's name. MeCab may read the first of
// them together with the name's last kanji (墨名前 墨|名前, 小羽戸前 小羽|戸前),
// and then no place name ends where its words do.
bool isStopSuffix(QStringView s)
{
    static const char16_t* const suffixes[] = {
        u"前",     u"口",     u"入口",     u"東口",   u"西口",     u"南口",   u"北口",   u"駅",     u"駅前",
        u"駅入口", u"駅東口", u"駅西口",   u"駅南口", u"駅北口",   u"市役所", u"役所",   u"役場",   u"役場前",
        u"町役場", u"営業所", u"車庫",     u"車庫前", u"団地",     u"小学校", u"小学校前", u"中学校", u"中学校前",
        u"高校前", u"公民館", u"公民館前", u"郵便局", u"郵便局前", u"病院前", u"神社前", u"中央",   u"入口前",
    };
    for (const char16_t* suffix : suffixes)
        if (s == QStringView(suffix))
            return true;
    // N丁目, N丁目前
    QStringView rest = s;
    if (rest.endsWith(u"前"))
        rest.chop(1);
    if (!rest.endsWith(u"丁目") || rest.size() == 2)
        return false;
    rest.chop(2);
    return std::all_of(rest.begin(), rest.end(),
                       [](QChar c) { return isAsciiDigit(c) || QStringView(u"一二三四五六七八九十").contains(c); });
}

// A stop name that is a place name and a stop's suffix where MeCab's words do
// not part between them: the length of the place name (the longest the
// lexicon holds), 0 for any other name. Where MeCab parts a suffix off the
// name itself (住吉町|駅前, not 住吉町駅|前; 柏原|市役所, not 柏原市|役所), or
// holds the whole as one word (高野口), the name is read as any other.
qsizetype placeBeforeSuffix(const QString& t)
{
    qsizetype longest = 0;
    for (qsizetype n = t.size() - 1; n >= 2 && !longest; --n)
        if (isKanji(t[n - 1]) && isStopSuffix(QStringView(t).mid(n)) && !placenames::readings(QStringView(t).left(n)).isEmpty())
            longest = n;
    if (!longest)
        return 0;
    const std::vector<Unit> us = units(t, {});
    if (us.size() == 1)
        return 0;
    for (const Unit& u : us)
        if (u.end < t.size() && isStopSuffix(QStringView(t).mid(u.end)))
            return 0;
    return longest;
}

Reading readWith(const QString& text, bool wholeName);

Reading readText(const QString& text)
{
    return readWith(text, t_readingStop);
}

// `wholeName`: the text is a stop name read alone. The route's stop names are
// read as units only in other text.
Reading readWith(const QString& text, bool wholeName)
{
    // NFKC makes full-width digits and letters plain, half-width kana full.
    const QString t = text.normalized(QString::NormalizationForm_KC);
    const std::shared_ptr<const Dictionary> dict = dictionary();
    if (wholeName && !dict->byWord.contains(normalizedKey(t))) {
        if (const qsizetype n = placeBeforeSuffix(t)) {
            // The place as a name alone, the suffix as words (口 after a name is グチ).
            Reading r = readWith(t.left(n), true);
            const QString suffix = t.mid(n);
            const Reading tail = suffix.startsWith(u'口') ? readWith(suffix.mid(1), false) : readWith(suffix, false);
            r.kana += (suffix.startsWith(u'口') ? u"グチ"_s : QString()) + tail.kana;
            for (const QString& g : tail.guessed)
                if (!r.guessed.contains(g))
                    r.guessed << g;
            return r;
        }
    }
    QStringList stops;
    if (!t_readingStop)
        for (const QString& s : stopNames())
            stops << s.normalized(QString::NormalizationForm_KC);
    // A stop name is read alone, by the same rules, whatever sentence it is in.
    std::vector<Unit> us = units(t, stops);
    us = withEntries(t, us, *dict);
    applyPlaceNames(t, us, wholeName);
    applyAnnouncementWords(us);
    applyKanjiReadings(us);
    Reading r;
    r.kana = QLatin1String("");
    for (const Unit& u : us) {
        if (u.guessed && !r.guessed.contains(u.surface))
            r.guessed << u.surface;
        if (u.kind == Unit::Space) {
            // Spaces part words (a pause); none at either end.
            if (!r.kana.isEmpty() && !r.kana.endsWith(u' '))
                r.kana += u' ';
            continue;
        }
        r.kana += u.kana;
    }
    r.kana = voiceSafe(r.kana);
    while (r.kana.endsWith(u' '))
        r.kana.chop(1);
    return r;
}

} // namespace

QString speech::reading(const QString& text)
{
    if (!readerAvailable())
        return {};
    return readText(text).kana;
}

QStringList speech::guessedWords(const QString& text)
{
    if (!readerAvailable())
        return {};
    return readText(text).guessed;
}

QString speech::stopNameReading(const QString& name)
{
    if (!readerAvailable())
        return {};
    const bool was = t_readingStop;
    t_readingStop = true;
    const QString kana = readText(name).kana;
    t_readingStop = was;
    return kana;
}

void speech::setStopNames(const QStringList& names)
{
    QStringList sorted;
    for (const QString& n : names)
        if (!n.trimmed().isEmpty() && !sorted.contains(n.trimmed()))
            sorted << n.trimmed();
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    {
        std::lock_guard lock(g_stopsLock);
        g_stops = sorted;
    }
    placenames::setRegion(sorted);
}

QString speech::soundForm(const QString& kana)
{
    QString k = katakana(kana);
    QString out;
    for (QChar c : k) {
        if (c == u'ヂ')
            c = u'ジ';
        else if (c == u'ヅ')
            c = u'ズ';
        const char v = out.isEmpty() ? 0 : vowelOf(out.back());
        if (c == u'ー' && v)
            c = QStringView(u"アイウエオ")[QByteArrayView("aiueo").indexOf(v)];
        else if (c == u'ウ' && v == 'o')
            c = u'オ'; // コウ and コー alike
        else if (c == u'イ' && v == 'e')
            c = u'エ'; // セイ and セー alike
        out += c;
    }
    return out;
}

QString speech::unreadableCharacters(const QString& text)
{
    QString out;
    for (char32_t c : reading(text).toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (speakableKana(one).isEmpty() && !out.contains(one))
            out += one;
    }
    return out;
}
