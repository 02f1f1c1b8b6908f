// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the audio module (AudioModule.h): the sound and
// speech functions the rest of the program calls, each passed on to the
// module, which is opened at the first of them (when the devices start).
// Without the module, or without a library it needs, the channels stay
// silent, there is no speech engine and no MeCab, and the program says so
// once, here on stderr and in the tape frame's tooltip (sound/AudioStatus.h).
#include "sound/AudioStatus.h"
#include "sound/MecabTagger.h"
#include "sound/SoundDecode.h"
#include "sound/module/AudioModule.h"
#include "platform/ModuleFile.h"

#include <QDir>
#include <cstdio>
#include <mutex>

namespace {

constexpr const char kModuleFile[] = "libtabrino-audio.so";

// $TABRINO_AUDIO_MODULE names the module itself (tests); otherwise it is the
// installed one beside the program's private libraries, else the one in the
// program's own folder (the build tree).
QString modulePath()
{
    QString installed, built;
#ifdef TABRINO_AUDIO_MODULE_RELATIVE
    installed = QStringLiteral(TABRINO_AUDIO_MODULE_RELATIVE);
#endif
#ifdef TABRINO_AUDIO_MODULE_BUILT
    built = QStringLiteral(TABRINO_AUDIO_MODULE_BUILT);
#endif
    return modulefile::locate("TABRINO_AUDIO_MODULE", QLatin1String(kModuleFile), installed, built);
}

const sound::AudioModuleFunctions* module()
{
    static const sound::AudioModuleFunctions* functions = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        QString why;
        functions = modulefile::open<sound::AudioModuleFunctions>(modulePath(), TABRINO_AUDIO_MODULE_ENTRY,
                                                                   sound::kAudioModuleInterface, &why);
        if (functions)
            return;
        const QString what = QStringLiteral("音声ライブラリを読み込めないため、音と音声合成は使えません");
        sound::setUnavailableNote(QStringLiteral("%1。\n%2").arg(what, why));
        const QByteArray line = QStringLiteral("tabrino: %1: %2\n").arg(what, why).toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    });
    return functions;
}

// A channel that plays nothing: every file fails to open.
class SilentChannel final : public sound::ChannelBackend {
public:
    bool open(const QString&, sound::DeviceType, const QString&) override { return false; }
    void play(bool, bool) override {}
    void stop() override {}
    void close() override {}
    void release() override {}
    bool canReplay() const override { return false; }
    sound::ChannelState state() override { return sound::ChannelState::Closed; }
    QString fileName() const override { return {}; }
    QString deviceName() const override { return {}; }
    qint64 playingSinceNs() const override { return -1; }
    double peakLevel() const override { return 0; }
};

bool g_headless = false; // kept for headlessOutput() without the module

} // namespace

std::unique_ptr<sound::ChannelBackend> sound::makeChannelBackend()
{
    if (const AudioModuleFunctions* m = module())
        return m->makeChannelBackend();
    return std::make_unique<SilentChannel>();
}

void sound::initBackend()
{
    if (const AudioModuleFunctions* m = module())
        m->initBackend();
}

void sound::releaseBackend()
{
    if (const AudioModuleFunctions* m = module())
        m->releaseBackend();
}

void sound::setHeadlessOutput(bool on)
{
    g_headless = on;
    if (const AudioModuleFunctions* m = module())
        m->setHeadlessOutput(on);
}

bool sound::headlessOutput()
{
    const AudioModuleFunctions* m = module();
    return m ? m->headlessOutput() : g_headless;
}

std::unique_ptr<SpeechEngine> speech::createEngine()
{
    const sound::AudioModuleFunctions* m = module();
    return m ? m->createEngine() : nullptr;
}

MeCab::Tagger* speech::createTagger(int argc, char** argv)
{
    const sound::AudioModuleFunctions* m = module();
    return m ? m->createTagger(argc, argv) : nullptr;
}

std::unique_ptr<sound::VideoEncoder> sound::createVideoEncoder()
{
    const AudioModuleFunctions* m = module();
    return m ? m->createVideoEncoder() : nullptr;
}

std::vector<std::int16_t> sound::decodeSound(const QString& path, DeviceType type, QString* error)
{
    if (const AudioModuleFunctions* m = module())
        return m->decodeSound(path, type, error);
    if (error)
        *error = QStringLiteral("音声ライブラリを読み込めないため、音を読めません: %1").arg(QDir::toNativeSeparators(path));
    return {};
}

std::vector<std::int16_t> sound::toMixFormat(const QByteArray& pcm, int rate, int channels)
{
    const AudioModuleFunctions* m = module();
    return m ? m->toMixFormat(pcm, rate, channels) : std::vector<std::int16_t>{};
}

QByteArray speech::synthesize(const QString& text, int* rate)
{
    if (const sound::AudioModuleFunctions* m = module())
        return m->synthesize(text, rate);
    if (rate)
        *rate = 0;
    return {};
}
