// SPDX-License-Identifier: GPL-3.0-or-later
// How long `tabrino --sheet` takes for the longest route the table holds: a
// 301-stop route is written to a temporary folder, and the sheet of all its
// stops is made as the command line makes it (the windows loaded offscreen
// with default settings, every stop composed, drawn and placed, the PNG
// written). Prints the time and the 10 s target; exits 1 over the target or
// when no sheet was written.
#include "formats/Hy3.h"
#include "app/PanelRender.h"
#include "app/Program.h"
#include "app/QuietOffscreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    platform::quietOffscreenNotices();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);

    constexpr int kStops = 301;
    constexpr double kTargetSeconds = 10.0;

    QTemporaryDir dir;
    std::vector<hy3::Record> stops;
    for (int k = 1; k <= kStops; ++k) {
        std::array<std::int16_t, hy3::kColumns> columns{};
        for (int i = 0; i < hy3::kColumns; ++i)
            columns[size_t(i)] = std::int16_t(10 * (k + i));
        // Every fifth name long enough to scroll.
        const QString name = k % 5 == 0 ? QStringLiteral("市民病院前北口%1番").arg(k) : QStringLiteral("停留所%1").arg(k);
        stops.push_back(*hy3::makeRecord(name, std::int16_t(k), columns));
    }
    const QString route = dir.filePath(QStringLiteral("301.hy3"));
    const QString out = dir.filePath(QStringLiteral("sheet.png"));
    {
        QFile f(route);
        if (!f.open(QIODevice::WriteOnly) || f.write(hy3::write(stops)) < 0)
            return 1;
    }

    QElapsedTimer wall;
    wall.start();
    int status = 0;
    {
        Program prog;
        prog.configDir = dir.filePath(QStringLiteral("config")); // no settings file: the defaults
        status = panelrender::runSheet(prog, {route, out});
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const QImage sheet(out);

    std::printf("sheet of %d stops %.2f s (target < %.1f s), %dx%d pixels\n", kStops, seconds, kTargetSeconds,
                sheet.width(), sheet.height());
    if (status != 0 || sheet.size() != panelrender::sheetSize(kStops))
        return 1;
    return seconds < kTargetSeconds ? 0 : 1;
}
