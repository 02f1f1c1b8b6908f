// SPDX-License-Identifier: GPL-3.0-or-later
// The audio module's entry point. Everything else in the module is hidden:
// its calls to its own functions stay inside it, whatever the program exports
// under the same names (ModuleLoader.cpp).
#include "sound/MecabTagger.h"
#include "sound/module/AudioModule.h"

#define TABRINO_STR2(x) #x
#define TABRINO_STR(x) TABRINO_STR2(x)

namespace {
const sound::AudioModuleFunctions kFunctions = {
    sound::kAudioModuleInterface,
    TABRINO_STR(TABRINO_VERSION_MAJOR) "." TABRINO_STR(TABRINO_VERSION_MINOR) "." TABRINO_STR(TABRINO_VERSION_PATCH),
    &sound::makeChannelBackend,
    &sound::initBackend,
    &sound::releaseBackend,
    &sound::setHeadlessOutput,
    &sound::headlessOutput,
    &speech::createEngine,
    &speech::createTagger,
    &sound::createVideoEncoder,
};
} // namespace

extern "C" __attribute__((visibility("default"))) const sound::AudioModuleFunctions* tabrino_audio_module(int interface)
{
    return interface == sound::kAudioModuleInterface ? &kFunctions : nullptr;
}
