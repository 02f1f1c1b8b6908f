// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PanelRender.h"

#include "controls/SegmentDigit.h"
#include "controls/StopNameStrip.h"
#include "platform/Faces.h"
#include "formats/FileWrite.h"
#include "platform/Modal.h"
#include "app/Program.h"
#include "formats/RouteData.h"
#include "formats/RtError.h"
#include "formats/WindowsPath.h"
#include "windows/panel/FareBoard.h"
#include "windows/panel/PanelLook.h"
#include "formats/PanelView.h"
#include "windows/panel/StopFace.h"
#include "formats/OptionsModel.h"
#include "platform/RecordControls.h"
#include "app/SettingsFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <cstdio>
#include <cstring>

namespace panelrender {

namespace {

void printError(const QString& text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// A whole decimal number within [low, high], or Refusal naming `what`.
int numberIn(const QString& text, int low, int high, const QString& what)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        throw Refusal{QStringLiteral("%1は %2 から %3 までの数で指定してください: %4").arg(what).arg(low).arg(high).arg(text)};
    return v;
}

QString routeNumberOf(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".hy3"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// A message box of the start-up (a settings file that cannot be read) goes to
// stderr, and the run goes on with what was applied, as a normal run does.
void answerBoxesOnStderr()
{
    modal::setResponder([](QDialog* d) {
        if (auto* box = qobject_cast<QMessageBox*>(d))
            printError(box->text());
        d->reject();
    });
}

// The strip's scrolling, the late-night fare and the console's other
// fields as the console takes them from the settings file, with the same
// refusals at the same field; the rest of the console shows nowhere on the panel.
void takeConsolePart(const settings::ConsoleInfo& cs, FareBoard& board, bool& lateNight)
{
    auto scroll = [](std::int32_t v, int low, int high) {
        if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
            throw RtError(rterr::Overflow);
        if (v < low || v > high)
            recordio::refuseValue();
        return v;
    };
    auto check = [](std::int16_t v) {
        if (v != 0 && v != 1)
            recordio::refuseValue();
        return v == 1;
    };
    const std::int32_t speed = scroll(cs.scrollSpeed, panellook::kScrollSpeedMin, panellook::kScrollSpeedMax);
    board.setScrolling(std::int16_t(speed), panellook::kScrollPauseMin);
    const std::int32_t pause = scroll(cs.scrollPause, panellook::kScrollPauseMin, panellook::kScrollPauseMax);
    board.setScrolling(std::int16_t(speed), pause);
    (void)check(cs.previewOpen);
    lateNight = check(cs.lateNightFare);
    if (cs.backPanel != 0 && cs.backPanel != 1)
        throw RtError(rterr::SubscriptOutOfRange);
}

// The settings file read into the renderer's board and the options model, in
// the order the windows take it (core/SettingsSession); nothing is saved.
class BoardTarget : public SettingsFile::Target {
public:
    BoardTarget(OptionsModel& model, FareBoard& board, bool& lateNight)
        : model_(model), board_(board), lateNight_(lateNight)
    {
    }

    void store(settings::SettingsRecord& rec) override
    {
        board_.storeCells(rec);
        settings::writeOptions(model_.options(), rec);
        settings::ConsoleInfo& cs = rec.console;
        cs.scrollSpeed = panellook::kScrollSpeedMin;
        cs.scrollPause = panellook::kScrollPauseMin;
        cs.lateNightFare = 0;
        cs.previewOpen = 0;
        cs.backPanel = 0;
    }

    void apply(const settings::SettingsRecord& rec) override
    {
        board_.applySavedLook(rec);
        const Options options = SettingsFile::readHeldOptions(
            model_, rec, [this] { panellook::showBacklight(board_, model_.options(), Backlight::Off, nullptr); });
        takeConsolePart(rec.console, board_, lateNight_);
        model_.commit(options);
        panellook::apply(board_, model_.options(), Backlight::Off, nullptr);
    }

    // The first run's settings reach only folders and sounds, none of the panel.
    void noFile() override {}

private:
    OptionsModel& model_;
    FareBoard& board_;
    bool& lateNight_;
};

} // namespace

Renderer::Renderer(Program& prog, const QString& routeFile) : prog_(prog), board_(std::make_unique<FareBoard>())
{
    answerBoxesOnStderr();
    // The board as the start-up leaves the panel: no window, and the sound
    // system and the speech engine are never brought up. The backlight starts off.
    FareBoard& board = *board_;
    board.zeroFares();
    board.useBuiltInPictures();
    panellook::apply(board, prog_.optionsModel().options(), Backlight::Off, nullptr);
    board.setScrolling(panellook::kScrollSpeedMin, panellook::kScrollPauseMin);
    BoardTarget settings(prog_.optionsModel(), board, lateNight_);
    SettingsFile::load(prog_, settings);
    // At ×1 whatever zoom the panel keeps from a run on screen; its LED look as kept.
    board.stopNameStrip->setLedLook(panelview::read(panelview::filePath(prog_.configDir)).ledLook);

    const winpath::Resolved where = winpath::resolve(routeFile);
    path_ = winpath::shownPath(where);
    if (where.match == winpath::Match::Ambiguous)
        throw Refusal{QStringLiteral("運賃データが決まりません（%1）: %2").arg(winpath::ambiguityNote(where), path_)};
    if (!where.found())
        throw Refusal{QStringLiteral("運賃データがありません: %1").arg(path_)};
    routeNumber_ = routeNumberOf(where.path);
    RouteData& d = prog_.route();
    try {
        RouteData::FareFile file = RouteData::FareFile::open(where.path);
        if (file.count() <= 0)
            throw Refusal{QStringLiteral("運賃データに停留所がありません（データの数 %1）: %2").arg(file.count()).arg(path_)};
        RouteData loaded;
        file.transfer(loaded);
        d.takeTable(loaded);
        stopCount_ = file.count();
    } catch (const RtError& e) {
        throw Refusal{QStringLiteral("運賃データを読めません（%1）: %2").arg(e.description(), path_)};
    }
}

void Renderer::setRoute(int section)
{
    if (stopCount_ < 2)
        throw Refusal{QStringLiteral("停留所が1つだけの系統は設定できません: %1").arg(path_)};
    RouteData& d = prog_.route();
    d.routeNumber = routeNumber_;
    d.section = std::int16_t(section);
    d.stopCount = std::int16_t(stopCount_);
    d.stopIndex = std::int16_t(section - 1);
    // The reset as the console runs it, less its wait and its sound.
    board_->setStopName(stopface::resetName());
    board_->lightAllSegments();
    board_->zeroFares();
    routeSetDate_ = stopface::routeSetDate(prog_.optionsModel().options(), QDate::currentDate());
    showStop(d.stopIndex + 1);
}

void Renderer::showStop(int n)
{
    if (n < 1 || n > RouteData::kRows)
        return;
    const stopface::StopFace face = stopface::compose(prog_.route(), prog_.optionsModel().options(), n, lateNight_,
                                                      routeSetDate_, QDate::currentDate());
    board_->showFares(face);
    board_->setStopName(face.stopName);
}

QImage Renderer::stopPicture(int stop)
{
    RouteData& d = prog_.route();
    if (stop != d.stopIndex + 1) {
        d.stopIndex = std::int16_t(stop - 1);
        showStop(stop);
    }
    // A name that scrolls shows as its first pass fills the opening, not
    // blank as the pause before the pass leaves it.
    board_->stopNameStrip->holdAtNameTop();
    return board_->image().convertToFormat(QImage::Format_RGB32);
}

Renderer::~Renderer() = default;

QImage zoomed(const QImage& picture, int factor)
{
    return picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage sheetPanel(const QImage& panel)
{
    // Half size, smoothed: the fares stay readable, a whole route fits a screen's width.
    return panel.scaled(FareBoard::kWidth / 2, FareBoard::kHeight / 2, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

namespace {
constexpr int kCellWidth = FareBoard::kWidth / 2;
constexpr int kCellHeight = kSheetCaptionHeight + FareBoard::kHeight / 2;
} // namespace

QSize sheetSize(int stops)
{
    const int rows = (stops + kSheetColumns - 1) / kSheetColumns;
    const int columns = std::min(stops, kSheetColumns);
    return {kSheetGap + columns * (kCellWidth + kSheetGap), kSheetGap + rows * (kCellHeight + kSheetGap)};
}

QRect sheetPanelRect(int index)
{
    const int column = index % kSheetColumns, row = index / kSheetColumns;
    const int left = kSheetGap + column * (kCellWidth + kSheetGap);
    const int top = kSheetGap + row * (kCellHeight + kSheetGap) + kSheetCaptionHeight;
    return {left, top, kCellWidth, FareBoard::kHeight / 2};
}

QByteArray outputFormat(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (suffix == QLatin1String("png"))
        format = "png";
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        format = "jpeg";
    else if (suffix == QLatin1String("webp"))
        format = "webp";
    else
        throw Refusal{QStringLiteral("出力する画像の形式が分かりません（拡張子は .png・.jpg・.jpeg・.webp のどれかにしてください）: %1")
                          .arg(path)};
    if (!QImageWriter::supportedImageFormats().contains(format))
        throw Refusal{QStringLiteral("この環境では %1 の画像を書き出せません（Qt の画像形式プラグインがありません）: %2")
                          .arg(QString::fromLatin1(format.toUpper()), path)};
    return format;
}

// `format` as outputFormat(path) gave it.
void writePicture(const QImage& picture, const QString& path, const QByteArray& format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture))
        throw Refusal{QStringLiteral("画像を作れません（%1）: %2").arg(writer.errorString(), path)};
    // Into a pipe whose reader stopped early (`| head -c`), as any filter: no fault.
    const fileio::WriteResult r = fileio::writeFile(path, bytes);
    if (!r.ok() && !r.readerClosed)
        throw Refusal{QStringLiteral("画像を書き込めません（%1）: %2").arg(r.error, path)};
}

namespace {

template <typename Body>
int refusalsToStatus(Body body)
{
    try {
        body();
        return 0;
    } catch (const Refusal& r) {
        printError(r.message);
        return 1;
    }
}

} // namespace

int runRender(Program& prog, const QStringList& args, const QString& zoom)
{
    if (args.size() != 4) {
        printError(QStringLiteral("使い方: tabrino --render 運賃データ.hy3 区間 停留所番号 出力.png [--zoom 倍率]"));
        return 2;
    }
    return refusalsToStatus([&] {
        const int factor = zoom.isEmpty() ? 1 : numberIn(zoom, 1, 4, QStringLiteral("--zoom の倍率"));
        const QByteArray format = outputFormat(args[3]); // before any work
        Renderer r(prog, args[0]);
        const int section = numberIn(args[1], 1, std::max(r.stopCount() - 1, 1), QStringLiteral("区間"));
        const int stop = numberIn(args[2], 1, r.stopCount(), QStringLiteral("停留所番号"));
        r.setRoute(section);
        writePicture(zoomed(r.stopPicture(stop), factor), args[3], format);
    });
}

int runSheet(Program& prog, const QStringList& args)
{
    if (args.size() != 2) {
        printError(QStringLiteral("使い方: tabrino --sheet 運賃データ.hy3 出力.png"));
        return 2;
    }
    return refusalsToStatus([&] {
        const QByteArray format = outputFormat(args[1]); // before any work
        Renderer r(prog, args[0]);
        r.setRoute(1);
        QImage sheet(sheetSize(r.stopCount()), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        p.setFont(faces::uiFont());
        p.setPen(Qt::black);
        for (int i = 0; i < r.stopCount(); ++i) {
            const QRect at = sheetPanelRect(i);
            p.drawImage(at.topLeft(), sheetPanel(r.stopPicture(i + 1)));
            const QRect caption(at.left(), at.top() - kSheetCaptionHeight, at.width(), kSheetCaptionHeight);
            const QString name = prog.route().fareRecord(i + 1).stopName;
            p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QStringLiteral("%1  %2").arg(i + 1).arg(name));
        }
        p.end();
        writePicture(sheet, args[1], format);
    });
}

bool wantsOffscreen(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--render") == 0 || std::strcmp(argv[i], "--sheet") == 0 ||
            std::strcmp(argv[i], "--video") == 0)
            return true;
    }
    return false;
}

} // namespace panelrender
