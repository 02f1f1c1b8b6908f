#pragma once
// espeak-ng's Japanese voice and the voice adjustments (speed, pitch, volume)
// that every later speak uses. espeak-ng keeps one global state, so everything
// here runs under one lock.
#include <QByteArray>
#include <QString>
#include <functional>

namespace speech {

struct VoiceSettings {
    int rate = 175;   // words a minute
    int pitch = 50;   // 0..100
    int volume = 100; // percent, 0..200
    bool operator==(const VoiceSettings&) const = default;
};
inline constexpr int kMinRate = 80, kMaxRate = 450;
inline constexpr int kMinPitch = 0, kMaxPitch = 100;
inline constexpr int kMinVolume = 0, kMaxVolume = 200;

// Within the ranges above.
VoiceSettings clamped(VoiceSettings s);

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
