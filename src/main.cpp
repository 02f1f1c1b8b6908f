#include "core/ConfigFolder.h"
#include "core/Program.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

namespace {
#define TABRINO_STR2(x) #x
#define TABRINO_STR(x) TABRINO_STR2(x)
constexpr char kVersion[] =
    TABRINO_STR(TABRINO_VERSION_MAJOR) "." TABRINO_STR(TABRINO_VERSION_MINOR) "." TABRINO_STR(TABRINO_VERSION_PATCH);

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
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    setupApplication(app);

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("タブリノ: 路線バスの運賃表示器と集中操作盤のシミュレーター"));
    args.addHelpOption();
    args.addVersionOption();
    const QCommandLineOption config(
        QStringLiteral("config"),
        QStringLiteral("設定ファイル（%1.in4）、tabrino-speech.ini、tabrino-yomi.txt を置くフォルダ。"
                       "指定がなければ環境変数 %2 のフォルダ、それもなければ $XDG_CONFIG_HOME/tabrino"
                       "（~/.config/tabrino）。")
            .arg(QCoreApplication::applicationName(), QLatin1String(configfolder::kVariable)),
        QStringLiteral("フォルダ"));
    const QCommandLineOption seed(
        QStringLiteral("seed-config"),
        QStringLiteral("設定ファイルがないとき、サンプルのフォルダの運賃データ・放送データ・サウンド"
                       "（sounds/）を使う設定で始め、すぐに保存します。"),
        QStringLiteral("サンプルのフォルダ"));
    const QCommandLineOption quit(QStringLiteral("quit-after-start"),
                                  QStringLiteral("起動を終えたら終了確認なしに終了します（設定は保存します）。"
                                                 "インストールの確認用です。"));
    args.addOptions({config, seed, quit});
    args.process(app);

    Program program;
    program.configDir = configfolder::chosen(args.value(config));
    if (args.isSet(seed))
        program.seedSamples = args.value(seed);
    program.start();
    if (args.isSet(quit))
        quitOnceStarted(program);
    return app.exec();
}
