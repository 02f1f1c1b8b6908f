// SPDX-License-Identifier: GPL-3.0-or-later
// An audio module that needs a library the loader does not find.
#include "sound/module/AudioModule.h"

int tabrinoVanishedLibrary();

extern "C" __attribute__((visibility("default"))) const sound::AudioModuleFunctions* tabrino_audio_module(int)
{
    tabrinoVanishedLibrary();
    return nullptr;
}
