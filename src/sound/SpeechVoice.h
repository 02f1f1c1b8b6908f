#pragma once
// espeak-ng's Japanese voice and the voice adjustments (voice, speed, pitch,
// volume) that every later speak uses. espeak-ng keeps one global state, so everything
// here runs under one lock.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace speech {

// Female voices are what most buses announce in. Of espeak-ng's female variants
// f4 is the clearest: f2, f3 and f5 add breath noise and f1 roughness and
// flutter, which blur the consonants over a small speaker; f4 has none of them.
inline constexpr char kDefaultVoice[] = "ja+f4";

struct VoiceSettings {
    int rate = 175;   // words a minute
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

// The adjustments in use: the ones last set, or those kept in the engine's
// own file beside the executable (tabrino-speech.ini) from an earlier run.
VoiceSettings voiceSettings();
// Uses `s` from now on and keeps it in the file; false when the file could not
// be written (the new settings are used all the same, the file keeps the old).
bool setVoiceSettings(const VoiceSettings& s);
QString voiceSettingsFile();
// Points at another file (tests) and reads the settings from it; an empty path
// means the one beside the executable.
void setVoiceSettingsFile(const QString& path);

// True when espeak-ng starts here with its Japanese voice (started on first use).
bool voiceAvailable();
// espeak-ng's output rate, 0 when it cannot start.
int voiceRate();

// Speaks kana (UTF-8 to espeak-ng) into mono 16-bit PCM at *rate. Empty when
// espeak-ng cannot start or `cancelled` said yes during the synthesis.
QByteArray synthesizeKana(const QString& kana, const VoiceSettings& settings, int* rate,
                          const std::function<bool()>& cancelled = {});

// The reading made fit for the voice: characters it would name in English
// ("Chinese letter") instead of reading are left out.
QString speakableKana(const QString& kana);

} // namespace speech
