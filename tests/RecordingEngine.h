// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A speech engine for the tests: speaks nothing, and records what the tape
// asked of it.
#include "sound/SpeechEngine.h"

#include <QString>
#include <vector>

struct Spoken {
    std::vector<QString> texts;
    int stops = 0;
    int adjusts = 0;
};

class RecordingEngine : public SpeechEngine {
public:
    explicit RecordingEngine(Spoken& s) : s_(s) {}
    void speak(const QString& text) override { s_.texts.push_back(text); }
    void stop() override { ++s_.stops; }
    int status() const override { return 0; }
    void adjust(QWidget*, const QString&) override { ++s_.adjusts; }

private:
    Spoken& s_;
};
