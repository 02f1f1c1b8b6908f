// SPDX-License-Identifier: GPL-3.0-or-later
// The real program with its audio module, and without it: a module that is
// not there, one whose library is missing, one of another version, and the
// real one with GStreamer hidden from it. Without sound the program runs
// silent, says why once on stderr, and ends as it would with sound.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kGuardMs = 120000;
const QString kNoSound = QStringLiteral("音声ライブラリを読み込めないため、音と音声合成は使えません");

struct Ended {
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString err;
};

// The program started on a fresh configuration folder of the samples, ending
// itself once its devices are up; `wrapper` runs it (a command and its words
// before the program), `module` names its module (empty: its own).
Ended run(const QStringList& wrapper, const QString& module)
{
    QTemporaryDir config;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (module.isEmpty())
        env.remove(QStringLiteral("TABRINO_AUDIO_MODULE"));
    else
        env.insert(QStringLiteral("TABRINO_AUDIO_MODULE"), module);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QStringLiteral(TABRINO_SOURCE_DIR "/examples"));
    const QStringList args = {QStringLiteral(TABRINO_PATH), QStringLiteral("--config"), config.path(),
                              QStringLiteral("--seed-config"), QStringLiteral(TABRINO_SOURCE_DIR "/examples"),
                              QStringLiteral("--quit-after-start")};
    const QStringList all = wrapper + args;
    p.start(all.first(), all.mid(1));
    Ended e;
    e.finished = p.waitForFinished(kGuardMs);
    e.status = p.exitStatus();
    e.code = p.exitCode();
    e.err = QString::fromLocal8Bit(p.readAllStandardError());
    return e;
}

// A mount namespace of our own where `library` reads as an empty file, when
// this machine lets a user make one.
std::optional<QStringList> hiding(const QString& library)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        return std::nullopt;
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(kGuardMs) || probe.exitCode() != 0)
        return std::nullopt;
    return QStringList{QStringLiteral("unshare"), QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount --bind /dev/null \"$0\" && exec \"$@\""), library};
}

} // namespace

TEST(AudioModule, WithoutItTheProgramRunsSilentSaysSoOnceAndEndsWell)
{
    const QTemporaryDir empty;
    struct Case {
        const char* name;
        QString module;
        QString why; // in the message
    } cases[] = {
        {"no module there", empty.path() + QStringLiteral("/libtabrino-audio.so"), QStringLiteral("がありません")},
        {"its library missing", QStringLiteral(MISSING_DEPENDENCY_MODULE_PATH), QStringLiteral("libvanished_library.so")},
        {"another version's module", QStringLiteral(OTHER_VERSION_MODULE_PATH), QStringLiteral("この版（")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended e = run({}, c.module);
        ASSERT_TRUE(e.finished);
        EXPECT_EQ(e.status, QProcess::NormalExit) << e.err.toStdString();
        EXPECT_EQ(e.code, 0) << e.err.toStdString();
        EXPECT_EQ(e.err.count(kNoSound), 1) << e.err.toStdString();
        EXPECT_TRUE(e.err.contains(c.why)) << e.err.toStdString();
    }
}

TEST(AudioModule, TheRealModuleWithoutGStreamerLeavesTheProgramSilentNotAborted)
{
    const QString library = QStringLiteral("/usr/lib/x86_64-linux-gnu/libgstreamer-1.0.so.0");
    const std::optional<QStringList> wrapper = hiding(library);
    if (!QFileInfo::exists(library) || !wrapper)
        GTEST_SKIP() << "no mount namespace of our own here, or GStreamer lies elsewhere";
    const Ended e = run(*wrapper, {});
    ASSERT_TRUE(e.finished);
    EXPECT_EQ(e.status, QProcess::NormalExit) << e.err.toStdString();
    EXPECT_EQ(e.code, 0) << e.err.toStdString();
    EXPECT_EQ(e.err.count(kNoSound), 1) << e.err.toStdString();
    EXPECT_TRUE(e.err.contains(QStringLiteral("libgstreamer-1.0.so.0"))) << e.err.toStdString();
}

TEST(AudioModule, TheBuiltModuleIsFoundAndSaysNothing)
{
    const Ended e = run({}, {});
    ASSERT_TRUE(e.finished);
    EXPECT_EQ(e.code, 0) << e.err.toStdString();
    EXPECT_FALSE(e.err.contains(kNoSound)) << e.err.toStdString();
}
