// SPDX-License-Identifier: GPL-3.0-or-later
// tapetool: lets a hand-written announcement be heard and checked before a run.
// It reads and speaks exactly as the program does, with the reading dictionary
// (tabrino-yomi.txt) and the voice adjustments (tabrino-speech.ini) of the
// configuration folder a run would take (--config, TABRINO_CONFIG_DIR, or
// ~/.config/tabrino).
#include "app/CommandLine.h"
#include "formats/FileName.h"
#include "formats/FileRead.h"
#include "formats/RouteData.h"
#include "formats/RtError.h"
#include "formats/WindowsPath.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"
#include "formats/TapeFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include "ToolConfig.h"
#include "ToolOutput.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using tool::err;
using tool::printTo;

QString helpText()
{
    return QStringLiteral(
        "使い方:\n"
        "  tapetool reading 文章           音声で読み上げる読み（カタカナ）を表示します\n"
        "  tapetool wav 文章 出力.wav      文章を読み上げた音声をWAVファイルに書きます\n"
        "  tapetool wav 案内.csv フォルダ  案内ファイルの各行を読み上げ、フォルダに\n"
        "                                  001.wav, 002.wav … と行の順に書き出します\n"
        "                                  （1つ目が既にある .csv ファイル、2つ目が既に\n"
        "                                  あるフォルダのときはこちらになります）\n"
        "  tapetool check 案内.csv         案内ファイルの各行と区切り・フラグを検査します\n"
        "  tapetool --help                 この説明を表示します（-h も同じ）\n"
        "  tapetool --version              バージョンと使用許諾を表示します（-v も同じ）\n"
        "どのコマンドにも --config フォルダー を付けられます。tabrino の --config と同\n"
        "じで、そのフォルダーの読みの辞書（tabrino-yomi.txt）と音声の調節\n"
        "（tabrino-speech.ini）で読み上げます。付けなければ環境変数 TABRINO_CONFIG_DIR\n"
        "のフォルダー、それもなければ ~/.config/tabrino です（make run の設定フォル\n"
        "ダーは build/run-config）。");
}

int usage()
{
    err(helpText());
    return 2;
}

// Which reading dictionary the readings come from, on stderr: a fix is to be
// checked in the file the program will read.
void sayDictionary()
{
    const QString path = speech::dictionaryFile();
    const fileio::ReadResult read = fileio::readFile(path);
    if (read.ok())
        err(QStringLiteral("読みの辞書: %1").arg(path));
    else
        err(QStringLiteral("読みの辞書: %1（%2。付属の読みだけを使います）").arg(path, fileio::describe(read)));
}

int reading(const QString& text)
{
    if (!speech::readerAvailable()) {
        err(QStringLiteral("読みを得られません（MeCab と辞書 mecab-ipadic-utf8 を開始できません）。"));
        return 1;
    }
    sayDictionary();
    printTo(stdout, speech::reading(text));
    return 0;
}

bool speechReady()
{
    if (!speech::readerAvailable()) {
        err(QStringLiteral("読みを得られません（MeCab と辞書 mecab-ipadic-utf8 を開始できません）。"));
        return false;
    }
    if (!speech::voiceAvailable()) {
        err(QStringLiteral("音声合成を開始できません（espeak-ng の日本語音声がありません）。"));
        return false;
    }
    return true;
}

// The text spoken into a WAV file, written whole or not at all; or into a
// device or a pipe, where a reader that stops reading (`| head`) is no fault.
bool writeSpoken(const QString& text, const QString& out)
{
    int rate = 0;
    const QByteArray pcm = speech::synthesize(text, &rate);
    if (pcm.isEmpty()) {
        err(QStringLiteral("読み上げる音声ができませんでした（読み: %1）。").arg(speech::reading(text)));
        return false;
    }
    QString why;
    fileio::WriteResult written;
    if (!speech::writeWav(out, pcm, rate, &why, &written) && !written.readerClosed) {
        err(QStringLiteral("WAVファイルを書き込めません: %1（%2）").arg(out, why));
        return false;
    }
    return true;
}

int wav(const QString& text, const QString& out)
{
    return speechReady() && writeSpoken(text, out) ? 0 : 1;
}

// The announcement file as the program reads it, or nothing after saying what is wrong.
std::optional<tapefile::Parsed> readTape(const QString& path)
{
    // Named as on Windows too: 12Tp.csv for 12tp.csv, "\" between folders.
    const winpath::ReadByName read = winpath::readFile(path);
    if (!read.file.ok()) {
        err(QStringLiteral("ファイルを読めません: %1（%2）").arg(path, winpath::describe(read)));
        return std::nullopt;
    }
    tapefile::Parsed parsed = tapefile::parse(read.file.bytes);
    if (parsed.badLine > 0) {
        err(QStringLiteral("%1 行目: 「文章,送りフラグ,サウンドフラグ」の形になっていません。").arg(parsed.badLine));
        return std::nullopt;
    }
    if (!parsed.ok()) {
        err(QStringLiteral("案内がひとつもありません。"));
        return std::nullopt;
    }
    return parsed;
}

// The program reads UTF-8 too, but a file is to be code page 932: a UTF-8 file
// without the byte-order mark fails the check, with the way to convert it.
bool encodingAccepted(const QString& path, tapefile::Encoding encoding)
{
    switch (encoding) {
    case tapefile::Encoding::Cp932: return true;
    case tapefile::Encoding::Utf8WithBom:
        err(QStringLiteral("%1 は UTF-8（BOM 付き）として読みました。").arg(path));
        return true;
    case tapefile::Encoding::Utf8: break;
    }
    err(QStringLiteral("%1 は UTF-8 で保存されています（BOM なし）。案内ファイルはシフトJIS（コードページ932）で"
                       "保存してください。変換の例: iconv -f UTF-8 -t CP932 入力.csv > 出力.csv")
            .arg(path));
    return false;
}

// The route's stop names from N.hy3 beside Ntp.csv (any letter case, as a
// route set finds them), given to the reader as a route set gives them, so the
// stops read as they will in the run. Without route data beside the file,
// nothing is said and the entries read without stops.
void takeRouteStops(const QString& tapePath)
{
    const QString resolved = winpath::resolve(tapePath).path;
    const QFileInfo tape(resolved.isEmpty() ? tapePath : resolved);
    const QString suffix = QStringLiteral("tp.csv");
    if (!tape.fileName().endsWith(suffix, Qt::CaseInsensitive) || tape.fileName().size() == suffix.size())
        return;
    const QString base = tape.fileName().chopped(suffix.size());
    const winpath::Resolved where = winpath::resolve(tape.dir().filePath(base + QStringLiteral(".hy3")));
    if (where.match == winpath::Match::NotFound)
        return;
    const QString shown = winpath::shownPath(where);
    if (where.match == winpath::Match::Ambiguous) {
        err(QStringLiteral("停留所名: %1（%2。停留所名なしで読みます）").arg(shown, winpath::ambiguityNote(where)));
        return;
    }
    QStringList stops;
    try {
        RouteData::FareFile file = RouteData::FareFile::open(where.path);
        RouteData route;
        file.transfer(route);
        for (int row = 1; row <= file.count() && row <= RouteData::kRows; ++row)
            stops << route.fareRecord(row).stopName;
    } catch (const RtError& e) {
        err(QStringLiteral("停留所名: %1（%2。停留所名なしで読みます）").arg(shown, e.description()));
        return;
    }
    speech::setStopNames(stops);
    err(QStringLiteral("停留所名: %1（%2 件）").arg(shown).arg(stops.size()));
}

// Which form of "wav": an existing .csv file and an existing folder mean one
// WAV per entry; anything else is a text and the WAV file to speak it into.
bool isTapeFileAndFolder(const QString& file, const QString& folder)
{
    return file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) && fileio::isPlainFile(winpath::resolve(file).path) &&
           QFileInfo(folder).isDir();
}

// tapetool wav 案内.csv フォルダ: each entry into its own WAV file, named by its
// place in the file (001.wav ...). Stops at the first entry that cannot be written.
int wavPerEntry(const QString& path, const QString& folder)
{
    const std::optional<tapefile::Parsed> parsed = readTape(path);
    if (!parsed || !speechReady())
        return 1;
    takeRouteStops(path);
    const int width = std::max(3, int(QString::number(parsed->records.size()).size()));
    int n = 0;
    for (const TapeRecord& r : parsed->records) {
        const QString name = QStringLiteral("%1.wav").arg(++n, width, 10, QChar(u'0'));
        if (!writeSpoken(r.text, QDir(folder).filePath(name))) {
            err(QStringLiteral("%1 件目で止めました（書き出したのは %2 件）。").arg(n).arg(n - 1));
            return 1;
        }
        printTo(stdout, QStringLiteral("%1\t%2").arg(name, r.text));
    }
    return 0;
}

// Under an entry's line: the kana the engine will speak, so a route can be
// proofread at once. A character without a reading (the voice would leave it
// out) is named with the entry's number; false then.
bool listReading(int entry, const QString& text)
{
    if (!speech::readerAvailable())
        return true; // said once by check()
    const QStringList guessed = speech::guessedWords(text);
    if (guessed.isEmpty())
        printTo(stdout, QStringLiteral("\t読み=%1").arg(speech::reading(text)));
    else // no dictionary held these words: to be listened to
        printTo(stdout, QStringLiteral("\t読み=%1\t要確認（%2）").arg(speech::reading(text), guessed.join(u'、')));
    const QString missing = speech::unreadableCharacters(text);
    if (missing.isEmpty())
        return true;
    QStringList each;
    for (char32_t c : missing.toUcs4())
        each << QStringLiteral("「%1」").arg(QString::fromUcs4(&c, 1));
    err(QStringLiteral("%1 番目の案内: 読みのない文字 %2 は読み上げられません。").arg(entry).arg(each.join(QString())));
    return false;
}

// Says what listReading found over the whole file: 0 when every entry reads.
int readingsVerdict(bool allRead)
{
    if (!speech::readerAvailable()) {
        err(QStringLiteral("読みを確かめられません（MeCab と辞書 mecab-ipadic-utf8 を開始できません）。"));
        return 0;
    }
    if (allRead)
        return 0;
    err(QStringLiteral("読みのない文字があります。tabrino-yomi.txt に「言葉,よみ」の行を加えるか、文字を書き換えてください。"));
    return 1;
}

// Lists the entries of an announcement file as the program reads them, or says
// which line is wrong.
int check(const QString& path)
{
    const std::optional<tapefile::Parsed> read = readTape(path);
    if (!read || !encodingAccepted(path, read->encoding))
        return 1;
    const tapefile::Parsed& parsed = *read;
    if (speech::readerAvailable()) {
        sayDictionary();
        takeRouteStops(path);
    }
    int n = 0;
    bool allRead = true;
    for (const TapeRecord& r : parsed.records) {
        printTo(stdout, QStringLiteral("%1\t送り=%2\tサウンド=%3\t%4").arg(++n).arg(r.stepFlag).arg(r.soundFlag).arg(r.text));
        allRead = listReading(n, r.text) && allRead;
    }
    return readingsVerdict(allRead);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(fileio::decodeName(argv[i])); // byte for byte: any name opens what it names
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        printTo(stdout, helpText());
        return 0;
    }
    if (args.size() == 1 && (args[0] == u"--version" || args[0] == u"-v")) {
        printTo(stdout, commandline::versionText(QStringLiteral("tapetool")).chopped(1));
        return 0;
    }
    const std::optional<QString> folder = tool::takeConfigFolder(args);
    if (!folder)
        return 2;
    speech::setFilesFolder(*folder);
    if (args.size() == 2 && args[0] == u"reading")
        return reading(args[1]);
    if (args.size() == 3 && args[0] == u"wav")
        return isTapeFileAndFolder(args[1], args[2]) ? wavPerEntry(args[1], args[2]) : wav(args[1], args[2]);
    if (args.size() == 2 && args[0] == u"check")
        return check(args[1]);
    return usage();
}
