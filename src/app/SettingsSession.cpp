// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SettingsSession.h"

#include "windows/console/ConsoleWindow.h"
#include "app/Program.h"
#include "windows/panel/PanelWindow.h"
#include "app/FirstRun.h"
#include "formats/OptionsModel.h"
#include "app/SettingsFile.h"

namespace {

// Lives on the stack for one load or one save, and passes the record between SettingsFile and the
// windows.
class WindowsTarget : public SettingsFile::Target {
public:
    explicit WindowsTarget(Program& prog) : prog_(prog) {}

    void store(settings::SettingsRecord& rec) override
    {
        prog_.panel().storeInRecord(rec);
        settings::writeOptions(prog_.optionsModel().options(), rec);
        prog_.console().storeInRecord(rec);
    }

    void apply(const settings::SettingsRecord& rec) override
    {
        PanelWindow& panel = prog_.panel();
        ConsoleWindow& console = prog_.console();
        panel.applySavedLook(rec);
        // An RtError thrown here leaves apply at once: the options held so far stay, but the
        // plug-in, the console, the panel's position and the commit are skipped.
        const Options options =
            SettingsFile::readHeldOptions(prog_.optionsModel(), rec, [&console] { console.reapplyBacklight(); });
        // The stored plug-in's preview size and company names; a bad path changes nothing.
        (void)console.useTicketPlugin(options.ticketPluginPath);
        console.loadFromRecord(rec);
        panel.loadFromRecord(rec);
        // Committed last, so that whoever listens to the commit finds the console and the panel
        // already loaded.
        prog_.optionsModel().commit(options);
    }

    void noFile() override
    {
        // The callback captures this target, which ends with the load, so it may only be called
        // before the load returns.
        firstrun::apply(prog_, [this] { settingssession::save(prog_); });
    }

private:
    Program& prog_;
};

} // namespace

void settingssession::load(Program& prog)
{
    WindowsTarget target(prog);
    SettingsFile::load(prog, target);
}

// A save only calls the target's store; apply and noFile belong to loading.
void settingssession::save(Program& prog)
{
    WindowsTarget source(prog);
    SettingsFile::save(prog, source);
}
