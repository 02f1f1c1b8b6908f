// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FirstRun.h"

#include "formats/FileRead.h"
#include "formats/FileWrite.h"
#include "app/Program.h"
#include "formats/OptionsModel.h"

#include <QDir>
#include <QFileInfo>

// Chooses the starting options of a run without a settings file, in one of two ways. A seeded run
// takes folders and sounds from the samples, commits them to the options model, saves them, then
// copies the reading dictionary. Otherwise the installed samples supply just the two data folders,
// and nothing is saved here. A failed dictionary copy is ignored either way.
void firstrun::apply(Program& prog, const std::function<void()>& saveSettings)
{
    if (!prog.seedSamples.isEmpty()) {
        Options o = prog.optionsModel().options();
        useSamples(o, prog.seedSamples);
        prog.optionsModel().commit(o);
        saveSettings();
        copySampleReadings(prog.seedSamples, prog.configDir);
        return;
    }
    // Only where the empty folders, the current directory, would find nothing.
    if (!prog.installedSamples.isEmpty() && holdsRouteData(prog.installedSamples)
        && !holdsRouteData(QDir::currentPath())) {
        Options o = prog.optionsModel().options();
        o.routeFolder = o.announcementFolder = prog.installedSamples;
        prog.optionsModel().commit(o);
        copySampleReadings(prog.installedSamples, prog.configDir);
    }
}

bool firstrun::copySampleReadings(const QString& samples, const QString& configDir)
{
    const QString name = QStringLiteral("tabrino-yomi.txt");
    // An empty configDir must stop here, because QDir takes an empty path as the current
    // directory.
    if (configDir.isEmpty() || fileio::isPlainFile(QDir(configDir).filePath(name)))
        return false;
    const fileio::ReadResult readings = fileio::readFile(QDir(samples).filePath(name));
    // The source is read before mkpath, so unreadable samples leave no new folder behind.
    if (!readings.ok() || !QDir().mkpath(configDir))
        return false;
    return fileio::writeFile(QDir(configDir).filePath(name), readings.bytes).ok();
}

void firstrun::useSamples(Options& o, const QString& samples)
{
    // Made absolute so that the stored folders don't depend on a later run's current directory;
    // "/a/b/../s/" becomes "/a/s".
    const QString folder = QDir::cleanPath(QFileInfo(samples).absoluteFilePath());
    o.routeFolder = o.announcementFolder = folder;
    useSampleSounds(o, folder + QStringLiteral("/sounds"));
}

void firstrun::useSampleSounds(Options& o, const QString& soundsFolder)
{
    // The data column whose value 1 to 3 chooses the stepping chime in the samples.
    constexpr int kSampleStepColumn = 100;
    auto sound = [&soundsFolder](const char* name) { return soundsFolder + u'/' + QLatin1String(name); };
    o.resetSound = sound("key.wav");
    o.routeSetSound = sound("reset.wav");
    o.stepSound = sound("step1.wav");
    o.stepSoundsByValue = {sound("step1.wav"), sound("step2.wav"), sound("step3.wav")};
    o.stepSoundColumn = kSampleStepColumn;
    o.preAnnouncementSound = sound("pre.wav");
}

bool firstrun::holdsRouteData(const QString& folder)
{
    // QDir name filters ignore case by default, so "12.HY3" counts; a missing folder lists nothing
    // and gives false.
    return !QDir(folder).entryList({QStringLiteral("*.hy3")}, QDir::Files | QDir::Readable).isEmpty();
}
