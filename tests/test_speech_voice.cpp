// The voice and pace of the announcements, measured on real espeak-ng samples:
// the choice of voice and its file, the pauses between clauses, and the engine
// playing a long entry while the rest of it is still being synthesized.
#include "core/Modal.h"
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
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

} // namespace
