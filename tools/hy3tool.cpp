// SPDX-License-Identifier: GPL-3.0-or-later
// hy3tool: converts route data files (<route>.hy3) to and from CSV, writes a
// starting CSV for a new route, checks route files and makes a route from a
// GTFS-JP feed (gtfs/Import.h). The CSV rules are in
// core/RouteCsv.h, the reading of its bytes in core/TextEncoding.h. A
// conversion there and back gives the same bytes; anything that would not come
// back exactly is refused instead.
#include "app/CommandLine.h"
#include "formats/Cp932.h"
#include "formats/FileName.h"
#include "formats/FileWrite.h"
#include "formats/Hy3.h"
#include "formats/RouteCsv.h"
#include "formats/RtError.h"
#include "formats/TextEncoding.h"
#include "formats/WindowsPath.h"
#include "formats/ConfigFolder.h"
#include "formats/FileRead.h"
#include "gtfs/FeedFiles.h"
#include "gtfs/Import.h"

#include <QDir>
#include <QFileInfo>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include "ToolConfig.h"
#include "ToolOutput.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using routecsv::kRouteRows;
using tool::err;
using tool::printTo;

QString helpText()
{
    return QStringLiteral(
        "使い方:\n"
        "  hy3tool to-csv [--excel] 入力.hy3 出力.csv\n"
        "      運賃データをCSVに書き出します（UTF-8）。--excel を付けると、表計算ソフトで\n"
        "      文字化けせずに開けるBOM付きUTF-8で書き、式と取られる停留所名（= + - @ ' タブ\n"
        "      改行で始まるもの）を =\"…\" の形にします。どちらも to-hy3 でバイト単位で元に戻ります。\n"
        "  hy3tool to-hy3 入力.csv 出力.hy3\n"
        "      CSVから運賃データを作ります。CSVの文字コードはUTF-8（BOMのありなしとも）か\n"
        "      Shift_JIS（コードページ932。日本語版Windowsの表計算ソフトがCSVで保存する形）で、\n"
        "      自動で見分けます。どちらでも読めないファイルは、読めない行を示して断ります。\n"
        "  hy3tool template 停留所数 出力.csv\n"
        "      停留所数（1～301）の雛形CSVをBOM付きUTF-8で作ります。停留所名は停留所1、停留所2…、\n"
        "      整理券番号は1、2…、運賃は1停留所乗ると170、1停留所ごとに20ずつ上がります（2000まで）。\n"
        "  hy3tool check 入力.hy3\n"
        "      運賃データを検査します。\n"
        "  hy3tool gtfs フィード --list\n"
        "      GTFS-JP（標準的なバス情報フォーマット）のフィード（公開されている .zip か、それを\n"
        "      展開したフォルダー）の系統パターン（路線・行先・方向・停留所の並びが同じ便の\n"
        "      まとまり）を、番号を付けて一覧にします。\n"
        "  hy3tool gtfs フィード --pattern 番号 --route-number 系統番号 [--out フォルダー]\n"
        "      一覧の番号の系統パターンから、系統番号.hy3（停留所名、乗った停留所ごとの整理券\n"
        "      番号、fare_attributes.txt と fare_rules.txt による運賃）と系統番号tp.csv（各停留所の\n"
        "      案内「次は、…です。」と、最初に行先の案内）をフォルダー（省略すると今のフォルダー）に\n"
        "      書き、translations.txt の停留所名のよみがな（ja-Hrkt）を設定フォルダーの\n"
        "      tabrino-yomi.txt に加えます（すでにある言葉は、その読みのままにします）。\n"
        "      運賃のない区間は-1にして、警告に示します。\n"
        "  hy3tool help（--help、-h も同じ）\n"
        "      この説明を表示します。\n"
        "  hy3tool --version（-v も同じ）\n"
        "      バージョンと使用許諾を表示します。\n"
        "どのコマンドにも --config フォルダー を付けられます（tabrino・tapetool と同じ書き方です）。\n"
        "hy3tool は指定したファイルだけを読み書きし、設定フォルダーの中のファイルは、gtfs が\n"
        "読みを加える tabrino-yomi.txt のほかは使いません。\n"
        "うまくいくと「出力.hy3: 15 停留所」のように1行表示します。\n"
        "\n"
        "CSVの列（1行が1停留所で、走る順に上から並べます。停留所は301まで）:\n"
        "  A列       停留所名    停名表示に出る停留所名です。整理券プレビューにも印字されます。\n"
        "  B列       整理券番号  この停留所で出る整理券の番号です。オプションの「整理券番号を、\n"
        "                        …コマ目に表示する。」で情報用数字として表示され、整理券\n"
        "                        プレビューにも渡されます。\n"
        "  C～Z列    1～24       運賃表示器の1～24コマ目に出す運賃です（i列目がiコマ目。ふつうは\n"
        "                        i番の整理券を持つ人がこの停留所で払う運賃）。\n"
        "                        0: 表示しません（そのコマのゼロ表示モードが1か3なら「0」）。\n"
        "                        -1: 「-1」と表示します（ゼロ表示モードが2か3なら「0」）。\n"
        "                        「深夜料金」のときは2倍で表示します。ただし-1は-1のままです。\n"
        "                        ゼロ表示モードは各コマをダブルクリックして設定します。\n"
        "                        区間kで系統設定すると、k番目の停留所から走り始め、運賃は\n"
        "                        k～24コマ目にだけ表示します（最後の停留所からは始められません）。\n"
        "  AA～EV列  25～150     運賃としては表示されない列です。\n"
        "  1～150のどの列も、オプションで次のように使えます（どちらも深夜料金で2倍になりません）。\n"
        "  オプションで選ぶ列の番号は見出しの番号です（C列が1、EV列が150）:\n"
        "    送り・戻し時のサウンド: 「運賃データ(*.hy3)の特定の列のデータから判断して…」を選ぶと、\n"
        "      着いた停留所のその列の値が1・2・3なら「1」「2」「3」の場合のサウンドを鳴らします\n"
        "      （ほかの値では鳴りません）。\n"
        "    情報用数字: 「データの…列目の値を、…コマ目に表示する。」で、その列の値を表示します。\n"
        "  数値はどれも-32768～32767の整数です。\n"
        "\n"
        "to-hy3 の読み方:\n"
        "  見出し行: 最初の行の2番目の項目（整理券番号の欄）が数字を1つも含まない文字（例: 整理券\n"
        "    番号）のとき、または最初の行が「停留所名」で2番目の項目が空のとき、その行を見出し行と\n"
        "    して読み飛ばします。それ以外は最初の行から停留所です。見出し行はなくてもかまいません。\n"
        "  行が途中で終わっていれば、書かれていない列は0として読みます。空欄も0です。\n"
        "  すべての項目が空の行（表計算ソフトが書く ,,,, だけの行など）は読み飛ばします。\n"
        "  =\"…\" の形の停留所名は、…の部分（\"\" は \" 1つ）を停留所名として読みます。");
}

int usage()
{
    err(helpText());
    return 2;
}

int help()
{
    printTo(stdout, helpText());
    return 0;
}

// The one line a command prints when it has done its work: on stderr when
// the work itself went to stdout (/dev/stdout), not into it.
void done(const QString& file, qsizetype stops, bool toStderr = false)
{
    printTo(toStderr ? stderr : stdout, QStringLiteral("%1: %2 停留所").arg(file).arg(stops));
}

// The title of a CSV field (0-based) for messages.
QString fieldTitle(int k)
{
    if (k == 0)
        return QStringLiteral("停留所名");
    if (k == 1)
        return QStringLiteral("整理券番号");
    return QStringLiteral("列%1").arg(k - 1);
}

QString partTitle(hy3::Field f)
{
    switch (f) {
    case hy3::Field::NameLength: return QStringLiteral("停留所名の長さ");
    case hy3::Field::Name: return QStringLiteral("停留所名");
    case hy3::Field::TicketNumber: return QStringLiteral("整理券番号");
    case hy3::Field::Columns: return QStringLiteral("データ列");
    case hy3::Field::None: break;
    }
    return QString();
}

QString shortRecordMessage(const hy3::ReadResult& r)
{
    return QStringLiteral("第%1停留所のレコードが不完全です（%2の途中でファイルが終わっています）。")
        .arg(r.badRecord)
        .arg(partTitle(r.badField));
}

QString problemMessage(const routecsv::Problem& p)
{
    using K = routecsv::Problem::Kind;
    const QString where = QStringLiteral("%1行目: ").arg(p.line);
    switch (p.kind) {
    case K::Malformed: return where + QStringLiteral("引用符(\")の使い方が正しくありません。");
    case K::TooManyFields:
        return where + QStringLiteral("項目の数が%1個です（%2個までです）。").arg(p.count).arg(routecsv::kFields);
    case K::NotInteger: return where + QStringLiteral("%1「%2」は整数ではありません。").arg(fieldTitle(p.field), p.text);
    case K::OutOfRange:
        return where
               + QStringLiteral("%1「%2」は-32768～32767の範囲を超えています。").arg(fieldTitle(p.field), p.text);
    case K::NameNotCp932:
        return where + QStringLiteral("停留所名「%1」にコードページ932(Shift_JIS)で表せない文字があります。").arg(p.text);
    case K::NameTooLong: return where + QStringLiteral("停留所名が長すぎます（%1バイト）。").arg(p.count);
    }
    return where;
}

std::optional<QByteArray> readWhole(const QString& path)
{
    // Named as on Windows too: 7.HY3 for 7.hy3, "\" between folders.
    winpath::ReadByName r = winpath::readFile(path);
    if (!r.file.ok()) {
        err(QStringLiteral("ファイルを読めません: %1（%2）").arg(path, winpath::describe(r)));
        return std::nullopt;
    }
    return std::move(r.file.bytes);
}

// All or nothing: a failed write leaves any earlier file as it was. A device
// or a pipe is written into, never replaced (fileio::writeFile); a reader that
// stops reading (`| head`) ends the command quietly, as it ends any filter.
// Says what was made; the command's exit status.
int writeWhole(const QString& path, const QByteArray& bytes, qsizetype stops)
{
    const fileio::WriteResult r = fileio::writeFile(path, bytes);
    if (r.readerClosed)
        return 0;
    if (!r.ok()) {
        err(QStringLiteral("ファイルに書き込めません: %1（%2）").arg(path, r.error));
        return 1;
    }
    done(path, stops, r.toStandardOutput);
    return 0;
}

int toCsv(const QString& inPath, const QString& outPath, routecsv::Style style)
{
    const std::optional<QByteArray> bytes = readWhole(inPath);
    if (!bytes)
        return 1;
    const std::optional<std::int16_t> n = hy3::readCount(*bytes);
    if (!n) {
        err(QStringLiteral("停留所数の途中でファイルが終わっています。"));
        return 1;
    }
    if (*n < 0) {
        err(QStringLiteral("停留所数が負の値です（%1）。CSVにできません。").arg(*n));
        return 1;
    }
    const hy3::ReadResult read = hy3::readRecords(*bytes, *n);
    if (!read.ok()) {
        err(shortRecordMessage(read));
        return 1;
    }
    if (read.end != bytes->size()) {
        err(QStringLiteral("最後の停留所のレコードの後に余分なデータがあります（%1バイト）。CSVにできません。")
                .arg(bytes->size() - read.end));
        return 1;
    }

    bool refused = false;
    int e = 0;
    for (const hy3::Record& r : read.records) {
        ++e;
        if (!cp932::roundTrips(r.nameBytes)) {
            err(QStringLiteral("第%1停留所: 停留所名「%2」はCSVからバイト単位で元に戻せません。")
                    .arg(e)
                    .arg(r.name));
            refused = true;
        }
    }
    if (refused)
        return 1;
    if (*n > kRouteRows)
        err(QStringLiteral("警告: 停留所数%1は上限の%2を超えています。").arg(*n).arg(kRouteRows));
    return writeWhole(outPath, routecsv::write(read.records, style), *n);
}

int toHy3(const QString& inPath, const QString& outPath)
{
    const std::optional<QByteArray> bytes = readWhole(inPath);
    if (!bytes)
        return 1;
    const textenc::Decoded text = textenc::decodeStrict(*bytes);
    if (!text.ok()) {
        err(QStringLiteral("%1行目: UTF-8としてもShift_JIS(コードページ932)としても読めない文字があります。"
                           "CSVはUTF-8かShift_JISで保存してください。")
                .arg(text.badLine));
        return 1;
    }

    const routecsv::Stops stops = routecsv::read(text.text);
    if (!stops.ok()) {
        for (const routecsv::Problem& p : stops.problems)
            err(problemMessage(p));
        return 1;
    }
    if (!stops.anyRow) {
        err(QStringLiteral("見出し行も停留所もありません。"));
        return 1;
    }
    const std::vector<hy3::Record>& records = stops.records;
    if (records.size() > 32767) {
        err(QStringLiteral("停留所が多すぎます（%1行）。").arg(records.size()));
        return 1;
    }
    if (records.empty())
        err(QStringLiteral("警告: 停留所が1つもありません。"));
    else if (records.size() > size_t(kRouteRows))
        err(QStringLiteral("警告: 停留所数%1は上限の%2を超えています。").arg(records.size()).arg(kRouteRows));
    return writeWhole(outPath, hy3::write(records), qsizetype(records.size()));
}

int makeTemplate(const QString& countText, const QString& outPath)
{
    bool ok = false;
    const int n = countText.toInt(&ok);
    if (!ok || n < 1 || n > kRouteRows) {
        err(QStringLiteral("停留所数「%1」は1～%2の整数で指定してください。").arg(countText).arg(kRouteRows));
        return 1;
    }
    return writeWhole(outPath, routecsv::write(routecsv::templateStops(n), routecsv::Style::Spreadsheet), n);
}

int check(const QString& path)
{
    const std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes)
        return 1;
    const std::optional<std::int16_t> n = hy3::readCount(*bytes);
    if (!n) {
        err(QStringLiteral("停留所数の途中でファイルが終わっています（%1バイト）。").arg(bytes->size()));
        return 1;
    }
    if (*n < 0) {
        err(QStringLiteral("停留所数が負の値です（%1）。").arg(*n));
        return 1;
    }
    if (*n == 0) {
        err(QStringLiteral("停留所数が0です（未登録の系統）。"));
        return 1;
    }
    const hy3::ReadResult read = hy3::readRecords(*bytes, *n);
    if (!read.ok()) {
        err(shortRecordMessage(read));
        return 1;
    }
    bool bad = false;
    if (*n > kRouteRows) {
        err(QStringLiteral("停留所数%1は上限の%2を超えています（第%3停留所から先は読み込めません）。")
                .arg(*n)
                .arg(kRouteRows)
                .arg(kRouteRows + 1));
        bad = true;
    }
    int e = 0;
    for (const hy3::Record& r : read.records) {
        ++e;
        if (!r.nameClean) {
            err(QStringLiteral("第%1停留所: 停留所名にコードページ932として読めないバイトがあります（「%2」）。")
                    .arg(e)
                    .arg(r.name));
            bad = true;
        }
    }
    if (read.end != bytes->size()) {
        err(QStringLiteral("第%1停留所のレコードの後に余分なデータがあります（%2バイト）。")
                .arg(*n)
                .arg(bytes->size() - read.end));
        bad = true;
    }
    if (bad)
        return 1;
    if (*n == 1)
        err(QStringLiteral("警告: 停留所が1つだけなので、どの区間からも系統設定できません。"));
    done(path, *n);
    return 0;
}

// The route number as the program names its files: digits, no leading zeros.
std::optional<QString> routeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < 0 || n > 999999999 || text.isEmpty() ||
        !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        err(QStringLiteral("系統番号「%1」は数字で指定してください。").arg(text));
        return std::nullopt;
    }
    return QString::number(n);
}

std::optional<gtfs::Feed> loadFeed(const QString& path)
{
    const gtfs::FeedFiles files = gtfs::readFeed(path);
    if (!files.ok()) {
        err(files.error);
        return std::nullopt;
    }
    gtfs::Loaded loaded = gtfs::load(files);
    for (const gtfs::Problem& p : loaded.errors)
        err(p.message());
    if (!loaded.ok())
        return std::nullopt;
    return std::move(loaded.feed);
}

int listFeed(const QString& path)
{
    const std::optional<gtfs::Feed> feed = loadFeed(path);
    if (!feed)
        return 1;
    if (feed->patterns.empty()) {
        err(QStringLiteral("停留所を通る便が1つもありません。"));
        return 1;
    }
    printTo(stdout, QStringLiteral("番号\t路線\t行先\t方向\t停留所数\t始発\t終着\t便数"));
    int k = 0;
    for (const gtfs::Pattern& p : feed->patterns) {
        const QString stops = p.stops.size() > size_t(kRouteRows)
                                  ? QStringLiteral("%1（%2まで）").arg(p.stops.size()).arg(kRouteRows)
                                  : QString::number(p.stops.size());
        printTo(stdout, QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8")
                            .arg(++k)
                            .arg(feed->routes[size_t(p.route)].title(), p.headsign,
                                 p.direction.isEmpty() ? QStringLiteral("-") : p.direction, stops,
                                 feed->stops[size_t(p.stops.front())].name, feed->stops[size_t(p.stops.back())].name)
                            .arg(p.trips));
    }
    return 0;
}

// Writes one file; false after saying why.
bool writeOut(const QString& path, const QByteArray& bytes)
{
    const fileio::WriteResult r = fileio::writeFile(path, bytes);
    if (!r.ok() && !r.readerClosed) {
        err(QStringLiteral("ファイルに書き込めません: %1（%2）").arg(path, r.error));
        return false;
    }
    return true;
}

int importFeed(const QString& path, const QString& patternText, const QString& routeText, const QString& outFolder,
               const QString& configFolder)
{
    bool ok = false;
    const int k = patternText.toInt(&ok);
    if (!ok) {
        err(QStringLiteral("系統パターンの番号「%1」は整数で指定してください（hy3tool gtfs フィード --list の番号）。")
                .arg(patternText));
        return 2;
    }
    const std::optional<QString> route = routeNumber(routeText);
    if (!route)
        return 2;
    if (!QFileInfo(outFolder).isDir()) {
        err(QStringLiteral("書き出すフォルダーがありません: %1").arg(outFolder));
        return 1;
    }
    const std::optional<gtfs::Feed> feed = loadFeed(path);
    if (!feed)
        return 1;
    const gtfs::Import made = gtfs::importPattern(*feed, k);
    for (const gtfs::Problem& p : made.errors)
        err(p.message());
    if (!made.ok())
        return 1;
    for (const gtfs::Problem& p : made.warnings)
        err(QStringLiteral("警告: ") + p.message());

    const QString hy3Path = QDir(outFolder).filePath(*route + QStringLiteral(".hy3"));
    const QString tapePath = QDir(outFolder).filePath(*route + QStringLiteral("tp.csv"));
    if (!writeOut(hy3Path, hy3::write(made.records)) || !writeOut(tapePath, made.announcements))
        return 1;
    done(hy3Path, qsizetype(made.records.size()));
    printTo(stdout, QStringLiteral("%1: %2 件").arg(tapePath).arg(made.records.size()));

    if (made.readings.empty()) {
        err(QStringLiteral("translations.txt に停留所名のよみがな（ja-Hrkt）がないので、読みは加えません。"));
        return 0;
    }
    if (!configfolder::make(configFolder)) {
        err(QStringLiteral("設定フォルダーを作れません: %1").arg(configFolder));
        return 1;
    }
    const QString yomiPath = QDir(configFolder).filePath(QStringLiteral("tabrino-yomi.txt"));
    const fileio::ReadResult old = fileio::readFile(yomiPath);
    if (!old.ok() && old.status != fileio::ReadStatus::NotFound) {
        err(QStringLiteral("ファイルを読めません: %1（%2）").arg(yomiPath, fileio::describe(old)));
        return 1;
    }
    const gtfs::Merged merged =
        gtfs::mergeReadings(old.bytes, made.readings,
                            QStringLiteral("%1 の系統 %2（終点 %3）の停留所の読み（GTFS-JP の translations.txt から）")
                                .arg(QFileInfo(path).fileName(), *route, made.records.back().name));
    for (const gtfs::Merged::Kept& kept : merged.kept)
        err(QStringLiteral("%1 %2行目: 「%3」の読みは「%4」のままにします（フィードの読みは「%5」）。")
                .arg(yomiPath)
                .arg(kept.line)
                .arg(kept.name, kept.fileReading, kept.feedReading));
    if (merged.added > 0 && !writeOut(yomiPath, merged.bytes))
        return 1;
    printTo(stdout, QStringLiteral("%1: 読みを %2 件加えました").arg(yomiPath).arg(merged.added));
    return 0;
}

// Takes "--name VALUE" out of args; nothing when it is not there, an empty
// text when no value follows.
std::optional<QString> takeOption(QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0)
        return std::nullopt;
    const QString value = at + 1 < args.size() ? args[at + 1] : QString();
    args.remove(at, at + 1 < args.size() ? 2 : 1);
    return value;
}

int gtfsCommand(QStringList args, const QString& configFolder)
{
    const bool list = args.removeAll(QStringLiteral("--list")) > 0;
    const std::optional<QString> pattern = takeOption(args, QStringLiteral("--pattern"));
    const std::optional<QString> route = takeOption(args, QStringLiteral("--route-number"));
    const std::optional<QString> out = takeOption(args, QStringLiteral("--out"));
    if (args.size() != 1)
        return usage();
    if (list && !pattern && !route && !out)
        return listFeed(args[0]);
    if (!list && pattern && route && !pattern->isEmpty() && !route->isEmpty() && (!out || !out->isEmpty()))
        return importFeed(args[0], *pattern, *route, out.value_or(QStringLiteral(".")), configFolder);
    return usage();
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(fileio::decodeName(argv[i])); // byte for byte: any name opens what it names
    if (args.size() == 1 && (args[0] == u"--version" || args[0] == u"-v")) {
        printTo(stdout, commandline::versionText(QStringLiteral("hy3tool")).chopped(1));
        return 0;
    }
    const std::optional<QString> configFolder = tool::takeConfigFolder(args);
    if (!configFolder)
        return 2;
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    try {
        if (command == u"to-csv") {
            const bool excel = args.removeAll(QStringLiteral("--excel")) > 0;
            if (args.size() == 2)
                return toCsv(args[0], args[1], excel ? routecsv::Style::Spreadsheet : routecsv::Style::Plain);
        }
        if (command == u"to-hy3" && args.size() == 2)
            return toHy3(args[0], args[1]);
        if (command == u"template" && args.size() == 2)
            return makeTemplate(args[0], args[1]);
        if (command == u"check" && args.size() == 1)
            return check(args[0]);
        if (command == u"gtfs")
            return gtfsCommand(args, *configFolder);
        if ((command == u"help" || command == u"--help" || command == u"-h") && args.isEmpty())
            return help();
    } catch (const RtError& e) {
        err(QStringLiteral("エラー %1: %2").arg(e.number()).arg(e.description()));
        return 1;
    }
    return usage();
}
