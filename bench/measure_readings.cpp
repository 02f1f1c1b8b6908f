// SPDX-License-Identifier: GPL-3.0-or-later
// How many real names the announcements read right: station names and town
// names with their published readings (bench/data/, see its README), each
// spoken as the route's stop in "次は、Xです。", and each town name again
// with the suffixes bus stops add to a place (X駅前, X二丁目, X入口, X営業所).
// Long vowels and ヂ/ジ, ヅ/ズ count as equal (speech::soundForm).
//
//   measure_readings [--hold-out] [--misses]
// --hold-out leaves every evaluated name out of the place-name lexicon, so the
// figure is that of names the lexicon does not hold (read from their parts,
// MeCab and KANJIDIC); --misses lists the names read wrong.
#include "sound/PlaceNameLexicon.h"
#include "sound/SpeechText.h"
#include "sound/SpeechEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QStringList>

#include <cstdio>

#ifndef TABRINO_SOURCE_DIR
#define TABRINO_SOURCE_DIR "."
#endif

namespace {

struct Name {
    QString written, kana;
};

std::vector<Name> readList(const QString& path)
{
    std::vector<Name> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('\t');
        if (parts.size() == 2 && !line.startsWith('#'))
            out.push_back({QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1])});
    }
    return out;
}

bool readsRight(const QString& stop, const QString& kana)
{
    speech::setStopNames({stop});
    const QString said = speech::reading(QStringLiteral("次は、%1です。").arg(stop));
    return speech::soundForm(said) == speech::soundForm(QStringLiteral("ツギワ、%1デス。").arg(kana));
}

double measure(const char* label, const std::vector<Name>& names, const std::vector<std::pair<QString, QString>>& suffixes,
               bool misses)
{
    int right = 0, total = 0;
    for (const Name& n : names) {
        for (const auto& [suffix, kana] : suffixes) {
            ++total;
            if (readsRight(n.written + suffix, speech::soundForm(n.kana) + kana))
                ++right;
            else if (misses)
                std::printf("  x %s\t%s\t%s\n", qUtf8Printable(n.written + suffix), qUtf8Printable(n.kana + kana),
                            qUtf8Printable(speech::stopNameReading(n.written + suffix)));
        }
    }
    const double share = total ? 100.0 * right / total : 0;
    std::printf("%-34s %5d / %5d  %5.1f %%\n", label, right, total, share);
    return share;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool holdOut = args.contains(QStringLiteral("--hold-out"));
    const bool misses = args.contains(QStringLiteral("--misses"));
    const QString dir = QStringLiteral(TABRINO_SOURCE_DIR "/bench/data/");
    const std::vector<Name> stations = readList(dir + QStringLiteral("stations.tsv"));
    const std::vector<Name> places = readList(dir + QStringLiteral("places.tsv"));
    if (stations.empty() || places.empty() || !speech::readerAvailable()) {
        std::fprintf(stderr, "measure_readings: no data in %s, or MeCab does not start\n", qUtf8Printable(dir));
        return 1;
    }
    if (holdOut) {
        QSet<QString> out;
        for (const auto* list : {&stations, &places})
            for (const Name& n : *list)
                out.insert(n.written);
        placenames::setFiles({}, {}, out);
    }
    std::printf("lexicon: %lld names (%s)%s\n", static_cast<long long>(placenames::size()),
                qUtf8Printable(placenames::files().join(QStringLiteral(", "))),
                holdOut ? ", every evaluated name held out" : "");
    measure("station names", stations, {{QString(), QString()}}, misses);
    measure("place names", places, {{QString(), QString()}}, misses);
    measure("place name + common suffix", places,
            {{QStringLiteral("駅前"), QStringLiteral("エキマエ")},
             {QStringLiteral("二丁目"), QStringLiteral("ニチョオメ")},
             {QStringLiteral("入口"), QStringLiteral("イリグチ")},
             {QStringLiteral("営業所"), QStringLiteral("エエギョオショ")}},
            misses);
    return 0;
}
