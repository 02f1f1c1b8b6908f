// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package `make deb` builds (CPack), judged by lintian: no error
// and no warning but the one its override names, for the code page 932
// sample announcements.
#include "FileFaults.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Packs the program with CPack into a temporary folder, reads control fields back through
// dpkg-deb, then runs lintian and sorts its tag lines into faults and overridden tags. The
// overridden ones must equal a list built from the sample files in the source tree. The skips come
// before the slow packing, and each later step works on the package path found after it. field()
// trims dpkg-deb's output, so the closing newline does not spoil a comparison.
QString field(const QString& deb, const char* name)
{
    const filefaults::Run r = filefaults::run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QLatin1String(name)});
    return r.out.trimmed();
}

} // namespace

TEST(DebianPackage, LintianFindsNothingButTheOverriddenSampleEncoding)
{
#ifdef TABRINO_SANITIZED
    GTEST_SKIP() << "the package is checked in the usual build; this one's programs carry the sanitizers";
#endif
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps.sh installs it)";
    if (QString::fromUtf8(TABRINO_DEB_MAINTAINER).isEmpty())
        GTEST_SKIP() << "no maintainer configured: set DEBFULLNAME and DEBEMAIL, or -DTABRINO_MAINTAINER";

    // The package, made as `make deb` makes it, into a folder of the test's own.
    QTemporaryDir out;
    const filefaults::Run packed =
        filefaults::run(QStringLiteral(CPACK_COMMAND_PATH),
                        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                         QStringLiteral(TABRINO_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()},
                        std::nullopt, 600000);
    ASSERT_TRUE(packed.finished && packed.exitCode == 0) << packed.out.toStdString() << packed.err.toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Asserted, not expected, because debs[0] is read next and would be out of range in an empty
    // list.
    ASSERT_EQ(debs.size(), 1) << packed.out.toStdString();
    const QString deb = out.filePath(debs[0]);

    EXPECT_EQ(field(deb, "Package"), QStringLiteral("tabrino"));
    EXPECT_EQ(field(deb, "Section"), QStringLiteral("utils"));
    EXPECT_EQ(field(deb, "Maintainer"), QString::fromUtf8(TABRINO_DEB_MAINTAINER));
    EXPECT_FALSE(field(deb, "Depends").contains(QStringLiteral("xfonts-"))) << "the 16-dot faces are carried";

    // Every tag lintian gives, informational ones and overridden ones too.
    const filefaults::Run lint = filefaults::run(
        lintian, {QStringLiteral("--no-cfg"), QStringLiteral("--info"), QStringLiteral("--show-overrides"), deb},
        std::nullopt, 600000);
    // The exit code is not judged here; the verdict comes from the tag lines parsed below.
    ASSERT_TRUE(lint.finished) << lint.err.toStdString();
    // A line "W: tabrino: some-tag some/path" gives kind W, name some-tag and the rest as the
    // place. MultilineOption lets ^ and $ match at each line of the output.
    static const QRegularExpression tag(QStringLiteral("^([EWIPOXC]): tabrino(?: [a-z]+)?: (\\S+)(?: (.*))?$"),
                                        QRegularExpression::MultilineOption);
    QStringList faults, overridden;
    int tags = 0;
    for (auto it = tag.globalMatch(lint.out); it.hasNext(); ++tags) {
        const QRegularExpressionMatch m = it.next();
        const QString kind = m.captured(1), name = m.captured(2), where = m.captured(3);
        // A tag with "override" in its name is a fault at whatever level, so this branch must come
        // before the one for O.
        if (kind == u"E" || kind == u"W" || name.contains(QStringLiteral("override")))
            faults << m.captured(0);
        else if (kind == u"O")
            overridden << name + u' ' + where;
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // Without this, empty or unrecognised output would leave the fault list empty and look like a
    // pass.
    EXPECT_GT(tags, 0) << "lintian said nothing at all: " << lint.out.toStdString() << lint.err.toStdString();

    // The override covers the code page 932 announcement samples, and only them.
    QStringList samples;
    for (const QString& name : QDir(QStringLiteral(TABRINO_SOURCE_DIR "/examples"))
                                   .entryList({QStringLiteral("*tp.csv")}, QDir::Files))
        samples << QStringLiteral("national-encoding [usr/share/tabrino/examples/%1]").arg(name);
    // Lintian's order and the folder's order need not agree, so both lists are sorted before they
    // are compared.
    overridden.sort();
    samples.sort();
    EXPECT_EQ(overridden, samples);
    // The fixed count keeps two empty lists from passing as equal.
    EXPECT_EQ(samples.size(), 4);
}
