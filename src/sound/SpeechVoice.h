// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// espeak-ng's Japanese voice and the voice adjustments (voice, speed, pitch,
// volume) that every later speak uses. espeak-ng keeps one global state, so everything
// here runs under one lock.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <functional>
#include <vector>

namespace speech {

// Female voices are what most buses announce in. Of espeak-ng's female variants
// f4 is the clearest: f2, f3 and f5 add breath noise and f1 roughness and
// flutter, which blur the consonants over a small speaker; f4 has none of them.
inline constexpr char kDefaultVoice[] = "ja+f4";

struct VoiceSettings {
    // About 6 morae a second with the default voice, the pace of a recorded
    // announcement (espeak-ng's own 175 speaks nearly 9).
    int rate = 126;   // words a minute
    int pitch = 50;   // 0..100
    int volume = 100; // percent, 0..200
    // espeak-ng's name of the voice: "ja", or "ja+" and one of its variants.
    QString voice = QString::fromLatin1(kDefaultVoice);
    bool operator==(const VoiceSettings&) const = default;
};
inline constexpr int kMinRate = 80, kMaxRate = 450;
inline constexpr int kMinPitch = 0, kMaxPitch = 100;
inline constexpr int kMinVolume = 0, kMaxVolume = 200;

// Within the ranges above, and a voice espeak-ng offers (any other: the default).
VoiceSettings clamped(VoiceSettings s);

struct VoiceChoice {
    QString name;  // as in VoiceSettings::voice
    QString label; // as the adjustment dialog shows it
};
// The voices espeak-ng offers here for Japanese: the plain voice first, then
// its variants (the files of its voices/!v folder): female, male, the others
// by name. Empty when espeak-ng cannot start.
std::vector<VoiceChoice> voiceChoices();
// Whether the voices have been listed (espeak-ng reads every voice file for
// it, some ms the first time); voiceChoices and voiceSettings list them.
bool voicesListed();
// Tests: the voices are listed again at their next use, as in a new process.
void forgetVoiceList();

// The folder of the engine's own files, tabrino-speech.ini and
// tabrino-yomi.txt: the run's configuration folder (Program::start sets it).
// Empty, as until then, means no files: the built-in settings and readings.
QString filesFolder();
void setFilesFolder(const QString& folder);

// The adjustments in use: the ones last set, or those kept in the engine's
// own file in the files' folder (tabrino-speech.ini) from an earlier run.
VoiceSettings voiceSettings();
// Uses `s` from now on and keeps it in the file, making its folder if need be;
// false when the file could not be written (the new settings are used all the
// same, the file keeps the old).
bool setVoiceSettings(const VoiceSettings& s);
QString voiceSettingsFile();
// Points at another file (tests) and reads the settings from it; an empty path
// means the one in the files' folder.
void setVoiceSettingsFile(const QString& path);

// True when espeak-ng starts here with its Japanese voice (started on first use).
bool voiceAvailable();
// espeak-ng's output rate, 0 when it cannot start.
int voiceRate();

// Where a clause ends and how long the voice pauses there: 、 , ， a short
// pause; 。 ！ ？ ! ? and line ends a long one.
enum class Pause { None, Comma, Period };
Pause pauseAt(QChar c);
// The pause in samples at `sampleRate`: 0.4 s and 0.8 s at the default speed
// (recorded announcements breathe more than espeak-ng's own pauses), shorter
// or longer as the speed is set.
int pauseSamples(Pause p, int speed, int sampleRate);

struct Clause {
    QString text; // with the marks that end it
    Pause after = Pause::None;
};
// The text cut after every run of marks whose strongest is at least `at`
// (closing brackets stay with the marks before them); line ends are left out.
std::vector<Clause> splitClauses(const QString& text, Pause at = Pause::Comma);

// Samples as espeak-ng makes them, in order.
using SampleSink = std::function<void(const qint16* samples, qsizetype count)>;

// Speaks texts one after another into a sink, clause by clause, with the
// pauses above between the clauses and none after the last; each clause is
// handed on as soon as espeak-ng makes it.
class PacedVoice {
public:
    PacedVoice(const VoiceSettings& settings, SampleSink sink, std::function<bool()> cancelled = {});
    // Speaks kana after what was spoken before; false when espeak-ng cannot
    // start or fails, or `cancelled` said yes.
    bool speak(const QString& kana);
    // What is spoken next comes after at least the pause `p`.
    void pauseAtLeast(Pause p) { owed_ = std::max(owed_, p); }
    bool spokeSomething() const { return spoke_; }

private:
    VoiceSettings settings_;
    SampleSink sink_;
    std::function<bool()> cancelled_;
    Pause owed_ = Pause::None;
    bool spoke_ = false;
};

// Speaks kana (UTF-8 to espeak-ng) into mono 16-bit PCM at *rate, with the
// pauses of PacedVoice. Empty when espeak-ng cannot start or `cancelled` said
// yes during the synthesis.
QByteArray synthesizeKana(const QString& kana, const VoiceSettings& settings, int* rate,
                          const std::function<bool()>& cancelled = {});

// The reading made fit for the voice: characters it would name in English
// ("Chinese letter") instead of reading are left out.
QString speakableKana(const QString& kana);
// True when the kana has a letter or digit the voice would speak.
bool hasSomethingToSay(const QString& kana);

} // namespace speech
