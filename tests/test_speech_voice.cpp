// SPDX-License-Identifier: GPL-3.0-or-later
// The voice and pace of the announcements, measured on real espeak-ng samples:
// the choice of voice and its file, the pauses between clauses, and the engine
// playing a long entry while the rest of it is still being synthesized.
#include "EventWait.h"

#include "platform/Modal.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtEndian>
#include <espeak-ng/speak_lib.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::string u8(const QString& s)
{
    return s.toStdString();
}

std::vector<qint16> samplesOf(const QByteArray& pcm)
{
    std::vector<qint16> s(size_t(pcm.size() / 2));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
    return s;
}

// The voice's fundamental: the median over voiced 30 ms frames of the lag with
// the strongest autocorrelation between 70 and 400 Hz.
double medianPitchHz(const QByteArray& pcm, int rate)
{
    const std::vector<qint16> s = samplesOf(pcm);
    const size_t frame = size_t(rate * 30 / 1000);
    const int minLag = rate / 400, maxLag = rate / 70;
    double loudest = 0;
    for (size_t at = 0; at + frame <= s.size(); at += frame) {
        double e = 0;
        for (size_t i = at; i < at + frame; ++i)
            e += double(s[i]) * s[i];
        loudest = std::max(loudest, e);
    }
    std::vector<double> found;
    for (size_t at = 0; at + frame + size_t(maxLag) <= s.size(); at += frame) {
        double e = 0;
        for (size_t i = at; i < at + frame; ++i)
            e += double(s[i]) * s[i];
        if (e < loudest * 0.1)
            continue;
        double best = 0;
        int bestLag = 0;
        for (int lag = minLag; lag <= maxLag; ++lag) {
            double c = 0, e2 = 0;
            for (size_t i = at; i < at + frame; ++i) {
                c += double(s[i]) * s[i + size_t(lag)];
                e2 += double(s[i + size_t(lag)]) * s[i + size_t(lag)];
            }
            const double r = c / std::sqrt(e * e2 + 1);
            if (r > best) {
                best = r;
                bestLag = lag;
            }
        }
        if (best > 0.6)
            found.push_back(double(rate) / bestLag);
    }
    if (found.empty())
        return 0;
    std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
    return found[found.size() / 2];
}

// The silent stretches inside the sound (not before or after it), in seconds:
// runs of 10 ms frames more than 40 dB below the loudest frame, of 0.12 s or
// more (espeak-ng's stops and word gaps are shorter).
std::vector<double> innerSilences(const QByteArray& pcm, int rate)
{
    const std::vector<qint16> s = samplesOf(pcm);
    const size_t frame = size_t(rate / 100);
    std::vector<double> energy;
    for (size_t at = 0; at + frame <= s.size(); at += frame) {
        double e = 0;
        for (size_t i = at; i < at + frame; ++i)
            e += double(s[i]) * s[i];
        energy.push_back(e / double(frame));
    }
    const double loudest = energy.empty() ? 0 : *std::max_element(energy.begin(), energy.end());
    std::vector<double> runs;
    size_t quiet = 0;
    bool heard = false;
    for (double e : energy) {
        if (e < loudest * 1e-4) {
            ++quiet;
            continue;
        }
        if (heard && quiet * 10 >= 120)
            runs.push_back(double(quiet) / 100.0);
        heard = true;
        quiet = 0;
    }
    return runs;
}

// Seconds of sound from its first loud frame to its last.
double soundingSeconds(const QByteArray& pcm, int rate)
{
    const std::vector<qint16> s = samplesOf(pcm);
    int peak = 0;
    for (qint16 v : s)
        peak = std::max(peak, std::abs(int(v)));
    size_t first = 0, last = s.size();
    while (first < s.size() && std::abs(int(s[first])) < peak / 100)
        ++first;
    while (last > first && std::abs(int(s[last - 1])) < peak / 100)
        --last;
    return double(last - first) / rate;
}

int morae(const QString& kana)
{
    int n = 0;
    for (QChar c : kana)
        n += QStringView(u"ャュョァィゥェォヮ").contains(c) ? 0 : 1;
    return n;
}

// Keeps the user's files out of the way.
class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(speech::voiceAvailable());
        speech::setDictionaryFile(dir.filePath(u"tabrino-yomi.txt"_s));
        speech::setVoiceSettingsFile(iniPath());
    }
    void TearDown() override
    {
        modal::clearResponder();
        speech::setDictionaryFile(QString());
        speech::setVoiceSettingsFile(QString());
    }
    QString iniPath() const { return dir.filePath(u"tabrino-speech.ini"_s); }
    void writeIni(const QByteArray& bytes)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readIni() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

const QString kDefault = QString::fromLatin1(speech::kDefaultVoice);

// ---- the choice of voice ---------------------------------------------------------

TEST_F(VoiceTest, ChoicesAreThePlainJapaneseVoiceAndEspeakVariants)
{
    const std::vector<speech::VoiceChoice> choices = speech::voiceChoices();
    ASSERT_GT(choices.size(), 10u);
    EXPECT_EQ(choices.front().name, u"ja");
    EXPECT_EQ(choices.front().label, u"標準");
    auto at = [&choices](const QString& name) {
        return std::find_if(choices.begin(), choices.end(), [&name](const auto& c) { return c.name == name; });
    };
    struct Want {
        QString name, label;
    };
    for (const Want& w : {Want{u"ja+f1"_s, u"女声1"_s}, Want{u"ja+f4"_s, u"女声4"_s}, Want{u"ja+f5"_s, u"女声5"_s},
                          Want{u"ja+m1"_s, u"男声1"_s}, Want{u"ja+klatt"_s, u"klatt"_s}}) {
        SCOPED_TRACE(u8(w.name));
        ASSERT_NE(at(w.name), choices.end());
        EXPECT_EQ(at(w.name)->label, w.label);
    }
    EXPECT_LT(at(u"ja+f5"_s), at(u"ja+m1"_s)) << "female variants come first";
    EXPECT_LT(at(u"ja+m1"_s), at(u"ja+klatt"_s));
    EXPECT_NE(at(kDefault), choices.end());
    EXPECT_EQ(speech::VoiceSettings().voice, kDefault);
    for (size_t i = 0; i < choices.size(); ++i)
        for (size_t j = i + 1; j < choices.size(); ++j)
            EXPECT_NE(choices[i].name, choices[j].name);
}

TEST_F(VoiceTest, FileKeepsTheVoiceBesideTheOtherKeys)
{
    struct Case {
        const char* file;
        QString voice;
        speech::VoiceSettings rest;
    };
    const Case cases[] = {
        // A file from before the choice: its values stay, the voice is the default.
        {"[Voice]\nPitch=60\nRate=200\nVolume=90\n", kDefault, {200, 60, 90}},
        {"[Voice]\r\nPitch=60\r\nRate=200\r\nVolume=90\r\nVoice=ja+m3\r\n", u"ja+m3"_s, {200, 60, 90}},
        {"[Voice]\nVoice=ja\n", u"ja"_s, {}},
        {"[Voice]\nVoice = ja+klatt \n", u"ja+klatt"_s, {}},
        // Not a voice espeak-ng offers for Japanese: the default.
        {"[Voice]\nVoice=ja+nosuch\n", kDefault, {}},
        {"[Voice]\nVoice=en\n", kDefault, {}},
        {"[Voice]\nVoice=ja+f4/../../m1\n", kDefault, {}},
        {"[Voice]\nVoice=\n", kDefault, {}},
        {"[Other]\nVoice=ja+m1\n", kDefault, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeIni(c.file);
        speech::setVoiceSettingsFile(iniPath());
        const speech::VoiceSettings s = speech::voiceSettings();
        EXPECT_EQ(u8(s.voice), u8(c.voice));
        EXPECT_EQ(s.rate, c.rest.rate);
        EXPECT_EQ(s.pitch, c.rest.pitch);
        EXPECT_EQ(s.volume, c.rest.volume);
    }

    speech::VoiceSettings chosen{210, 40, 80, u"ja+m2"_s};
    ASSERT_TRUE(speech::setVoiceSettings(chosen));
    // The keys of before, as before, and the voice after them.
    EXPECT_EQ(readIni(), "[Voice]\nPitch=40\nRate=210\nVolume=80\nVoice=ja+m2\n");
    speech::setVoiceSettingsFile(iniPath());
    EXPECT_EQ(speech::voiceSettings(), chosen);

    // One that is not offered is kept as the default.
    ASSERT_TRUE(speech::setVoiceSettings({210, 40, 80, u"ja+nosuch"_s}));
    speech::setVoiceSettingsFile(iniPath());
    EXPECT_EQ(u8(speech::voiceSettings().voice), u8(kDefault));
}

TEST_F(VoiceTest, TheChosenVoiceIsTheOneThatSpeaks)
{
    const QString kana = u"ツギワ、シヤクショマエデス。"_s;
    auto pitchOf = [&kana](const QString& voice) {
        speech::VoiceSettings s;
        s.voice = voice;
        int rate = 0;
        const QByteArray pcm = speech::synthesizeKana(kana, s, &rate);
        EXPECT_FALSE(pcm.isEmpty()) << u8(voice);
        return medianPitchHz(pcm, rate);
    };
    const double female = pitchOf(kDefault);
    const double male = pitchOf(u"ja+m1"_s);
    const double plain = pitchOf(u"ja"_s);
    ASSERT_GT(male, 0);
    ASSERT_GT(plain, 0);
    EXPECT_GT(female, male * 1.4) << female << " Hz against " << male << " Hz";
    EXPECT_GT(female, plain * 1.3) << female << " Hz against " << plain << " Hz";
    // The voice is set again for every change, back and forth.
    EXPECT_NEAR(pitchOf(kDefault), female, female * 0.1);
    // One that is not offered speaks with the default.
    EXPECT_NEAR(pitchOf(u"ja+nosuch"_s), female, female * 0.1);
}

TEST_F(VoiceTest, AdjustDialogChoosesTheVoiceAndTriesIt)
{
    std::unique_ptr<SpeechEngine> engine = speech::createEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(speech::setVoiceSettings({200, 60, 90, u"ja+f2"_s}));
    QStringList labels;
    QString shown;
    int statusAfterTry = 0;
    modal::setResponder([&](QDialog* d) {
        ASSERT_EQ(d->objectName(), u"SpeechAdjust");
        for (auto* l : d->findChildren<QLabel*>())
            labels << l->text();
        auto* voice = d->findChild<QComboBox*>(u"voice"_s);
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(int(speech::voiceChoices().size()), voice->count());
        shown = voice->currentText();
        voice->setCurrentIndex(voice->findData(u"ja+m2"_s));
        d->findChild<QAbstractButton*>(u"try"_s)->click();
        statusAfterTry = engine->status();
        d->findChild<QAbstractButton*>(u"ok"_s)->click();
    });
    QWidget owner;
    engine->adjust(&owner, u"音声の調節"_s);
    EXPECT_TRUE(labels.contains(u"声の種類"_s));
    EXPECT_EQ(u8(shown), u8(u"女声2"_s)) << "the stored voice is the one shown";
    EXPECT_EQ(statusAfterTry, 1);
    EXPECT_EQ(speech::voiceSettings(), (speech::VoiceSettings{200, 60, 90, u"ja+m2"_s}));
    EXPECT_TRUE(readIni().contains("\nVoice=ja+m2\n"));
}

// ---- pace and pauses ---------------------------------------------------------------

TEST_F(VoiceTest, ClausesPauseAsAnnouncementsDo)
{
    constexpr double C = 0.4, P = 0.8;
    struct Case {
        QString text;
        std::vector<double> pauses;
    };
    const Case cases[] = {
        {u"次は、市役所前です。"_s, {C}},
        {u"次は、市役所前です。お降りの方は、お知らせください。"_s, {C, P, C}},
        {u"ご乗車ありがとうございます！このバスは市民病院行きです"_s, {P}},
        {u"どちらまで行きますか？市役所前です"_s, {P}},
        {u"駅前\n市役所前"_s, {P}},    // a line end
        {u"駅前,市役所前"_s, {C}},      // an ASCII comma
        {u"運賃は2,500円です。"_s, {}}, // a number's comma is no pause
        {u"駅前、、市役所前"_s, {C}},    // marks in a row make one pause
        {u"「駅前。」、市役所前"_s, {P}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.text));
        int rate = 0;
        const QByteArray pcm = speech::synthesize(c.text, &rate);
        ASSERT_GT(rate, 0);
        const std::vector<double> heard = innerSilences(pcm, rate);
        ASSERT_EQ(heard.size(), c.pauses.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            SCOPED_TRACE(i);
            if (c.pauses[i] == C) {
                EXPECT_GT(heard[i], 0.33);
                EXPECT_LT(heard[i], 0.55);
            } else {
                EXPECT_GT(heard[i], 0.70);
                EXPECT_LT(heard[i], 0.98);
            }
        }
    }
}

TEST_F(VoiceTest, PaceIsAboutSixMoraeASecondAndTheSpeedSettingRulesIt)
{
    const QString sentences[] = {u"ゴジョーシャアリガトーゴザイマス"_s, u"コノバスワシミンビョーインユキデス"_s,
                                 u"ツギワシヤクショマエデス"_s, u"オオリノカタワオシラセクダサイ"_s};
    double seconds = 0;
    int count = 0;
    for (const QString& kana : sentences) {
        int rate = 0;
        const QByteArray pcm = speech::synthesizeKana(kana, speech::VoiceSettings(), &rate);
        ASSERT_GT(rate, 0);
        seconds += soundingSeconds(pcm, rate);
        count += morae(kana);
    }
    EXPECT_NEAR(count / seconds, 6.0, 0.5);

    // Twice the default speed: the pauses shrink with the speech.
    speech::VoiceSettings fast;
    fast.rate = speech::VoiceSettings().rate * 2;
    int rate = 0;
    const QByteArray pcm = speech::synthesizeKana(u"ツギワ、シヤクショマエデス。オオリノカタワ"_s, fast, &rate);
    const std::vector<double> heard = innerSilences(pcm, rate);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[0], 0.2, 0.07);
    EXPECT_NEAR(heard[1], 0.4, 0.08);
}

TEST(SpeechClauses, CutAfterMarksAndKeepWhatFollowsThem)
{
    using speech::Pause;
    struct Case {
        QString text;
        Pause at;
        std::vector<std::pair<QString, Pause>> pieces;
    };
    const Case cases[] = {
        {u"ツギワ、エキマエ。"_s, Pause::Comma, {{u"ツギワ、"_s, Pause::Comma}, {u"エキマエ。"_s, Pause::Period}}},
        {u"次は、駅前。終点"_s, Pause::Period, {{u"次は、駅前。"_s, Pause::Period}, {u"終点"_s, Pause::None}}},
        {u"「駅前。」と、"_s, Pause::Comma, {{u"「駅前。」"_s, Pause::Period}, {u"と、"_s, Pause::Comma}}},
        {u"駅前、。市役所"_s, Pause::Comma, {{u"駅前、。"_s, Pause::Period}, {u"市役所"_s, Pause::None}}},
        {u"駅前\r\n市役所\n"_s, Pause::Period, {{u"駅前"_s, Pause::Period}, {u"市役所"_s, Pause::Period}}},
        {u"駅前。\r\n市役所"_s, Pause::Period, {{u"駅前。"_s, Pause::Period}, {u"市役所"_s, Pause::None}}},
        {u"本当？！はい"_s, Pause::Period, {{u"本当？！"_s, Pause::Period}, {u"はい"_s, Pause::None}}},
        {u"A, B"_s, Pause::Period, {{u"A, B"_s, Pause::None}}},
        {QString(), Pause::Comma, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.text));
        const std::vector<speech::Clause> got = speech::splitClauses(c.text, c.at);
        ASSERT_EQ(got.size(), c.pieces.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(u8(got[i].text), u8(c.pieces[i].first));
            EXPECT_EQ(int(got[i].after), int(c.pieces[i].second));
        }
    }
}

// ---- the engine streaming ----------------------------------------------------------

// What the engine hands on, seen through its probe.
class StreamTest : public VoiceTest {
protected:
    void SetUp() override
    {
        VoiceTest::SetUp();
        speech::EngineProbe probe;
        probe.samplesPlayed = [this](const char* pcm, qsizetype bytes) {
            std::lock_guard lock(mutex);
            played.append(pcm, bytes);
            changed.notify_all();
        };
        probe.samplesQueued = [this](const char* pcm, qsizetype bytes) {
            std::lock_guard lock(mutex);
            queued.back().append(pcm, bytes);
        };
        probe.sentenceStarts = [this](int sentence, int count) {
            std::unique_lock lock(mutex);
            queued.emplace_back();
            if (sentence == count - 1 && count > 1) {
                // Held here until the first sentence sounds (or for long enough to know it does not).
                changed.wait_for(lock, std::chrono::seconds(3), [this] { return !played.isEmpty(); });
                playedBeforeLast = !played.isEmpty();
                lastStarted = true;
            }
        };
        speech::setEngineProbe(probe);
        engine = speech::createEngine();
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override
    {
        engine.reset(); // no pipeline or worker left to call the probe
        speech::setEngineProbe({});
        VoiceTest::TearDown();
    }
    QByteArray playedSoFar()
    {
        std::lock_guard lock(mutex);
        return played;
    }
    void forget()
    {
        std::lock_guard lock(mutex);
        played.clear();
        queued.clear();
    }
    // A bound against a hang only, never a speed asked for: the first speak
    // queues behind the engine's warm-up (place names, MeCab, the voices), and
    // a loaded machine or a sanitizer build takes its time over both.
    static constexpr int kIdleGuardMs = 120000;
    bool idleWithin(int ms)
    {
        return waitFor([this] { return engine->status() != 1; }, ms) && engine->status() == 0;
    }

    std::mutex mutex;
    std::condition_variable changed;
    QByteArray played;
    std::vector<QByteArray> queued{1}; // per sentence, from its start
    bool playedBeforeLast = false;
    std::atomic<bool> lastStarted{false};
    std::unique_ptr<SpeechEngine> engine;
};

TEST_F(StreamTest, FirstSentenceSoundsBeforeTheLastIsSynthesized)
{
    engine->speak(u"ご乗車ありがとうございます。次は、市役所前です。お降りの方はお知らせください。"_s);
    EXPECT_EQ(engine->status(), 1);
    ASSERT_TRUE(waitFor([this] { return lastStarted.load(); }, 60000));
    EXPECT_TRUE(playedBeforeLast);
    EXPECT_EQ(engine->status(), 1);
    engine->stop();
    EXPECT_EQ(engine->status(), 0);
}

TEST_F(StreamTest, PlayedSamplesAreTheSentencesSynthesizedOneByOne)
{
    const QString sentences[] = {u"駅前。"_s, u"市役所。"_s, u"終点。"_s};
    engine->speak(sentences[0] + sentences[1] + sentences[2]);
    ASSERT_TRUE(idleWithin(kIdleGuardMs)) << "status " << engine->status();
    ASSERT_TRUE(lastStarted.load());
    std::lock_guard lock(mutex);
    // queued[0] is before the first sentence: nothing.
    ASSERT_EQ(queued.size(), std::size(sentences) + 1);
    EXPECT_TRUE(queued[0].isEmpty());
    QByteArray all;
    for (const QByteArray& q : queued)
        all += q;
    EXPECT_EQ(played.size(), all.size());
    EXPECT_TRUE(played == all) << "the pipeline got other samples than the synthesis made";

    // Each sentence as espeak-ng says it alone (its output varies by a few
    // samples from run to run), after the pause that ends the one before.
    const int rate = speech::voiceRate();
    const qsizetype pause = 2 * speech::pauseSamples(speech::Pause::Period, speech::VoiceSettings().rate, rate);
    for (size_t i = 0; i < std::size(sentences); ++i) {
        SCOPED_TRACE(u8(sentences[i]));
        int r = 0;
        const QByteArray alone = speech::synthesizeKana(speech::reading(sentences[i]), speech::VoiceSettings(), &r);
        const QByteArray& got = queued[i + 1];
        const qsizetype before = i == 0 ? 0 : pause;
        ASSERT_GT(got.size(), before);
        EXPECT_TRUE(std::all_of(got.begin(), got.begin() + before, [](char b) { return b == 0; }));
        EXPECT_NEAR(double(got.size() - before), double(alone.size()), alone.size() * 0.02);
    }
}

TEST_F(StreamTest, StopOrANewSpeakEndsTheLongEntryAtOnce)
{
    QString entry;
    while (entry.size() < 2600)
        entry += u"このバスは、市民病院前、中央駅経由、営業所行きです。お降りの方は、お知らせください。"_s;
    engine->speak(entry);
    ASSERT_TRUE(waitFor([this] { return !playedSoFar().isEmpty(); }, 60000)); // a bound only
    engine->stop();
    EXPECT_EQ(engine->status(), 0);
    auto queuedBytes = [this] {
        std::lock_guard lock(mutex);
        qsizetype n = 0;
        for (const QByteArray& q : queued)
            n += q.size();
        return n;
    };
    const qsizetype afterStop = queuedBytes();
    const qsizetype playedAfterStop = playedSoFar().size();
    QThread::msleep(300);
    // A chunk the worker was handing over as stop() ran may still be counted
    // (it goes into the torn-down pipeline and is never heard); nothing after it.
    const qsizetype settled = queuedBytes();
    EXPECT_LE(settled - afterStop, qsizetype(speech::voiceRate()) * 2 / 2) << "the synthesis went on";
    EXPECT_EQ(playedSoFar().size(), playedAfterStop) << "the playback went on";
    QThread::msleep(300);
    EXPECT_EQ(queuedBytes(), settled) << "the synthesis went on";
    EXPECT_LT(afterStop, qsizetype(speech::voiceRate()) * 2 * 60) << "the whole entry was synthesized first";

    // A new speak in the middle: only its own samples play.
    engine->speak(entry);
    ASSERT_TRUE(waitFor([this] { return !playedSoFar().isEmpty(); }, 60000)); // a bound only
    forget();
    engine->speak(u"駅前"_s);
    ASSERT_TRUE(idleWithin(kIdleGuardMs));
    int rate = 0;
    const QByteArray alone = speech::synthesize(u"駅前"_s, &rate);
    EXPECT_NEAR(double(playedSoFar().size()), double(alone.size()), alone.size() * 0.05);
}

} // namespace

// ---- the Japanese voice never switches to English ------------------------------

namespace {

// espeak-ng's phonemes for the text as the voice in use would say it; "(en)"
// marks where it switches to English (and spells what follows letter by letter).
QString phonemesOf(const QString& text)
{
    using ToPhonemes = const char* (*)(const void**, int, int);
    void* lib = dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_NOLOAD);
    auto toPhonemes = lib ? reinterpret_cast<ToPhonemes>(dlsym(lib, "espeak_TextToPhonemes")) : nullptr;
    if (!toPhonemes)
        return u"(no espeak-ng)"_s;
    const QByteArray utf8 = text.toUtf8();
    const void* at = utf8.constData();
    QString out;
    while (at)
        out += QString::fromUtf8(toPhonemes(&at, espeakCHARS_UTF8, 0)) + u'|';
    return out;
}

} // namespace

TEST(JapaneseVoice, NoTextMakesTheVoiceSwitchToEnglish)
{
    if (!speech::voiceAvailable() || !speech::readerAvailable())
        GTEST_SKIP() << "espeak-ng's Japanese voice or MeCab is not installed";
    // Raw, these switch: the check below can fail.
    EXPECT_TRUE(phonemesOf(u"ICカード"_s).contains(u"(en)")) << u8(phonemesOf(u"ICカード"_s));
    EXPECT_TRUE(phonemesOf(u"狐ヶ崎"_s).contains(u"(en)"));
    const QString texts[] = {
        u"交通系ICカードをご利用の方は、カードをタッチしてください。"_s,
        u"次は、JR線乗り換えです。"_s,
        u"次は、Ａ棟前です。"_s,
        u"次は、ＮＨＫ前です。"_s,
        u"次は、nhk前です。"_s,
        u"次は、図書館・資料館です。"_s,
        u"次は、狐ヶ崎です。"_s,
        u"次は、井土ヶ谷です。"_s,
        u"次は、松ケ崎です。"_s,
        u"3ヶ月定期券"_s,
        u"次は、ｼﾐﾝﾋﾞｮｳｲﾝです。"_s,
        u"運賃は、２１０円です。"_s,
        u"500円玉は使えません。"_s,
        u"10:30発、2つ目の停留所"_s,
        u"1区、10%引き、A&B、C+D、E/F"_s,
        u"ァィゥ、ー、ヵ、ヶ、ゝ、々"_s,
        u"次は、第2ターミナル（国際線）です。"_s,
        u"終点、バスタ新宿→東京駅"_s,
        u"次は、鋹島前です。"_s,   // a kanji no dictionary holds
        u"次は、𩸽前です。"_s,
        u"Welcome to Tabrino. Next stop: Station."_s,
        u"運賃は、¥210です。"_s,
        u"ア.イ、#1、@2、~3"_s,
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(u8(text));
        const QString spoken = speech::speakableKana(speech::reading(text));
        const QString phonemes = phonemesOf(spoken);
        EXPECT_FALSE(phonemes.contains(u"(en)")) << u8(spoken) << "\n" << u8(phonemes);
        EXPECT_FALSE(phonemes.contains(u"(no espeak-ng)"));
    }
}
