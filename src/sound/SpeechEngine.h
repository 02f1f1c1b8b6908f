// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text-to-speech engine the announcements speak through: Japanese text is
// read into kana (MeCab), the kana spoken by espeak-ng's Japanese voice, and the
// samples played through GStreamer. Speaking is asynchronous; a new speak first
// stops the one before.
#include "formats/FileWrite.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    // Starts speaking the text and returns at once.
    virtual void speak(const QString& text) = 0;
    // Silences the engine at once.
    virtual void stop() = 0;
    // The engine's status: 1 while speaking, 0 when idle, -1 when it has failed
    // (the caller then stops it).
    virtual int status() const = 0;
    // The voice adjustment dialog (speed, pitch, volume), modal, owned by `owner`.
    virtual void adjust(QWidget* owner, const QString& title) = 0;
};

namespace speech {
// The real engine, or nullptr when it cannot start here (no voice, no dictionary).
std::unique_ptr<SpeechEngine> createEngine();

// The kana the engine speaks for the text (katakana, long vowels as ー): our
// reading layer over MeCab's words (SpeechText.h); a kanji without a reading
// stays as written (speech::unreadableCharacters names it). Empty when MeCab
// cannot start.
QString reading(const QString& text);

// The text spoken into mono 16-bit PCM at `rate` samples a second; empty on failure.
QByteArray synthesize(const QString& text, int* rate);

// What the engine hands to its pipeline, for tests and measurements. The calls
// come on GStreamer's streaming threads and the engine's worker thread.
struct EngineProbe {
    // Samples as they leave the engine's source into the pipeline, in order.
    std::function<void(const char* pcm, qsizetype bytes)> samplesPlayed;
    // Samples as the synthesis hands them to the source, in order.
    std::function<void(const char* pcm, qsizetype bytes)> samplesQueued;
    // Before each sentence of a text is read and synthesized (from 0, of `count`).
    std::function<void(int sentence, int count)> sentenceStarts;
};
// Used by pipelines the engines make from now on; an empty probe: none.
void setEngineProbe(const EngineProbe& probe);

// Writes PCM as a WAV file, all or nothing (an earlier file stays as it was
// on failure), or into a device or a pipe (fileio::writeFile); false on
// failure, with the reason in *why and the write's outcome in *written when
// given.
bool writeWav(const QString& path, const QByteArray& pcm, int rate, QString* why = nullptr,
              fileio::WriteResult* written = nullptr);
} // namespace speech
