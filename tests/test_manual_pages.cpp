// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages (docs/man, English, and Japanese in ja/) list exactly the
// options and commands the programs' own --help lists, so neither can change
// without the other.
#include "FileFaults.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::string sorted(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(u' ').toStdString();
}

// Every option a text names: a dash or two and a word, not inside a word
// (tabrino-speech.ini) and not a number (-1).
QSet<QString> optionsIn(const QString& text)
{
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--[a-z][a-z-]*[a-z]|-[a-z])(?![\\w-])"));
    QSet<QString> found;
    for (auto it = option.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

// The commands of a tool's help: the word after the tool's name at the start
// of a usage line.
QSet<QString> commandsInHelp(const QString& tool, const QString& help)
{
    const QRegularExpression command(QStringLiteral("^\\s+%1 ([a-z][a-z0-9-]*)").arg(tool),
                                     QRegularExpression::MultilineOption);
    QSet<QString> found;
    for (auto it = command.globalMatch(help); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

// The roff source as plain text for the option search: \- is a dash.
QString unescaped(const QString& roff)
{
    return QString(roff).replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

// The commands of a page: the tag of a .TP paragraph that is a word, not an
// option, a variable or a file.
QSet<QString> commandsInPage(const QString& roff)
{
    static const QRegularExpression tag(QStringLiteral("^\\.TP\\n\\.B[IR]? ([a-z][a-z0-9-]*)"),
                                        QRegularExpression::MultilineOption);
    QSet<QString> found;
    for (auto it = tag.globalMatch(unescaped(roff)); it.hasNext();)
        found.insert(it.next().captured(1));
    return found;
}

} // namespace

TEST(ManualPages, ListTheOptionsAndCommandsOfTheProgramsOwnHelp)
{
    struct Case {
        const char* program;
        const char* path;
        bool hasCommands;
    } cases[] = {
        {"tabrino", TABRINO_PATH, false},
        {"hy3tool", HY3TOOL_PATH, true},
        {"tapetool", TAPETOOL_PATH, true},
    };
    for (const Case& c : cases) {
        const QString program = QLatin1String(c.program);
        const filefaults::Run help = filefaults::run(QString::fromUtf8(c.path), {QStringLiteral("--help")});
        ASSERT_EQ(help.exitCode, 0) << c.program << help.err.toStdString();
        const QSet<QString> options = optionsIn(help.out);
        const QSet<QString> commands = commandsInHelp(program, help.out);
        ASSERT_TRUE(options.contains(QStringLiteral("--version"))) << c.program << ": " << sorted(options);
        EXPECT_EQ(!commands.isEmpty(), c.hasCommands) << c.program << ": " << sorted(commands);

        for (const char* lang : {"", "ja/"}) {
            const QString page = QStringLiteral(TABRINO_SOURCE_DIR "/docs/man/%1%2.1").arg(QLatin1String(lang), program);
            SCOPED_TRACE(page.toStdString());
            const QString roff = readText(page);
            ASSERT_FALSE(roff.isEmpty());
            EXPECT_TRUE(roff.startsWith(QStringLiteral(".TH %1 1 ").arg(program.toUpper())));
            EXPECT_EQ(sorted(optionsIn(unescaped(roff))), sorted(options));
            EXPECT_EQ(sorted(commandsInPage(roff)), sorted(commands));
        }
    }
}

TEST(ManualPages, TheOptionSearchFindsOptionsAndNothingElse)
{
    struct Case {
        const char* text;
        const char* options;
    } cases[] = {
        {"--config DIR, -h or --help", "--config --help -h"},
        {"tabrino-speech.ini, build/run-config, UTF-8, -1, -32768, = + - @", ""},
        {"(--excel) 「--zoom」は --render の", "--excel --render --zoom"},
        {"a --seed-config b --quit-after-start.", "--quit-after-start --seed-config"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(optionsIn(QString::fromUtf8(c.text))), c.options) << c.text;
    EXPECT_EQ(sorted(commandsInPage(QStringLiteral(".TP\n.BI to\\-csv \" in\"\n.TP\n.BI \\-\\-config \" f\"\n"
                                                   ".TP\n.B TABRINO_CONFIG_DIR\n.TP\n.I ~/.config\n.TP\n.B help\n"))),
              "help to-csv");
}
