// SPDX-License-Identifier: GPL-3.0-or-later
// How many real stop names (bench/data/, see its README) are read differently
// in different announcements: each name alone, and inside 次は、Xです。,
// このバスは、X行きです。 and Xで降りる方はお知らせください。. Read as plain
// text, MeCab reads a name by its neighbours (立花 リッカ before です,
// タチバナ before 行き); read as the route's stop, each name is one unit.
//
//   measure_stop_sentences [--list]
// --list names the names read differently as plain text.
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"

#include "ReadingNames.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// The sentences, and the kana around the name in each (行き as ユキ or イキ).
struct Sentence {
    const char16_t* text;
    const char16_t* before;
    std::vector<const char16_t*> after;
};
const Sentence kSentences[] = {
    {u"次は、%1です。", u"ツギワ、", {u"デス。"}},
    {u"このバスは、%1行きです。", u"コノバスワ、", {u"ユキデス。", u"イキデス。"}},
    {u"%1で降りる方はお知らせください。", u"", {u"デオリルカタワオシラセクダサイ。"}},
};

// The name's kana in the sentence's, or a null string where the kana around
// it is not the sentence's own (MeCab read a word across the name's end).
QString nameIn(const Sentence& s, const QString& name)
{
    const QString said = speech::soundForm(speech::reading(QString::fromUtf16(s.text).arg(name)));
    const QString before = speech::soundForm(QString::fromUtf16(s.before));
    for (const char16_t* a : s.after) {
        const QString after = speech::soundForm(QString::fromUtf16(a));
        if (said.startsWith(before) && said.endsWith(after) && said.size() >= before.size() + after.size())
            return said.mid(before.size(), said.size() - before.size() - after.size());
    }
    return {};
}

// Whether a sentence says `name` other than it is said alone; `how` gets the
// sentences' kana that differ.
bool changesWithSentence(const QString& name, QString* how)
{
    // As plain text, the name is MeCab's alone; as the route's stop, its unit.
    const QString alone = speech::soundForm(speech::reading(name));
    bool changes = false;
    for (const Sentence& s : kSentences) {
        if (nameIn(s, name) != alone) {
            changes = true;
            *how += QStringLiteral(" %1").arg(speech::reading(QString::fromUtf16(s.text).arg(name)));
        }
    }
    return changes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool list = app.arguments().contains(QStringLiteral("--list"));
    std::vector<readingnames::Name> names = readingnames::readList(QStringLiteral("stations.tsv"));
    const std::vector<readingnames::Name> places = readingnames::readList(QStringLiteral("places.tsv"));
    names.insert(names.end(), places.begin(), places.end());
    if (names.empty() || !speech::readerAvailable()) {
        std::fprintf(stderr, "measure_stop_sentences: no data in %s, or MeCab does not start\n",
                     qUtf8Printable(readingnames::dataFolder()));
        return 1;
    }
    int plain = 0, asStop = 0;
    for (const readingnames::Name& n : names) {
        QString how;
        speech::setStopNames({});
        if (changesWithSentence(n.written, &how)) {
            ++plain;
            if (list)
                std::printf("  %s\t%s\t%s\n", qUtf8Printable(n.written), qUtf8Printable(speech::reading(n.written)),
                            qUtf8Printable(how.trimmed()));
        }
        speech::setStopNames({n.written});
        if (changesWithSentence(n.written, &how))
            ++asStop;
    }
    speech::setStopNames({});
    std::printf("names read differently in %zu sentences, as plain text: %4d / %zu\n", std::size(kSentences), plain,
                names.size());
    std::printf("names read differently in %zu sentences, as the stops:   %4d / %zu\n", std::size(kSentences), asStop,
                names.size());
    return 0;
}
