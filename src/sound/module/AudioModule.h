// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio module (libtabrino-audio.so): the code that calls GStreamer,
// GObject and MeCab, built as a module the program opens when its devices
// start (ModuleLoader.cpp), so that it starts without those libraries and
// runs silent where they or the module are missing. Tests and tools link the
// same code instead.
#include "sound/SoundBackend.h"
#include "sound/SpeechEngine.h"
#include "sound/VideoEncoder.h"

#include <memory>

namespace MeCab {
class Tagger;
}

namespace sound {

// Raised whenever the table below changes its shape or meaning.
inline constexpr int kAudioModuleInterface = 2;

// What the module gives the program; see SoundBackend.h, SpeechEngine.h,
// MecabTagger.h and VideoEncoder.h for each function.
struct AudioModuleFunctions {
    int interface;       // kAudioModuleInterface of the module's build
    const char* version; // the program's version the module was built with
    std::unique_ptr<ChannelBackend> (*makeChannelBackend)();
    void (*initBackend)();
    void (*releaseBackend)();
    void (*setHeadlessOutput)(bool on);
    bool (*headlessOutput)();
    std::unique_ptr<SpeechEngine> (*createEngine)();
    MeCab::Tagger* (*createTagger)(int argc, char** argv);
    std::unique_ptr<VideoEncoder> (*createVideoEncoder)();
};

} // namespace sound

// The module's one exported symbol: its table, or null when it was built for
// another interface than `interface`.
#define TABRINO_AUDIO_MODULE_ENTRY "tabrino_audio_module"
extern "C" {
using TabrinoAudioModuleEntry = const sound::AudioModuleFunctions* (*)(int interface);
}
