// SPDX-License-Identifier: GPL-3.0-or-later
// tabrino_screenshots: the pictures of the user guide (docs/images), drawn by
// the program's own windows offscreen on the sample routes. The run keeps its
// settings in a folder of its own, so every run draws the same pictures
// whatever an earlier run of the program saved.
//
//   tabrino_screenshots サンプルのフォルダ 出力フォルダ
//
// The route is set as a user sets it, through the console's keypad and
// buttons, and each picture is the window as it then stands.
#include "windows/console/ConsoleWindow.h"
#include "formats/FileWrite.h"
#include "platform/Modal.h"
#include "platform/Platform.h"
#include "app/Program.h"
#include "app/QuietOffscreen.h"
#include "formats/RouteData.h"
#include "companion/Companion.h"
#include "ticket/TicketPlugin.h"
#include "windows/panel/PanelWindow.h"
#include "app/FirstRun.h"
#include "formats/OptionsModel.h"
#include "windows/options/OptionsWindow.h"
#include "sound/AnnouncementTape.h"
#include "sound/SoundChannels.h"
#include "sound/SpeechText.h"
#include "sound/SpeechVoice.h"
#include "ToolOutput.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

using tool::err;
using tool::printTo;

// The fixed choices the pictures show. The ticket prints its date and time:
// both are fixed, so that a picture changes only when a window does.
const QString kFixedDate = QStringLiteral("2025/04/01");
const QString kFixedTime = QStringLiteral("10:30:00");
// Route 1 from section 1, stepped to the stop 文化会館前, whose seven fares show.
constexpr int kRoute = 1;
constexpr int kStepsToFareStop = 7;

// Where this run's settings live: the settings file, the voice adjustments
// and the reading dictionary. The one place that chooses the folder.
void useSettingsFolder(Program& prog, const QString& folder)
{
    prog.configDir = folder;
    speech::setFilesFolder(folder);
}

class Shooter {
public:
    explicit Shooter(const QString& outFolder) : out_(outFolder) {}

    // The widget as it is drawn now, into <name>.png. The text cursor and the
    // focus frame are the only parts that change with time and focus: no widget
    // keeps the focus while it is drawn.
    void shoot(QWidget* w, const QString& name)
    {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QCoreApplication::processEvents();
        const QImage picture = w->grab().toImage();
        const QString path = QDir(out_).filePath(name + QStringLiteral(".png"));
        if (!writeSmall(picture, path)) {
            err(QStringLiteral("画像を書き込めません: %1").arg(path));
            failed_ = true;
            return;
        }
        printTo(stdout, QStringLiteral("%1 %2x%3").arg(path).arg(picture.width()).arg(picture.height()));
    }

    bool failed() const { return failed_; }

private:
    // Windows have few colours: where a palette holds them all, the picture is
    // stored with it (the same pixels, in a third of the bytes or less).
    static bool writeSmall(const QImage& picture, const QString& path)
    {
        QImage image = picture.convertToFormat(QImage::Format_RGB32);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() <= 256; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width() && colours.size() <= 256; ++x)
                colours.insert(line[x]);
        }
        if (colours.size() <= 256) {
            QList<QRgb> table(colours.begin(), colours.end());
            std::sort(table.begin(), table.end());
            image = image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setQuality(0); // PNG: the strongest compression
        return writer.write(image) && fileio::writeFile(path, png).ok();
    }

    QString out_;
    bool failed_ = false;
};

// Lets events run until `done` holds, for at most `ms` milliseconds.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The choices a hobbyist makes in the options before the first run: the
// sample sounds, the sample ticket plug-in, and a fixed ticket date.
void chooseOptions(Program& prog)
{
    Options o = prog.optionsModel().options();
    firstrun::useSampleSounds(o, QStringLiteral("sounds"));

    o.ticketPreview = true;
    const QString plugin = QStringLiteral("plugins/standard.4SP");
    if (prog.console().useTicketPlugin(plugin))
        o.ticketPluginPath = plugin;
    o.ticketDate = TicketDate::Fixed;
    o.fixedDate = kFixedDate;
    prog.optionsModel().commit(o);
}

// Every page of the options window, opened from the console's "設定..." and
// closed with its OK, as the user does.
void shootOptions(Program& prog, Shooter& shoot)
{
    static const char* const pages[6] = {"options-1-data",    "options-2-panel", "options-3-digits",
                                         "options-4-stopname", "options-5-sound", "options-6-ticket"};
    OptionsWindow& opt = prog.options();
    modal::setWindowResponder([&](QWidget*) {
        for (int i = 0; i < 6; ++i) {
            opt.pageButtons[size_t(i)]->click();
            shoot.shoot(&opt, QString::fromLatin1(pages[i]));
        }
        opt.pageButtons[4]->click();
        opt.preAnnouncementSoundsTab->click();
        shoot.shoot(&opt, QStringLiteral("options-5-sound-pre"));
        opt.stepSoundsTab->click();
        opt.pageButtons[0]->click();
        opt.okButton->click();
    });
    prog.console().openOptions();
    modal::setWindowResponder(nullptr);
}

// The ticket as the preview shows it, drawn once more with the fixed time: the
// console draws it with the time of the drawing.
void redrawTicketAtFixedTime(Program& prog)
{
    ConsoleWindow& ctl = prog.console();
    const Options& opt = prog.optionsModel().options();
    const RouteData& d = prog.route();
    const int n = d.stopIndex + 1;
    const FareRecord& rec = d.fareRecord(n);
    ctl.ticketPreview->clearPicture();
    ticketplugin::drawTicket(opt.ticketPluginPath, &ctl.ticketPreview->image(), rec.stopName, opt.fixedDate,
                          kFixedTime, std::int32_t(RouteData::leadingNumber(d.routeNumber, 2147483647LL)),
                          rec.ticketNumber, std::int16_t(n), std::int16_t(ctl.companyList->currentIndex()));
    ctl.ticketPreview->update();
}

int run(const QString& examples, const QString& outFolder)
{
    if (!QDir(examples).exists(QStringLiteral("%1.hy3").arg(kRoute))) {
        err(QStringLiteral("サンプルの系統 %1.hy3 がありません: %2（先にビルドしてください）").arg(kRoute).arg(examples));
        return 1;
    }
    if (!QDir().mkpath(outFolder)) {
        err(QStringLiteral("出力フォルダを作れません: %1").arg(outFolder));
        return 1;
    }
    const QString out = QDir(outFolder).absolutePath();
    QTemporaryDir settings;
    if (!settings.isValid()) {
        err(QStringLiteral("設定用の一時フォルダを作れません。"));
        return 1;
    }
    // As `make run` starts it: in the sample folder, whose routes, announcements,
    // sounds and plug-ins the empty folder options and the relative names find.
    QDir::setCurrent(examples);

    Shooter shoot(out);
    Program prog;
    prog.exeName = QStringLiteral("tabrino");
    useSettingsFolder(prog, settings.path());
    prog.endProgram = [](int) {};
    // The reset's three seconds of lit segments are drawn, not waited for.
    std::function<void()> duringWait;
    platform::setSleeper([&](int) {
        if (duringWait)
            duringWait();
    });
    modal::setResponder([](QDialog* d) {
        err(QStringLiteral("思いがけないダイアログ: %1").arg(d->windowTitle()));
        d->reject();
    });

    prog.start();
    if (!waitFor([&] { return prog.devicesStarted(); }, 10000)) {
        err(QStringLiteral("ウィンドウが表示されませんでした。"));
        return 1;
    }
    if (!prog.tape().isUsable()) {
        // The console would read 音合使用不可, and the adjustment has no dialog.
        err(QStringLiteral("音声合成を開始できません（espeak-ng と MeCab が必要です）。"));
        return 1;
    }
    ConsoleWindow& ctl = prog.console();
    PanelWindow& panel = prog.panel();

    chooseOptions(prog);
    shootOptions(prog, shoot);

    // 系統 1 区間 1 リセット, as keyed on the console.
    ctl.onKeypadKey(ConsoleWindow::kRouteKey);
    ctl.onKeypadKey(kRoute);
    ctl.onKeypadKey(ConsoleWindow::kSectionKey);
    ctl.onKeypadKey(1);
    duringWait = [&] { shoot.shoot(&panel, QStringLiteral("panel-reset")); };
    ctl.setRoute(ConsoleWindow::EntryPanel::Keypad);
    duringWait = nullptr;
    if (!ctl.stepForwardButton->isEnabled()) {
        err(QStringLiteral("系統 %1 を設定できませんでした。").arg(kRoute));
        return 1;
    }
    shoot.shoot(&panel, QStringLiteral("panel-first-stop"));

    for (int i = 0; i < kStepsToFareStop; ++i)
        ctl.stepForward();
    shoot.shoot(&panel, QStringLiteral("panel"));
    shoot.shoot(&ctl, QStringLiteral("console"));

    ctl.previewToggle->setChecked(true);
    redrawTicketAtFixedTime(prog);
    shoot.shoot(&ctl, QStringLiteral("console-preview"));
    ctl.previewToggle->setChecked(false);

    bool adjusted = false;
    modal::setResponder([&](QDialog* d) {
        shoot.shoot(d, QStringLiteral("speech-adjust"));
        adjusted = true;
        d->reject(); // キャンセル: the voice adjustments stay as they were
    });
    ctl.tapeAdjustButton->click();
    modal::clearResponder();
    if (!adjusted) {
        err(QStringLiteral("音声の調節のダイアログが開きませんでした。"));
        return 1;
    }
    platform::setSleeper(nullptr);
    // As the program ends, less the saving of settings.
    SoundChannels::closeAll();
    prog.tape().release();
    return shoot.failed() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    platform::quietOffscreenNotices();
    // Always offscreen: the pictures must not depend on a desktop's theme or scale.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setupApplication(app);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err(QStringLiteral("使い方: tabrino_screenshots サンプルのフォルダ 出力フォルダ\n"
                           "  ガイドの画像（パネル、操作盤、オプションの各ページ、音声の調節）を書き出します"));
        return 2;
    }
    return run(QDir(args[1]).absolutePath(), args[2]);
}
