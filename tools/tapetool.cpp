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
    for (const TapeRecord& r : parsed.records) {
        printTo(stdout, QStringLiteral("%1\t送り=%2\tサウンド=%3\t%4").arg(++n).arg(r.StepFlag).arg(r.SoundFlag).arg(r.Text));
    }
    return 0;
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
