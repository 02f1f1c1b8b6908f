// SPDX-License-Identifier: GPL-3.0-or-later
// --help and --version of the program and the tools: answered with no display
// at all, in Japanese, the descriptions in one column on a terminal.
#include "FileFaults.h"

#include "app/CommandLine.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString kVersion =
    QStringLiteral("%1.%2.%3").arg(TABRINO_VERSION_MAJOR).arg(TABRINO_VERSION_MINOR).arg(TABRINO_VERSION_PATCH);

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A program run as from a console with no window system: no display of any
// kind, no platform chosen, in a home of its own.
filefaults::Run runWithoutDisplay(const QString& program, const QStringList& args)
{
    static QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("xdg")));
    return filefaults::runIn(home.path(), env, program, args);
}

// The column each option's description starts in, by the option line.
std::vector<int> descriptionColumns(const QStringList& lines)
{
    static const QRegularExpression option(QStringLiteral("^  (-[^ ,]+(, -[^ ,]+)?( [^ ]+)?)( {2,})\\S"));
    std::vector<int> columns;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = option.match(line);
        if (m.hasMatch())
            columns.push_back(commandline::displayWidth(line.left(m.capturedEnd(4))));
    }
    return columns;
}

} // namespace

TEST(CommandLineText, DisplayWidthCountsWideCharactersTwice)
{
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"", 0},          {"--config", 8},    {"フォルダ", 8},   {"運賃データ.hy3", 14}, {"（1～4、整数倍）", 16},
        {"ｱｲｳ", 3},        {"…×", 2},          {"𠮷", 2},         {"e\xCC\x81", 1}, // e and a combining acute
        {"Ａ１", 4},        {"・", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(commandline::displayWidth(u(c.text)), c.width) << c.text;
}

TEST(CommandLineText, WrappingKeepsWordsAndTheMarksThatMayNotStartOrEndALine)
{
    struct Case {
        const char* text;
        int width;
        std::vector<const char*> lines;
    } cases[] = {
        {"短い。", 20, {"短い。"}},
        // a break between any two Japanese characters
        {"あいうえおかきくけこ", 8, {"あいうえ", "おかきく", "けこ"}},
        // a closing mark goes with the character before it, an opening one with the one after
        {"あいう、えお", 6, {"あい", "う、え", "お"}},
        {"あい（うえ）お", 6, {"あい", "（う", "え）お"}},
        // words and paths break only at spaces
        {"see ~/.config/tabrino now", 18, {"see", "~/.config/tabrino", "now"}},
        {"a ~/.config/tabrino", 8, {"a", "~/.config/tabrino"}}, // longer than a line: alone on its own
        {"設定 --config フォルダ", 12, {"設定", "--config", "フォルダ"}}, // ォ goes with フ
        {"運賃データ.hy3 区間", 10, {"運賃デー", "タ.hy3 区", "間"}},
        {"", 10, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList want;
        for (const char* l : c.lines)
            want << u(l);
        const QStringList got = commandline::wrapped(u(c.text), c.width);
        EXPECT_EQ(got.join(u'|').toStdString(), want.join(u'|').toStdString());
        for (const QString& line : got)
            if (line != u("~/.config/tabrino")) {
                EXPECT_LE(commandline::displayWidth(line), c.width) << line.toStdString();
            }
    }
}

TEST(CommandLineText, HelpPutsEveryDescriptionInOneColumnWithinTheWidth)
{
    commandline::Help help;
    help.usage = {u("prog [オプション]"), u("prog --render ファイル")};
    help.summary = u("試しのプログラム");
    const QString longText = u("とても長い説明です。").repeated(12);
    help.options = {commandline::helpOption(),
                    QCommandLineOption(u("config"), u("設定のフォルダ。"), u("フォルダ")),
                    QCommandLineOption(u("a"), longText),
                    QCommandLineOption(u("seed-config"), u("サンプルから始めます。"), u("サンプルのフォルダ")),
                    QCommandLineOption(u("quit-after-start"), u("すぐ終わります。"))};
    const QStringList lines = commandline::helpText(help).split(u'\n');
    EXPECT_EQ(lines.value(0), u("使い方: prog [オプション]"));
    EXPECT_EQ(lines.value(1), u("        prog --render ファイル"));
    for (const QString& line : lines)
        EXPECT_LE(commandline::displayWidth(line), commandline::kHelpWidth) << line.toStdString();

    // Four options share the column; the widest stands on a line of its own.
    const std::vector<int> columns = descriptionColumns(lines);
    ASSERT_EQ(columns.size(), 4u) << commandline::helpText(help).toStdString();
    for (int c : columns)
        EXPECT_EQ(c, columns.front());
    const qsizetype seed = lines.indexOf(u("  --seed-config サンプルのフォルダ"));
    ASSERT_GE(seed, 0);
    EXPECT_EQ(lines.value(seed + 1), QString(columns.front(), u' ') + u("サンプルから始めます。"));
    // The long description goes on in the same column, every word of it kept.
    QString joined;
    for (const QString& line : lines)
        if (line.startsWith(QString(columns.front(), u' ')) || line.startsWith(u("  -a ")))
            joined += line.mid(columns.front());
    EXPECT_TRUE(joined.contains(longText)) << joined.toStdString();
}

TEST(CommandLineText, OnlyHelpAndVersionAreAnsweredEarly)
{
    commandline::Help help;
    help.options = {commandline::helpOption(), commandline::versionOption(),
                    QCommandLineOption(u("config"), u("設定"), u("フォルダ"))};
    struct Case {
        std::vector<const char*> args;
        bool answered;
    } cases[] = {
        {{"-reverse"}, false},               // Qt's own options are not -r -e -v …
        {{"-stylesheet", "a.qss"}, false},   // … nor -s -t -y -l -e -s -h …
        {{"--config", "-h"}, false},         // a folder named -h
        {{"--", "--version"}, false},        // an argument, not an option
        {{"--render", "1.hy3"}, false},
        {{}, false},
        {{"--version"}, true},
        {{"-platform", "offscreen", "-v"}, true},
    };
    for (const Case& c : cases) {
        std::vector<QByteArray> words{"tabrino"};
        for (const char* a : c.args)
            words.emplace_back(a);
        std::vector<char*> argv;
        for (QByteArray& w : words)
            argv.push_back(w.data());
        testing::internal::CaptureStdout();
        const std::optional<int> rc = commandline::answerHelpOrVersion(int(argv.size()), argv.data(), help);
        const std::string out = testing::internal::GetCapturedStdout();
        SCOPED_TRACE(QByteArrayList(words.begin(), words.end()).join(' ').toStdString());
        EXPECT_EQ(rc.has_value(), c.answered);
        if (c.answered) {
            EXPECT_EQ(*rc, 0);
            EXPECT_EQ(QString::fromStdString(out).section(u'\n', 0, 0), u("tabrino ") + kVersion);
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

TEST(CommandLineRun, TheProgramAnswersHelpAndVersionWithoutADisplay)
{
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const filefaults::Run r = runWithoutDisplay(QStringLiteral(TABRINO_PATH), {QLatin1String(option)});
        ASSERT_TRUE(r.finished) << "ended by a signal: " << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = r.out.trimmed().split(u'\n');
        EXPECT_EQ(lines.value(0), u("使い方: tabrino [オプション]"));
        for (const QString& line : lines) {
            EXPECT_LE(commandline::displayWidth(line), commandline::kHelpWidth) << line.toStdString();
            // One language: none of Qt's English texts ("Displays help on commandline options.").
            EXPECT_FALSE(line.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,} [A-Za-z]{2,} [A-Za-z]{2,}"))))
                << line.toStdString();
        }
        const std::vector<int> columns = descriptionColumns(lines);
        EXPECT_GE(columns.size(), 7u) << r.out.toStdString();
        for (int c : columns)
            EXPECT_EQ(c, columns.front()) << r.out.toStdString();
        for (const char* name : {"--help", "--version", "--config", "--seed-config", "--quit-after-start", "--render",
                                 "--zoom", "--sheet"})
            EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("\\n  (-., )?%1\\b").arg(QLatin1String(name)))))
                << name;
    }
    for (const char* option : {"--version", "-v"}) {
        SCOPED_TRACE(option);
        const filefaults::Run r = runWithoutDisplay(QStringLiteral(TABRINO_PATH), {QLatin1String(option)});
        ASSERT_TRUE(r.finished) << "ended by a signal: " << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.section(u'\n', 0, 0), u("tabrino ") + kVersion);
        EXPECT_TRUE(r.out.contains(u("GPLv3+"))) << r.out.toStdString();
        for (const QString& line : r.out.split(u'\n'))
            EXPECT_LE(commandline::displayWidth(line), commandline::kHelpWidth) << line.toStdString();
        EXPECT_EQ(r.err, QString());
    }
}

TEST(CommandLineRun, TheToolsAnswerHelpAndVersionOnStandardOutput)
{
    struct Case {
        const char* program;
        const char* option;
        const char* firstLine;
    } cases[] = {
        {HY3TOOL_PATH, "--help", "使い方:"},          {HY3TOOL_PATH, "-h", "使い方:"},
        {HY3TOOL_PATH, "help", "使い方:"},            {HY3TOOL_PATH, "--version", "hy3tool "},
        {HY3TOOL_PATH, "-v", "hy3tool "},             {TAPETOOL_PATH, "--help", "使い方:"},
        {TAPETOOL_PATH, "-h", "使い方:"},             {TAPETOOL_PATH, "--version", "tapetool "},
        {TAPETOOL_PATH, "-v", "tapetool "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.option);
        const filefaults::Run r = runWithoutDisplay(QString::fromUtf8(c.program), {QLatin1String(c.option)});
        ASSERT_TRUE(r.finished) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, QString());
        const QString first = r.out.section(u'\n', 0, 0);
        if (u(c.firstLine).endsWith(u' ')) {
            EXPECT_EQ(first, u(c.firstLine) + kVersion);
        } else {
            EXPECT_EQ(first, u(c.firstLine));
        }
    }
    // A command line that is none of theirs still gets the help, as a refusal.
    for (const char* program : {HY3TOOL_PATH, TAPETOOL_PATH}) {
        const filefaults::Run r = runWithoutDisplay(QString::fromUtf8(program), {QStringLiteral("--no-such-option")});
        EXPECT_EQ(r.exitCode, 2) << program;
        EXPECT_TRUE(r.out.isEmpty()) << program;
        EXPECT_TRUE(r.err.startsWith(u("使い方:"))) << program;
    }
}

// Wrong uses are told before any window system is touched: a run from a
// console without a display gets the message and the status of a wrong use
// (2), not the abort of a QApplication that finds no display, and a wrong
// value never starts a run that nobody sees and that never ends.
TEST(CommandLineRun, WrongUsesAreToldWithoutADisplayWithStatusTwo)
{
    struct Case {
        std::vector<const char*> args;
        const char* says; // the first line on stderr, after "tabrino: "
    } cases[] = {
        {{"--bogus"}, "未知のオプションです: --bogus"},
        {{"--bogus=1", "--quit-after-start"}, "未知のオプションです: --bogus"},
        {{"-config", "cfg"}, "未知のオプションです: -config"}, // the program's options take two dashes
        {{"-bogus"}, "未知のオプションです: -bogus"},
        {{"--config", "--render"}, "--config の後にフォルダを指定してください。"},
        {{"--config"}, "--config の後にフォルダを指定してください。"},
        {{"--config="}, "--config の後にフォルダを指定してください。"},
        {{"--config", ""}, "--config の後にフォルダを指定してください。"},
        {{"--seed-config", "-h"}, "--seed-config の後にサンプルのフォルダを指定してください。"},
        {{"--render", "7.hy3", "1", "1", "o.png", "--zoom"}, "--zoom の後に倍率を指定してください。"},
        {{"--quit-after-start=yes"}, "--quit-after-start は値を取りません: --quit-after-start=yes"},
        {{"--remote", "80"}, "--remote のポート番号が正しくありません（1024～65535）"}, // a port of the system's
        {{"--remote", "65536"}, "--remote のポート番号が正しくありません（1024～65535）"},
        {{"--remote", "08765"}, "--remote のポート番号が正しくありません（1024～65535）"},
        {{"--remote", "8765", "8766"}, "--remote のポート番号が正しくありません（1024～65535）"},
        {{"--remote", "port"}, "--remote のポート番号が正しくありません（1024～65535）"},
    };
    for (const Case& c : cases) {
        QStringList args;
        for (const char* a : c.args)
            args << u(a);
        SCOPED_TRACE(args.join(u' ').toStdString());
        const filefaults::Run r = runWithoutDisplay(QStringLiteral(TABRINO_PATH), args);
        ASSERT_TRUE(r.finished) << "ended by a signal or never: " << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        const QStringList lines = r.err.split(u'\n');
        EXPECT_EQ(lines.value(0), u("tabrino: ") + u(c.says)) << r.err.toStdString();
        EXPECT_EQ(lines.value(1), u("使い方は「tabrino --help」で表示されます。"));
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// What is no wrong use goes on to the run: Qt's own options with one dash or
// two and their values (even one that starts with "-"), a value written with
// "=" that starts with "-", and words after "--".
TEST(CommandLineText, QtsOwnOptionsAndWrittenOutValuesAreNoWrongUse)
{
    commandline::Help help;
    help.options = {commandline::helpOption(), commandline::versionOption(),
                    QCommandLineOption(u("config"), u("設定"), u("フォルダ")),
                    QCommandLineOption(u("quit-after-start"), u("終了"))};
    const std::vector<std::vector<const char*>> fine = {
        {},
        {"-platform", "offscreen", "--quit-after-start"},
        {"--platform", "offscreen"},
        {"-style", "-fusion"},
        {"-style=fusion", "-reverse", "--reverse", "-widgetcount"},
        {"-qwindowgeometry", "100x100+0+0", "-qwindowtitle", "t"},
        {"--config=-cfg"},
        {"--config", "./-cfg"},
        {"--config", "-"},
        {"--", "--bogus", "-x"},
        {"--config", "a", "positional"},
    };
    for (const auto& words : fine) {
        std::vector<QByteArray> owned{"tabrino"};
        for (const char* w : words)
            owned.emplace_back(w);
        std::vector<char*> argv;
        for (QByteArray& w : owned)
            argv.push_back(w.data());
        SCOPED_TRACE(QByteArrayList(owned.begin(), owned.end()).join(' ').toStdString());
        EXPECT_EQ(commandline::usageError(int(argv.size()), argv.data(), help), QString());
    }
}

TEST(CommandLine, APlayedDriveWithABadLineIsRefusedNamingTheLineBeforeAnyDisplay)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("運転.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# 手で直した記録\n00:01.000 データ送り\n00:00.500 データ送り\n");
    f.close();
    const filefaults::Run r = runWithoutDisplay(QStringLiteral(TABRINO_PATH), {QStringLiteral("--play"), path});
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("運転記録を読めません: ") + path)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("3行目: 時刻 00:00.500 が前の操作の 00:01.000 より前です")))
        << r.err.toStdString();
}
