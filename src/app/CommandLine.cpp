// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace commandline {

namespace {

// Answers --help and --version and finds mistakes in a command line from argc and argv alone,
// working from the options the caller lists in its Help. The help page is built from the bottom
// up: each character gets a column width, the wrapping sums those widths to break descriptions,
// and the page sets the wrapped lines beside the option names. The check for help or version lets
// a tolerant parse pass over errors, while the usage check walks the words by hand and gives back
// the first mistake as text. That text can then be printed on stderr with exit status 2.
#define TABRINO_STR2(x) #x
// The second macro makes its argument expand before # quotes it. With # applied directly, the
// version would hold the macro names instead of their numbers.
#define TABRINO_STR(x) TABRINO_STR2(x)
constexpr char kVersion[] =
    TABRINO_STR(TABRINO_VERSION_MAJOR) "." TABRINO_STR(TABRINO_VERSION_MINOR) "." TABRINO_STR(TABRINO_VERSION_PATCH);

// East Asian Wide and Fullwidth characters (Unicode's EastAsianWidth W and F),
// the blocks Japanese text uses and their neighbours; ambiguous ones (…, ×, ○)
// take one column, as on most terminals.
bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF)
        || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

int widthOf(char32_t c)
{
    // Looked up before the width, because some combining marks lie inside the wide ranges: U+3099,
    // the kana voicing mark, would otherwise count as two columns.
    const QChar::Category cat = QChar::category(c);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || cat == QChar::Other_Format)
        return 0;
    return isWide(c) ? 2 : 1;
}

// Marks that may not start a line, and those that may not end one.
bool closes(char32_t c)
{
    static const QString marks = QStringLiteral("、。，．・：；？！）」』】〕〉》］｝ーぁぃぅぇぉっゃゅょァィゥェォッャュョ…,.:;)]}");
    return marks.toUcs4().contains(c);
}

bool opens(char32_t c)
{
    static const QString marks = QStringLiteral("（「『【〔〈《［｛([{");
    return marks.toUcs4().contains(c);
}

// A line may break between two characters written with no space between
// them next to a Japanese character, unless `after` closes or `before` opens.
bool mayBreakBetween(char32_t before, char32_t after)
{
    // Two narrow characters give false here, so an unspaced word or path stays whole. Between 語
    // and 。 it is false as well, since 。 may not start a line.
    return (isWide(before) || isWide(after)) && !closes(after) && !opens(before);
}

void printOn(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void print(const QString& text)
{
    printOn(stdout, text);
}

// Qt's own options, which QApplication takes out of the command line: those
// that take the next word as their value, and those that take none.
bool isQtOptionWithValue(const QString& name)
{
    // Names stand without dashes, because usageError strips one or two before it asks.
    static const QStringList names{
        QStringLiteral("platform"),     QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),       QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"),            QStringLiteral("display"),
        QStringLiteral("geometry"),     QStringLiteral("title"),              QStringLiteral("icon"),
        QStringLiteral("name"),         QStringLiteral("style"),              QStringLiteral("stylesheet"),
        QStringLiteral("qmljsdebugger"), QStringLiteral("dialogs"),           QStringLiteral("fontengine"),
    };
    return names.contains(name);
}

bool isQtFlag(const QString& name)
{
    static const QStringList names{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                   QStringLiteral("dograb"), QStringLiteral("testability")};
    return names.contains(name);
}

} // namespace

int displayWidth(const QString& text)
{
    int n = 0;
    // Counted by code point, so a character stored as a surrogate pair is measured once.
    for (char32_t c : text.toUcs4())
        n += widthOf(c);
    return n;
}

QStringList wrapped(const QString& text, int width)
{
    // Pieces that stay together: a run of non-space characters other than wide
    // ones (a word, an option, a path), or one wide character; `gapBefore` when
    // spaces stood before it, `joined` when no line may break before it.
    struct Piece {
        QString text;
        bool gapBefore = false;
        bool joined = false;
    };
    // Works in two passes: the text is first cut into pieces, then the pieces are filled greedily
    // into lines. Runs of spaces shrink to one, and spaces at either end vanish.
    std::vector<Piece> pieces;
    bool gap = false;
    for (char32_t c : text.toUcs4()) {
        if (c == U' ') {
            gap = true;
            continue;
        }
        const QString s = QString::fromUcs4(&c, 1);
        // The last character of the piece before, even when spaces came between; the gap flag
        // tells the two cases apart.
        const char32_t prev = pieces.empty() ? 0 : pieces.back().text.toUcs4().back();
        if (!pieces.empty() && !gap && !isWide(c) && !isWide(prev)) {
            pieces.back().text += s; // the word goes on
            continue;
        }
        pieces.push_back(Piece{s, gap, !pieces.empty() && !gap && !mayBreakBetween(prev, c)});
        gap = false;
    }

    QStringList lines;
    QString line;
    int used = 0;
    for (size_t i = 0; i < pieces.size();) {
        // The piece with the ones that may not be parted from it.
        size_t end = i + 1;
        // Joined pieces move as one group, so a closing mark takes the character before it along
        // to the next line.
        while (end < pieces.size() && pieces[end].joined)
            ++end;
        QString group;
        for (size_t k = i; k < end; ++k)
            group += (k > i && pieces[k].gapBefore ? QStringLiteral(" ") : QString()) + pieces[k].text;
        const bool space = !line.isEmpty() && pieces[i].gapBefore;
        const int w = displayWidth(group) + (space ? 1 : 0);
        // An empty line accepts any group, so one wider than the limit still gets placed. The
        // space before a group is dropped when the group starts a new line.
        if (!line.isEmpty() && used + w > width) {
            lines << line;
            line = group;
            used = displayWidth(group);
        } else {
            line += (space ? QStringLiteral(" ") : QString()) + group;
            used += w;
        }
        i = end;
    }
    // Empty text still gives one empty line.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

QString helpText(const Help& help)
{
    QStringList out;
    const QString lead = QStringLiteral("使い方: ");
    // Later usage forms are indented by the lead's display width, 8 columns (three wide
    // characters, a colon and a space), and not by its 5 characters.
    for (qsizetype i = 0; i < help.usage.size(); ++i)
        out << (i == 0 ? lead : QString(displayWidth(lead), u' ')) + help.usage[i];
    out << help.summary << QString() << QStringLiteral("オプション:");

    // The description column: two after the longest option that leaves at
    // least five eighths of a line for its description.
    constexpr int indent = 2, gap = 2, widest = kHelpWidth * 3 / 8 - gap;
    auto left = [](const QCommandLineOption& o) {
        QStringList names;
        for (const QString& n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString s = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            s += u' ' + o.valueName();
        return s;
    };
    // With kHelpWidth at 80, widest is 28, so the column is at most 30 and leaves 50 for
    // descriptions. "-h, --help" takes 2 + 10 = 12 columns and asks for column 14. Options wider
    // than 28 don't push the column out.
    int column = 0;
    for (const QCommandLineOption& o : help.options) {
        const int w = indent + displayWidth(left(o));
        if (w <= widest)
            column = std::max(column, w + gap);
    }
    for (const QCommandLineOption& o : help.options) {
        const QString head = QString(indent, u' ') + left(o);
        const QStringList text = wrapped(o.description(), kHelpWidth - column);
        const int w = displayWidth(head);
        qsizetype first = 0;
        // A head that would come closer than two columns to the descriptions gets its own line,
        // and the loop below then starts from the first description line.
        if (w + gap <= column) {
            out << head + QString(column - w, u' ') + text.value(0);
            first = 1;
        } else {
            out << head;
        }
        for (qsizetype i = first; i < text.size(); ++i)
            out << QString(column, u' ') + text[i];
    }
    return out.join(u'\n') + u'\n';
}

QString version()
{
    return QString::fromLatin1(kVersion);
}

QString versionText(const QString& program)
{
    return QStringLiteral("%1 %2\n"
                          "Copyright (C) 2026-2027 タブリノの開発者\n"
                          "ライセンス GPLv3+: GNU GPL 第3版以降 <https://gnu.org/licenses/gpl.html>\n"
                          "これはフリーソフトウェアです。変更と再配布は自由です。\n"
                          "法律の許す限り、無保証です。\n")
        .arg(program, version());
}

QString programName(const char* argv0)
{
    // A null argv[0], or one ending in a slash, leaves no file name and falls back to the default.
    const QString name = argv0 ? QFileInfo(QFile::decodeName(argv0)).fileName() : QString();
    return name.isEmpty() ? QStringLiteral("tabrino") : name;
}

QCommandLineOption helpOption()
{
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("この説明を表示して終了します。"));
}

QCommandLineOption versionOption()
{
    return QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                              QStringLiteral("バージョンと使用許諾を表示して終了します。"));
}

std::optional<int> answerHelpOrVersion(int argc, char** argv, const Help& help)
{
    // The program's own name stays in the list, since the parser takes the first word as that and
    // skips it.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QFile::decodeName(argv[i]);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(help.options);
    // Unknown options are for later: the full parse after Qt has taken its own.
    parser.parse(args);
    // Help is tested first, so it wins when both are asked for.
    if (parser.isSet(QStringLiteral("help"))) {
        print(helpText(help));
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        print(versionText(programName(argc > 0 ? argv[0] : nullptr)));
        return 0;
    }
    return std::nullopt;
}

QString usageError(int argc, char** argv, const Help& help)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QFile::decodeName(argv[i]);
    // A lone "-" counts as a plain word, and so can also serve as a value.
    auto isOption = [](const QString& w) { return w.size() > 1 && w.startsWith(u'-'); };
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // Must come before the option test, which "--" would pass.
        if (word == QLatin1String("--"))
            break;
        if (!isOption(word))
            continue;
        const bool twoDashes = word.startsWith(QLatin1String("--"));
        const QString body = word.mid(twoDashes ? 2 : 1);
        // Split at the first "=", so a value may contain more of them: "--title=a=b" has the name
        // "title".
        const qsizetype equals = body.indexOf(u'=');
        const QString name = equals < 0 ? body : body.left(equals);
        const QCommandLineOption* ours = nullptr;
        for (const QCommandLineOption& o : help.options)
            if (o.names().contains(name) && (twoDashes || name.size() == 1))
                ours = &o;
        if (!ours) {
            // Reached only when the program has no such option itself, so its own options take
            // precedence over Qt's of the same name.
            if (isQtOptionWithValue(name)) {
                if (equals < 0)
                    ++i; // its value, whatever it looks like
                continue;
            }
            // A flag written with "=" falls through and is reported as unknown.
            if (isQtFlag(name) && equals < 0)
                continue;
            return QStringLiteral("未知のオプションです: %1").arg(equals < 0 ? word : word.left(word.indexOf(u'=')));
        }
        const QString shown = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        if (ours->valueName().isEmpty()) {
            if (equals >= 0)
                return QStringLiteral("%1 は値を取りません: %2").arg(shown, word);
            continue;
        }
        // For "--output=" the body has 7 characters and "=" stands at 6, so 7 == 6 + 1 marks the
        // value as missing.
        const bool missing = equals >= 0 ? body.size() == equals + 1
                                         : i + 1 == words.size() || words[i + 1].isEmpty() || isOption(words[i + 1]);
        if (missing)
            return QStringLiteral("%1 の後に%2を指定してください。").arg(shown, ours->valueName());
        // Steps over the value, so that it isn't examined as a word of its own.
        if (equals < 0)
            ++i;
    }
    return QString();
}

int refuseUsage(const QString& error, const QString& program)
{
    // Both texts are filled in by one call, so a "%1" inside a quoted word of the command line is
    // printed as it stands.
    printOn(stderr, QStringLiteral("%1: %2\n使い方は「%1 --help」で表示されます。\n").arg(program, error));
    return 2;
}

} // namespace commandline
