#include "sound/mdlSndAPI.h"

void mdlSndAPI::SndPlay(const QString&, const QString&, int, int)
{
    // The GStreamer channels land next; until then nothing sounds.
}

void mdlSndAPI::SndCloseAll()
{
    // No channel is ever opened until the GStreamer player lands; nothing to close.
}
