// SPDX-License-Identifier: GPL-3.0-or-later
// The open-folder buttons under a real X server, where Qt hands a folder to
// the desktop's launcher found on PATH (xdg-open, or what a desktop brings);
// offscreen there is no desktop at all. Skipped where Xvfb is not installed.
#include "EventWait.h"
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
struct ProbeRun {
    bool finished = false;
    QString out, err;
};

// The probe on the server with only `bin` on PATH, so that the launchers
// found are those the test put there.
ProbeRun clickOpen(const xsession::XServer& x, const QString& bin, const QString& config, const QString& folder)
{
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("PATH"), bin);
    env.insert(QStringLiteral("TABRINO_CONFIG_DIR"), config);
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(FOLDER_OPEN_PROBE_PATH), {folder});
    ProbeRun r;
    r.finished = probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    r.out = QString::fromUtf8(probe.readAllStandardOutput());
    r.err = QString::fromUtf8(probe.readAllStandardError());
    return r;
}
} // namespace

TEST(DesktopOpen, AFolderIsHandedToTheLauncherOrNamedWhenThereIsNone)
{
    xsession::XServer x;
    if (!x.start(xsession::XServer::Manager::None))
        GTEST_SKIP() << "needs Xvfb";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir root(dir.path());
    for (const char* sub : {"empty-bin", "launcher-bin", "config", "Routes"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
    const QString folder = root.filePath(QStringLiteral("Routes"));
    const QString typed = root.filePath(QStringLiteral("routes")).replace(u'/', u'\\'); // as on Windows

    // No launcher: the button used to do nothing at all, with a line on stderr.
    const QString config = root.filePath(QStringLiteral("config"));
    const ProbeRun none = clickOpen(x, root.filePath(QStringLiteral("empty-bin")), config, typed);
    ASSERT_TRUE(none.finished) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains(QStringLiteral("Unable to detect a launcher"))) << "Qt found nothing to open it";
    EXPECT_EQ(none.out, QStringLiteral("box:フォルダーを開けませんでした。\r\n%1\r\n"
                                       "フォルダーを開くプログラム（xdg-open）が見つかりません。\nclicked\n")
                            .arg(folder));

    // A launcher: it is given the folder's file URL, and nothing is said.
    const QString launcher = root.filePath(QStringLiteral("launcher-bin/xdg-open"));
    QFile script(launcher);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && /bin/mv \"$0.args.tmp\" \"$0.args\"\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const ProbeRun opened = clickOpen(x, root.filePath(QStringLiteral("launcher-bin")), config, typed);
    ASSERT_TRUE(opened.finished) << opened.err.toStdString();
    EXPECT_EQ(opened.out, QStringLiteral("clicked\n"));
    // The launcher runs on its own, after the click.
    const QString args = launcher + QStringLiteral(".args");
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(args); }, 60000)) << "the launcher never ran";
    QFile given(args);
    ASSERT_TRUE(given.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(given.readAll()), QUrl::fromLocalFile(folder).toString() + u'\n');
}
