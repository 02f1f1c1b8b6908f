#include "sound/SpeechText.h"
#include "sound/SpeechEngine.h"

#include "core/FileRead.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <mecab.h>

#include <algorithm>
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
    std::unique_ptr<MeCab::Tagger> t(MeCab::createTagger(int(argv.size()), argv.data()));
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

const char16_t* const kDigit[10] = {u"ゼロ", u"イチ", u"ニ", u"サン", u"ヨン",
                                    u"ゴ",   u"ロク", u"ナナ", u"ハチ", u"キュウ"};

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
        out += (te == 1 ? QString() : QString::fromUtf16(kDigit[te])) + u"ジュウ"_s;
    if (on)
        out += QString::fromUtf16(kDigit[on]);
    return out;
}

// イチ, ハチ, ジュウ (and ロク, ヒャク where `alsoRoku`) become the small ッ
// form before a counter that starts with a hard sound.
bool geminate(QString& r, bool alsoRokuHyaku)
{
    struct Ending {
        const char16_t* from;
        const char16_t* to;
        bool extra;
    };
    static const Ending endings[] = {
        {u"イチ", u"イッ", false}, {u"ハチ", u"ハッ", false}, {u"ジュウ", u"ジュッ", false},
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
    static const Unit units[] = {{1000000000000ULL, u"チョウ"}, {100000000ULL, u"オク"}, {10000ULL, u"マン"}};
    QString out;
    for (const Unit& u : units) {
        const int g = int(v / u.size);
        v %= u.size;
        if (!g)
            continue;
        QString part = groupReading(g);
        if (u.size == 1000000000000ULL)
            geminate(part, false); // イッチョウ, ハッチョウ, ジュッチョウ
        out += part + QString::fromUtf16(u.name);
    }
    if (v)
        out += groupReading(int(v));
    return out;
}

// ---- the reading dictionary -------------------------------------------------

struct Dictionary {
    // Entries by their first character, longest first.
    QHash<QChar, std::vector<std::pair<QString, QString>>> byFirst;
};

std::mutex g_dictLock;
QString g_dictPath; // empty: beside the executable
QString g_loadedPath;
QDateTime g_loadedTime;
qint64 g_loadedSize = -1;
bool g_loaded = false;
std::shared_ptr<const Dictionary> g_dict;

QString normalizedKey(const QString& s)
{
    return s.normalized(QString::NormalizationForm_KC).trimmed();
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
    QString path = g_dictPath;
    if (path.isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::applicationDirPath() + QStringLiteral("/tabrino-yomi.txt");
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
        dict->byFirst[it.key().front()].emplace_back(it.key(), it.value());
    for (auto& list : dict->byFirst)
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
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

    if (after.startsWith(u"丁目")) {
        geminate(out, false);
        out += u"チョウメ";
        if (usedCounter)
            *usedCounter = 2;
    } else if (after.startsWith(u"分") && !after.mid(1).startsWith(u"の")) {
        // 分 as minutes; "3分の1" is a fraction and keeps MeCab's ブン.
        const bool p = geminate(out, true) || out.endsWith(u"サン") || out.endsWith(u"ヨン")
                       || out.endsWith(u"ン");
        out += p ? u"プン" : u"フン";
        if (usedCounter)
            *usedCounter = 1;
    }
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
        // The stops of the sample routes. Single characters are left out:
        // they would match inside other words.
        {u"駅前"_s, u"エキマエ"_s},
        {u"本町一丁目"_s, u"ホンマチイッチョウメ"_s},
        {u"市役所前"_s, u"シヤクショマエ"_s},
        {u"中央公園"_s, u"チュウオウコウエン"_s},
        {u"県庁前"_s, u"ケンチョウマエ"_s},
        {u"大手町"_s, u"オオテマチ"_s},
        {u"日赤病院前"_s, u"ニッセキビョウインマエ"_s},
        {u"文化会館前"_s, u"ブンカカイカンマエ"_s},
        {u"桜町"_s, u"サクラマチ"_s},
        {u"東高校前"_s, u"ヒガシコウコウマエ"_s},
        {u"緑ヶ丘"_s, u"ミドリガオカ"_s},
        {u"運動公園入口"_s, u"ウンドウコウエンイリグチ"_s},
        {u"新田"_s, u"ニッタ"_s},
        {u"市民病院"_s, u"シミンビョウイン"_s},
        {u"中央バスターミナル"_s, u"チュウオウバスターミナル"_s},
        {u"市民センター"_s, u"シミンセンター"_s},
        {u"北口"_s, u"キタグチ"_s},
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
        {u"ひばりが丘"_s, u"ヒバリガオカ"_s},
        {u"中町"_s, u"ナカマチ"_s},
        {u"西中学校前"_s, u"ニシチュウガッコウマエ"_s},
        {u"上野"_s, u"ウエノ"_s},
        {u"下野"_s, u"シモノ"_s},
        {u"農協前"_s, u"ノウキョウマエ"_s},
        {u"川原"_s, u"カワラ"_s},
        {u"大橋"_s, u"オオハシ"_s},
        {u"新田口"_s, u"ニッタグチ"_s},
        {u"平沢"_s, u"ヒラサワ"_s},
        {u"温泉入口"_s, u"オンセンイリグチ"_s},
        {u"山口"_s, u"ヤマグチ"_s},
        {u"上山口"_s, u"カミヤマグチ"_s},
        {u"峠下"_s, u"トウゲシタ"_s},
        {u"高原"_s, u"コウゲン"_s},
        {u"図書館"_s, u"トショカン"_s},
        {u"福祉会館"_s, u"フクシカイカン"_s},
        {u"城山団地"_s, u"シロヤマダンチ"_s},
        {u"保健センター"_s, u"ホケンセンター"_s},
    };
    return words;
}

QString speech::dictionaryFile()
{
    std::lock_guard lock(g_dictLock);
    if (!g_dictPath.isEmpty() || !QCoreApplication::instance())
        return g_dictPath;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tabrino-yomi.txt");
}

void speech::setDictionaryFile(const QString& path)
{
    std::lock_guard lock(g_dictLock);
    g_dictPath = path;
    g_loaded = false;
}

QString speech::reading(const QString& text)
{
    if (!readerAvailable())
        return {};
    // NFKC makes full-width digits and letters plain, half-width kana full.
    const QString t = text.normalized(QString::NormalizationForm_KC);
    const std::shared_ptr<const Dictionary> dict = dictionary();
    QString out(QLatin1String(""));
    QString chunk;
    auto flush = [&] {
        if (!chunk.isEmpty())
            out += mecabReading(chunk);
        chunk.clear();
    };
    qsizetype i = 0;
    while (i < t.size()) {
        const QStringView rest = QStringView(t).mid(i);
        bool matched = false;
        if (auto it = dict->byFirst.constFind(t[i]); it != dict->byFirst.cend()) {
            for (const auto& [word, yomi] : *it) {
                if (rest.startsWith(word)) {
                    flush();
                    out += yomi;
                    i += word.size();
                    matched = true;
                    break;
                }
            }
        }
        if (matched)
            continue;
        if (t[i].isSpace()) {
            // Spaces part words (a pause); MeCab would lose the one next to a
            // dictionary word or a number.
            flush();
            if (!out.isEmpty() && !out.endsWith(u' '))
                out += u' ';
            ++i;
            continue;
        }
        if (isAsciiDigit(t[i])) {
            flush();
            const qsizetype len = numberLength(rest);
            int counter = 0;
            out += numberReading(rest.left(len), rest.mid(len), &counter);
            i += len + counter;
            continue;
        }
        chunk += t[i];
        ++i;
    }
    flush();
    if (out.endsWith(u' '))
        out.chop(1);
    return out;
}
