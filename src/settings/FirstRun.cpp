// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/FirstRun.h"

#include "core/FileRead.h"
#include "core/FileWrite.h"
#include "core/Program.h"
#include "settings/OptionsWindow.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFileInfo>

void firstrun::apply(Program& prog)
{
    if (!prog.seedSamples.isEmpty()) {
        useSamples(prog.options(), prog.seedSamples);
        SettingsFile::save(prog);
        copySampleReadings(prog.seedSamples, prog.configDir);
        return;
    }
    // Only where the empty folders, the current directory, would find nothing.
    if (!prog.installedSamples.isEmpty() && holdsRouteData(prog.installedSamples)
        && !holdsRouteData(QDir::currentPath())) {
        prog.options().setDataFolders(prog.installedSamples);
        copySampleReadings(prog.installedSamples, prog.configDir);
    }
}

bool firstrun::copySampleReadings(const QString& samples, const QString& configDir)
{
    const QString name = QStringLiteral("tabrino-yomi.txt");
    if (configDir.isEmpty() || fileio::isPlainFile(QDir(configDir).filePath(name)))
        return false;
    const fileio::ReadResult readings = fileio::readFile(QDir(samples).filePath(name));
    if (!readings.ok() || !QDir().mkpath(configDir))
        return false;
    return fileio::writeFile(QDir(configDir).filePath(name), readings.bytes).ok();
}

void firstrun::useSamples(OptionsWindow& opt, const QString& samples)
{
    const QString folder = QDir::cleanPath(QFileInfo(samples).absoluteFilePath());
    opt.setDataFolders(folder);
    opt.useSampleSounds(folder + QStringLiteral("/sounds"));
}

bool firstrun::holdsRouteData(const QString& folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.hy3")}, QDir::Files | QDir::Readable).isEmpty();
}
