// SPDX-License-Identifier: GPL-3.0-or-later
// How many real names the announcements read right: station names and town
// names with their published readings (bench/data/, see its README), each
// spoken as the route's stop in "次は、Xです。", and each town name again
// with the suffixes bus stops add to a place (X駅前, X二丁目, X入口, X営業所),
// and with others that MeCab may read together with the name's end (X前, X口).
// Long vowels and ヂ/ジ, ヅ/ズ count as equal (speech::soundForm).
//
//   measure_readings [--by-route] [--hold-out] [--misses]
// --by-route hands the route's stop names over as a route does: the towns of
// one city together (their third column), so the reader knows the region;
// without it each name is a route of its own. --hold-out leaves every evaluated name out of the place-name lexicon, so the
// figure is that of names the lexicon does not hold (read from their parts,
// MeCab and KANJIDIC); --misses lists the names read wrong.
#include "sound/PlaceNameLexicon.h"
#include "sound/SpeechText.h"
#include "sound/SpeechEngine.h"

#include "ReadingNames.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace {

using readingnames::Name;

bool g_byRoute = false;

bool readsRight(const QString& stop, const QString& kana)
{
    const QString said = speech::reading(QStringLiteral("次は、%1です。").arg(stop));
    return speech::soundForm(said) == speech::soundForm(QStringLiteral("ツギワ、%1デス。").arg(kana));
}

double measure(const char* label, const std::vector<Name>& names, const std::vector<std::pair<QString, QString>>& suffixes,
               bool misses)
{
    int right = 0, total = 0;
    for (const auto& [suffix, kana] : suffixes) {
        // The route: the names of one city, or the name alone.
        QHash<QString, QStringList> routes;
        if (g_byRoute)
            for (const Name& n : names)
                routes[n.city] << n.written + suffix;
        QStringList route;
        for (const Name& n : names) {
            const QStringList stops = g_byRoute && !n.city.isEmpty() ? routes.value(n.city) : QStringList{n.written + suffix};
            if (stops != route)
                speech::setStopNames(route = stops);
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
    g_byRoute = args.contains(QStringLiteral("--by-route"));
    const QString dir = readingnames::dataFolder();
    const std::vector<Name> stations = readingnames::readList(QStringLiteral("stations.tsv"));
    const std::vector<Name> places = readingnames::readList(QStringLiteral("places.tsv"));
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
    if (g_byRoute)
        std::printf("towns read as the stops of a route in their city\n");
    measure("station names", stations, {{QString(), QString()}}, misses);
    measure("place names", places, {{QString(), QString()}}, misses);
    measure("place name + common suffix", places,
            {{QStringLiteral("駅前"), QStringLiteral("エキマエ")},
             {QStringLiteral("二丁目"), QStringLiteral("ニチョオメ")},
             {QStringLiteral("入口"), QStringLiteral("イリグチ")},
             {QStringLiteral("営業所"), QStringLiteral("エエギョオショ")}},
            misses);
    // Suffixes MeCab may join to the name's last kanji (墨名前 墨|名前).
    measure("place name + other stop suffixes", places,
            {{QStringLiteral("前"), QStringLiteral("マエ")},
             {QStringLiteral("口"), QStringLiteral("グチ")},
             {QStringLiteral("東口"), QStringLiteral("ヒガシグチ")},
             {QStringLiteral("市役所"), QStringLiteral("シヤクショ")},
             {QStringLiteral("三丁目"), QStringLiteral("サンチョオメ")},
             {QStringLiteral("団地"), QStringLiteral("ダンチ")},
             {QStringLiteral("小学校前"), QStringLiteral("ショオガッコオマエ")},
             {QStringLiteral("公民館"), QStringLiteral("コオミンカン")}},
            misses);
    return 0;
}
