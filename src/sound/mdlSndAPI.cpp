#include "sound/mdlSndAPI.h"

void mdlSndAPI::SndCloseAll()
{
    // No channel is ever opened until the GStreamer player lands; nothing to close.
}
