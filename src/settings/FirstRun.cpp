#include "settings/FirstRun.h"

#include "core/Program.h"
#include "settings/OptionsWindow.h"
#include "settings/SettingsFile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {
// The data column whose value 1 to 3 chooses the stepping chime in the samples.
constexpr int kSampleStepColumn = 100;
} // namespace

void firstrun::apply(Program& prog)
{
    if (!prog.seedSamples.isEmpty()) {
        useSamples(prog.options(), prog.seedSamples);
        SettingsFile::save(prog);
        return;
    }
    // Only where the empty folders, the current directory, would find nothing.
    if (!prog.installedSamples.isEmpty() && holdsRouteData(prog.installedSamples)
        && !holdsRouteData(QDir::currentPath()))
        pointFoldersAt(prog.options(), prog.installedSamples);
}

void firstrun::pointFoldersAt(OptionsWindow& opt, const QString& folder)
{
    opt.routeFolder.pathEdit->setText(folder);
    opt.announcementFolder.pathEdit->setText(folder);
}

void firstrun::useSamples(OptionsWindow& opt, const QString& samples)
{
    const QString folder = QDir::cleanPath(QFileInfo(samples).absoluteFilePath());
    pointFoldersAt(opt, folder);
    auto sound = [&folder](const char* name) { return folder + QStringLiteral("/sounds/") + QLatin1String(name); };
    opt.resetSound.pathEdit->setText(sound("key.wav"));
    opt.routeSetSound.pathEdit->setText(sound("reset.wav"));
    opt.stepSound.pathEdit->setText(sound("step1.wav"));
    const char* byValue[] = {"step1.wav", "step2.wav", "step3.wav"};
    for (size_t i = 0; i < opt.stepSoundsByValue.size(); ++i)
        opt.stepSoundsByValue[i].pathEdit->setText(sound(byValue[i]));
    opt.stepSoundColumnList->setCurrentIndex(kSampleStepColumn - 1);
    opt.preAnnouncementSound.pathEdit->setText(sound("pre.wav"));
}

bool firstrun::holdsRouteData(const QString& folder)
{
    return !QDir(folder).entryList({QStringLiteral("*.hy3")}, QDir::Files | QDir::Readable).isEmpty();
}
