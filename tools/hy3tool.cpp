// hy3tool: converts route data files (<route>.hy3) to and from UTF-8 CSV and
// checks them. The CSV has one header line and one stop per line: name,
// ticket number, columns 1 to 150. A conversion there and back gives the same
// bytes; anything that would not come back exactly is refused instead.
#include "core/Cp932.h"
#include "core/Csv.h"
#include "core/FileRead.h"
#include "core/WindowsPath.h"
#include "core/FileWrite.h"
#include "core/Hy3.h"
#include "core/RtError.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include "ToolOutput.h"

#include <cstdio>
#include <optional>

namespace {

constexpr int kRouteRows = 301; // the program's fare table holds no more stops
constexpr int kCsvFields = 2 + hy3::kColumns;

using tool::err;
using tool::printTo;

int usage()
{
    err(QStringLiteral(
        "使い方:\n"
        "  hy3tool to-csv 入力.hy3 出力.csv   運賃データをCSV(UTF-8)に書き出します\n"
        "  hy3tool to-hy3 入力.csv 出力.hy3   CSVから運賃データを作ります\n"
        "  hy3tool check 入力.hy3             運賃データを検査します"));
    return 2;
}

QStringList headerFields()
{
    QStringList h{QStringLiteral("停留所名"), QStringLiteral("整理券番号")};
    for (int i = 1; i <= hy3::kColumns; ++i)
        h.append(QString::number(i));
    return h;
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

// All or nothing: a failed write leaves any earlier file as it was.
bool writeWhole(const QString& path, const QByteArray& bytes)
{
    const fileio::WriteResult r = fileio::writeFile(path, bytes);
    if (!r.ok()) {
        err(QStringLiteral("ファイルに書き込めません: %1（%2）").arg(path, r.error));
        return false;
    }
    return true;
}

// An integer field: optional blanks around, optional sign, ASCII digits.
enum class IntResult { Ok, NotInteger, OutOfRange };
IntResult parseInt16(const QString& text, std::int16_t& out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    if (i >= t.size())
        return IntResult::NotInteger;
    long long v = 0;
    bool big = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c < u'0' || c > u'9')
            return IntResult::NotInteger;
        if (!big) {
            v = v * 10 + (c.unicode() - u'0');
            big = v > 100000;
        }
    }
    if (negative)
        v = -v;
    if (big || v < -32768 || v > 32767)
        return IntResult::OutOfRange;
    out = std::int16_t(v);
    return IntResult::Ok;
}

int toCsv(const QString& inPath, const QString& outPath)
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
    QString text = csv::formatRow(headerFields()) + u'\n';
    int e = 0;
    for (const hy3::Record& r : read.records) {
        ++e;
        if (!cp932::roundTrips(r.nameBytes)) {
            err(QStringLiteral("第%1停留所: 停留所名「%2」はCSVからバイト単位で元に戻せません。")
                    .arg(e)
                    .arg(r.name));
            refused = true;
            continue;
        }
        QStringList fields{r.name, QString::number(r.ticketNumber)};
        for (std::int16_t v : r.columns)
            fields.append(QString::number(v));
        text += csv::formatRow(fields);
        text += u'\n';
    }
    if (refused)
        return 1;
    if (*n > kRouteRows)
        err(QStringLiteral("警告: 停留所数%1は上限の%2を超えています。").arg(*n).arg(kRouteRows));
    return writeWhole(outPath, text.toUtf8()) ? 0 : 1;
}

int toHy3(const QString& inPath, const QString& outPath)
{
    const std::optional<QByteArray> bytes = readWhole(inPath);
    if (!bytes)
        return 1;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(*bytes);
    if (utf8.hasError()) {
        err(QStringLiteral("%1 はUTF-8のテキストではありません。").arg(inPath));
        return 1;
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    const std::vector<csv::Row> rows = csv::parse(text);
    bool refused = false;
    bool headerSeen = false;
    std::vector<hy3::Record> records;
    records.reserve(rows.size());
    const QStringList header = headerFields();

    for (const csv::Row& row : rows) {
        if (row.blank)
            continue; // blank lines carry no stop
        const QString where = QStringLiteral("%1行目: ").arg(row.line);
        if (row.malformed) {
            err(where + QStringLiteral("引用符(\")の使い方が正しくありません。"));
            refused = true;
            continue;
        }
        if (!headerSeen) {
            headerSeen = true;
            // Without this check a missing header would silently drop the first stop.
            if (row.fields != header) {
                err(where + QStringLiteral("見出し行が違います（停留所名,整理券番号,1,…,150 の%1項目のはずです）。")
                                .arg(kCsvFields));
                refused = true;
            }
            continue;
        }
        if (row.fields.size() != kCsvFields) {
            err(where + QStringLiteral("項目の数が%1個です（%2個のはずです）。").arg(row.fields.size()).arg(kCsvFields));
            refused = true;
            continue;
        }
        bool lineOk = true;
        std::array<std::int16_t, hy3::kColumns> columns{};
        std::int16_t seiri = 0;
        for (int k = 1; k < kCsvFields; ++k) {
            std::int16_t v = 0;
            const IntResult res = parseInt16(row.fields[k], v);
            if (res == IntResult::NotInteger) {
                err(where + QStringLiteral("%1「%2」は整数ではありません。").arg(fieldTitle(k), row.fields[k]));
                lineOk = false;
            } else if (res == IntResult::OutOfRange) {
                err(where + QStringLiteral("%1「%2」は-32768～32767の範囲を超えています。").arg(fieldTitle(k), row.fields[k]));
                lineOk = false;
            } else if (k == 1) {
                seiri = v;
            } else {
                columns[size_t(k - 2)] = v;
            }
        }
        std::optional<hy3::Record> rec = hy3::makeRecord(row.fields[0], seiri, columns);
        if (!rec) {
            err(where + QStringLiteral("停留所名「%1」にコードページ932(Shift_JIS)で表せない文字があります。")
                            .arg(row.fields[0]));
            lineOk = false;
        } else if (rec->nameBytes.size() > 65535) {
            err(where + QStringLiteral("停留所名が長すぎます（%1バイト）。").arg(rec->nameBytes.size()));
            lineOk = false;
        }
        if (!lineOk) {
            refused = true;
            continue;
        }
        records.push_back(std::move(*rec));
    }
    if (!headerSeen) {
        err(QStringLiteral("見出し行がありません。"));
        return 1;
    }
    if (refused)
        return 1;
    if (records.size() > 32767) {
        err(QStringLiteral("停留所が多すぎます（%1行）。").arg(records.size()));
        return 1;
    }
    if (records.empty())
        err(QStringLiteral("警告: 停留所が1つもありません。"));
    else if (records.size() > size_t(kRouteRows))
        err(QStringLiteral("警告: 停留所数%1は上限の%2を超えています。").arg(records.size()).arg(kRouteRows));
    return writeWhole(outPath, hy3::write(records)) ? 0 : 1;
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
    printTo(stdout, QStringLiteral("停留所数: %1").arg(*n));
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
    if (!bad && *n == 1)
        err(QStringLiteral("警告: 停留所が1つだけなので、どの区間からも系統設定できません。"));
    return bad ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    try {
        if (args.size() == 3 && args[0] == u"to-csv")
            return toCsv(args[1], args[2]);
        if (args.size() == 3 && args[0] == u"to-hy3")
            return toHy3(args[1], args[2]);
        if (args.size() == 2 && args[0] == u"check")
            return check(args[1]);
    } catch (const RtError& e) {
        err(QStringLiteral("エラー %1: %2").arg(e.number()).arg(e.description()));
        return 1;
    }
    return usage();
}
