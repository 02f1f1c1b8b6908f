// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DriveFile.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <array>
#include <utility>

namespace drive {

namespace {
using Named = std::pair<Control, const char*>;
// The console's own captions, with the tape's and the backlight's named for
// their frames so that each name says which button it was.
const std::array<Named, 23> kNames = {{
    {Control::Digit0, "0"},
    {Control::Digit1, "1"},
    {Control::Digit2, "2"},
    {Control::Digit3, "3"},
    {Control::Digit4, "4"},
    {Control::Digit5, "5"},
    {Control::Digit6, "6"},
    {Control::Digit7, "7"},
    {Control::Digit8, "8"},
    {Control::Digit9, "9"},
    {Control::RouteKey, "系統"},
    {Control::SectionKey, "区間"},
    {Control::Reset, "リセット"},
    {Control::StepBack, "データ戻し"},
    {Control::StepForward, "データ送り"},
    {Control::ClearDisplay, "表示消去"},
    {Control::TapeBack, "放送戻し"},
    {Control::TapeNext, "放送送り"},
    {Control::TapeStop, "放送停止"},
    {Control::BacklightOff, "バックライトOFF"},
    {Control::BacklightOn1, "バックライトON1"},
    {Control::BacklightOn2, "バックライトON2"},
    {Control::LateNightFare, "深夜料金"},
}};

// The header's keys. 系統 and 区間 are also captions in kNames, but the two do not collide: a header
// line has its key before the colon, an action line has the minutes of its time there.
const QString kRouteFolderKey = QStringLiteral("運賃データ");
const QString kAnnouncementFolderKey = QStringLiteral("放送データ");
const QString kRouteKey = QStringLiteral("系統");
const QString kSectionKey = QStringLiteral("区間");
const QString kStopKey = QStringLiteral("停留所");
const QString kEndWord = QStringLiteral("終了");
constexpr int kMaxSection = 300;
constexpr int kMaxStop = 301; // the rows of a route fare table
constexpr int kRouteDigits = 5; // as many as the digit lists take

// `what` goes in by the last arg(), so a "%1" typed into the file by its user stays as it is.
QString lineError(int line, const QString& what)
{
    return QStringLiteral("%1行目: %2").arg(line).arg(what);
}

// A whole number of at most `digits` ASCII digits.
std::optional<int> number(const QString& text, int digits)
{
    // ASCII digits only, as parse keeps the route as text and prepareReplay turns each of its
    // characters into a digit key. The length is checked too, so toInt cannot overflow: 99999 is
    // the largest value the callers let through.
    static const QRegularExpression kDigits(QStringLiteral("^[0-9]+$"));
    if (text.size() > digits || !kDigits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}
} // namespace

QString actionName(Control action)
{
    for (const Named& n : kNames)
        if (n.first == action)
            return QString::fromUtf8(n.second);
    return QString();
}

// Looks the caption up exactly; the captions in kNames all differ, so the first match is the only
// one. Any other text, the empty one included, gives nothing.
std::optional<Control> actionNamed(const QString& name)
{
    for (const Named& n : kNames)
        if (name == QString::fromUtf8(n.second))
            return n.first;
    return std::nullopt;
}

QString timeText(qint64 ms)
{
    // Negative times become 0. The minutes are padded to two digits but may grow: 12340 gives
    // "00:12.340", 6000000 gives "100:00.000".
    ms = std::max<qint64>(ms, 0);
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

std::optional<qint64> parseTime(const QString& text)
{
    // Minutes up to 9999: a drive of a week is no drive.
    static const QRegularExpression kTime(QStringLiteral("^([0-9]{2,4}):([0-5][0-9])\\.([0-9]{3})$"));
    const QRegularExpressionMatch m = kTime.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // "01:02.500" gives 60000 + 2000 + 500 = 62500.
    return m.captured(1).toLongLong() * 60000 + m.captured(2).toLongLong() * 1000 + m.captured(3).toLongLong();
}

// One pass over the lines, ending at the first bad one. The drive is gathered in `d` and moved
// into the result only at the end, so a result holds either a whole drive or an error with its
// line.
Parsed parse(const QByteArray& text)
{
    Parsed result;
    Drive d;
    bool sectionGiven = false, stopGiven = false;
    int sectionLine = 0, stopLine = 0;
    const auto fail = [&result](int line, const QString& what) {
        result.line = line;
        result.error = lineError(line, what);
        return result;
    };
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        QByteArray bytes = lines[i];
        if (i == 0 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        // A new decoder for each line, so an error belongs to the line it stands in. Cutting at
        // '\n' first splits no character, as that byte does not occur inside a longer UTF-8
        // sequence.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString raw = utf8.decode(bytes);
        if (utf8.hasError())
            return fail(lineNo, QStringLiteral("UTF-8 として読めない文字があります"));
        // Also takes off the '\r' that lines ending in CRLF keep after the split.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;

        // A header line: "名前: 値", the value whole (a folder may hold a "#").
        const qsizetype colon = line.indexOf(QRegularExpression(QStringLiteral("[:：]")));
        // Only the first colon, ASCII or full-width, parts key and value, so a path may hold more
        // of them. An action line has one too: "00:12.340 データ送り" gives the key "00", which is no
        // header's, and goes on to the action part below.
        const QString key = colon > 0 ? line.left(colon).trimmed() : QString();
        if (key == kRouteFolderKey || key == kAnnouncementFolderKey || key == kRouteKey || key == kSectionKey ||
            key == kStopKey) {
            if (!d.steps.empty())
                return fail(lineNo, QStringLiteral("「%1」は最初の操作より前に書きます").arg(key));
            // A key given twice takes the later value.
            const QString value = line.mid(colon + 1).trimmed();
            if (key == kRouteFolderKey) {
                d.routeFolder = value;
            } else if (key == kAnnouncementFolderKey) {
                d.announcementFolder = value;
            } else if (key == kRouteKey) {
                if (!number(value, kRouteDigits))
                    return fail(lineNo, QStringLiteral("系統は%1桁までの数字で書きます: 「%2」").arg(kRouteDigits).arg(value));
                d.route = value;
            } else {
                const bool isSection = key == kSectionKey;
                const std::optional<int> n = number(value, 3);
                const int most = isSection ? kMaxSection : kMaxStop;
                if (!n || *n < 1 || *n > most)
                    return fail(lineNo, QStringLiteral("%1は 1～%2 の数で書きます: 「%3」").arg(key).arg(most).arg(value));
                (isSection ? d.section : d.stop) = *n;
                (isSection ? sectionGiven : stopGiven) = true;
                (isSection ? sectionLine : stopLine) = lineNo;
            }
            continue;
        }

        // An action line: "mm:ss.mmm 操作", a comment after a blank allowed.
        QString action = line;
        // The "#" needs a blank before it; "00:12.340 データ送り # note" is left with just its two
        // words.
        if (const qsizetype hash = action.indexOf(QRegularExpression(QStringLiteral("\\s#"))); hash >= 0)
            action = action.left(hash);
        const QStringList words = action.simplified().split(QLatin1Char(' '));
        const std::optional<qint64> at = words.isEmpty() ? std::nullopt : parseTime(words[0]);
        if (words.size() != 2 || !at)
            return fail(lineNo, QStringLiteral("「分:秒.ミリ秒 操作」（例 00:12.340 データ送り）の形ではありません: 「%1」")
                                    .arg(line));
        // Checked before the word is looked at, so a second 終了 is refused like any other action.
        if (d.endMs)
            return fail(lineNo, QStringLiteral("「%1」の後には何も書きません").arg(kEndWord));
        // Equal times are allowed, for actions as for 終了. With no step yet the bound is 0, which a
        // parsed time cannot fall below.
        const qint64 last = d.steps.empty() ? 0 : d.steps.back().ms;
        if (words[1] == kEndWord) {
            if (*at < last)
                return fail(lineNo, QStringLiteral("時刻 %1 が前の操作の %2 より前です").arg(words[0], timeText(last)));
            d.endMs = *at;
            continue;
        }
        const std::optional<Control> control = actionNamed(words[1]);
        if (!control)
            return fail(lineNo, QStringLiteral("「%1」という操作はありません").arg(words[1]));
        if (*at < last)
            return fail(lineNo, QStringLiteral("時刻 %1 が前の操作の %2 より前です").arg(words[0], timeText(last)));
        d.steps.push_back({*at, *control});
    }
    // Waits until all lines are read because the header's lines may come in any order. The error
    // names the line of 区間 if there is one, else that of 停留所.
    if (d.route.isEmpty() && (sectionGiven || stopGiven))
        return fail(sectionGiven ? sectionLine : stopLine, QStringLiteral("区間と停留所は系統と一緒に書きます"));
    // A route alone starts at section 1, and the stop follows the section: 区間 5 without 停留所 gives
    // stop 5.
    if (!d.route.isEmpty()) {
        if (!sectionGiven)
            d.section = 1;
        if (!stopGiven)
            d.stop = d.section;
    }
    result.drive = std::move(d);
    return result;
}

// Keeps to the order parse demands: the header before the steps, and 終了 last. 区間 and 停留所 come out
// only with a route, since parse refuses them alone.
QByteArray write(const Drive& d)
{
    QString out = QStringLiteral("# タブリノ 運転記録\n");
    const auto header = [&out](const QString& key, const QString& value) {
        out += key + QStringLiteral(": ") + value + QLatin1Char('\n');
    };
    if (!d.routeFolder.isEmpty())
        header(kRouteFolderKey, d.routeFolder);
    if (!d.announcementFolder.isEmpty())
        header(kAnnouncementFolderKey, d.announcementFolder);
    if (!d.route.isEmpty()) {
        header(kRouteKey, d.route);
        header(kSectionKey, QString::number(d.section));
        header(kStopKey, QString::number(d.stop));
    }
    for (const Step& s : d.steps)
        out += timeText(s.ms) + QLatin1Char(' ') + actionName(s.action) + QLatin1Char('\n');
    if (d.endMs)
        out += timeText(*d.endMs) + QLatin1Char(' ') + kEndWord + QLatin1Char('\n');
    return out.toUtf8();
}

} // namespace drive
