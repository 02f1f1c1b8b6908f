// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program keeps its files: the configuration folder and what chooses
// it (--config, TABRINO_CONFIG_DIR, $XDG_CONFIG_HOME), the settings file that
// older versions kept beside the executable, the first run's settings (the
// installed samples, --seed-config), and Qt's own texts in Japanese. The
// real program runs in folders of its own; the rest through real windows.
#include "FileFaults.h"
#include "ScopedVariable.h"
#include "TestSupport.h"

#include "formats/ConfigFolder.h"
#include "formats/Cp932.h"
#include "windows/console/ConsoleWindow.h"
#include "windows/panel/PanelWindow.h"
#include "app/FirstRun.h"
#include "windows/options/OptionsWindow.h"
#include "app/SettingsSession.h"
#include "formats/SettingsRecord.h"
#include "sound/SoundChannels.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using SoundChannels::Channel;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The files of ours under a folder, at any depth (libraries keep caches of
// their own in the home folder, as PulseAudio does in the configuration location).
QStringList oursUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("tabrino*"), QStringLiteral("*.in4")}, QDir::AllEntries | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}

// The settings record a file holds, when it holds a whole one.
std::optional<settings::SettingsRecord> recordIn(const QString& path)
{
    const QByteArray bytes = readAll(path);
    const settings::ReadResult r = settings::readRecord(bytes);
    if (bytes.isEmpty() || !r.complete())
        return std::nullopt;
    return r.record;
}

// The current directory changed for a scope.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const QString& dir) : old_(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~ScopedCurrentDir() { QDir::setCurrent(old_); }

private:
    QString old_;
};

// The program itself, as a file of its own in bin/ of a folder that also
// holds a home folder to start in and a desktop configuration location: so
// that whatever it writes beside itself shows.
class RealProgram {
public:
    RealProgram()
    {
        QDir root(dir.path());
        for (const char* sub : {"bin", "home", "xdg"})
            root.mkpath(QString::fromLatin1(sub));
        exe = bin() + QStringLiteral("/tabrino");
        const QByteArray from = QFile::encodeName(QStringLiteral(TABRINO_PATH));
        // A hard link where the folders share a file system; the program
        // finds its folder from the path it was started by.
        if (::link(from.constData(), QFile::encodeName(exe).constData()) != 0)
            QFile::copy(QStringLiteral(TABRINO_PATH), exe);
    }

    QString bin() const { return dir.filePath(QStringLiteral("bin")); }
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString xdg() const { return dir.filePath(QStringLiteral("xdg")); }

    // Runs it offscreen in the home folder with the desktop configuration
    // location above and, when given, TABRINO_CONFIG_DIR.
    filefaults::Run run(const QStringList& args, std::optional<QString> variable = std::nullopt) const
    {
        return filefaults::runIn(home(), environment(variable), exe, args);
    }

    // The same run with the environment changed by `adjust`, and with
    // `permissionsApply` as a user who is not root (filefaults::run).
    filefaults::Run runWith(const QStringList& args, const std::function<void(QProcessEnvironment&)>& adjust,
                            bool permissionsApply = false) const
    {
        QProcessEnvironment env = environment(std::nullopt);
        if (adjust)
            adjust(env);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home());
        if (permissionsApply) {
            p.setChildProcessModifier([] {
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
            });
        }
        p.start(exe, args);
        // Only a guard against a run that waits for someone: such a run never ends by itself.
        return filefaults::waitFor(p, 120000);
    }

    QTemporaryDir dir;
    QString exe;

private:
    QProcessEnvironment environment(std::optional<QString> variable) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg());
        env.remove(QString::fromLatin1(configfolder::kVariable));
        if (variable)
            env.insert(QString::fromLatin1(configfolder::kVariable), *variable);
        return env;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Choosing the folder.

TEST(ConfigFolder, IsTheOptionElseTheVariableElseTheDesktopsConfigurationLocation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedCurrentDir here(dir.path());
    const QString xdg = dir.filePath(QStringLiteral("xdg"));
    struct Case {
        const char* what;
        QString option;
        std::optional<QString> variable;
        QString chosen;
    };
    const Case cases[] = {
        {"neither", QString(), std::nullopt, xdg + QStringLiteral("/tabrino")},
        {"an empty variable is none", QString(), QString(), xdg + QStringLiteral("/tabrino")},
        {"the variable", QString(), QStringLiteral("/srv/bus"), QStringLiteral("/srv/bus")},
        {"the option over the variable", QStringLiteral("/home/u/bus"), QStringLiteral("/srv/bus"),
         QStringLiteral("/home/u/bus")},
        {"a relative option, from the current folder", QStringLiteral("run/../cfg"), std::nullopt,
         dir.filePath(QStringLiteral("cfg"))},
        {"a relative variable, from the current folder", QString(), QStringLiteral("cfg2/"),
         dir.filePath(QStringLiteral("cfg2"))},
    };
    ScopedVariable home("XDG_CONFIG_HOME", xdg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable variable(configfolder::kVariable, c.variable);
        EXPECT_EQ(configfolder::chosen(c.option), c.chosen);
    }
}

TEST(ConfigFolder, ARelativeDesktopConfigurationLocationIsIgnored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedCurrentDir here(dir.path());
    ScopedVariable home("HOME", dir.filePath(QStringLiteral("home")));
    ScopedVariable variable(configfolder::kVariable, std::nullopt);
    const QString fallback = dir.filePath(QStringLiteral("home/.config/tabrino"));
    struct Case {
        const char* what;
        std::optional<QString> xdg;
        QString chosen;
    };
    const Case cases[] = {
        {"unset", std::nullopt, fallback},
        {"empty", QString(), fallback},
        {"relative", QStringLiteral("cfg"), fallback},
        {"relative with a dot", QStringLiteral("./cfg"), fallback},
        {"absolute", QStringLiteral("/srv/xdg/"), QStringLiteral("/srv/xdg/tabrino")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(configfolder::chosen(), c.chosen);
    }
}

TEST(ConfigFolder, RelativeBaseFoldersAreTakenOutOfTheEnvironment)
{
    struct Case {
        const char* name;
        std::optional<QString> value, kept;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME", QStringLiteral("rel"), std::nullopt},
        {"XDG_CACHE_HOME", QStringLiteral("/abs/cache"), QStringLiteral("/abs/cache")},
        {"XDG_DATA_HOME", QStringLiteral("./data"), std::nullopt},
        {"XDG_STATE_HOME", std::nullopt, std::nullopt},
        {"XDG_DATA_DIRS", QStringLiteral("/usr/share:rel:/opt/share"), QStringLiteral("/usr/share:/opt/share")},
        {"XDG_CONFIG_DIRS", QStringLiteral("a:b"), std::nullopt},
        {"XDG_RUNTIME_DIR", QStringLiteral("/run/user/1"), QStringLiteral("/run/user/1")},
    };
    std::vector<std::unique_ptr<ScopedVariable>> set;
    for (const Case& c : cases)
        set.push_back(std::make_unique<ScopedVariable>(c.name, c.value));
    configfolder::dropRelativeBaseFolders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qEnvironmentVariableIsSet(c.name), c.kept.has_value());
        if (c.kept) {
            EXPECT_EQ(qEnvironmentVariable(c.name), *c.kept);
        }
    }
}

TEST(ConfigFolder, AProgramTakesTheChosenFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedVariable home("XDG_CONFIG_HOME", dir.path());
    {
        ScopedVariable variable(configfolder::kVariable, std::nullopt);
        EXPECT_EQ(Program().configDir, dir.filePath(QStringLiteral("tabrino")));
    }
    ScopedVariable variable(configfolder::kVariable, dir.filePath(QStringLiteral("other")));
    EXPECT_EQ(Program().configDir, dir.filePath(QStringLiteral("other")));
}

// ---------------------------------------------------------------------------
// The real program.

TEST(ConfigFolderRun, ARealRunSavesIntoTheChosenFolderAndNothingBesideTheProgram)
{
    struct Case {
        const char* what;
        QStringList args;
        std::optional<QString> variable; // relative to the test's folder
        QString folder;                  // where the settings go, relative to the test's folder
    };
    const Case cases[] = {
        {"the desktop's location", {}, std::nullopt, QStringLiteral("xdg/tabrino")},
        {"the variable", {}, QStringLiteral("by-variable"), QStringLiteral("by-variable")},
        {"--config over the variable", {QStringLiteral("--config"), QStringLiteral("../by-option/nested")},
         QStringLiteral("by-variable"), QStringLiteral("by-option/nested")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RealProgram program;
        ASSERT_TRUE(QFileInfo(program.exe).isExecutable());
        std::optional<QString> variable;
        if (c.variable) {
            variable = program.dir.filePath(*c.variable);
        }
        const filefaults::Run r = program.run(c.args + QStringList{QStringLiteral("--quit-after-start")}, variable);
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

        const QString folder = program.dir.filePath(c.folder);
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("tabrino.in4")});
        const auto saved = recordIn(folder + QStringLiteral("/tabrino.in4"));
        ASSERT_TRUE(saved) << "a whole settings record";
        EXPECT_EQ(saved->panel.autoTicketLabels, 1) << "the defaults of a first run";
        EXPECT_EQ(entries(program.bin()), QStringList{QStringLiteral("tabrino")}) << "nothing beside the program";
        EXPECT_EQ(oursUnder(program.home()), QStringList{}) << "nothing in the folder it started in";
        if (c.folder != QStringLiteral("xdg/tabrino")) {
            EXPECT_EQ(oursUnder(program.xdg()), QStringList{}) << "the desktop's location is left alone";
        }
    }
}

// Qt's own texts are Japanese in every run (QtTranslations below, through
// the same setupApplication); the command line's refusals are the program's
// own, told before Qt starts, so they are Japanese even without Qt's
// translations, and a run without them still starts.
TEST(ConfigFolderRun, AnUnknownOptionIsRefusedInJapaneseAndAMissingQtTranslationStillStarts)
{
    RealProgram program;
    const QStringList unknown{QStringLiteral("--no-such-option")};
    const QString refusal = QStringLiteral("tabrino: 未知のオプションです: --no-such-option\n");
    const filefaults::Run japanese = program.run(unknown);
    ASSERT_TRUE(japanese.finished);
    EXPECT_EQ(japanese.exitCode, 2);
    EXPECT_TRUE(japanese.err.startsWith(refusal)) << japanese.err.toStdString();

    // Qt looks for its translations where the qt.conf beside the program says:
    // in an empty folder here. The plug-ins stay where they are.
    QDir(program.dir.path()).mkdir(QStringLiteral("no-translations"));
    ASSERT_TRUE(writeAll(program.bin() + QStringLiteral("/qt.conf"),
                         QStringLiteral("[Paths]\nPrefix=%1\nPlugins=%2\nTranslations=%3\n")
                             .arg(QLibraryInfo::path(QLibraryInfo::PrefixPath),
                                  QLibraryInfo::path(QLibraryInfo::PluginsPath),
                                  program.dir.filePath(QStringLiteral("no-translations")))
                             .toUtf8()));
    const filefaults::Run english = program.run(unknown);
    EXPECT_EQ(english.exitCode, 2);
    EXPECT_TRUE(english.err.startsWith(refusal)) << english.err.toStdString();
    const filefaults::Run run = program.run({QStringLiteral("--quit-after-start")});
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(recordIn(program.xdg() + QStringLiteral("/tabrino/tabrino.in4")));
}

// Runs nobody attends: every box such a run would show is told on stderr in
// its own words instead, the run ends by itself (a box would wait for ever
// for someone to answer it) and its status says it failed.
TEST(ConfigFolderRun, AnUnattendedRunTellsItsFailuresOnStderrAndEndsWithAFailureStatus)
{
    const QString route = QStringLiteral(TABRINO_SOURCE_DIR "/examples/7.hy3");
    const QByteArray cutShort = settings::writeRecord(settings::SettingsRecord{}).left(10);
    struct Case {
        const char* what;
        QStringList args;            // after --config <folder>
        QByteArray settings;         // the folder's tabrino.in4, when not empty
        bool folderBehindAFile;      // the folder lies under a file: it can never be made
        bool readOnlyFolder;         // the folder is there, and takes no new file
        int status;
        QString says;                // what stderr holds
    };
    const QString loadFailure = QStringLiteral("モジュール:mdlIniIo.LoadIni()");
    const Case cases[] = {
        {"a configuration folder that cannot be made", {QStringLiteral("--quit-after-start")}, {}, true, false, 1,
         QStringLiteral("エラー Code:75\n内容:設定フォルダ %1 を作成できません。\n")},
        {"a configuration folder that takes no file", {QStringLiteral("--quit-after-start")}, {}, false, true, 1,
         QStringLiteral("エラー Code:75\n内容:パス名が無効です。\n")},
        {"a settings file cut short", {QStringLiteral("--quit-after-start")}, cutShort, false, false, 1, loadFailure},
        {"--render with a settings file cut short",
         {QStringLiteral("--render"), route, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("out.png")},
         cutShort, false, false, 1, loadFailure},
        {"--sheet with a settings file cut short", {QStringLiteral("--sheet"), route, QStringLiteral("out.png")},
         cutShort, false, false, 1, loadFailure},
        {"nothing wrong", {QStringLiteral("--quit-after-start")}, {}, false, false, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RealProgram program;
        QString folder = program.dir.filePath(QStringLiteral("cfg"));
        if (c.folderBehindAFile) {
            ASSERT_TRUE(writeAll(folder, "a file"));
            folder += QStringLiteral("/tabrino");
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (!c.settings.isEmpty()) {
            ASSERT_TRUE(writeAll(folder + QStringLiteral("/tabrino.in4"), c.settings));
        }
        if (c.readOnlyFolder) {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        }
        const filefaults::Run r = program.runWith(QStringList{QStringLiteral("--config"), folder} + c.args, {},
                                                  c.readOnlyFolder);
        if (c.readOnlyFolder && r.exitCode == 0 && QFileInfo::exists(folder + QStringLiteral("/tabrino.in4"))) {
            std::printf("a read-only folder still takes new files here: not tried\n");
            continue;
        }
        EXPECT_TRUE(r.finished) << "the run waited for someone: " << r.err.toStdString();
        if (!r.finished)
            continue;
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        if (c.says.isEmpty()) {
            EXPECT_FALSE(r.err.contains(QStringLiteral("エラー"))) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(c.says.contains(u'%') ? c.says.arg(folder) : c.says)) << r.err.toStdString();
        }
    }
}

// A folder the command line names wrongly is refused before anything starts:
// nothing is made, saved or seeded.
TEST(ConfigFolderRun, AMissingOrMisplacedFolderOnTheCommandLineIsAWrongUse)
{
    RealProgram program;
    ASSERT_TRUE(writeAll(program.home() + QStringLiteral("/a-file"), "not a folder"));
    const QString home = program.home();
    struct Case {
        const char* what;
        QStringList args;
        QString says;
    };
    const Case cases[] = {
        {"--seed-config of a folder that is not there", {QStringLiteral("--seed-config"), QStringLiteral("no-samples")},
         QStringLiteral("--seed-config のサンプルのフォルダがありません: %1/no-samples").arg(home)},
        {"--seed-config of a file", {QStringLiteral("--seed-config"), QStringLiteral("a-file")},
         QStringLiteral("--seed-config のサンプルのフォルダがありません: %1/a-file").arg(home)},
        {"--config of a file", {QStringLiteral("--config"), QStringLiteral("a-file")},
         QStringLiteral("--config に指定したものはフォルダではありません: %1/a-file").arg(home)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const filefaults::Run r = program.run(c.args + QStringList{QStringLiteral("--quit-after-start")});
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("tabrino: ") + c.says + u'\n')) << r.err.toStdString();
        EXPECT_EQ(oursUnder(program.xdg()), QStringList{}) << "nothing saved";
    }
}

// The XDG base directory rule: a relative value is invalid and ignored. The
// settings go to ~/.config/tabrino, and neither the program nor a library it
// runs makes folders under the folder it was started in.
TEST(ConfigFolderRun, RelativeBaseFoldersInTheEnvironmentAreIgnored)
{
    RealProgram program;
    const filefaults::Run r = program.runWith({QStringLiteral("--quit-after-start")}, [](QProcessEnvironment& env) {
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("relative-config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("relative-cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("relative-data"));
    });
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(recordIn(program.home() + QStringLiteral("/.config/tabrino/tabrino.in4")));
    for (const QString& entry : entries(program.home()))
        EXPECT_FALSE(entry.startsWith(QStringLiteral("relative-"))) << entry.toStdString();
    EXPECT_EQ(oursUnder(program.xdg()), QStringList{});
}

TEST(QtTranslations, QtsOwnDialogTextsAreJapanese)
{
    // The suite's application went through setupApplication.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Files of type:"), QStringLiteral("ファイルの種類:"));

    QTemporaryDir empty;
    EXPECT_FALSE(loadQtTranslations(*QCoreApplication::instance(), empty.path()));
    EXPECT_TRUE(loadQtTranslations(*QCoreApplication::instance(),
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

// ---------------------------------------------------------------------------
// Through the real windows.

class ConfigFolderTest : public ProgramTest {
protected:
    QString settingsPath() const { return configDir.filePath(QStringLiteral("tabrino.in4")); }
    QString formerPath() const { return exeDir.filePath(QStringLiteral("tabrino.in4")); }

    // A settings file as an earlier run would have saved it, with a few options of its own.
    QByteArray savedWith(const QString& routeFolder, std::int32_t scrollSpeed)
    {
        settings::SettingsRecord rec;
        rec.folders.routeFolder = routeFolder;
        rec.panel.autoTicketLabels = 1;
        rec.panel.labelColours = {rgb(0xFFFFFF), rgb(0xC0FFC0), rgb(0xC0FFC0)};
        rec.panel.autoPictures = -1;
        rec.panel.offBuiltInPicture = rec.panel.on1BuiltInPicture = rec.panel.on2BuiltInPicture = -1;
        rec.digits = {rgb(0x808080), rgb(0x969696), rgb(0xF8D272)};
        rec.strip = {rgb(0x808080), rgb(0xFFFF00), -1, 0};
        rec.sounds.stepAlways = rec.sounds.stepOverlaps = -1;
        rec.sounds.preAnnouncementAlways = rec.sounds.preAnnouncementWaits = -1;
        rec.ticketPreview.systemDate = -1;
        rec.console.scrollSpeed = scrollSpeed;
        rec.console.left = 300 * 15;
        rec.console.top = 200 * 15;
        return settings::writeRecord(rec);
    }

    void exitWithYes(Program& p, std::vector<QString> more = {})
    {
        answers = {QStringLiteral("はい(&Y)")};
        answers.insert(answers.end(), more.begin(), more.end());
        EXPECT_TRUE(p.console().close());
        EXPECT_TRUE(p.ended());
    }
};

TEST_F(ConfigFolderTest, TheFileBesideTheExecutableIsReadUntilTheConfigurationFolderHasOne)
{
    const QByteArray former = savedWith(QStringLiteral("/data/old"), 700);
    ASSERT_TRUE(writeAll(formerPath(), former));
    // Where the configuration folder is not there yet, the first save makes it.
    prog->configDir = configDir.filePath(QStringLiteral("a/b"));
    prog->start();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(prog->options().routeFolder.pathEdit->text(), QStringLiteral("/data/old"));
    EXPECT_EQ(prog->console().scrollSpeedBar->logicalValue(), 700);
    prog->options().routeFolder.pathEdit->setText(QStringLiteral("/data/new"));
    prog->options().onOkClicked();
    exitWithYes(*prog);
    EXPECT_TRUE(boxes.size() == 1) << "the exit question alone";

    const auto saved = recordIn(configDir.filePath(QStringLiteral("a/b/tabrino.in4")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->folders.routeFolder, QStringLiteral("/data/new"));
    EXPECT_EQ(saved->console.scrollSpeed, 700) << "what the old file held is kept";
    EXPECT_EQ(readAll(formerPath()), former) << "the old file is left as it was";
    EXPECT_EQ(entries(exeDir.path()), QStringList{QStringLiteral("tabrino.in4")});

    // The next run reads the configuration folder's file, not the old one.
    Program next;
    next.exeName = prog->exeName;
    next.exeDir = prog->exeDir;
    next.configDir = prog->configDir;
    next.start();
    EXPECT_EQ(next.options().routeFolder.pathEdit->text(), QStringLiteral("/data/new"));
}

TEST_F(ConfigFolderTest, AConfigurationFolderThatTakesNoFileSaysSoAndLosesNothing)
{
    const QByteArray former = savedWith(QStringLiteral("/data/old"), 700);
    ASSERT_TRUE(writeAll(formerPath(), former));
    const QByteArray folder = QFile::encodeName(configDir.path());
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    struct Restore {
        QByteArray folder;
        ~Restore() { ::chmod(folder.constData(), 0755); }
    } restore{folder};
    filefaults::PermissionsApply asAnyone;
    if (QFile(configDir.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly))
        GTEST_SKIP() << "a read-only folder still takes new files here";

    prog->start();
    EXPECT_EQ(prog->console().scrollSpeedBar->logicalValue(), 700) << "the old settings are read";
    exitWithYes(*prog, {QStringLiteral("OK")});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, QStringLiteral("エラー Code:75\r\n内容:パス名が無効です。"));
    EXPECT_EQ(boxes[1].title, QStringLiteral("タブリノDor4"));
    EXPECT_EQ(exitStatus, std::vector<int>{0}) << "the program still ends";
    EXPECT_EQ(readAll(formerPath()), former) << "the old settings stay for the next run";
    EXPECT_EQ(entries(configDir.path()), QStringList{});
}

// The samples' stop names are read by the samples' own dictionary: a seeded
// first run puts it where the speech engine reads it, and never over the user's.
TEST_F(ConfigFolderTest, ASeededRunReadsTheSamplesStopNamesWithTheirReadings)
{
    const QString samples = QStringLiteral(TABRINO_SOURCE_DIR "/examples");
    const QString readings = configDir.filePath(QStringLiteral("tabrino-yomi.txt"));
    prog->seedSamples = samples;
    prog->start();
    EXPECT_EQ(readAll(readings), readAll(samples + QStringLiteral("/tabrino-yomi.txt")));
    if (speech::readerAvailable()) {
        EXPECT_TRUE(speech::reading(QStringLiteral("次は、新田です。")).contains(QStringLiteral("ニッタ")))
            << speech::reading(QStringLiteral("次は、新田です。")).toStdString();
    }
    speech::setFilesFolder(QString());

    // A folder whose settings are gone but whose dictionary is the user's keeps it.
    QFile::remove(settingsPath());
    ASSERT_TRUE(writeAll(readings, QStringLiteral("新田,シンデン\n").toUtf8()));
    Program again;
    again.exeName = prog->exeName;
    again.exeDir = prog->exeDir;
    again.configDir = configDir.path();
    again.seedSamples = samples;
    again.start();
    EXPECT_EQ(readAll(readings), QStringLiteral("新田,シンデン\n").toUtf8());
    speech::setFilesFolder(QString());
}

TEST_F(ConfigFolderTest, TheVoiceAdjustmentsAndTheReadingDictionaryLiveInTheConfigurationFolder)
{
    ASSERT_TRUE(writeAll(configDir.filePath(QStringLiteral("tabrino-speech.ini")),
                         "[Voice]\nRate=200\nPitch=60\nVolume=90\n"));
    prog->start();
    EXPECT_EQ(speech::voiceSettingsFile(), configDir.filePath(QStringLiteral("tabrino-speech.ini")));
    EXPECT_EQ(speech::dictionaryFile(), configDir.filePath(QStringLiteral("tabrino-yomi.txt")));
    EXPECT_EQ(speech::voiceSettings().rate, 200);
    EXPECT_EQ(speech::voiceSettings().pitch, 60);

    // Another run's folder, not yet there: made when the adjustments are first kept.
    Program other;
    other.exeName = prog->exeName;
    other.exeDir = prog->exeDir;
    other.configDir = configDir.filePath(QStringLiteral("other/tabrino"));
    other.start();
    EXPECT_EQ(speech::voiceSettings().rate, speech::VoiceSettings{}.rate) << "nothing of the first folder stays";
    speech::VoiceSettings s;
    s.rate = 150;
    EXPECT_TRUE(speech::setVoiceSettings(s));
    EXPECT_TRUE(readAll(configDir.filePath(QStringLiteral("other/tabrino/tabrino-speech.ini"))).contains("Rate=150"));
    speech::setFilesFolder(QString());
}

TEST_F(ConfigFolderTest, TheReadingDictionaryInTheConfigurationFolderIsUsed)
{
    if (!speech::readerAvailable())
        GTEST_SKIP() << "MeCab cannot start here";
    const QString word = QStringLiteral("タブリノ町");
    ASSERT_TRUE(writeAll(configDir.filePath(QStringLiteral("tabrino-yomi.txt")),
                         QStringLiteral("タブリノ町,ハシルマチ\n").toUtf8()));
    prog->start();
    EXPECT_TRUE(speech::reading(word).contains(QStringLiteral("ハシルマチ"))) << speech::reading(word).toStdString();
    speech::setFilesFolder(QString());
    EXPECT_FALSE(speech::reading(word).contains(QStringLiteral("ハシルマチ")));
}

TEST(ConfigFolderRun, TapetoolReadsWithTheConfigurationFoldersDictionary)
{
    if (!speech::readerAvailable())
        GTEST_SKIP() << "MeCab cannot start here";
    QTemporaryDir dir;
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("tabrino-yomi.txt")), QStringLiteral("タブリノ町,ハシルマチ\n").toUtf8()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(configfolder::kVariable), dir.path());
    const filefaults::Run r = filefaults::runIn(dir.path(), env, QStringLiteral(TAPETOOL_PATH),
                                                {QStringLiteral("reading"), QStringLiteral("タブリノ町")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("ハシルマチ"));
}

namespace {
// Folders each with a reading dictionary of its own for one word, and the
// tools run in the folder that holds them, as the program would be.
class ToolFolders {
public:
    ToolFolders()
    {
        for (const auto& [folder, reading] : kReadings) {
            QDir(dir.path()).mkpath(QString::fromUtf8(folder));
            writeAll(dir.filePath(QString::fromUtf8(folder) + QStringLiteral("/tabrino-yomi.txt")),
                     QStringLiteral("タブリノ町,%1\n").arg(QString::fromUtf8(reading)).toUtf8());
        }
        QDir(dir.path()).mkpath(QStringLiteral("no-dictionary"));
        writeAll(dir.filePath(QStringLiteral("a-file")), "not a folder");
    }

    filefaults::Run run(const QString& tool, const QStringList& args, std::optional<QString> variable = std::nullopt) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg")));
        env.remove(QString::fromLatin1(configfolder::kVariable));
        if (variable)
            env.insert(QString::fromLatin1(configfolder::kVariable), dir.filePath(*variable));
        return filefaults::runIn(dir.path(), env, tool, args);
    }

    // Folder, and the reading its dictionary gives タブリノ町.
    static constexpr std::pair<const char*, const char*> kReadings[] = {
        {"xdg/tabrino", "デスクトップマチ"},
        {"by-variable", "ヘンスマチ"},
        {"build/run-config", "ハシルマチ"},
    };
    QTemporaryDir dir;
};
} // namespace

TEST(ConfigFolderRun, TapetoolTakesTheFolderARunWithTheSameOptionTakesAndNamesItsDictionary)
{
    if (!speech::readerAvailable())
        GTEST_SKIP() << "MeCab cannot start here";
    ToolFolders folders;
    QFile tape(folders.dir.filePath(QStringLiteral("1tp.csv")));
    ASSERT_TRUE(tape.open(QIODevice::WriteOnly));
    tape.write(cp932::fromUnicode(QStringLiteral("次はタブリノ町です,0,0\r\n")));
    tape.close();
    const QString word = QStringLiteral("タブリノ町");
    const QString ownReadings[] = {QStringLiteral("デスクトップマチ"), QStringLiteral("ヘンスマチ"),
                                   QStringLiteral("ハシルマチ")};
    struct Case {
        const char* what;
        QStringList args;
        std::optional<QString> variable;
        QString folder;  // whose dictionary is read, under the test's folder
        QString reading; // empty: the built-in reading, none of the dictionaries'
    };
    const QString run = QStringLiteral("build/run-config");
    const Case cases[] = {
        {"the desktop's location", {QStringLiteral("reading"), word}, std::nullopt, QStringLiteral("xdg/tabrino"),
         ownReadings[0]},
        {"the variable", {QStringLiteral("reading"), word}, QStringLiteral("by-variable"),
         QStringLiteral("by-variable"), ownReadings[1]},
        {"--config over the variable, as make run's folder", {QStringLiteral("--config"), run, QStringLiteral("reading"), word},
         QStringLiteral("by-variable"), run, ownReadings[2]},
        {"--config after the command", {QStringLiteral("reading"), word, QStringLiteral("--config"), run}, std::nullopt,
         run, ownReadings[2]},
        {"--config=", {QStringLiteral("--config=") + run, QStringLiteral("reading"), word}, std::nullopt, run,
         ownReadings[2]},
        {"the last --config", {QStringLiteral("--config"), QStringLiteral("by-variable"), QStringLiteral("--config"), run,
                               QStringLiteral("reading"), word},
         std::nullopt, run, ownReadings[2]},
        {"a folder without a dictionary", {QStringLiteral("--config"), QStringLiteral("no-dictionary"),
                                           QStringLiteral("reading"), word},
         QStringLiteral("by-variable"), QStringLiteral("no-dictionary"), QString()},
        {"check", {QStringLiteral("--config"), run, QStringLiteral("check"), QStringLiteral("1tp.csv")}, std::nullopt,
         run, QStringLiteral("\t読み=ツギワハシルマチデス")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const filefaults::Run r = folders.run(QStringLiteral(TAPETOOL_PATH), c.args, c.variable);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString dictionary = folders.dir.filePath(c.folder + QStringLiteral("/tabrino-yomi.txt"));
        const QStringList said = r.err.split(u'\n', Qt::SkipEmptyParts);
        if (c.reading.isEmpty()) {
            EXPECT_EQ(said, QStringList{QStringLiteral("読みの辞書: %1（ファイルがありません。付属の読みだけを使います）")
                                            .arg(dictionary)});
            for (const QString& own : ownReadings)
                EXPECT_FALSE(r.out.contains(own)) << r.out.toStdString();
        } else {
            EXPECT_EQ(said, QStringList{QStringLiteral("読みの辞書: %1").arg(dictionary)});
            EXPECT_TRUE(r.out.contains(c.reading)) << r.out.toStdString();
        }
    }
}

TEST(ConfigFolderRun, BothToolsRefuseAConfigOptionWithoutAFolderThatIsThere)
{
    ToolFolders folders;
    struct Case {
        const char* what;
        QStringList option;
        QString says;
    };
    const Case cases[] = {
        {"no folder after it", {QStringLiteral("--config")}, QStringLiteral("--config の後に設定フォルダーを指定してください。")},
        {"an empty folder name", {QStringLiteral("--config=")},
         QStringLiteral("--config の後に設定フォルダーを指定してください。")},
        {"a folder that is not there", {QStringLiteral("--config"), QStringLiteral("build/run-confg")},
         QStringLiteral("設定フォルダーがありません: %1").arg(folders.dir.filePath(QStringLiteral("build/run-confg")))},
        {"a file", {QStringLiteral("--config"), QStringLiteral("a-file")},
         QStringLiteral("設定フォルダーがありません: %1").arg(folders.dir.filePath(QStringLiteral("a-file")))},
    };
    struct Tool {
        const char* path;
        QStringList command;
    };
    const Tool tools[] = {
        {TAPETOOL_PATH, {QStringLiteral("reading"), QStringLiteral("駅前")}},
        {HY3TOOL_PATH, {QStringLiteral("template"), QStringLiteral("3"), QStringLiteral("out.csv")}},
    };
    for (const Tool& tool : tools) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(QFileInfo(QString::fromUtf8(tool.path)).fileName(),
                                                     QString::fromUtf8(c.what)).toStdString());
            const filefaults::Run r = folders.run(QString::fromUtf8(tool.path), tool.command + c.option);
            ASSERT_TRUE(r.finished);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err.trimmed(), c.says);
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folders.dir.filePath(QStringLiteral("out.csv")))) << "nothing was done";
    EXPECT_FALSE(QFileInfo::exists(folders.dir.filePath(QStringLiteral("build/run-confg")))) << "nor made";
}

// ---------------------------------------------------------------------------
// The first run.

TEST_F(ConfigFolderTest, AFirstRunPointsTheFoldersAtTheInstalledSamplesOnlyWhereNothingElseIs)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir r(root.path());
    for (const char* sub : {"samples", "empty", "data", "installed-empty"})
        r.mkpath(QString::fromLatin1(sub));
    ASSERT_TRUE(writeAll(r.filePath(QStringLiteral("samples/1.hy3")), "route"));
    ASSERT_TRUE(writeAll(r.filePath(QStringLiteral("data/7.HY3")), "route"));
    const QString samples = r.filePath(QStringLiteral("samples"));
    struct Case {
        const char* what;
        QString installed;  // the installed samples folder
        QString current;    // the folder it starts in
        bool settingsFile;  // a settings file in the configuration folder
        bool formerFile;    // one beside the executable
        QString folders;    // what both data folders end up as
    };
    const Case cases[] = {
        {"started in a folder without route data", samples, r.filePath(QStringLiteral("empty")), false, false,
         samples},
        {"started where route data is (the empty folder finds it)", samples, r.filePath(QStringLiteral("data")),
         false, false, QString()},
        {"a settings file is there", samples, r.filePath(QStringLiteral("empty")), true, false, QString()},
        {"an old settings file is there", samples, r.filePath(QStringLiteral("empty")), false, true, QString()},
        {"the installed folder holds no route data", r.filePath(QStringLiteral("installed-empty")),
         r.filePath(QStringLiteral("empty")), false, false, QString()},
        {"nothing installed", QString(), r.filePath(QStringLiteral("empty")), false, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir config, exe;
        if (c.settingsFile) {
            ASSERT_TRUE(writeAll(config.filePath(QStringLiteral("tabrino.in4")), savedWith(QString(), 1)));
        }
        if (c.formerFile) {
            ASSERT_TRUE(writeAll(exe.filePath(QStringLiteral("tabrino.in4")), savedWith(QString(), 1)));
        }
        ScopedCurrentDir here(c.current);
        Program p;
        p.exeName = QStringLiteral("tabrino");
        p.exeDir = exe.path();
        p.configDir = config.path();
        p.installedSamples = c.installed;
        p.start();
        EXPECT_EQ(p.options().routeFolder.pathEdit->text(), c.folders);
        EXPECT_EQ(p.options().announcementFolder.pathEdit->text(), c.folders);
        EXPECT_EQ(p.options().resetSound.pathEdit->text(), QString()) << "no sounds are chosen for the user";
        EXPECT_EQ(QFileInfo::exists(config.filePath(QStringLiteral("tabrino.in4"))), c.settingsFile)
            << "nothing is saved before the exit";
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigFolderTest, ASeededFolderLoadsWithTheSampleSoundsConnected)
{
    const QString samples = QStringLiteral(TABRINO_SOURCE_DIR "/examples");
    prog->seedSamples = samples + QStringLiteral("/"); // as a shell completes it
    prog->start();
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(QFileInfo(settingsPath()).isFile()) << "saved at once";

    // The next run of that folder: the sample settings from the file.
    Program next;
    next.exeName = prog->exeName;
    next.exeDir = prog->exeDir;
    next.configDir = prog->configDir;
    next.start();
    OptionsWindow& o = next.options();
    EXPECT_EQ(o.routeFolder.pathEdit->text(), samples);
    EXPECT_EQ(o.announcementFolder.pathEdit->text(), samples);
    const QString sounds = samples + QStringLiteral("/sounds/");
    struct Row {
        const char* what;
        QLineEdit* edit;
        const char* file;
    };
    const Row rows[] = {
        {"the key click", o.resetSound.pathEdit, "key.wav"},
        {"the route-set chime", o.routeSetSound.pathEdit, "reset.wav"},
        {"the stepping chime", o.stepSound.pathEdit, "step1.wav"},
        {"the stepping chime for 1", o.stepSoundsByValue[0].pathEdit, "step1.wav"},
        {"the stepping chime for 2", o.stepSoundsByValue[1].pathEdit, "step2.wav"},
        {"the stepping chime for 3", o.stepSoundsByValue[2].pathEdit, "step3.wav"},
        {"the pre-announcement chime", o.preAnnouncementSound.pathEdit, "pre.wav"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.edit->text(), sounds + QLatin1String(row.file));
        EXPECT_TRUE(QFileInfo(row.edit->text()).isFile());
    }
    EXPECT_TRUE(o.stepSoundAlwaysChoice->isChecked()) << "one chime at every step, whatever the route";
    EXPECT_TRUE(o.preAnnouncementAlwaysChoice->isChecked());
    EXPECT_EQ(o.stepSoundColumnList->currentText(), QStringLiteral("100")) << "the column the samples choose by";
    EXPECT_TRUE(QFileInfo(samples + QStringLiteral("/1.hy3")).isFile());
    EXPECT_TRUE(QFileInfo(samples + QStringLiteral("/1tp.csv")).isFile());

    // A folder that has settings keeps them: the seed is for a first run only.
    next.options().resetSound.pathEdit->clear();
    next.options().onOkClicked();
    settingssession::save(next);
    Program again;
    again.exeName = prog->exeName;
    again.exeDir = prog->exeDir;
    again.configDir = prog->configDir;
    again.seedSamples = samples;
    again.start();
    EXPECT_EQ(again.options().resetSound.pathEdit->text(), QString());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigFolderTest, ASeededRunSetsASampleRouteWithItsSounds)
{
    prog->seedSamples = QStringLiteral(TABRINO_SOURCE_DIR "/examples");
    startAndWaitForDevices();
    std::vector<QString> played;
    SoundChannels::setPlayObserver(
        [&](const QString& file, Channel, bool) { played.push_back(QFileInfo(file).fileName()); });
    ConsoleWindow& c = prog->console();
    for (int key : {10, 1, 11, 1}) // 系統 1 区間 1
        c.keypadKeys[size_t(key)]->click();
    c.keypadResetButton->click();
    ASSERT_TRUE(c.stepForwardButton->isEnabled()) << "route 1 is set from the samples folder";
    c.stepForwardButton->click();
    SoundChannels::setPlayObserver(nullptr);
    EXPECT_EQ(played, (std::vector<QString>{QStringLiteral("key.wav"), QStringLiteral("key.wav"),
                                            QStringLiteral("key.wav"), QStringLiteral("key.wav"),
                                            QStringLiteral("reset.wav"), QStringLiteral("step1.wav")}));
    EXPECT_TRUE(boxes.empty());
}
