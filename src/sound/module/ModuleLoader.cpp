// SPDX-License-Identifier: GPL-3.0-or-later
// The program's side of the audio module (AudioModule.h): the sound and
// speech functions the rest of the program calls, each passed on to the
// module, which is opened at the first of them (when the devices start).
// Without the module, or without a library it needs, the channels stay
// silent, there is no speech engine and no MeCab, and the program says so
// once, here on stderr and in the tape frame's tooltip (sound/AudioStatus.h).
#include "sound/AudioStatus.h"
#include "sound/MecabTagger.h"
#include "sound/module/AudioModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#define TABRINO_STR2(x) #x
#define TABRINO_STR(x) TABRINO_STR2(x)

namespace {

constexpr const char kModuleFile[] = "libtabrino-audio.so";
constexpr const char kVersion[] =
    TABRINO_STR(TABRINO_VERSION_MAJOR) "." TABRINO_STR(TABRINO_VERSION_MINOR) "." TABRINO_STR(TABRINO_VERSION_PATCH);

// $TABRINO_AUDIO_MODULE names the module itself (tests); otherwise it is the
// installed one beside the program's private libraries, else the one in the
// program's own folder (the build tree).
QString modulePath()
{
    const QString chosen = qEnvironmentVariable("TABRINO_AUDIO_MODULE");
    if (!chosen.isEmpty())
        return chosen;
    const QString exeDir = QCoreApplication::applicationDirPath();
#ifdef TABRINO_AUDIO_MODULE_RELATIVE
    const QString installed =
        QDir::cleanPath(exeDir + QStringLiteral("/" TABRINO_AUDIO_MODULE_RELATIVE "/") + QLatin1String(kModuleFile));
    if (QFileInfo::exists(installed))
        return installed;
#endif
    const QString beside = exeDir + u'/' + QLatin1String(kModuleFile);
#ifdef TABRINO_AUDIO_MODULE_BUILT
    // A program of the build tree that lies elsewhere in it (the benchmarks).
    if (!QFileInfo::exists(beside))
        return QStringLiteral(TABRINO_AUDIO_MODULE_BUILT);
#endif
    return beside;
}

// The module's table, or null with the reason in *why.
const sound::AudioModuleFunctions* open(const QString& path, QString* why)
{
    if (!QFileInfo::exists(path)) {
        *why = QStringLiteral("%1 がありません").arg(QDir::toNativeSeparators(path));
        return nullptr;
    }
    // Local: its symbols are for this table only. Its libraries stay loaded
    // for the process, as linked ones would.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *why = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<TabrinoAudioModuleEntry>(dlsym(handle, TABRINO_AUDIO_MODULE_ENTRY));
    const sound::AudioModuleFunctions* functions = entry ? entry(sound::kAudioModuleInterface) : nullptr;
    if (!functions || qstrcmp(functions->version, kVersion) != 0) {
        *why = QStringLiteral("%1 はこの版（%2）のものではありません").arg(QDir::toNativeSeparators(path),
                                                                         QLatin1String(kVersion));
        dlclose(handle);
        return nullptr;
    }
    return functions;
}

const sound::AudioModuleFunctions* module()
{
    static const sound::AudioModuleFunctions* functions = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        QString why;
        functions = open(modulePath(), &why);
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
