// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The voice adjustment dialog: the voice, its speed, pitch and volume, with a
// button that speaks a sample with the values as they stand.
#include "sound/SpeechVoice.h"

#include <QDialog>

class QComboBox;
class QGridLayout;
class QSlider;

namespace speech {

// What the dialog's try-it button speaks through.
class Speaker {
public:
    virtual ~Speaker() = default;
    virtual void speakWith(const QString& text, const VoiceSettings& settings) = 0;
};

// objectName "SpeechAdjust"; the voice list "voice" (each item's data is its
// VoiceSettings::voice); sliders "rate", "pitch", "volume"; buttons "try",
// "ok", "cancel".
class SpeechAdjustDialog : public QDialog {
public:
    SpeechAdjustDialog(const VoiceSettings& initial, Speaker* speaker, QWidget* parent = nullptr);

    VoiceSettings settings() const;
    // True once the try-it button was used.
    bool tried() const { return tried_; }

    static QString sampleText();

private:
    QSlider* addRow(QGridLayout* grid, const QString& label, const char* name, int min, int max, int value);

    Speaker* speaker_;
    QComboBox* voice_ = nullptr;
    QSlider* rate_ = nullptr;
    QSlider* pitch_ = nullptr;
    QSlider* volume_ = nullptr;
    bool tried_ = false;
};

} // namespace speech
