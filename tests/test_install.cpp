// The installed program: `cmake --install` into a prefix of the test's own
// puts the programs, the samples, the menu entry and the icon in place, and
// the installed program, started as the desktop's menu starts it (from the
// home folder, with nothing configured), finds its samples and saves its
// settings into the configuration folder, nowhere else.
#include "FileFaults.h"

#include "core/ConfigFolder.h"
#include "settings/SettingsRecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesUnder(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = new QTemporaryDir;
        installed_ = filefaults::run(QStringLiteral(CMAKE_COMMAND_PATH),
                                     {QStringLiteral("--install"), QStringLiteral(TABRINO_BUILD_DIR),
                                      QStringLiteral("--prefix"), prefix_->path()},
                                     std::nullopt, 120000);
    }
    static void TearDownTestSuite()
    {
        delete prefix_;
        prefix_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(installed_.finished && installed_.exitCode == 0) << installed_.err.toStdString();
    }

    static QString at(const QString& path) { return prefix_->filePath(path); }

    // The installed program, started as the menu starts it: in the home
    // folder, offscreen, with the desktop's configuration location at `xdg`.
    filefaults::Run start(const QString& home, const QString& xdg, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), xdg);
        env.remove(QString::fromLatin1(configfolder::kVariable));
        return filefaults::runIn(home, env, at(QStringLiteral("bin/tabrino")),
                                 args + QStringList{QStringLiteral("--quit-after-start")});
    }

    static QTemporaryDir* prefix_;
    static filefaults::Run installed_;
};

QTemporaryDir* InstallTest::prefix_ = nullptr;
filefaults::Run InstallTest::installed_;

} // namespace

TEST_F(InstallTest, PutsTheProgramsSamplesMenuEntryAndIconInTheUsualPlaces)
{
    for (const char* program : {"bin/tabrino", "bin/hy3tool", "bin/tapetool"}) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(QFileInfo(at(QLatin1String(program))).isExecutable());
    }
    EXPECT_EQ(QDir(at(QStringLiteral("bin"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("hy3tool"), QStringLiteral("tabrino"), QStringLiteral("tapetool")}))
        << "the build's own tools stay behind";

    const QString samples = at(QStringLiteral("share/tabrino/examples"));
    const QStringList installed = filesUnder(samples);
    for (const QString& file : filesUnder(QStringLiteral(TABRINO_SOURCE_DIR "/examples"))) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(installed.contains(file));
    }
    for (const char* file : {"1.hy3", "1tp.csv", "sounds/key.wav", "plugins/standard.4SP"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(installed.contains(QLatin1String(file)));
    }

    const QString entry = at(QStringLiteral("share/applications/tabrino.desktop"));
    const QString text = QString::fromUtf8(readAll(entry));
    for (const char* line : {"Type=Application", "Name=タブリノ", "Exec=tabrino", "Icon=tabrino",
                             "Categories=Game;Simulation;", "Terminal=false"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(text.split(u'\n').contains(QString::fromUtf8(line)));
    }
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "scripts/install-deps.sh installs desktop-file-utils";
    const filefaults::Run valid = filefaults::run(validator, {entry});
    EXPECT_EQ(valid.exitCode, 0) << valid.out.toStdString() << valid.err.toStdString();
    EXPECT_TRUE(valid.out.isEmpty()) << "no warnings: " << valid.out.toStdString();

    for (int size : {32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon(at(QStringLiteral("share/icons/hicolor/%1x%1/apps/tabrino.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_TRUE(icon.hasAlphaChannel());
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << "rounded corners";
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
}

TEST_F(InstallTest, TheInstalledProgramFindsItsSamplesAndSavesIntoTheConfigurationFolder)
{
    QTemporaryDir run;
    QDir(run.path()).mkpath(QStringLiteral("home"));
    const QString home = run.filePath(QStringLiteral("home")), xdg = run.filePath(QStringLiteral("xdg"));
    const filefaults::Run r = start(home, xdg, {});
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The settings, and the samples' reading dictionary for their stop names.
    EXPECT_EQ(filesUnder(xdg + QStringLiteral("/tabrino")),
              (QStringList{QStringLiteral("tabrino-yomi.txt"), QStringLiteral("tabrino.in4")}));
    const settings::ReadResult saved = settings::readRecord(readAll(xdg + QStringLiteral("/tabrino/tabrino.in4")));
    ASSERT_TRUE(saved.complete());
    const QString samples = QDir::cleanPath(at(QStringLiteral("share/tabrino/examples")));
    EXPECT_EQ(saved.record.folders.routeFolder, samples);
    EXPECT_EQ(saved.record.folders.announcementFolder, samples);
    EXPECT_EQ(saved.record.sounds.reset, QString()) << "the sounds stay the user's choice";
    EXPECT_EQ(QDir(at(QStringLiteral("bin"))).entryList(QDir::Files).size(), 3) << "nothing beside the program";
    EXPECT_TRUE(filesUnder(home).filter(QStringLiteral("tabrino")).isEmpty());

    // The route the folder names is one the installed tool reads.
    const filefaults::Run check =
        filefaults::run(at(QStringLiteral("bin/hy3tool")), {QStringLiteral("check"), samples + QStringLiteral("/1.hy3")});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();

    // Given a folder, it saves there.
    const QString chosen = run.filePath(QStringLiteral("chosen"));
    const filefaults::Run again = start(home, xdg, {QStringLiteral("--config"), chosen});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(settings::readRecord(readAll(chosen + QStringLiteral("/tabrino.in4"))).complete());
}
