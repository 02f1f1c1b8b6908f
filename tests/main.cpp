// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry: one QApplication for the whole run, on the offscreen platform.
#include "app/Program.h"
#include "app/QuietOffscreen.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    platform::quietOffscreenNotices();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A run that is given no configuration folder of its own must not reach the
    // user's: the desktop's configuration location is a folder of this run's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qunsetenv("TABRINO_CONFIG_DIR");
    QApplication app(argc, argv);
    setupApplication(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
