// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/SpeechVoice.h"

#include "formats/ConfigFolder.h"
#include "formats/FileRead.h"
#include "formats/FileWrite.h"

#include <QFileInfo>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace {

std::mutex g_voiceLock; // espeak-ng's global state and the settings below
bool g_espeakTried = false;
bool g_espeakReady = false;
int g_sampleRate = 0;

// Where the synthesis callback puts its samples; set only while a synthesis
// runs under g_voiceLock.
const speech::SampleSink* g_sink = nullptr;
const std::function<bool()>* g_cancelled = nullptr;

QString g_settingsPath; // empty: the one in the files' folder
std::optional<speech::VoiceSettings> g_settings;
QString g_voiceInUse; // the voice espeak-ng was last set to
std::optional<std::vector<speech::VoiceChoice>> g_choices;

int collect(short* wav, int count, espeak_EVENT*)
{
    if (g_cancelled && *g_cancelled && (*g_cancelled)())
        return 1; // stops the synthesis
    if (wav && count > 0 && g_sink && *g_sink)
        (*g_sink)(wav, count);
    return 0;
}

// espeak-ng is opened when the speech engine first starts, not linked: its
// audio libraries would otherwise load with the program, before any window.
struct EspeakLibrary {
    decltype(&espeak_ng_InitializePath) initializePath = nullptr;
    decltype(&espeak_ng_Initialize) initialize = nullptr;
    decltype(&espeak_ng_ClearErrorContext) clearErrorContext = nullptr;
    decltype(&espeak_ng_InitializeOutput) initializeOutput = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
    decltype(&espeak_ng_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_ng_GetSampleRate) getSampleRate = nullptr;
    decltype(&espeak_ListVoices) listVoices = nullptr;
    decltype(&espeak_ng_SetParameter) setParameter = nullptr;
    decltype(&espeak_ng_Synthesize) synthesize = nullptr;
    decltype(&espeak_ng_Synchronize) synchronize = nullptr;
    decltype(&espeak_ng_Cancel) cancel = nullptr;
};
EspeakLibrary g_espeak; // filled by openEspeak, under g_voiceLock

template <typename F>
bool resolve(void* handle, const char* name, F& f)
{
    f = reinterpret_cast<F>(dlsym(handle, name));
    return f != nullptr;
}

bool openEspeak()
{
    void* h = dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return false;
    EspeakLibrary& e = g_espeak;
    return resolve(h, "espeak_ng_InitializePath", e.initializePath) &&
           resolve(h, "espeak_ng_Initialize", e.initialize) &&
           resolve(h, "espeak_ng_ClearErrorContext", e.clearErrorContext) &&
           resolve(h, "espeak_ng_InitializeOutput", e.initializeOutput) &&
           resolve(h, "espeak_SetSynthCallback", e.setSynthCallback) &&
           resolve(h, "espeak_ng_SetVoiceByName", e.setVoiceByName) &&
           resolve(h, "espeak_ng_GetSampleRate", e.getSampleRate) &&
           resolve(h, "espeak_ListVoices", e.listVoices) && resolve(h, "espeak_ng_SetParameter", e.setParameter) &&
           resolve(h, "espeak_ng_Synthesize", e.synthesize) && resolve(h, "espeak_ng_Synchronize", e.synchronize) &&
           resolve(h, "espeak_ng_Cancel", e.cancel);
}

// Caller holds g_voiceLock.
bool startEspeak()
{
    if (g_espeakTried)
        return g_espeakReady;
    g_espeakTried = true;
    if (!openEspeak())
        return false;
    g_espeak.initializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    if (g_espeak.initialize(&context) != ENS_OK) {
        g_espeak.clearErrorContext(&context);
        return false;
    }
    if (g_espeak.initializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr) != ENS_OK)
        return false;
    g_espeak.setSynthCallback(collect);
    if (g_espeak.setVoiceByName("ja") != ENS_OK)
        return false;
    g_voiceInUse = QStringLiteral("ja");
    g_sampleRate = g_espeak.getSampleRate();
    g_espeakReady = g_sampleRate > 0;
    return g_espeakReady;
}

QString variantLabel(const QString& variant)
{
    bool numbered = false;
    const int n = variant.mid(1).toInt(&numbered);
    if (numbered && variant.startsWith(u'f'))
        return QStringLiteral("女声%1").arg(n);
    if (numbered && variant.startsWith(u'm'))
        return QStringLiteral("男声%1").arg(n);
    return variant;
}

// Female variants first, then male, then the others; numbers in order.
int variantGroup(const QString& label)
{
    if (label.startsWith(u"女声"))
        return 0;
    if (label.startsWith(u"男声"))
        return 1;
    return 2;
}

// Caller holds g_voiceLock.
const std::vector<speech::VoiceChoice>& choicesLocked()
{
    if (g_choices)
        return *g_choices;
    std::vector<speech::VoiceChoice> choices;
    if (startEspeak()) {
        choices.push_back({QStringLiteral("ja"), QStringLiteral("標準")});
        std::vector<QString> variants;
        espeak_VOICE spec{};
        spec.languages = "variant";
        // The list lives in espeak-ng until its next listing: copied at once.
        const espeak_VOICE** listed = g_espeak.listVoices(&spec);
        for (int i = 0; listed && listed[i]; ++i) {
            const QString id = QString::fromUtf8(listed[i]->identifier);
            if (id.startsWith(QStringLiteral("!v/")))
                variants.push_back(id.mid(3));
        }
        std::sort(variants.begin(), variants.end(), [](const QString& a, const QString& b) {
            const QString la = variantLabel(a), lb = variantLabel(b);
            if (variantGroup(la) != variantGroup(lb))
                return variantGroup(la) < variantGroup(lb);
            if (la.size() != lb.size() && variantGroup(la) < 2)
                return la.size() < lb.size(); // 女声2 before 女声10
            return la.compare(lb, Qt::CaseInsensitive) < 0;
        });
        for (const QString& v : variants)
            choices.push_back({QStringLiteral("ja+") + v, variantLabel(v)});
    }
    g_choices = std::move(choices);
    return *g_choices;
}

// Caller holds g_voiceLock.
speech::VoiceSettings clampedLocked(speech::VoiceSettings s)
{
    s.rate = std::clamp(s.rate, speech::kMinRate, speech::kMaxRate);
    s.pitch = std::clamp(s.pitch, speech::kMinPitch, speech::kMaxPitch);
    s.volume = std::clamp(s.volume, speech::kMinVolume, speech::kMaxVolume);
    const std::vector<speech::VoiceChoice>& choices = choicesLocked();
    auto offered = [&choices](const QString& name) {
        return std::any_of(choices.begin(), choices.end(), [&name](const auto& c) { return c.name == name; });
    };
    if (!choices.empty() && !offered(s.voice))
        s.voice = offered(QString::fromLatin1(speech::kDefaultVoice)) ? QString::fromLatin1(speech::kDefaultVoice)
                                                                      : choices.front().name;
    return s;
}

// The folder of the engine's files, under a lock of its own (the readings ask
// for it from the synthesis thread): always the last one taken, under the
// voice's or the dictionary's, and nothing is taken under it.
std::mutex g_folderLock;
QString g_filesFolder;

// Caller holds g_voiceLock.
QString settingsPath()
{
    if (!g_settingsPath.isEmpty())
        return g_settingsPath;
    const QString folder = speech::filesFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/tabrino-speech.ini");
}

// The file is an ini file of one section:
//   [Voice]
//   Pitch=50
//   Rate=126
//   Volume=100
//   Voice=ja+f4
// A key that is missing or not a number keeps the value it had (Voice: the
// default, for files from before there was a choice).
void readVoiceSection(const QByteArray& bytes, speech::VoiceSettings& s)
{
    bool inVoice = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inVoice = line == "[Voice]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inVoice || eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        if (key == "Voice") {
            s.voice = QString::fromUtf8(line.mid(eq + 1).trimmed());
            continue;
        }
        bool ok = false;
        const int value = line.mid(eq + 1).trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (key == "Rate")
            s.rate = value;
        else if (key == "Pitch")
            s.pitch = value;
        else if (key == "Volume")
            s.volume = value;
    }
}

QByteArray voiceSection(const speech::VoiceSettings& s)
{
    return QStringLiteral("[Voice]\nPitch=%1\nRate=%2\nVolume=%3\nVoice=%4\n")
        .arg(s.pitch)
        .arg(s.rate)
        .arg(s.volume)
        .arg(s.voice)
        .toUtf8();
}

// Caller holds g_voiceLock.
speech::VoiceSettings loadedSettings()
{
    if (!g_settings) {
        speech::VoiceSettings s;
        const QString path = settingsPath();
        if (!path.isEmpty()) {
            const fileio::ReadResult file = fileio::readFile(path);
            if (file.ok())
                readVoiceSection(file.bytes, s);
        }
        g_settings = clampedLocked(s);
    }
    return *g_settings;
}

bool isIdeograph(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)
           || (c >= 0x20000 && c <= 0x3FFFF) || c == 0x3005 /* 々 */;
}

} // namespace

speech::VoiceSettings speech::clamped(VoiceSettings s)
{
    std::lock_guard lock(g_voiceLock);
    return clampedLocked(std::move(s));
}

std::vector<speech::VoiceChoice> speech::voiceChoices()
{
    std::lock_guard lock(g_voiceLock);
    return choicesLocked();
}

bool speech::voicesListed()
{
    std::lock_guard lock(g_voiceLock);
    return g_choices.has_value();
}

void speech::forgetVoiceList()
{
    std::lock_guard lock(g_voiceLock);
    g_choices.reset();
    g_settings.reset(); // clamped against the list
}

speech::VoiceSettings speech::voiceSettings()
{
    std::lock_guard lock(g_voiceLock);
    return loadedSettings();
}

bool speech::setVoiceSettings(const VoiceSettings& s)
{
    std::lock_guard lock(g_voiceLock);
    g_settings = clampedLocked(s);
    const QString path = settingsPath();
    if (path.isEmpty())
        return false;
    // Like the settings file: its folder is made when first written, and a
    // folder that takes no new file still has this one rewritten.
    return configfolder::make(QFileInfo(path).absolutePath())
           && fileio::writeFile(path, voiceSection(*g_settings), fileio::WriteMode::InPlaceIfFolderIsReadOnly).ok();
}

QString speech::voiceSettingsFile()
{
    std::lock_guard lock(g_voiceLock);
    return settingsPath();
}

void speech::setVoiceSettingsFile(const QString& path)
{
    std::lock_guard lock(g_voiceLock);
    g_settingsPath = path;
    g_settings.reset();
}

QString speech::filesFolder()
{
    std::lock_guard lock(g_folderLock);
    return g_filesFolder;
}

void speech::setFilesFolder(const QString& folder)
{
    {
        std::lock_guard lock(g_folderLock);
        if (g_filesFolder == folder)
            return;
        g_filesFolder = folder;
    }
    std::lock_guard lock(g_voiceLock);
    if (g_settingsPath.isEmpty())
        g_settings.reset(); // read again from the new folder's file
}

bool speech::voiceAvailable()
{
    std::lock_guard lock(g_voiceLock);
    return startEspeak();
}

int speech::voiceRate()
{
    std::lock_guard lock(g_voiceLock);
    return startEspeak() ? g_sampleRate : 0;
}

speech::Pause speech::pauseAt(QChar c)
{
    switch (c.unicode()) {
    case u'、':
    case u'，':
    case u',': return Pause::Comma;
    case u'。':
    case u'！':
    case u'？':
    case u'!':
    case u'?':
    case u'\n': return Pause::Period;
    default: return Pause::None;
    }
}

int speech::pauseSamples(Pause p, int speed, int sampleRate)
{
    const double seconds = p == Pause::Period ? 0.8 : p == Pause::Comma ? 0.4 : 0.0;
    const int atDefault = VoiceSettings().rate;
    return int(seconds * sampleRate * atDefault / std::clamp(speed, kMinRate, kMaxRate) + 0.5);
}

namespace {

bool closingBracket(QChar c)
{
    return QStringView(u"」』）)］】〉》").contains(c);
}

// The clause as espeak-ng is given it: the marks and brackets it ends in
// become its strongest mark alone. espeak-ng pauses after every mark and
// bracket of a run itself, which would add to the pause that follows.
QString withOneMark(const QString& clause)
{
    qsizetype end = clause.size();
    QChar strongest;
    while (end > 0 && (speech::pauseAt(clause[end - 1]) != speech::Pause::None || closingBracket(clause[end - 1]))) {
        --end;
        if (speech::pauseAt(clause[end]) >= speech::pauseAt(strongest))
            strongest = clause[end];
    }
    QString out = clause.left(end);
    if (speech::pauseAt(strongest) != speech::Pause::None)
        out += strongest;
    return out;
}

} // namespace

std::vector<speech::Clause> speech::splitClauses(const QString& text, Pause at)
{
    std::vector<Clause> out;
    Clause piece;
    Pause run = Pause::None; // the strongest mark of the run the piece ends in
    for (QChar c : text) {
        const Pause p = pauseAt(c);
        if (run != Pause::None && p == Pause::None && !closingBracket(c) && c != u'\r') {
            if (run >= at) {
                piece.after = run;
                out.push_back(std::move(piece));
                piece = {};
            }
            run = Pause::None;
        }
        run = std::max(run, p);
        if (c != u'\n' && c != u'\r')
            piece.text += c;
    }
    if (run >= at)
        piece.after = run;
    if (!piece.text.isEmpty() || piece.after != Pause::None)
        out.push_back(std::move(piece));
    return out;
}

speech::PacedVoice::PacedVoice(const VoiceSettings& settings, SampleSink sink, std::function<bool()> cancelled)
    : settings_(settings), sink_(std::move(sink)), cancelled_(std::move(cancelled))
{
}

bool speech::PacedVoice::speak(const QString& kana)
{
    for (const Clause& clause : splitClauses(kana)) {
        if (!hasSomethingToSay(clause.text)) {
            pauseAtLeast(clause.after); // marks in a row make one pause
            continue;
        }
        std::lock_guard lock(g_voiceLock);
        if (cancelled_ && cancelled_())
            return false;
        if (!startEspeak())
            return false;
        const VoiceSettings s = clampedLocked(settings_);
        if (s.voice != g_voiceInUse) {
            g_voiceInUse.clear(); // unknown after a failed change
            if (g_espeak.setVoiceByName(s.voice.toUtf8().constData()) != ENS_OK)
                return false;
            g_voiceInUse = s.voice;
        }
        g_espeak.setParameter(espeakRATE, s.rate, 0);
        g_espeak.setParameter(espeakPITCH, s.pitch, 0);
        g_espeak.setParameter(espeakVOLUME, s.volume, 0);

        if (spoke_ && owed_ != Pause::None) {
            const std::vector<qint16> silence(size_t(pauseSamples(owed_, s.rate, g_sampleRate)), 0);
            sink_(silence.data(), qsizetype(silence.size()));
        }
        g_sink = &sink_;
        g_cancelled = &cancelled_;
        const QByteArray utf8 = withOneMark(clause.text).toUtf8();
        espeak_ng_STATUS st = g_espeak.synthesize(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                                  espeakCHARS_UTF8, nullptr, nullptr);
        if (st == ENS_OK)
            st = g_espeak.synchronize();
        const bool stopped = cancelled_ && cancelled_();
        g_sink = nullptr;
        g_cancelled = nullptr;
        if (stopped) {
            g_espeak.cancel(); // drop what the interrupted synthesis left queued
            return false;
        }
        if (st != ENS_OK)
            return false;
        spoke_ = true;
        owed_ = clause.after;
    }
    return true;
}

QByteArray speech::synthesizeKana(const QString& kana, const VoiceSettings& settings, int* rate,
                                  const std::function<bool()>& cancelled)
{
    if (rate)
        *rate = 0;
    QByteArray pcm;
    PacedVoice voice(
        settings,
        [&pcm](const qint16* samples, qsizetype count) {
            pcm.append(reinterpret_cast<const char*>(samples), count * qsizetype(sizeof(qint16)));
        },
        cancelled);
    if (!voice.speak(kana))
        return {};
    if (rate)
        *rate = voiceRate();
    return pcm;
}

QString speech::speakableKana(const QString& kana)
{
    QString out;
    out.reserve(kana.size());
    for (char32_t c : kana.toUcs4()) {
        if (isIdeograph(c))
            continue;
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

bool speech::hasSomethingToSay(const QString& kana)
{
    for (QChar c : kana)
        if (c.isLetterOrNumber())
            return true;
    return false;
}
