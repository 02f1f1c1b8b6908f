// SPDX-License-Identifier: GPL-3.0-or-later
// A very long announcement through the real engine (MeCab, espeak-ng and the
// GStreamer pipeline, headless into the real-time sink), measured by the
// process's resident memory: the synthesis keeps only a few seconds ahead of
// the playback, and ■ gives back what the entry took.
#include "EventWait.h"

#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <malloc.h>

using namespace Qt::StringLiterals;

namespace {

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const char* key)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The resident size of what the process holds: what its allocator keeps free
// (an arena a busy worker thread made, say) handed back first, so that a
// loaded machine's allocation pattern does not read as memory kept.
long heldKiB()
{
    malloc_trim(0);
    return statusKiB("VmRSS");
}

// From now on VmHWM is the peak from here.
bool resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// About `size` characters of announcements, sentence after sentence.
QString repeated(const QStringList& sentences, qsizetype size)
{
    QString out;
    out.reserve(size + 100);
    for (qsizetype i = 0; out.size() < size; ++i)
        out += sentences[i % sentences.size()];
    return out;
}

const QStringList kSentences = {
    u"ご乗車ありがとうございます。"_s,
    u"このバスは、市民病院前、中央駅経由、営業所行きです。"_s,
    u"次は、市役所前です。"_s,
    u"お降りの方は、お知らせください。"_s,
    u"運賃は、整理券の番号の運賃表示器でお確かめください。"_s,
    u"バスが停まってから、席をお立ちください。"_s,
    u"両替は、停車中にお願いいたします。"_s,
    u"車内では、携帯電話はマナーモードに設定のうえ、通話はご遠慮ください。"_s,
};

// The same words without a mark between them: one sentence of the whole entry.
QStringList withoutMarks(QStringList sentences)
{
    for (QString& s : sentences)
        s.remove(u'、').remove(u'。');
    return sentences;
}

constexpr qsizetype kEntrySize = 100000;

class LongEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef TABRINO_SANITIZED
        GTEST_SKIP() << "the sanitizers keep freed memory aside on purpose";
#endif
        ASSERT_TRUE(dir.isValid());
        speech::setDictionaryFile(dir.filePath(u"tabrino-yomi.txt"_s));
        speech::setVoiceSettingsFile(dir.filePath(u"tabrino-speech.ini"_s));
        speech::EngineProbe probe;
        probe.samplesQueued = [this](const char*, qsizetype bytes) { queued += bytes; };
        probe.samplesPlayed = [this](const char*, qsizetype bytes) { played += bytes; };
        speech::setEngineProbe(probe);
        engine = speech::createEngine();
        ASSERT_NE(engine, nullptr);
        rate = speech::voiceRate();
        ASSERT_GT(rate, 0);
    }
    void TearDown() override
    {
        engine.reset();
        speech::setEngineProbe({});
        speech::setDictionaryFile(QString());
        speech::setVoiceSettingsFile(QString());
    }
    double seconds(qint64 bytes) const { return double(bytes) / 2 / rate; }
    // Speaks a short text to its end: whatever the worker had before it has ended.
    void speakToTheEnd(const QString& text)
    {
        engine->speak(text);
        ASSERT_TRUE(waitFor([this] { return engine->status() != 1; }, 120000)); // a bound only
        ASSERT_EQ(engine->status(), 0);
    }

    QTemporaryDir dir;
    std::atomic<qint64> queued{0}, played{0};
    std::unique_ptr<SpeechEngine> engine;
    int rate = 0;
};

TEST_F(LongEntryTest, PlaysInBoundedMemoryAndStopGivesTheMemoryBack)
{
    struct Case {
        const char* what;
        QString entry;
    };
    const Case cases[] = {
        {"sentences", repeated(kSentences, kEntrySize)},
        {"the same entry again", repeated(kSentences, kEntrySize)},
        {"one sentence without marks", repeated(withoutMarks(kSentences), kEntrySize)},
    };
    // What any first announcement brings into memory (MeCab's dictionary pages
    // for these words, the voice, a pipeline) is in before the start is taken.
    speech::reading(kSentences.join(QString()));
    speech::reading(withoutMarks(kSentences).join(QString()));
    speakToTheEnd(u"駅前"_s);
    const long startKiB = heldKiB();
    ASSERT_GT(startKiB, 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(c.entry.size(), kEntrySize);
        ASSERT_TRUE(resetPeak());
        queued = 0;
        played = 0;
        engine->speak(c.entry);
        // Some seconds of it heard, or the synthesis far ahead of them.
        const qint64 heard = qint64(rate) * 2 * 4;
        const qint64 runaway = qint64(rate) * 2 * 1800;
        ASSERT_TRUE(waitFor([&] { return played >= heard || queued - played >= runaway; }, 600000)); // a bound only
        EXPECT_EQ(engine->status(), 1);
        const double ahead = seconds(queued - played);
        const long peakKiB = statusKiB("VmHWM");

        engine->stop(); // ■
        EXPECT_EQ(engine->status(), 0);
        speakToTheEnd(u"駅前"_s);
        const long afterKiB = heldKiB();

        EXPECT_LT(ahead, 30.0) << "seconds synthesized ahead of the playback";
        EXPECT_LT(peakKiB - startKiB, 16 * 1024) << "peak " << peakKiB << " KiB, start " << startKiB << " KiB";
        EXPECT_LT(afterKiB - startKiB, 8 * 1024) << "after ■ " << afterKiB << " KiB, start " << startKiB << " KiB";
    }
}

} // namespace
