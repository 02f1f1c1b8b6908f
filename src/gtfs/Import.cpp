// SPDX-License-Identifier: GPL-3.0-or-later
#include "gtfs/Import.h"

#include "formats/Cp932.h"
#include "formats/Csv.h"
#include "formats/RouteCsv.h"
#include "formats/TextEncoding.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using gtfs::Problem;
using gtfs::Table;

// Reads one file into a table; a file that is not there gives a table that is
// not present (the caller decides whether that is an error).
Table readTable(const gtfs::FeedFiles& files, const QString& name, std::vector<Problem>& errors)
{
    // A missing file comes back with present false and no rows, and column() answers -1 for every
    // name. For a file that is there, rows holds only data rows.
    Table t;
    t.file = name;
    const auto found = files.files.find(name);
    if (found == files.files.end())
        return t;
    t.present = true;
    // GTFS is UTF-8 (with or without a mark); an older feed saved from a
    // Japanese spreadsheet as Shift_JIS reads too.
    const textenc::Decoded text = textenc::decodeStrict(found->second);
    // After a decoding error the table counts as present but has neither header nor rows. The
    // error pushed here makes load stop before it looks up ids.
    if (!text.ok()) {
        errors.push_back({name, text.badLine, QStringLiteral("UTF-8 として読めない文字があります。")});
        return t;
    }
    bool first = true;
    for (csv::Row& row : csv::parse(text.text)) {
        if (row.blank)
            continue;
        // A malformed row is reported and left out, and reading goes on, so one run can list
        // several such rows.
        if (row.malformed) {
            errors.push_back({name, row.line, QStringLiteral("引用符(\")の使い方が正しくありません。")});
            continue;
        }
        if (first) {
            // Table::column compares names exactly, so a header written "stop_id, stop_name" is
            // found only because the blanks are cut here. Data fields stay as written and are
            // trimmed when Table::at reads them.
            for (QString& h : row.fields)
                h = h.trimmed();
            t.header = std::move(row.fields);
            first = false;
            continue;
        }
        // Blank and dropped rows leave no trace in t.rows, so a row's position says nothing about
        // its place in the file. Messages need the line number carried along here.
        t.rows.push_back({std::move(row.fields), row.line});
    }
    return t;
}

bool needColumns(const Table& t, const QStringList& names, std::vector<Problem>& errors)
{
    // An absent table passes, because load reports a missing required file itself. The loop goes
    // on after the first missing column so that all of them are reported together.
    bool ok = true;
    for (const QString& n : names)
        if (t.present && t.column(n) < 0) {
            errors.push_back({t.file, 1, QStringLiteral("列 %1 がありません。").arg(n)});
            ok = false;
        }
    return ok;
}

QString joinKey(std::initializer_list<QStringView> parts)
{
    // The separator follows each part, the last one too, so an empty part keeps its place: {"",
    // "A"} and {"A", ""} give different keys. The fare lookups rely on this, as an empty route or
    // zone stands for any. Keys stay unambiguous as long as no part contains U+001F itself.
    QString k;
    for (QStringView p : parts) {
        k += p;
        k += QChar(0x1F);
    }
    return k;
}

// The stop_times rows of one trip.
struct TripStop {
    // The sequence serves only for sorting and for finding repeats; stop is an index into
    // Feed::stops, and line is the row in stop_times.txt.
    long long sequence = 0;
    int stop = 0;
    int line = 0;
    QString headsign;
};

} // namespace

QString gtfs::Problem::message() const
{
    // The text goes in last, or together with the file name, so a "%1" inside a field quoted from
    // the feed is not taken for a place marker.
    if (line > 0)
        return QStringLiteral("%1 %2行目: %3").arg(file).arg(line).arg(text);
    return QStringLiteral("%1: %2").arg(file, text);
}

QString gtfs::Table::at(const Row& row, int column)
{
    // A column of -1 and a row shorter than the header both read as empty. Callers can therefore
    // use optional columns without testing for them, but cannot tell a missing column from an
    // empty field.
    return column >= 0 && column < row.fields.size() ? row.fields[column].trimmed() : QString();
}

QString gtfs::Route::title() const
{
    if (!shortName.isEmpty() && !longName.isEmpty())
        return shortName + u' ' + longName;
    if (!shortName.isEmpty())
        return shortName;
    if (!longName.isEmpty())
        return longName;
    return id;
}

gtfs::Loaded gtfs::load(const FeedFiles& files)
{
    Loaded out;
    Feed& feed = out.feed;
    std::vector<Problem>& errors = out.errors;
    const Table stops = readTable(files, QStringLiteral("stops.txt"), errors);
    const Table routes = readTable(files, QStringLiteral("routes.txt"), errors);
    const Table trips = readTable(files, QStringLiteral("trips.txt"), errors);
    const Table stopTimes = readTable(files, QStringLiteral("stop_times.txt"), errors);
    // These five files may be absent without an error. One that is there but cannot be decoded, or
    // has a malformed row, still fails the load, since it reports into the same list.
    feed.agency = readTable(files, QStringLiteral("agency.txt"), errors);
    feed.fareAttributes = readTable(files, QStringLiteral("fare_attributes.txt"), errors);
    feed.fareRules = readTable(files, QStringLiteral("fare_rules.txt"), errors);
    feed.translations = readTable(files, QStringLiteral("translations.txt"), errors);
    feed.feedInfo = readTable(files, QStringLiteral("feed_info.txt"), errors);
    for (const Table* t : {&stops, &routes, &trips, &stopTimes})
        if (!t->present)
            errors.push_back({t->file, 0, QStringLiteral("フィードにこのファイルがありません（GTFS で必須のファイルです）。")});
    // The call stands before "&& columns" in the lines that follow so that it runs even after an
    // earlier table failed. The other way round, the operator would skip it and its missing
    // columns would go unreported.
    bool columns = needColumns(stops, {QStringLiteral("stop_id"), QStringLiteral("stop_name")}, errors);
    columns = needColumns(routes, {QStringLiteral("route_id")}, errors) && columns;
    columns = needColumns(trips, {QStringLiteral("route_id"), QStringLiteral("trip_id")}, errors) && columns;
    columns = needColumns(stopTimes, {QStringLiteral("trip_id"), QStringLiteral("stop_id"), QStringLiteral("stop_sequence")},
                          errors) && columns;
    if (!errors.empty() || !columns)
        return out;

    // From here ids are turned into indices: stops and routes first, then trips, which need the
    // routes, then stop times, which need trips and stops. Indices rather than pointers are kept
    // because the vectors still grow.
    QHash<QString, int> stopIndex;
    {
        const int id = stops.column(QStringLiteral("stop_id")), name = stops.column(QStringLiteral("stop_name")),
                  zone = stops.column(QStringLiteral("zone_id"));
        for (const Table::Row& r : stops.rows) {
            const QString sid = Table::at(r, id);
            if (sid.isEmpty())
                continue;
            // A repeated stop_id is an error because a stop time could mean either row, with
            // another name or fare zone. For routes and trips the first row of an id is kept and
            // later ones are passed over.
            if (stopIndex.contains(sid)) {
                errors.push_back({stops.file, r.line, QStringLiteral("stop_id「%1」が2度出てきます。").arg(sid)});
                continue;
            }
            stopIndex.insert(sid, int(feed.stops.size()));
            feed.stops.push_back({sid, Table::at(r, name), Table::at(r, zone), r.line});
        }
    }
    QHash<QString, int> routeIndex;
    {
        const int id = routes.column(QStringLiteral("route_id")), agency = routes.column(QStringLiteral("agency_id")),
                  shortName = routes.column(QStringLiteral("route_short_name")),
                  longName = routes.column(QStringLiteral("route_long_name"));
        for (const Table::Row& r : routes.rows) {
            const QString rid = Table::at(r, id);
            if (rid.isEmpty() || routeIndex.contains(rid))
                continue;
            routeIndex.insert(rid, int(feed.routes.size()));
            feed.routes.push_back({rid, Table::at(r, agency), Table::at(r, shortName), Table::at(r, longName)});
        }
    }
    struct Trip {
        int route = 0;
        QString headsign, direction;
        std::vector<TripStop> stops;
    };
    std::vector<Trip> tripList;
    QHash<QString, int> tripIndex;
    {
        const int id = trips.column(QStringLiteral("trip_id")), route = trips.column(QStringLiteral("route_id")),
                  headsign = trips.column(QStringLiteral("trip_headsign")),
                  direction = trips.column(QStringLiteral("direction_id"));
        for (const Table::Row& r : trips.rows) {
            const QString tid = Table::at(r, id);
            // The route is looked up before the trip_id is tested, so a row with an unknown route
            // is an error even when its trip_id is empty or repeated.
            const auto rt = routeIndex.constFind(Table::at(r, route));
            if (rt == routeIndex.cend()) {
                errors.push_back({trips.file, r.line,
                                  QStringLiteral("route_id「%1」は routes.txt にありません。").arg(Table::at(r, route))});
                continue;
            }
            if (tid.isEmpty() || tripIndex.contains(tid))
                continue;
            tripIndex.insert(tid, int(tripList.size()));
            tripList.push_back({*rt, Table::at(r, headsign), Table::at(r, direction), {}});
        }
    }
    {
        const int trip = stopTimes.column(QStringLiteral("trip_id")), stop = stopTimes.column(QStringLiteral("stop_id")),
                  sequence = stopTimes.column(QStringLiteral("stop_sequence")),
                  headsign = stopTimes.column(QStringLiteral("stop_headsign"));
        for (const Table::Row& r : stopTimes.rows) {
            const QString tid = Table::at(r, trip), sid = Table::at(r, stop);
            // A row with an empty trip_id ends here as well, because empty ids never enter
            // tripIndex.
            const auto t = tripIndex.constFind(tid);
            if (t == tripIndex.cend()) {
                errors.push_back({stopTimes.file, r.line, QStringLiteral("trip_id「%1」は trips.txt にありません。").arg(tid)});
                continue;
            }
            const auto s = stopIndex.constFind(sid);
            if (s == stopIndex.cend()) {
                errors.push_back({stopTimes.file, r.line, QStringLiteral("停留所 stop_id「%1」は stops.txt にありません。").arg(sid)});
                continue;
            }
            // An empty field or "5.0" does not convert and is refused. The numbers need not be
            // consecutive: 1, 5, 10 is a valid order.
            bool isNumber = false;
            const long long seq = Table::at(r, sequence).toLongLong(&isNumber);
            if (!isNumber || seq < 0) {
                errors.push_back({stopTimes.file, r.line,
                                  QStringLiteral("stop_sequence「%1」は0以上の整数ではありません。").arg(Table::at(r, sequence))});
                continue;
            }
            tripList[size_t(*t)].stops.push_back({seq, *s, r.line, Table::at(r, headsign)});
        }
    }
    // Rows with errors were left out above, so the trips may have gaps. Patterns built from them
    // would show stop lists that no bus runs.
    if (!errors.empty())
        return out;

    QHash<QString, int> patternIndex;
    // Trips are taken in trips.txt order. The first trip of a pattern creates it and gives its
    // line; later ones only raise its count.
    for (Trip& t : tripList) {
        if (t.stops.empty())
            continue;
        // A stable sort leaves rows with equal stop_sequence in file order, so the check below
        // reports the later row and names the earlier one as the row it collides with.
        std::stable_sort(t.stops.begin(), t.stops.end(),
                         [](const TripStop& a, const TripStop& b) { return a.sequence < b.sequence; });
        // After the sort equal numbers are neighbours, so comparing with the previous row is
        // enough. One message per trip is given; the pattern is still added, but the error makes
        // the whole result unusable.
        for (size_t i = 1; i < t.stops.size(); ++i)
            if (t.stops[i].sequence == t.stops[i - 1].sequence) {
                errors.push_back({stopTimes.file, t.stops[i].line,
                                  QStringLiteral("stop_sequence %1 は同じ便の %2行目と重なっています。")
                                      .arg(t.stops[i].sequence)
                                      .arg(t.stops[i - 1].line)});
                break;
            }
        // The headsign falls back from the trip's own to the stop_headsign of its first stop, then
        // to the name of its last stop. Trips that reach the same text by different ways can still
        // share a pattern. front() and back() are valid because trips without stops were skipped.
        QString headsign = t.headsign;
        if (headsign.isEmpty())
            headsign = t.stops.front().headsign;
        if (headsign.isEmpty())
            headsign = feed.stops[size_t(t.stops.back().stop)].name;
        // Two trips share a pattern exactly when these keys are equal. The comma after each stop
        // index keeps lists apart: stops 1 and 12 give "1,12,", stops 11 and 2 give "11,2,".
        QString key = joinKey({QString::number(t.route), headsign, t.direction});
        std::vector<int> list;
        list.reserve(t.stops.size());
        for (const TripStop& s : t.stops) {
            list.push_back(s.stop);
            key += QString::number(s.stop);
            key += u',';
        }
        const auto p = patternIndex.constFind(key);
        if (p != patternIndex.cend()) {
            ++feed.patterns[size_t(*p)].trips;
            continue;
        }
        patternIndex.insert(key, int(feed.patterns.size()));
        feed.patterns.push_back({t.route, headsign, t.direction, std::move(list), 1, t.stops.front().line});
    }
    // The stable sort keeps patterns of one route in the order of their first trips. The number k
    // given to importPattern counts in this final order, so another order here changes what every
    // number selects.
    std::stable_sort(feed.patterns.begin(), feed.patterns.end(),
                     [](const Pattern& a, const Pattern& b) { return a.route < b.route; });
    return out;
}

std::optional<QString> gtfs::katakanaReading(const QString& text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Blanks are skipped wherever they stand, the full-width one included, so "えき まえ" becomes
        // "エキマエ".
        if (c.isSpace())
            continue;
        // Hiragana and katakana lie 0x60 apart in Unicode: か is U+304B and カ U+30AB. The two
        // iteration marks ゝ and ゞ shift by the same distance to ヽ and ヾ.
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            out += QChar(char16_t(u + 0x60));
        else if ((u >= 0x30A1 && u <= 0x30FA) || u == 0x30FC || u == 0x30FB || u == 0x30FD || u == 0x30FE)
            out += c;
        else
            return std::nullopt;
    }
    // An empty or all-blank reading counts as no reading, so importPattern warns about it as it
    // does about one with kanji.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

namespace {

// The operator's readings (ja-Hrkt) by stop_id and by the text read, from
// either layout of translations.txt: GTFS-JP's first (trans_id, lang,
// translation: trans_id is the Japanese text itself) or GTFS's (table_name,
// field_name, language, translation, record_id, record_sub_id, field_value).
struct Readings {
    // When a key comes twice, QHash::insert replaces the value, so the last row in the file gives
    // the reading and the line.
    QHash<QString, std::pair<QString, int>> byStop; // stop_id -> reading, line
    QHash<QString, std::pair<QString, int>> byText;
};

Readings readReadings(const Table& t)
{
    Readings out;
    if (!t.present)
        return out;
    const int translation = t.column(QStringLiteral("translation"));
    const int oldId = t.column(QStringLiteral("trans_id")), oldLang = t.column(QStringLiteral("lang"));
    const int table = t.column(QStringLiteral("table_name")), field = t.column(QStringLiteral("field_name")),
              language = t.column(QStringLiteral("language")), record = t.column(QStringLiteral("record_id")),
              value = t.column(QStringLiteral("field_value"));
    // Both old columns must be there for the first layout to be assumed; otherwise the rows are
    // read by table_name and language.
    const bool old = oldId >= 0 && oldLang >= 0;
    for (const Table::Row& r : t.rows) {
        const QString lang = Table::at(r, old ? oldLang : language);
        if (lang.compare(u"ja-Hrkt", Qt::CaseInsensitive) != 0)
            continue;
        const QString reading = Table::at(r, translation);
        if (old) {
            out.byText.insert(Table::at(r, oldId), {reading, r.line});
            continue;
        }
        const QString tableName = Table::at(r, table), fieldName = Table::at(r, field);
        const QString id = Table::at(r, record), text = Table::at(r, value);
        // A stop_name row with a record_id applies to that stop alone, even if it also has a
        // field_value. Other rows with a field_value apply to their text whatever table they name,
        // which is how a headsign can find its reading.
        if (tableName == u"stops" && fieldName == u"stop_name" && !id.isEmpty())
            out.byStop.insert(id, {reading, r.line});
        else if (!text.isEmpty())
            out.byText.insert(text, {reading, r.line});
    }
    return out;
}

struct Fare {
    int price = 0;
    int line = 0; // fare_attributes.txt
};

// The fare rules, ready for the lookups of every pair of stops.
struct FareRules {
    // route, origin zone, destination zone ("" for any) -> cheapest fare
    QHash<QString, int> simple;
    // A contains_id fare: the zones a ride must pass through, exactly.
    struct Contains {
        // Empty when the rule names no route and so holds for any.
        QString route;
        QSet<QString> zones;
        int price = 0;
    };
    std::vector<Contains> contains;
    // The cheapest fare that no row of fare_rules.txt mentions; unset when there is none.
    std::optional<int> flat;
    bool any = false; // the feed has fares at all
};

void keepCheapest(QHash<QString, int>& h, const QString& key, int price)
{
    // Two rules with the same route and zones leave the lower price: 210 and then 180 gives 180,
    // in either order.
    auto it = h.find(key);
    if (it == h.end())
        h.insert(key, price);
    else
        *it = std::min(*it, price);
}

FareRules readFares(const gtfs::Feed& feed, const gtfs::Route& route, std::vector<Problem>& errors)
{
    // Fares are read first, then the rules that refer to them, and last the flat fare is taken
    // from the fares left without a rule. A feed without fare_attributes.txt gives empty rules and
    // no error.
    FareRules out;
    const Table& attrs = feed.fareAttributes;
    if (!attrs.present)
        return out;
    const int id = attrs.column(QStringLiteral("fare_id")), price = attrs.column(QStringLiteral("price")),
              currency = attrs.column(QStringLiteral("currency_type")), agency = attrs.column(QStringLiteral("agency_id"));
    if (id < 0 || price < 0) {
        errors.push_back({attrs.file, 1, QStringLiteral("列 fare_id と price がありません。")});
        return out;
    }
    QHash<QString, Fare> fares;
    for (const Table::Row& r : attrs.rows) {
        const QString cur = Table::at(r, currency);
        // An empty currency, or a missing currency_type column, is refused too. This test and the
        // price test come before the agency test, so a bad row of another agency also stops the
        // import.
        if (cur != u"JPY") {
            errors.push_back({attrs.file, r.line,
                              QStringLiteral("運賃の通貨が「%1」です。読めるのは日本円（JPY）の運賃だけです。").arg(cur)});
            continue;
        }
        bool isNumber = false;
        // The upper bound is the largest value of the 16-bit cell the fare is later cast to.
        // "180.00" passes as 180; "180.5" fails the floor comparison.
        const double yen = Table::at(r, price).toDouble(&isNumber);
        if (!isNumber || yen < 0 || yen > 32767 || std::floor(yen) != yen) {
            errors.push_back({attrs.file, r.line,
                              QStringLiteral("運賃「%1」は0～32767円の整数ではありません。").arg(Table::at(r, price))});
            continue;
        }
        // A fare of another agency does not apply to this route.
        const QString a = Table::at(r, agency);
        // The fare is left out only when both agencies are given and differ; an empty one on
        // either side limits nothing.
        if (!a.isEmpty() && !route.agency.isEmpty() && a != route.agency)
            continue;
        fares.insert(Table::at(r, id), {int(yen), r.line});
    }
    out.any = !fares.isEmpty();
    // Holds the fare_ids that occur in fare_rules.txt, whether or not their rules concern this
    // route. They are entered before the route is compared; otherwise a fare ruled only for
    // another route would look unruled and become the flat fare here.
    QSet<QString> ruled;
    const Table& rules = feed.fareRules;
    if (rules.present) {
        const int fid = rules.column(QStringLiteral("fare_id")), rid = rules.column(QStringLiteral("route_id")),
                  origin = rules.column(QStringLiteral("origin_id")),
                  destination = rules.column(QStringLiteral("destination_id")),
                  contains = rules.column(QStringLiteral("contains_id"));
        // Rows with contains_id list one zone each, so the rows of one fare and route are gathered
        // into one set: three rows with A, B and C make a single rule for {A, B, C}.
        std::map<std::pair<QString, QString>, size_t> containsOf; // fare, route -> out.contains
        for (const Table::Row& r : rules.rows) {
            const QString f = Table::at(r, fid);
            ruled.insert(f);
            const auto fare = fares.constFind(f);
            if (fare == fares.cend())
                continue; // another agency's, or a fare_id fare_attributes lacks
            const QString ruleRoute = Table::at(r, rid);
            if (!ruleRoute.isEmpty() && ruleRoute != route.id)
                continue;
            // For a row with contains_id only that zone is used; its origin and destination are
            // not looked at.
            const QString zone = Table::at(r, contains);
            if (!zone.isEmpty()) {
                const auto key = std::make_pair(f, ruleRoute);
                auto c = containsOf.find(key);
                if (c == containsOf.end()) {
                    c = containsOf.emplace(key, out.contains.size()).first;
                    out.contains.push_back({ruleRoute, {}, fare->price});
                }
                out.contains[c->second].zones.insert(zone);
                continue;
            }
            // fareOf builds its lookup keys from the same three parts in the same order; the two
            // must be changed together. An empty part is stored as such and is what a lookup for
            // "any" finds.
            keepCheapest(out.simple, joinKey({ruleRoute, Table::at(r, origin), Table::at(r, destination)}), fare->price);
        }
    }
    for (auto it = fares.cbegin(); it != fares.cend(); ++it)
        if (!ruled.contains(it.key()))
            out.flat = out.flat ? std::min(*out.flat, it->price) : it->price;
    return out;
}

// The fare from stop i to stop j (indices into the pattern, i < j).
std::optional<int> fareOf(const FareRules& rules, const gtfs::Feed& feed, const gtfs::Pattern& p, const QString& route,
                          size_t i, size_t j)
{
    // The first round takes rules naming the route, the second those naming none, and a fare found
    // in the first ends the search even if it is dearer. A route rule of 300 yen without zones
    // thus wins over a 180 yen rule for A to B that names no route.
    const QString& from = feed.stops[size_t(p.stops[i])].zone;
    const QString& to = feed.stops[size_t(p.stops[j])].zone;
    const QString none;
    for (const QString* r : {&route, &none}) {
        std::optional<int> best;
        // Contains rules name every zone of the ride: as specific as both ends.
        if (!rules.contains.empty()) {
            // Both end stops count as passed, and stops without a zone add nothing. The sets must
            // be equal: a ride through A, B and C does not match a rule for A and B.
            QSet<QString> passed;
            for (size_t k = i; k <= j; ++k)
                if (const QString& z = feed.stops[size_t(p.stops[k])].zone; !z.isEmpty())
                    passed.insert(z);
            for (const FareRules::Contains& c : rules.contains)
                if (c.route == *r && c.zones == passed)
                    best = best ? std::min(*best, c.price) : c.price;
        }
        // The pairs run from both zones named to none named, and the first hit ends the loop, so a
        // cheaper but less specific rule in this list is not reached.
        const std::pair<const QString*, const QString*> ends[] = {{&from, &to}, {&from, &none}, {&none, &to}, {&none, &none}};
        for (const auto& [o, d] : ends) {
            // Comparing addresses tells the deliberate "any" from a stop that has no zone. Without
            // this test an empty zone would build the same key as "any" and match a general rule
            // at too high a rank.
            if ((o != &none && o->isEmpty()) || (d != &none && d->isEmpty()))
                continue;
            const auto it = rules.simple.constFind(joinKey({*r, *o, *d}));
            if (it != rules.simple.cend()) {
                best = best ? std::min(*best, *it) : *it;
                break;
            }
        }
        if (best)
            return best;
    }
    // Reached only when no rule matched in either round. Without a flat fare the result is empty,
    // and importPattern writes -1.
    return rules.flat;
}

QString announcementHeadsign(const QString& headsign)
{
    // "駅前" becomes "駅前行き", while "市役所行" stays as it is. Only the spoken line uses this form; the
    // reading is looked up by the unchanged headsign.
    return headsign.endsWith(QStringLiteral("行き")) || headsign.endsWith(QStringLiteral("行"))
               ? headsign
               : headsign + QStringLiteral("行き");
}

} // namespace

gtfs::Import gtfs::importPattern(const Feed& feed, int k)
{
    Import out;
    // k < 1 is tested first, since a negative k cast to size_t would turn into a huge number.
    if (k < 1 || size_t(k) > feed.patterns.size()) {
        out.errors.push_back({QStringLiteral("stop_times.txt"), 0,
                              QStringLiteral("系統パターン %1 はありません（1～%2）。").arg(k).arg(feed.patterns.size())});
        return out;
    }
    const Pattern& p = feed.patterns[size_t(k - 1)];
    const Route& route = feed.routes[size_t(p.route)];
    const int n = int(p.stops.size());
    if (n > routecsv::kRouteRows) {
        out.errors.push_back({QStringLiteral("stop_times.txt"), p.line,
                              QStringLiteral("この便から始まる系統パターン %1 は停留所が %2 あります。運賃表示器に入るのは %3 停留所までです。")
                                  .arg(k)
                                  .arg(n)
                                  .arg(routecsv::kRouteRows)});
        return out;
    }
    // The loop does not stop at the first bad name, so one run lists them all.
    for (int s : p.stops) {
        const Stop& stop = feed.stops[size_t(s)];
        if (!cp932::canEncode(stop.name))
            out.errors.push_back({QStringLiteral("stops.txt"), stop.line,
                                  QStringLiteral("停留所名「%1」にコードページ932(Shift_JIS)で表せない文字があります。").arg(stop.name)});
    }
    // The line is built this early so that a headsign that cannot be encoded is reported before
    // any output exists. It becomes the first row of the announcements below.
    const QString opening =
        QStringLiteral("ご乗車ありがとうございます。このバスは、%1です。").arg(announcementHeadsign(p.headsign));
    if (!cp932::canEncode(opening))
        out.errors.push_back({QStringLiteral("trips.txt"), 0,
                              QStringLiteral("行先「%1」にコードページ932(Shift_JIS)で表せない文字があります。").arg(p.headsign)});
    const FareRules rules = readFares(feed, route, out.errors);
    // Errors from the names, the headsign and the fares are gathered up to here. A result with
    // errors carries no records, announcements or readings.
    if (!out.ok())
        return out;
    if (!rules.any)
        out.warnings.push_back({QStringLiteral("fare_attributes.txt"), 0,
                                QStringLiteral("この系統に使える運賃がありません。運賃はどれも -1 になります。")});
    // The last stop is only alighted at, so n stops need n - 1 cells. With 24 cells, 25 stops
    // still fit; with 26, the fares of ticket 25 are not shown.
    if (n - 1 > routecsv::kFareCells)
        out.warnings.push_back({QStringLiteral("stop_times.txt"), p.line,
                                QStringLiteral("停留所が %1 あります。運賃表示器のコマは %2 なので、整理券番号 %3 から先の運賃は表示されません。")
                                    .arg(n)
                                    .arg(routecsv::kFareCells)
                                    .arg(routecsv::kFareCells + 1)});

    // fare[i][j]: boarding i, alighting j (0-based), i < j, within the cells.
    for (int r = 0; r < n; ++r) {
        const Stop& stop = feed.stops[size_t(p.stops[size_t(r)])];
        // The braces set the cells to 0, so those the loop below does not reach stay 0.
        std::array<std::int16_t, hy3::kColumns> columns{};
        // The first stop gets no fares. At the third (r = 2), cell 0 holds the fare from stop 1 to
        // 3 and cell 1 that from stop 2 to 3.
        for (int i = 0; i < r && i < routecsv::kFareCells; ++i) {
            const std::optional<int> fare = fareOf(rules, feed, p, route.id, size_t(i), size_t(r));
            // The narrowing cannot overflow, because readFares accepts no price above 32767.
            columns[size_t(i)] = std::int16_t(fare.value_or(-1));
            if (!fare)
                out.missingFares.emplace_back(i + 1, r + 1);
        }
        out.records.push_back(*hy3::makeRecord(stop.name, std::int16_t(r + 1), columns));
    }
    // Runs after the loop because it takes both names from the finished records; the pairs are
    // 1-based, hence the - 1.
    for (const auto& [from, to] : out.missingFares)
        out.warnings.push_back({QStringLiteral("fare_rules.txt"), 0,
                                QStringLiteral("%1 から %2 までの運賃がありません（-1 にしました）。")
                                    .arg(out.records[size_t(from - 1)].name, out.records[size_t(to - 1)].name)});

    // Announcements as the samples have them: the headsign on boarding, then
    // each next stop, stepping the display with it; the last one says 終点.
    QString tape = csv::formatRow({opening, QStringLiteral("0"), QStringLiteral("1")}) + u'\n';
    // Starts at the second stop, as the first is where the ride begins. Three stops give the
    // opening, one plain row and one 終点 row, with 1, 2 and 3 in the last column; a pattern of one
    // stop gives the opening alone.
    for (int r = 1; r < n; ++r) {
        const QString& name = out.records[size_t(r)].name;
        const bool last = r == n - 1;
        const QString text = last ? QStringLiteral("次は、終点、%1です。").arg(name) : QStringLiteral("次は、%1です。").arg(name);
        tape += csv::formatRow({text, QStringLiteral("1"), last ? QStringLiteral("3") : QStringLiteral("2")}) + u'\n';
    }
    out.announcements = cp932::fromUnicode(tape);

    // Trouble with readings only gives warnings from here on, so it never holds back the route
    // data.
    const Readings readings = readReadings(feed.translations);
    // The reading already used for each name. It keeps a name shared by several stops, or by a
    // stop and the headsign, from being listed twice.
    QHash<QString, QString> taken;
    auto add = [&](const QString& name, const std::pair<QString, int>* found) {
        if (!found || name.isEmpty())
            return;
        // A refused reading does not mark the name as taken, so another stop with the same name
        // can still supply one in kana.
        const std::optional<QString> kana = katakanaReading(found->first);
        if (!kana) {
            out.warnings.push_back({QStringLiteral("translations.txt"), found->second,
                                    QStringLiteral("「%1」の読み「%2」はかなではないので使いません。").arg(name, found->first)});
            return;
        }
        const auto seen = taken.constFind(name);
        if (seen != taken.cend()) {
            if (*seen != *kana)
                out.warnings.push_back({QStringLiteral("translations.txt"), found->second,
                                        QStringLiteral("「%1」には読みが2つあります（%2、%3）。先の %2 を使います。")
                                            .arg(name, *seen, *kana)});
            return;
        }
        taken.insert(name, *kana);
        out.readings.emplace_back(name, *kana);
    };
    for (int s : p.stops) {
        const Stop& stop = feed.stops[size_t(s)];
        const auto byStop = readings.byStop.constFind(stop.id);
        const auto byText = readings.byText.constFind(stop.name);
        // A reading given for the stop's id wins over one given for its name. A null pointer means
        // there is none, and add then does nothing.
        add(stop.name, byStop != readings.byStop.cend() ? &*byStop : byText != readings.byText.cend() ? &*byText : nullptr);
    }
    const auto headsign = readings.byText.constFind(p.headsign);
    add(p.headsign, headsign != readings.byText.cend() ? &*headsign : nullptr);
    return out;
}

gtfs::Merged gtfs::mergeReadings(const QByteArray& file, const std::vector<std::pair<QString, QString>>& readings,
                                 const QString& comment)
{
    Merged out;
    // The result starts as the file's own bytes and is only ever appended to. The decoded text
    // below serves for looking up words and is never written back.
    out.bytes = file;
    QString text = QString::fromUtf8(file);
    // Left in place, the mark would stick to the first word or keep a leading '#' from being seen.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The file's words as the program reads them: "word,reading" or
    // word<TAB>reading, '#' a comment.
    QHash<QString, std::pair<QString, int>> have;
    int line = 0;
    for (const QString& raw : text.split(u'\n')) {
        // Counts blank and comment lines too, so that the number reported for a kept reading is
        // the real line in the file.
        ++line;
        const QString l = raw.trimmed();
        if (l.isEmpty() || l.startsWith(u'#'))
            continue;
        // The tab is looked for first, so a word written before a tab may itself contain commas.
        qsizetype cut = l.indexOf(u'\t');
        if (cut < 0)
            cut = l.indexOf(u',');
        if (cut <= 0)
            continue;
        // NFKC makes full-width and half-width forms equal, so "ＡＢＣ" in the file and "ABC" in the
        // feed are one word. The feed's names get the same treatment below. For a word that comes
        // twice, the first line counts.
        const QString word = l.left(cut).normalized(QString::NormalizationForm_KC).trimmed();
        if (!have.contains(word))
            have.insert(word, {l.mid(cut + 1).trimmed(), line});
    }
    QString added;
    for (const auto& [name, reading] : readings) {
        const QString word = name.normalized(QString::NormalizationForm_KC).trimmed();
        const auto it = have.constFind(word);
        if (it != have.cend()) {
            // An equal reading needs no report; a different one is listed with both readings, and
            // the file is left as it is.
            if (it->first != reading)
                out.kept.push_back({name, it->second, it->first, reading});
            continue;
        }
        // A '#' at the start would make the line a comment; such a name stays out.
        if (word.isEmpty() || word.startsWith(u'#'))
            continue;
        have.insert(word, {reading, 0});
        // A name with a comma needs the tab, or the reader would cut it at its own comma. The name
        // is written as the feed has it, not normalized.
        added += name + (name.contains(u',') ? u'\t' : u',') + reading + u'\n';
        ++out.added;
    }
    // With nothing to add the file comes back unchanged, without a comment line or a final line
    // break.
    if (out.added == 0)
        return out;
    // Without this the comment line would run on from the file's last entry and become part of its
    // reading.
    if (!out.bytes.isEmpty() && !out.bytes.endsWith('\n'))
        out.bytes += '\n';
    // comment must be a single line: after a line break in it, the rest would no longer stand
    // behind the '#' and could be read as an entry.
    out.bytes += (QStringLiteral("# ") + comment + u'\n' + added).toUtf8();
    return out;
}
