// SPDX-License-Identifier: GPL-3.0-or-later
// An audio module of another version of the program.
#include "sound/module/AudioModule.h"

extern "C" __attribute__((visibility("default"))) const sound::AudioModuleFunctions* tabrino_audio_module(int interface)
{
    static const sound::AudioModuleFunctions functions = {interface, "0.0.1"};
    return &functions;
}
