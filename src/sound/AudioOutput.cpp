// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/AudioOutput.h"

#include "sound/SoundBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gst/gst.h>

namespace {

// A playback device node (pcmC<card>D<device>p), or a line of the kernel's pcm
// list ("00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1") with
// a playback side.
bool alsaPlayback(const sound::OutputPlaces& places)
{
    if (!QDir(places.devSnd).entryList({QStringLiteral("pcmC*D*p")}, QDir::System | QDir::Files).isEmpty())
        return true;
    QFile pcm(places.asoundPcm);
    if (!pcm.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : pcm.readAll().split('\n'))
        if (line.contains(": playback "))
            return true;
    return false;
}

} // namespace

bool sound::hasElement(const char* name)
{
    GstElementFactory* f = gst_element_factory_find(name);
    if (!f)
        return false;
    gst_object_unref(f);
    return true;
}

sound::OutputSink sound::chooseOutput(const OutputFacts& f)
{
    if (f.pulseServer && f.pulseSink)
        return OutputSink::PulseAudio;
    if (f.pipeWireServer && f.pipeWireSink)
        return OutputSink::PipeWire;
    if (f.alsaPlayback && f.alsaSink)
        return OutputSink::Alsa;
    return OutputSink::Silent;
}

sound::OutputPlaces sound::OutputPlaces::current()
{
    OutputPlaces p;
    p.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    p.pulseServer = qEnvironmentVariable("PULSE_SERVER");
    return p;
}

sound::OutputFacts sound::observeOutput(const OutputPlaces& places)
{
    initBackend();
    OutputFacts f;
    const QDir runtime(places.runtimeDir);
    const bool hasRuntime = !places.runtimeDir.isEmpty();
    f.pulseServer = !places.pulseServer.isEmpty()
        || (hasRuntime && QFileInfo::exists(runtime.filePath(QStringLiteral("pulse/native"))));
    f.pipeWireServer = hasRuntime && QFileInfo::exists(runtime.filePath(QStringLiteral("pipewire-0")));
    f.alsaPlayback = alsaPlayback(places);
    f.pulseSink = hasElement("pulsesink");
    f.pipeWireSink = hasElement("pipewiresink");
    f.alsaSink = hasElement("alsasink");
    return f;
}

GstElement* sound::makeOutputSink(OutputSink sink)
{
    initBackend();
    GstElement* e = nullptr;
    switch (sink) {
    case OutputSink::PulseAudio: e = gst_element_factory_make("pulsesink", nullptr); break;
    case OutputSink::PipeWire: e = gst_element_factory_make("pipewiresink", nullptr); break;
    case OutputSink::Alsa: e = gst_element_factory_make("alsasink", nullptr); break;
    case OutputSink::Silent: break;
    }
    if (e)
        return e;
    // Real time without a sound card.
    e = gst_element_factory_make("fakesink", nullptr);
    if (e)
        g_object_set(e, "sync", TRUE, nullptr);
    return e;
}

GstElement* sound::makeOutputSink()
{
    return makeOutputSink(chooseOutput(observeOutput()));
}
