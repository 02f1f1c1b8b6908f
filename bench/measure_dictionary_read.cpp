// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a long text against a very large reading dictionary: a generated
// tabrino-yomi.txt of 1,500,000 entries that all begin with 市 (市 and three
// kanji), and an announcement text of 9,000 characters full of words that
// begin with 市. Prints the time of the dictionary's first read (the file
// read and indexed) and of reading the text with it, against the same text
// with a dictionary of ten entries. The target: the large dictionary reads the
// text within twice the time of the small one (plus 50 ms); exits 1 when missed.
//
// usage: measure_dictionary_read [entries]   (default 1500000)
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// Entry i: 市 and three kanji that spell i, read シ and three kana.
QByteArray generated(int entries)
{
    static const char16_t kana[] = u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワ";
    const int nKana = int(std::size(kana)) - 1;
    QByteArray out;
    out.reserve(qsizetype(entries) * 26);
    for (int i = 0; i < entries; ++i) {
        QString word = QStringLiteral("市");
        QString yomi = QStringLiteral("シ");
        for (int n = i, d = 0; d < 3; ++d, n /= 120) {
            word += QChar(char16_t(0x5000 + n % 120));
            yomi += QChar(kana[(n + d) % nKana]);
        }
        out += word.toUtf8() + ',' + yomi.toUtf8() + '\n';
    }
    return out;
}

QString text(qsizetype size)
{
    const QString sentences[] = {
        QStringLiteral("次は、市役所前です。"),
        QStringLiteral("このバスは、市民病院前、市立図書館経由、市営球場行きです。"),
        QStringLiteral("市内の運賃は、整理券の番号でお確かめください。"),
        QStringLiteral("お降りの方は、お知らせください。"),
    };
    QString out;
    for (size_t i = 0; out.size() < size; ++i)
        out += sentences[i % std::size(sentences)];
    return out.left(size);
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The time of speech::reading(t) in ms.
double readingMs(const QString& t, QString* kana = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    const QString k = speech::reading(t);
    if (kana)
        *kana = k;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 1500000;
    QTemporaryDir dir;
    if (!dir.isValid() || !speech::readerAvailable()) {
        std::fprintf(stderr, "MeCab or a temporary folder is missing\n");
        return 2;
    }
    const QString path = dir.filePath(QStringLiteral("tabrino-yomi.txt"));
    const QString t = text(9000);

    // The small dictionary first; MeCab's first words and the place names come
    // into memory with its first read.
    const QByteArray small = "市役所前,シヤクショマエ\n市民病院前,シミンビョウインマエ\n市立図書館,シリツトショカン\n"
                             "市営球場,シエイキュウジョウ\n市内,シナイ\n苔森,コケモリ\n下野,シモツケ\n"
                             "中町,ナカマチ\n上山口,カミヤマグチ\n葛飾,カツシカ\n";
    if (!write(path, small))
        return 2;
    speech::setDictionaryFile(path);
    readingMs(t);
    QString smallKana;
    const double smallMs = readingMs(t, &smallKana);

    const QByteArray large = small + generated(entries);
    if (!write(path, large))
        return 2;
    QElapsedTimer timer;
    timer.start();
    speech::reading(QStringLiteral("市")); // reads and indexes the new file
    const double loadMs = double(timer.nsecsElapsed()) / 1e6;
    QString largeKana;
    const double largeMs = readingMs(t, &largeKana);

    std::printf("dictionary: %d generated entries beginning with 市 (%.1f MB), text: %lld characters\n", entries,
                double(large.size()) / 1e6, static_cast<long long>(t.size()));
    std::printf("first read of the large dictionary: %.0f ms\n", loadMs);
    std::printf("reading the text, 10-entry dictionary: %.0f ms\n", smallMs);
    std::printf("reading the text, large dictionary:    %.0f ms\n", largeMs);
    if (largeKana != smallKana) {
        std::printf("the readings differ: the generated entries should not match this text\n");
        return 1;
    }
    const bool ok = largeMs <= 2 * smallMs + 50;
    std::printf("%s: within twice the small dictionary's time (plus 50 ms)\n", ok ? "met" : "MISSED");
    return ok ? 0 : 1;
}
