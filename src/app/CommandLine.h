// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command lines' own answers: --help and --version of the program and the
// tools, written before any window system is touched (they need no display),
// in Japanese, with the option descriptions in one column however wide the
// characters before them are.
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace commandline {

// Columns a text takes on a terminal: two for a wide or full-width character
// (kana, kanji, full-width forms), one for others, none for a combining mark.
int displayWidth(const QString& text);

// `text` broken into lines of at most `width` columns: at spaces, or between
// two Japanese characters where neither a closing mark would start a line nor
// an opening one end it. A word longer than a line stands alone on its line.
QStringList wrapped(const QString& text, int width);

struct Help {
    QStringList usage;   // the forms of the command line, the first after "使い方: "
    QString summary;     // what the program is, one line
    QList<QCommandLineOption> options;
};

// Lines of at most kHelpWidth columns: the usage, the summary, then every
// option with its value name and its description, descriptions starting in
// one column (on the next line for an option too long to leave them room).
inline constexpr int kHelpWidth = 80;
QString helpText(const Help& help);

// The version, "4.0.0".
QString version();

// "<program> <version>", the copyright line and the licence, GNU style.
QString versionText(const QString& program);

// The name a program was started under, for its usage lines.
QString programName(const char* argv0);

// The -h/--help and -v/--version options in the program's words; `Help`
// lists them among its options.
QCommandLineOption helpOption();
QCommandLineOption versionOption();

// When the command line asks for help (-h, --help) or the version (-v,
// --version), prints it on stdout and gives the exit status (0); otherwise
// nothing, and the program goes on. Only the options of `help` take values;
// words of one dash (Qt's -platform, -reverse …) count as long options, so
// that none reads as -h or -v. Nothing after "--" is an option.
std::optional<int> answerHelpOrVersion(int argc, char** argv, const Help& help);

// What is wrong with a command line, told before any window system is
// touched (Qt's own parser speaks only once the application exists, which
// needs a display), or the empty text when nothing is: an option that is
// neither one of `help`'s nor one of Qt's own (-platform, -style, ...); a
// value missing after an option that takes one (none follows, it is empty,
// or the next word is an option: a value that starts with "-" is written
// --option=value); a value given to an option that takes none. Words after
// "--" are arguments. One dash or two, as Qt takes its own; the program's
// options only with two (-h and -v with one).
QString usageError(int argc, char** argv, const Help& help);

// Prints a usage error on stderr with the way to the help, and gives the
// exit status of a wrong use (2).
int refuseUsage(const QString& error, const QString& program);

} // namespace commandline
