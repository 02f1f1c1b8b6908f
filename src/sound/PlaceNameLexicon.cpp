// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/PlaceNameLexicon.h"

#include "core/FileRead.h"

#include <QHash>
#include <QList>

#include <iconv.h>

#include <algorithm>
#include <mutex>

namespace {

const char* const kNameFiles[] = {"/usr/share/skk/SKK-JISYO.station", "/usr/share/skk/SKK-JISYO.geo"};
const char kKanjiFile[] = "/usr/share/edict/kanjidic";

struct Lexicon {
    QHash<QString, QStringList> names;
    qsizetype longest = 0;
    QHash<char32_t, QString> kanji;
    QStringList files;
};

std::mutex g_lock;
QStringList g_nameFiles;
QString g_kanjiFile;
QSet<QString> g_heldOut;
std::unique_ptr<Lexicon> g_lexicon;

// Both dictionaries are EUC-JP; an undecodable byte drops only its line.
QString fromEucJp(const QByteArray& bytes)
{
    iconv_t cd = iconv_open("UTF-8", "EUC-JP");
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

// "よみ /候補;注/候補/": each candidate, as written, gets the reading.
void readSkk(const QString& text, Lexicon& lex)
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
            if (word.size() < 2 || word.startsWith(u'(') || g_heldOut.contains(word.toString()))
                continue;
            QStringList& list = lex.names[word.toString()];
            if (!list.contains(reading))
                list.append(reading);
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
        readSkk(fromEucJp(file.bytes), *lex);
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

} // namespace

QStringList placenames::readings(QStringView name)
{
    std::lock_guard lock(g_lock);
    return lexicon().names.value(name.toString());
}

qsizetype placenames::longestAt(QStringView text)
{
    std::lock_guard lock(g_lock);
    const Lexicon& lex = lexicon();
    for (qsizetype n = std::min(text.size(), lex.longest); n >= 2; --n)
        if (lex.names.contains(text.left(n).toString()))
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

void placenames::setFiles(const QStringList& nameFiles, const QString& kanjiFile, const QSet<QString>& heldOut)
{
    std::lock_guard lock(g_lock);
    g_nameFiles = nameFiles;
    g_kanjiFile = kanjiFile;
    g_heldOut = heldOut;
    g_lexicon.reset();
}
