// SPDX-License-Identifier: GPL-3.0-or-later
#include "ticket/PluginFormat.h"

#include "formats/FileRead.h"
#include "formats/WindowsPath.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace plugin4sp {
namespace {

ParseResult fail(int line, const QString& what)
{
    ParseResult r;
    r.line = line;
    r.error = what;
    return r;
}

// A whole decimal number that fits in 32 bits, with an optional sign.
std::optional<std::int32_t> toInt32(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (i == text.size() || text.size() - i > 11)
        return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9')
            return std::nullopt;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(v);
}

std::optional<QColor> toColor(const QString& text)
{
    if (text.size() != 7 || text[0] != u'#')
        return std::nullopt;
    for (qsizetype k = 1; k < 7; ++k) {
        const QChar c = text[k];
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return std::nullopt;
    }
    return QColor(text);
}

// The 14 information values, in the record's order.
constexpr std::array<const char*, 14> kInfoNames = {"Head",       "PrevWidth",    "PrevHeight", "CanDate",
                                                    "CanTime",    "CanKeitou",    "CanChimei",  "CanBarcode",
                                                    "BarcodeCount", "KeitouMax",  "BarcodeMode", "StopFrom",
                                                    "StopTo",     "CorpCount"};

std::int32_t* infoField(TicketPluginInfo& info, int index)
{
    std::int32_t* fields[] = {&info.head,           &info.previewWidth,   &info.previewHeight,
                              &info.printsDate,     &info.printsTime,     &info.printsRouteNumber,
                              &info.printsStopName, &info.printsBarcodes, &info.barcodeCount,
                              &info.maxRouteNumber, &info.barcodeMode,    &info.firstStopNumber,
                              &info.lastStopNumber, &info.companyCount};
    return fields[index];
}

// One layout line: the item's keyword and its name=value attributes.
struct Statement {
    QString keyword;
    QHash<QString, QString> attrs;
};

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

std::optional<Statement> tokenize(const QString& text, QString& error)
{
    Statement st;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isNameChar(text[i]))
        ++i;
    st.keyword = text.left(i);
    if (st.keyword.isEmpty() || (i < n && !text[i].isSpace())) {
        error = QStringLiteral("an item must start with its name");
        return std::nullopt;
    }
    for (;;) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i == n)
            break;
        const qsizetype nameStart = i;
        while (i < n && isNameChar(text[i]))
            ++i;
        const QString name = text.mid(nameStart, i - nameStart);
        if (name.isEmpty() || i == n || text[i] != u'=') {
            error = QStringLiteral("expected name=value");
            return std::nullopt;
        }
        ++i;
        QString value;
        if (i < n && text[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = text[i++];
                if (c == u'"') {
                    closed = true;
                    break;
                }
                if (c == u'\\') {
                    if (i == n || (text[i] != u'"' && text[i] != u'\\')) {
                        error = QStringLiteral("only \\\" and \\\\ may follow a backslash");
                        return std::nullopt;
                    }
                    value += text[i++];
                } else {
                    value += c;
                }
            }
            if (!closed) {
                error = QStringLiteral("unterminated quoted text");
                return std::nullopt;
            }
            if (i < n && !text[i].isSpace()) {
                error = QStringLiteral("a space must follow quoted text");
                return std::nullopt;
            }
        } else {
            const qsizetype valueStart = i;
            while (i < n && !text[i].isSpace())
                ++i;
            value = text.mid(valueStart, i - valueStart);
            if (value.isEmpty()) {
                error = QStringLiteral("attribute %1 has no value").arg(name);
                return std::nullopt;
            }
            if (value.contains(u'"')) {
                error = QStringLiteral("stray quote in the value of %1").arg(name);
                return std::nullopt;
            }
        }
        if (st.attrs.contains(name)) {
            error = QStringLiteral("attribute %1 given twice").arg(name);
            return std::nullopt;
        }
        st.attrs.insert(name, value);
    }
    return st;
}

// Takes attributes off a statement; what is left at the end was not known.
class Attrs {
public:
    explicit Attrs(Statement& st) : st_(st) {}

    bool integer(const char* name, int min, int max, int& out, bool required)
    {
        const QString key = QString::fromLatin1(name);
        if (!st_.attrs.contains(key)) {
            if (required)
                error_ = QStringLiteral("%1 needs %2").arg(st_.keyword, key);
            return !required;
        }
        const auto v = toInt32(st_.attrs.take(key));
        if (!v || *v < min || *v > max) {
            error_ = QStringLiteral("%1 must be a whole number from %2 to %3").arg(key).arg(min).arg(max);
            return false;
        }
        out = *v;
        return true;
    }

    bool color(const char* name, QColor& out)
    {
        const QString key = QString::fromLatin1(name);
        if (!st_.attrs.contains(key))
            return true;
        const auto c = toColor(st_.attrs.take(key));
        if (!c) {
            error_ = QStringLiteral("%1 must be a colour #RRGGBB").arg(key);
            return false;
        }
        out = *c;
        return true;
    }

    std::optional<QString> text(const char* name)
    {
        const QString key = QString::fromLatin1(name);
        if (!st_.attrs.contains(key))
            return std::nullopt;
        return st_.attrs.take(key);
    }

    template <class E, size_t N>
    bool choice(const char* name, const std::array<std::pair<const char*, E>, N>& table, E& out, bool required)
    {
        const QString key = QString::fromLatin1(name);
        if (!st_.attrs.contains(key)) {
            if (required)
                error_ = QStringLiteral("%1 needs %2").arg(st_.keyword, key);
            return !required;
        }
        const QString v = st_.attrs.take(key);
        for (const auto& [word, e] : table) {
            if (v == QLatin1String(word)) {
                out = e;
                return true;
            }
        }
        error_ = QStringLiteral("unknown %1 \"%2\"").arg(key, v);
        return false;
    }

    // True when every attribute was used.
    bool done()
    {
        if (st_.attrs.isEmpty())
            return true;
        QStringList left = st_.attrs.keys();
        left.sort();
        error_ = QStringLiteral("unknown attribute %1 of %2").arg(left.first(), st_.keyword);
        return false;
    }

    const QString& error() const { return error_; }

private:
    Statement& st_;
    QString error_;
};

constexpr std::array<std::pair<const char*, Field>, 7> kFields = {{{"chimei", Field::StopName},
                                                                   {"date", Field::Date},
                                                                   {"time", Field::Time},
                                                                   {"keitou", Field::RouteNumber},
                                                                   {"seiri", Field::TicketNumber},
                                                                   {"stop", Field::Stop},
                                                                   {"corp", Field::Company}}};
constexpr std::array<std::pair<const char*, Align>, 3> kAligns = {
    {{"left", Align::Left}, {"center", Align::Center}, {"right", Align::Right}}};
constexpr std::array<std::pair<const char*, bool>, 2> kWeights = {{{"normal", false}, {"bold", true}}};
constexpr std::array<std::pair<const char*, BarcodeData>, 3> kBarcodeData = {
    {{"route", BarcodeData::Route}, {"stop", BarcodeData::Stop}, {"both", BarcodeData::Both}}};

constexpr int P = kMaxPixels;

// Parses one layout statement (other than the ground) into the plug-in.
// Returns an empty text on success, else what is wrong.
QString layoutItem(Statement& st, Plugin& plugin)
{
    Attrs a(st);
    const QString& kw = st.keyword;
    if (kw == u"line") {
        LineItem it;
        if (a.integer("x1", 0, P, it.x1, true) && a.integer("y1", 0, P, it.y1, true) &&
            a.integer("x2", 0, P, it.x2, true) && a.integer("y2", 0, P, it.y2, true) &&
            a.integer("width", 1, 50, it.width, false) && a.color("color", it.color) && a.done()) {
            plugin.items.emplace_back(it);
            return {};
        }
        return a.error();
    }
    if (kw == u"box") {
        BoxItem it;
        int x = 0, y = 0, w = 0, h = 0;
        QColor fill;
        bool hasFill = st.attrs.contains(QStringLiteral("fill"));
        if (a.integer("x", 0, P, x, true) && a.integer("y", 0, P, y, true) && a.integer("w", 0, P, w, true) &&
            a.integer("h", 0, P, h, true) && a.integer("width", 0, 50, it.width, false) &&
            a.color("color", it.color) && a.color("fill", fill) && a.done()) {
            it.rect = QRect(x, y, w, h);
            if (hasFill)
                it.fill = fill;
            plugin.items.emplace_back(it);
            return {};
        }
        return a.error();
    }
    if (kw == u"text") {
        TextItem it;
        int x = 0, y = 0, w = 0, h = 0;
        Field field{};
        const bool hasField = st.attrs.contains(QStringLiteral("field"));
        if (!(a.integer("x", 0, P, x, true) && a.integer("y", 0, P, y, true) && a.integer("w", 1, P, w, true) &&
              a.integer("h", 1, P, h, true) && a.integer("size", 1, kMaxTextSize, it.size, false) &&
              a.choice("weight", kWeights, it.bold, false) && a.choice("align", kAligns, it.align, false) &&
              a.color("color", it.color) && a.choice("field", kFields, field, false)))
            return a.error();
        it.rect = QRect(x, y, w, h);
        it.face = a.text("face").value_or(QStringLiteral("ＭＳ ゴシック"));
        if (it.face.isEmpty())
            return QStringLiteral("face must name a face");
        const auto value = a.text("value");
        const auto prefix = a.text("prefix");
        const auto suffix = a.text("suffix");
        if (hasField == value.has_value())
            return QStringLiteral("text needs exactly one of value and field");
        if (!hasField && (prefix || suffix))
            return QStringLiteral("prefix and suffix go only with field");
        if (!a.done())
            return a.error();
        for (const auto& [name, text] : {std::pair{"value", value}, {"prefix", prefix}, {"suffix", suffix}})
            if (text && text->size() > kMaxTextChars)
                return QStringLiteral("%1 is longer than %2 characters").arg(QLatin1String(name)).arg(kMaxTextChars);
        if (hasField)
            it.field = field;
        it.value = value.value_or(QString());
        it.prefix = prefix.value_or(QString());
        it.suffix = suffix.value_or(QString());
        plugin.items.emplace_back(it);
        return {};
    }
    if (kw == u"barcode") {
        BarcodeItem it;
        if (!(a.integer("x", 0, P, it.x, true) && a.integer("y", 0, P, it.y, true) &&
              a.integer("h", 1, P, it.height, true) && a.choice("data", kBarcodeData, it.data, true) &&
              a.integer("narrow", 1, 20, it.narrow, false) && a.integer("wide", 2, 60, it.wide, false) &&
              a.color("color", it.color) && a.done()))
            return a.error();
        if (it.wide <= it.narrow)
            return QStringLiteral("wide must be wider than narrow");
        plugin.items.emplace_back(it);
        return {};
    }
    return QStringLiteral("unknown item \"%1\"").arg(kw);
}

enum class Section { None, Info, Remarks, Companies, Layout };

std::optional<Section> sectionOf(const QString& header)
{
    if (header == u"[info]")
        return Section::Info;
    if (header == u"[remarks]")
        return Section::Remarks;
    if (header == u"[companies]")
        return Section::Companies;
    if (header == u"[layout]")
        return Section::Layout;
    return std::nullopt;
}

} // namespace

qint64 itemArea(const Item& item, int prevWidth)
{
    if (const auto* line = std::get_if<LineItem>(&item)) {
        const double dx = line->x2 - line->x1, dy = line->y2 - line->y1;
        const qint64 length = qint64(std::ceil(std::sqrt(dx * dx + dy * dy)));
        return (length + line->width) * line->width;
    }
    if (const auto* box = std::get_if<BoxItem>(&item))
        return qint64(box->rect.width()) * box->rect.height();
    if (const auto* text = std::get_if<TextItem>(&item))
        return qint64(text->rect.width()) * text->rect.height();
    const auto& bar = std::get<BarcodeItem>(item);
    return qint64(std::max(0, prevWidth - bar.x)) * bar.height;
}

ParseResult parse(const QByteArray& input)
{
    if (input.size() > kMaxBytes)
        return fail(0, QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.contains('\0'))
        return fail(0, QStringLiteral("holds a NUL byte"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return fail(0, QStringLiteral("not UTF-8 text"));

    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);

    const QString first = lines.value(0).trimmed();
    if (first != QLatin1String(kHeader)) {
        if (first.startsWith(QStringLiteral("TABRINO-4SP ")))
            return fail(1, QStringLiteral("unsupported version \"%1\"").arg(first.mid(12)));
        return fail(1, QStringLiteral("not a ticket plug-in (the first line must be \"%1\")")
                           .arg(QLatin1String(kHeader)));
    }

    Plugin plugin;
    Section section = Section::None;
    QSet<int> sectionsSeen;
    std::array<int, 14> infoLine{}; // line of each value, 0 while missing
    int infoHeaderLine = 0;
    QStringList remarks;
    bool groundSeen = false;
    std::vector<int> itemLines; // the line of each layout item

    for (qsizetype k = 1; k < lines.size(); ++k) {
        const int lineNo = int(k + 1);
        const QString& raw = lines[k];
        const QString t = raw.trimmed();

        const auto next = sectionOf(t);
        const bool looksLikeHeader = t.startsWith(u'[') && t.endsWith(u']');
        if (next || (looksLikeHeader && section != Section::Remarks)) {
            if (!next)
                return fail(lineNo, QStringLiteral("unknown section %1").arg(t));
            if (sectionsSeen.contains(int(*next)))
                return fail(lineNo, QStringLiteral("section %1 given twice").arg(t));
            sectionsSeen.insert(int(*next));
            section = *next;
            if (section == Section::Info)
                infoHeaderLine = lineNo;
            continue;
        }
        if (section == Section::Remarks) {
            remarks << raw;
            continue;
        }
        if (t.isEmpty() || t.startsWith(u'#'))
            continue;

        switch (section) {
        case Section::None:
            return fail(lineNo, QStringLiteral("text before the first section"));
        case Section::Info: {
            const qsizetype eq = t.indexOf(u'=');
            if (eq < 0)
                return fail(lineNo, QStringLiteral("expected Name = value"));
            const QString name = t.left(eq).trimmed();
            const QString value = t.mid(eq + 1).trimmed();
            int index = -1;
            for (int i = 0; i < 14; ++i)
                if (name == QLatin1String(kInfoNames[size_t(i)]))
                    index = i;
            if (index < 0)
                return fail(lineNo, QStringLiteral("unknown value %1").arg(name));
            if (infoLine[size_t(index)] != 0)
                return fail(lineNo, QStringLiteral("%1 given twice").arg(name));
            const auto v = toInt32(value);
            if (!v)
                return fail(lineNo, QStringLiteral("%1 must be a whole number").arg(name));
            *infoField(plugin.info, index) = *v;
            infoLine[size_t(index)] = lineNo;
            break;
        }
        case Section::Companies:
            if (t.size() > kMaxTextChars)
                return fail(lineNo, QStringLiteral("a company name is longer than %1 characters").arg(kMaxTextChars));
            plugin.companies << t;
            break;
        case Section::Layout: {
            QString error;
            auto st = tokenize(t, error);
            if (!st)
                return fail(lineNo, error);
            if (st->keyword == u"ground") {
                if (groundSeen)
                    return fail(lineNo, QStringLiteral("only one ground"));
                groundSeen = true;
                Attrs a(*st);
                QColor c;
                if (!st->attrs.contains(QStringLiteral("color")))
                    return fail(lineNo, QStringLiteral("ground needs color"));
                if (!a.color("color", c) || !a.done())
                    return fail(lineNo, a.error());
                plugin.ground = c;
                break;
            }
            error = layoutItem(*st, plugin);
            if (!error.isEmpty())
                return fail(lineNo, error);
            itemLines.push_back(lineNo);
            break;
        }
        case Section::Remarks:
            break;
        }
    }

    if (infoHeaderLine == 0)
        return fail(0, QStringLiteral("no [info] section"));
    for (int i = 0; i < 14; ++i)
        if (infoLine[size_t(i)] == 0)
            return fail(infoHeaderLine, QStringLiteral("%1 is missing").arg(QLatin1String(kInfoNames[size_t(i)])));

    const TicketPluginInfo& in = plugin.info;
    auto at = [&](int index) { return infoLine[size_t(index)]; };
    if (in.previewWidth < 1 || in.previewWidth > kMaxPixels)
        return fail(at(1), QStringLiteral("PrevWidth must be from 1 to %1").arg(kMaxPixels));
    if (in.previewHeight < 1 || in.previewHeight > kMaxPixels)
        return fail(at(2), QStringLiteral("PrevHeight must be from 1 to %1").arg(kMaxPixels));
    for (int i = 3; i <= 7; ++i)
        if (const std::int32_t v = *infoField(plugin.info, i); v != 0 && v != 1)
            return fail(at(i), QStringLiteral("%1 must be 0 or 1").arg(QLatin1String(kInfoNames[size_t(i)])));
    if (in.companyCount != plugin.companies.size())
        return fail(at(13),
                    QStringLiteral("CorpCount is %1 but [companies] names %2")
                        .arg(in.companyCount)
                        .arg(plugin.companies.size()));

    int barcodes = 0;
    for (const Item& it : plugin.items)
        if (std::holds_alternative<BarcodeItem>(it))
            ++barcodes;
    if (in.printsBarcodes == 1) {
        if (in.barcodeCount < 1 || in.barcodeCount != barcodes)
            return fail(
                at(8),
                QStringLiteral("BarcodeCount is %1 but the layout has %2 barcodes").arg(in.barcodeCount).arg(barcodes));
        if (in.maxRouteNumber < 1)
            return fail(at(9), QStringLiteral("KeitouMax must be 1 or more"));
        if (in.barcodeMode != 0 && in.barcodeMode != 1)
            return fail(at(10), QStringLiteral("BarcodeMode must be 0 or 1"));
        if (in.firstStopNumber < 0 || in.lastStopNumber < in.firstStopNumber)
            return fail(at(11), QStringLiteral("StopFrom and StopTo must make a range from 0 up"));
    } else {
        if (in.barcodeCount != 0)
            return fail(at(8), QStringLiteral("BarcodeCount must be 0 without CanBarcode"));
        if (barcodes != 0)
            return fail(0, QStringLiteral("a barcode item needs CanBarcode = 1"));
    }

    // What the ticket may cost to draw, reported at the item that passes a bound.
    qint64 drawn = 0, texts = 0;
    barcodes = 0;
    for (size_t i = 0; i < plugin.items.size(); ++i) {
        const int line = itemLines[i];
        if (i == size_t(kMaxItems))
            return fail(line, QStringLiteral("more than %1 items").arg(kMaxItems));
        const Item& it = plugin.items[i];
        if (std::holds_alternative<BarcodeItem>(it) && ++barcodes > kMaxBarcodes)
            return fail(line, QStringLiteral("more than %1 barcodes").arg(kMaxBarcodes));
        const qint64 area = itemArea(it, in.previewWidth);
        if (std::holds_alternative<TextItem>(it) && (texts += area) > kMaxTextArea)
            return fail(line, QStringLiteral("the texts cover more than %1 pixels").arg(kMaxTextArea));
        if ((drawn += area) > kMaxDrawnArea)
            return fail(line, QStringLiteral("the items cover more than %1 pixels").arg(kMaxDrawnArea));
    }

    // Blank lines around the remarks are layout of the file, not of the text.
    while (!remarks.isEmpty() && remarks.first().trimmed().isEmpty())
        remarks.removeFirst();
    while (!remarks.isEmpty() && remarks.last().trimmed().isEmpty())
        remarks.removeLast();
    plugin.remarks = remarks.join(u'\n');

    ParseResult r;
    r.plugin = std::move(plugin);
    return r;
}

ParseResult load(const QString& path)
{
    if (path.isEmpty())
        return fail(0, QStringLiteral("no path"));
    const winpath::ReadByName read = winpath::readFile(path, kMaxBytes);
    if (read.where.match == winpath::Match::Ambiguous)
        return fail(0, QStringLiteral("several files differ from it only in case: %1")
                           .arg(winpath::candidateList(read.where)));
    const fileio::ReadResult& file = read.file;
    switch (file.status) {
    case fileio::ReadStatus::Ok: return parse(file.bytes);
    case fileio::ReadStatus::NotFound:
    case fileio::ReadStatus::NotRegular: return fail(0, QStringLiteral("not a file"));
    case fileio::ReadStatus::TooLarge: return fail(0, QStringLiteral("larger than %1 bytes").arg(kMaxBytes));
    case fileio::ReadStatus::CannotOpen:
    case fileio::ReadStatus::ReadError: break;
    }
    return fail(0, QStringLiteral("cannot be read"));
}

} // namespace plugin4sp
