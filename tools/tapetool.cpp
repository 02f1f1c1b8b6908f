// tapetool: lets a hand-written announcement be heard and checked before a run.
// It reads and speaks exactly as the program does, with the reading dictionary
// (tabrino-yomi.txt) and the voice adjustments (tabrino-speech.ini) found
// beside this executable.
#include "core/FileRead.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"
#include "sound/TapeFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>
#include "ToolOutput.h"

#include <cstdio>

namespace {

using tool::err;
using tool::printTo;

int usage()
{
    err(QStringLiteral(
        "使い方:\n"
        "  tapetool reading 文章            音声で読み上げる読み（カタカナ）を表示します\n"
        "  tapetool wav 文章 出力.wav       文章を読み上げた音声をWAVファイルに書き出します\n"
        "  tapetool check 案内.csv          案内ファイルの各行と区切り・フラグを検査します"));
    return 2;
}

int reading(const QString& text)
{
    if (!speech::readerAvailable()) {
        err(QStringLiteral("読みを得られません（MeCab と辞書 mecab-ipadic-utf8 を開始できません）。"));
        return 1;
    }
    printTo(stdout, speech::reading(text));
    return 0;
}

int wav(const QString& text, const QString& out)
{
    if (!speech::readerAvailable()) {
        err(QStringLiteral("読みを得られません（MeCab と辞書 mecab-ipadic-utf8 を開始できません）。"));
        return 1;
    }
    if (!speech::voiceAvailable()) {
        err(QStringLiteral("音声合成を開始できません（espeak-ng の日本語音声がありません）。"));
        return 1;
    }
    int rate = 0;
    const QByteArray pcm = speech::synthesize(text, &rate);
    if (pcm.isEmpty()) {
        err(QStringLiteral("読み上げる音声ができませんでした（読み: %1）。").arg(speech::reading(text)));
        return 1;
    }
    QString why;
    if (!speech::writeWav(out, pcm, rate, &why)) {
        err(QStringLiteral("WAVファイルを書き込めません: %1（%2）").arg(out, why));
        return 1;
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
    printTo(stdout, QStringLiteral("\t読み=%1").arg(speech::reading(text)));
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
    const fileio::ReadResult file = fileio::readFile(path);
    if (!file.ok()) {
        err(QStringLiteral("ファイルを読めません: %1（%2）").arg(path, fileio::describe(file)));
        return 1;
    }
    const tapefile::Parsed parsed = tapefile::parse(file.bytes);
    if (parsed.badLine > 0) {
        err(QStringLiteral("%1 行目: 「文章,送りフラグ,サウンドフラグ」の形になっていません。").arg(parsed.badLine));
        return 1;
    }
    if (!parsed.ok()) {
        err(QStringLiteral("案内がひとつもありません。"));
        return 1;
    }
    int n = 0;
    bool allRead = true;
    for (const TapeRecord& r : parsed.records) {
        printTo(stdout, QStringLiteral("%1\t送り=%2\tサウンド=%3\t%4").arg(++n).arg(r.StepFlag).arg(r.SoundFlag).arg(r.Text));
        allRead = listReading(n, r.Text) && allRead;
    }
    return readingsVerdict(allRead);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // for the files beside the executable
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.size() == 2 && args[0] == u"reading")
        return reading(args[1]);
    if (args.size() == 3 && args[0] == u"wav")
        return wav(args[1], QFile::decodeName(argv[3]));
    if (args.size() == 2 && args[0] == u"check")
        return check(QFile::decodeName(argv[2]));
    return usage();
}
