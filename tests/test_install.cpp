// SPDX-License-Identifier: GPL-3.0-or-later
// The installed program: `cmake --install` into a prefix of the test's own
// puts the programs, the samples, the menu entry and the icon in place, and
// the installed program, started as the desktop's menu starts it (from the
// home folder, with nothing configured), finds its samples and saves its
// settings into the configuration folder, nowhere else.
#include "EventWait.h"
#include "FileFaults.h"
#include "RemoteHttp.h"

#include "app/CommandLine.h"
#include "formats/ConfigFolder.h"
#include "formats/SettingsRecord.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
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

TEST_F(InstallTest, TheDocumentationManualPagesAndSoftwareCentreEntryComeWithIt)
{
    // README, the guide with every picture it shows, the plug-in format.
    const QString doc = at(QStringLiteral("share/doc/tabrino"));
    for (const char* file : {"README.md", "guide-ja.md", "ticket-plugins.md", "copyright", "changelog.gz"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFileInfo(doc + u'/' + QLatin1String(file)).isFile());
    }
    const QString guide = QString::fromUtf8(readAll(doc + QStringLiteral("/guide-ja.md")));
    int pictures = 0;
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    for (auto it = picture.globalMatch(guide); it.hasNext(); ++pictures) {
        const QString file = it.next().captured(1);
        EXPECT_TRUE(QFileInfo(doc + u'/' + file).isFile()) << file.toStdString();
    }
    EXPECT_GE(pictures, 10);

    // The copyright file is machine-readable, with a licence paragraph for
    // every licence its files name, and the bitmap faces' own terms.
    const QString copyright = QString::fromUtf8(readAll(doc + QStringLiteral("/copyright")));
    EXPECT_TRUE(copyright.startsWith(
        QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    QSet<QString> named, given;
    static const QRegularExpression license(QStringLiteral("^License: (\\S+)\\n(.)"), QRegularExpression::MultilineOption);
    for (auto it = license.globalMatch(copyright); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.captured(2) == u" " ? given : named).insert(m.captured(1));
    }
    EXPECT_EQ(named, (QSet<QString>{QStringLiteral("GPL-3+"), QStringLiteral("public-domain-shinonome")}));
    EXPECT_EQ(given, named);
    EXPECT_TRUE(copyright.contains(QStringLiteral("/usr/share/common-licenses/GPL-3")));
    EXPECT_TRUE(copyright.contains(
        QStringLiteral("自由な改造、他フォーマットへの変換、組込み、再配布を行うことができます。")));

    // The changelog, compressed as Debian has it, names this version.
    const filefaults::Run changelog =
        filefaults::run(QStringLiteral("gzip"), {QStringLiteral("-dc"), doc + QStringLiteral("/changelog.gz")});
    ASSERT_EQ(changelog.exitCode, 0) << changelog.err.toStdString();
    EXPECT_EQ(changelog.out.section(u'\n', 0, 0),
              QStringLiteral("tabrino (%1.%2.%3) unstable; urgency=medium")
                  .arg(TABRINO_VERSION_MAJOR)
                  .arg(TABRINO_VERSION_MINOR)
                  .arg(TABRINO_VERSION_PATCH));
    EXPECT_TRUE(changelog.out.contains(QStringLiteral("\n -- %1  ").arg(QString::fromUtf8(TABRINO_DEB_MAINTAINER))))
        << changelog.out.toStdString();

    // The manual pages, English and Japanese, lay out on an 80-column
    // terminal without a line that runs past its edge.
    const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
    ASSERT_FALSE(man.isEmpty()) << "man-db comes with lintian (scripts/install-deps.sh)";
    for (const char* lang : {"", "ja/"})
        for (const char* page : {"tabrino", "hy3tool", "tapetool"}) {
            const QString path = at(QStringLiteral("share/man/%1man1/%2.1.gz").arg(QLatin1String(lang), QLatin1String(page)));
            SCOPED_TRACE(path.toStdString());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
            env.remove(QStringLiteral("MANPAGER"));
            env.remove(QStringLiteral("PAGER"));
            const filefaults::Run shown = filefaults::runIn(prefix_->path(), env, man,
                                                            {QStringLiteral("-P"), QStringLiteral("cat"),
                                                             QStringLiteral("-l"), path});
            ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
            EXPECT_EQ(shown.err, QString());
            const QStringList lines = shown.out.split(u'\n');
            EXPECT_GT(lines.size(), 30);
            for (const QString& line : lines)
                EXPECT_LE(commandline::displayWidth(line), 80) << line.toStdString();
        }

    // The software centre's entry validates, and the menu entry it names is installed.
    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    ASSERT_FALSE(appstream.isEmpty()) << "scripts/install-deps.sh installs appstream";
    const filefaults::Run tree = filefaults::run(appstream, {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                                                             prefix_->path()});
    EXPECT_EQ(tree.exitCode, 0) << tree.out.toStdString() << tree.err.toStdString();
    const QStringList entries = QDir(at(QStringLiteral("share/metainfo"))).entryList(QDir::Files);
    ASSERT_EQ(entries.size(), 1);
    const QString metainfo = QString::fromUtf8(readAll(at(QStringLiteral("share/metainfo/")) + entries[0]));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<launchable type=\"desktop-id\">tabrino.desktop</launchable>")));
    EXPECT_TRUE(metainfo.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
    for (const char* text : {"<name xml:lang=\"ja\">タブリノ</name>", "<summary xml:lang=\"ja\">", "<p xml:lang=\"ja\">",
                             "<content_rating type=\"oars-1.1\"/>"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(metainfo.contains(QString::fromUtf8(text)));
    }

    EXPECT_TRUE(QFileInfo(at(QStringLiteral("share/lintian/overrides/tabrino"))).isFile());
}

// The remote module lies beside the audio module, and the installed program,
// asked for the server, opens that one: it answers over HTTP.
TEST_F(InstallTest, TheInstalledProgramServesTheRemoteThroughItsInstalledModule)
{
    QString audio, remote;
    for (QDirIterator it(at(QStringLiteral("lib")), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (file.endsWith(QLatin1String("/libtabrino-audio.so")))
            audio = file;
        if (file.endsWith(QLatin1String("/libtabrino-remote.so")))
            remote = file;
    }
    ASSERT_FALSE(remote.isEmpty()) << "no remote module installed";
    EXPECT_EQ(QFileInfo(remote).path(), QFileInfo(audio).path());

    const quint16 port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("TABRINO_REMOTE_MODULE"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(at(QStringLiteral("bin/tabrino")),
                  {QStringLiteral("--config"), config.path(), QStringLiteral("--remote"), QString::number(port)});
    ASSERT_TRUE(program.waitForStarted());
    Reply answer;
    EXPECT_TRUE(waitFor([&] {
        answer = exchange(port, request("GET", "/api/state", port));
        return answer.status == 200 || program.state() == QProcess::NotRunning;
    }, 60000));
    EXPECT_EQ(answer.status, 200) << answer.head.toStdString();
    EXPECT_TRUE(answer.body.contains("\"backlight\"")) << answer.body.toStdString();
    program.kill();
    program.waitForFinished();
}
