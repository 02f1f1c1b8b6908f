// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "formats/ConfigFolder.h"
#include "formats/FileName.h"
#include "platform/MessageBox.h"
#include "app/PanelRender.h"
#include "app/Program.h"
#include "app/QuietOffscreen.h"
#include "platform/StartupPreload.h"
#include "app/DrivePlayer.h"
#include "app/DriveVideo.h"
#include "remote/RemoteControl.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>
#include <optional>
#include <unistd.h>

namespace {
// Once the sound system and the speech engine are up, the shutdown of a
// confirmed exit: an installation can be checked without anyone at the screen.
void quitOnceStarted(Program& program)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [&program, poll] {
        if (!program.devicesStarted())
            return;
        poll->deleteLater();
        program.shutDown();
    });
    poll->start(10);
}

// The program's command line, in the order --help lists it.
struct Options {
    explicit Options(const QString& program) : name(program)
    {
        help.usage = {program + QStringLiteral(" [オプション]"),
                      program + QStringLiteral(" --render 運賃データ.hy3 区間 停留所番号 出力.png [--zoom 倍率]"),
                      program + QStringLiteral(" --sheet 運賃データ.hy3 出力.png"),
                      program + QStringLiteral(" --play 運転記録.txt"),
                      program + QStringLiteral(" --video 運転記録.txt 出力.webm [--zoom 倍率] [--fps コマ数]")};
        help.summary = QStringLiteral("タブリノ: 路線バスの運賃表示器と集中操作盤のシミュレーター");
        help.options = {commandline::helpOption(), commandline::versionOption(), config, seed, quit, remote, render, zoom, sheet, play, video, fps, alpha, vp8};
    }
    const QString name;
    const QCommandLineOption config{
        QStringLiteral("config"),
        QStringLiteral("設定ファイル（%1.in4）、tabrino-speech.ini、tabrino-yomi.txt を置くフォルダ。"
                       "指定がなければ環境変数 %2 のフォルダ、それもなければ $XDG_CONFIG_HOME/tabrino"
                       "（~/.config/tabrino）。")
            .arg(name, QLatin1String(configfolder::kVariable)),
        QStringLiteral("フォルダ")};
    const QCommandLineOption seed{
        QStringLiteral("seed-config"),
        QStringLiteral("設定ファイルがないとき、サンプルのフォルダの運賃データ・放送データ・サウンド"
                       "（sounds/）を使う設定で始め、すぐに保存します。"),
        QStringLiteral("サンプルのフォルダ")};
    const QCommandLineOption quit{QStringLiteral("quit-after-start"),
                                  QStringLiteral("起動を終えたら終了確認なしに終了します（設定は保存します）。"
                                                 "インストールの確認用です。エラーはメッセージボックスでなく"
                                                 "標準エラー出力に書き、終了コード 1 で終わります。")};
    const QCommandLineOption remote{QStringLiteral("remote"),
                                    QStringLiteral("リモート操作を始めます（127.0.0.1 のポート %1、続けて番号を書けば"
                                                   "そのポート: --remote 8800）。ブラウザ・配信ソフト・ストリームデッキから"
                                                   "操作できます。")
                                        .arg(remote::kDefaultPort)};
    const QCommandLineOption render{QStringLiteral("render"),
                                    QStringLiteral("運賃データ.hy3 区間 停留所番号 出力.png: その区間から系統設定して"
                                                   "その停留所に進めたパネルを画像に書き出して終了します"
                                                   "（形式は拡張子で .png・.jpg・.jpeg・.webp。画面・音・設定の保存なし）。")};
    const QCommandLineOption zoom{QStringLiteral("zoom"),
                                  QStringLiteral("--render の絵と --video の動画の倍率（1～4、整数倍。--video では既定で 2）。"),
                                  QStringLiteral("倍率")};
    const QCommandLineOption sheet{QStringLiteral("sheet"),
                                   QStringLiteral("運賃データ.hy3 出力.png: 系統の全停留所のパネルを半分の大きさで"
                                                  "4列に並べた一覧を画像に書き出して終了します（形式は --render と同じ）。")};
    const QCommandLineOption play{QStringLiteral("play"),
                                  QStringLiteral("運転記録（パネルのメニューの「運転記録を開始」で書いたもの）を"
                                                 "窓の中で、その時刻どおりに再生します。"),
                                  QStringLiteral("運転記録.txt")};
    const QCommandLineOption video{QStringLiteral("video"),
                                   QStringLiteral("運転記録.txt 出力.webm: 運転記録を画面に出さずに再生し、パネルの動画"
                                                  "（VP9 と Opus の WebM、鳴る音と放送の声つき）に書き出して終了します。"
                                                  "リセットの3秒や音の長さは動画の中の時間で進むので、実時間より速く書けます。"
                                                  "Ctrl+C で中断すると書きかけのファイルは残しません。"),
                                   QStringLiteral("運転記録.txt")};
    const QCommandLineOption fps{QStringLiteral("fps"), QStringLiteral("--video の毎秒のコマ数（1～60、既定で 30）。"),
                                 QStringLiteral("毎秒のコマ数")};
    const QCommandLineOption alpha{QStringLiteral("alpha"),
                                   QStringLiteral("--video でパネルの背景を透明にします（この版の GStreamer の WebM "
                                                  "書き出しは透明を書けないため、今は断ります）。")};
    const QCommandLineOption vp8{QStringLiteral("vp8"), QStringLiteral("--video を VP9 の代わりに VP8 で書きます。")};
    commandline::Help help;
};

// The folders the command line names, checked before anything starts: a
// samples folder must be there (a mistyped one would seed nothing and save
// defaults at once), and a configuration folder may be made but not stand
// where a file is (its settings could never be saved). The message, or empty.
QString folderError(const QCommandLineParser& args, const Options& o)
{
    if (args.isSet(o.seed)) {
        const QString samples = QFileInfo(args.value(o.seed)).absoluteFilePath();
        if (!QFileInfo(samples).isDir())
            return QStringLiteral("--seed-config のサンプルのフォルダがありません: %1").arg(samples);
    }
    if (args.isSet(o.config)) {
        const QString folder = configfolder::chosen(args.value(o.config));
        if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir())
            return QStringLiteral("--config に指定したものはフォルダではありません: %1").arg(folder);
    }
    return QString();
}

// The command line's words, byte for byte: a file's name that is not UTF-8
// still names the file.
QStringList argumentWords(int argc, char** argv)
{
    QStringList words;
    for (int i = 0; i < argc; ++i)
        words << fileio::decodeName(argv[i]);
    return words;
}

// The whole run's status: a run nobody attends that told of a failure on
// stderr has failed, whatever it went on to do.
int statusOf(int status)
{
    return status == 0 && msgbox::toldOnStderr() > 0 ? 1 : status;
}
} // namespace

int main(int argc, char** argv)
{
    // --help and --version are answered before anything of the GUI starts:
    // they need no display.
    const Options options(commandline::programName(argc > 0 ? argv[0] : nullptr));
    if (const std::optional<int> answered = commandline::answerHelpOrVersion(argc, argv, options.help))
        return *answered;
    // So are wrong uses: without a display, QApplication would end the run
    // before Qt's own parser could say what is wrong.
    if (const QString wrong = commandline::usageError(argc, argv, options.help); !wrong.isEmpty())
        return commandline::refuseUsage(wrong, options.name);
    // A drive to play is read before anything shows: a bad line is told at once.
    std::optional<drive::Drive> drive;
    drive::VideoRequest video;
    std::optional<quint16> remotePort;
    {
        QCommandLineParser early;
        early.addOptions(options.help.options);
        early.parse(argumentWords(argc, argv));
        if (const QString wrong = folderError(early, options); !wrong.isEmpty())
            return commandline::refuseUsage(wrong, options.name);
        if (early.isSet(options.video)) {
            const QStringList rest = early.positionalArguments();
            if (rest.size() != 1 || !rest[0].endsWith(QLatin1String(".webm"), Qt::CaseInsensitive))
                return commandline::refuseUsage(
                    QStringLiteral("--video には運転記録のほかに出力の .webm ファイルをひとつ指定します"), options.name);
            video.output = rest[0];
            video.alpha = early.isSet(options.alpha);
            video.vp8 = early.isSet(options.vp8);
            if (const QString wrong = drive::checkVideoNumbers(early.value(options.zoom), early.value(options.fps), &video);
                !wrong.isEmpty())
                return commandline::refuseUsage(wrong, options.name);
            video.progress = isatty(STDERR_FILENO);
        }
        if (early.isSet(options.play) || early.isSet(options.video)) {
            auto read = drive::readDriveFile(early.value(early.isSet(options.video) ? options.video : options.play));
            if (const QString* error = std::get_if<QString>(&read)) {
                fprintf(stderr, "%s: %s\n", qPrintable(options.name), error->toLocal8Bit().constData());
                return 1;
            }
            drive = std::get<drive::Drive>(std::move(read));
        }
        if (early.isSet(options.remote)) {
            remotePort = remote::portArgument(early.positionalArguments());
            if (!remotePort)
                return commandline::refuseUsage(
                    QStringLiteral("--remote のポート番号が正しくありません（1024～65535）"), options.name);
        }
    }
    configfolder::dropRelativeBaseFolders();

    // The pictures are drawn offscreen: no window shows, whatever the desktop.
    const bool offscreen = panelrender::wantsOffscreen(argc, argv);
    if (offscreen) {
        platform::quietOffscreenNotices();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    StartupPreload preload;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(commandline::version());
    setupApplication(app);

    // The words Qt left after taking its own options.
    QCommandLineParser args;
    args.addOptions(options.help.options);
    args.process(argumentWords(argc, argv));
    const StartupPreload::QtPart preloadQtPart(preload);

    const QCommandLineOption &config = options.config, &seed = options.seed, &quit = options.quit,
                             &render = options.render, &zoom = options.zoom, &sheet = options.sheet;
    // Nobody answers a box in these runs: their failures go to stderr and
    // into the exit status.
    msgbox::setUnattended(args.isSet(quit) ||
                          (offscreen && (args.isSet(render) || args.isSet(sheet) || args.isSet(options.video))));
    Program program;
    program.configDir = configfolder::chosen(args.value(config));
    if (offscreen && args.isSet(render))
        return statusOf(panelrender::runRender(program, args.positionalArguments(), args.value(zoom)));
    if (offscreen && args.isSet(sheet))
        return statusOf(panelrender::runSheet(program, args.positionalArguments()));
    if (args.isSet(seed))
        program.seedSamples = args.value(seed);
    if (offscreen && args.isSet(options.video))
        return statusOf(drive::writeVideo(program, *drive, video));
    program.start();
    program.remote().startSaved(remotePort);
    if (args.isSet(quit))
        quitOnceStarted(program);
    if (drive)
        drive::playOnceStarted(program, std::move(*drive));
    return statusOf(app.exec());
}
