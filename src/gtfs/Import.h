// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A GTFS-JP feed made into what the program reads: the stop patterns of its
// routes, and for one pattern the route data (N.hy3), the announcements
// (Ntp.csv) and the stops' readings for tabrino-yomi.txt. Plain functions over
// the feed's bytes (gtfs/FeedFiles.h reads them); writing files is hy3tool's.
//
// A stop pattern is the stop sequence of the trips of one route that share
// headsign, direction and the exact list of stops, in running order.
//
// Fares, for boarding stop i and alighting stop j of the pattern: the
// fare_rules rule that matches the route and the zones (stops.zone_id) of i
// and j; a rule naming the route wins over one that does not, and among
// those one naming both zones over one naming one, over one naming none.
// Rules with contains_id match a ride that passes through exactly the zones
// their fare lists for the route (GTFS's meaning). Several matching rules of
// the same rank: the cheapest fare. No rule: a fare_attributes fare with no
// rules at all is the feed's flat fare. A fare_attributes agency_id limits a
// fare to that agency's routes.
#include "formats/Hy3.h"

#include "gtfs/FeedFiles.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace gtfs {

// One message about the feed: the file, the 1-based line (0: the file as a
// whole) and what is wrong, in Japanese.
struct Problem {
    QString file;
    int line = 0;
    QString text;
    // "stop_times.txt 12行目: …" / "stops.txt: …"
    QString message() const;
};

// A table of the feed: the header's columns and the rows below it.
struct Table {
    QString file;
    QStringList header;
    struct Row {
        QStringList fields;
        int line = 0;
    };
    std::vector<Row> rows;
    bool present = false;
    int column(const QString& name) const { return int(header.indexOf(name)); }
    // The field, trimmed; empty when the row or the header lacks it.
    static QString at(const Row& row, int column);
};

struct Stop {
    QString id, name, zone;
    int line = 0;
};

struct Route {
    QString id, agency, shortName, longName;
    // The name the list shows: short and long name, or the id.
    QString title() const;
};

struct Pattern {
    int route = 0; // into Feed::routes
    QString headsign;
    QString direction; // direction_id as written, empty when not given
    std::vector<int> stops; // into Feed::stops, in running order
    int trips = 0;
    // The first stop_times.txt line of the first trip that runs it.
    int line = 0;
};

struct Feed {
    std::vector<Stop> stops;
    std::vector<Route> routes;
    std::vector<Pattern> patterns; // by route (routes.txt order), then first trip
    Table agency, fareAttributes, fareRules, translations, feedInfo;
};

struct Loaded {
    Feed feed;
    std::vector<Problem> errors; // the feed is not usable when there are any
    bool ok() const { return errors.empty(); }
};

// Reads the routes, trips, stop times and stops into patterns; keeps the
// fare and translation tables for the import. Required: stops.txt,
// routes.txt, trips.txt and stop_times.txt.
Loaded load(const FeedFiles& files);

// The announcements' and the dictionary's way to write a reading: katakana.
// Hiragana becomes katakana, blanks go; nothing when what is left holds
// anything but kana, the long-vowel mark and the middle dot.
std::optional<QString> katakanaReading(const QString& text);

struct Import {
    std::vector<hy3::Record> records;
    QByteArray announcements; // Ntp.csv, code page 932
    // Stop names (and the headsign) with the operator's reading, in katakana,
    // each name once, in running order.
    std::vector<std::pair<QString, QString>> readings;
    std::vector<Problem> errors; // nothing is to be written when there are any
    std::vector<Problem> warnings;
    // Boarding and alighting stops (1-based) without a fare: their cell is −1.
    std::vector<std::pair<int, int>> missingFares;
    bool ok() const { return errors.empty(); }
};

// Pattern k (1-based) as route data, announcements and readings. Stop k of
// the pattern issues ticket k; at stop r the cell of ticket i < r (i up to
// 24) holds the fare from stop i to stop r, the other cells 0.
Import importPattern(const Feed& feed, int k);

// tabrino-yomi.txt with the readings added: the file's own lines are kept
// byte for byte, the new ones go at the end under a comment line. A name the
// file already has keeps the file's reading.
struct Merged {
    QByteArray bytes;
    int added = 0;
    // Names the file already reads otherwise: name, the file's line, the
    // file's reading, the feed's reading.
    struct Kept {
        QString name;
        int line = 0;
        QString fileReading, feedReading;
    };
    std::vector<Kept> kept;
};
Merged mergeReadings(const QByteArray& file, const std::vector<std::pair<QString, QString>>& readings,
                     const QString& comment);

} // namespace gtfs
