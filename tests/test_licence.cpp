// SPDX-License-Identifier: GPL-3.0-or-later
// The licence: LICENSE holds the GNU GPL version 3, and every source file of
// the project names it (scripts/spdx-headers.sh puts the line in place).
#include "FileFaults.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Licence, EverySourceFileNamesItsLicence)
{
    const filefaults::Run check = filefaults::run(
        QStringLiteral("bash"), {QStringLiteral(TABRINO_SOURCE_DIR "/scripts/spdx-headers.sh"), QStringLiteral("--check")});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(check.out, QString()) << "without \"SPDX-License-Identifier: GPL-3.0-or-later\" (run "
                                       "scripts/spdx-headers.sh):\n"
                                    << check.out.toStdString();
}

TEST(Licence, TheLicenceFileIsTheGnuGplVersion3)
{
    const QByteArray licence = readAll(QStringLiteral(TABRINO_SOURCE_DIR "/LICENSE"));
    EXPECT_TRUE(licence.contains("GNU GENERAL PUBLIC LICENSE\n                       Version 3, 29 June 2007"));
    EXPECT_TRUE(licence.trimmed().endsWith("<https://www.gnu.org/licenses/why-not-lgpl.html>."));
    // Debian keeps the same text for every package to point at.
    const QString common = QStringLiteral("/usr/share/common-licenses/GPL-3");
    if (QFileInfo::exists(common)) {
        EXPECT_EQ(licence, readAll(common));
    }
}
