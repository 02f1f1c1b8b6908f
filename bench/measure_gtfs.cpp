// SPDX-License-Identifier: GPL-3.0-or-later
// hy3tool gtfs on a feed the size of a large operator's: 5,000 stops, 300
// routes of two directions, 12 trips each way over 30 stops (216,000 stop
// times), zone fares over 40 zones (1,600 rules) and a reading for every
// stop. Times the whole command as a user waits for it: --list, and the
// import of one pattern (N.hy3, Ntp.csv and the readings merged). The goal is
// under 1 s for each; the median of 5 runs is printed.
//
//   measure_gtfs
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <zip.h>

namespace {

// Two limits lie in these sizes: stop names start to repeat above 8,000 stops, and the minutes of
// a trip wrap above 30 stops.
constexpr int kStops = 5000, kRoutes = 300, kStopsPerTrip = 30, kTripsEachWay = 12, kZones = 40;

// Adds one file to the archive. libzip takes only the pointer here (the last argument 0 leaves the
// buffer to the caller) and reads the bytes at zip_close, so keep has to hold them until then.
void addEntry(zip_t* z, const char* name, const QByteArray& bytes, std::vector<QByteArray>& keep)
{
    keep.push_back(bytes);
    zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
    if (!src || zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8) < 0) {
        std::fprintf(stderr, "zip: %s\n", zip_strerror(z));
        std::exit(1);
    }
}

// Writes i as three base-20 digits, lowest first, with a kanji for each, so names stay distinct up
// to 20 * 20 * 20 = 8,000 stops. Stop 21 has the digits 1, 1, 0 and becomes 西西東前.
QString stopName(int i)
{
    static const QString kanji = QStringLiteral("東西南北中本新大小上下山川田村森林石松竹");
    return QString(kanji[i % 20]) + kanji[(i / 20) % 20] + kanji[(i / 400) % 20] + QStringLiteral("前");
}

// Builds each table as text in memory, then hands them all to libzip. False means that the archive
// could not be opened or written; an entry that cannot be added ends the program in addEntry.
bool writeFeed(const QString& path)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    // Declared outside the table code because the entries' bytes must outlive every addEntry call
    // and the zip_close at the end.
    std::vector<QByteArray> keep;
    keep.reserve(16);
    QString stops = QStringLiteral("stop_id,stop_name,stop_lat,stop_lon,zone_id\n");
    QString translations = QStringLiteral("table_name,field_name,language,translation,record_id,record_sub_id,field_value\n");
    for (int i = 0; i < kStops; ++i) {
        stops += QStringLiteral("S%1,%2,35.0,139.0,Z%3\n").arg(i).arg(stopName(i)).arg(i % kZones);
        // The reading is tied to its stop by record_id, with field_value left empty. The last kana
        // cycles through 40 code points from あ, so stops 0 and 40 share a reading.
        translations += QStringLiteral("stops,stop_name,ja-Hrkt,てい%1,S%2,,\n").arg(QString(QChar(u'あ' + i % 40))).arg(i);
    }
    QString routes = QStringLiteral("route_id,agency_id,route_short_name,route_long_name,route_type\n");
    QString trips = QStringLiteral("route_id,service_id,trip_id,trip_headsign,direction_id\n");
    QString times = QStringLiteral("trip_id,arrival_time,departure_time,stop_id,stop_sequence\n");
    for (int r = 0; r < kRoutes; ++r) {
        routes += QStringLiteral("R%1,A1,%1,%1系統,3\n").arg(r);
        // Routes start 17 stops apart and are 30 long, so neighbours share 13 stops. The modulo
        // wraps the last few: route 295 starts at 5015 % 5000 = 15.
        const int first = (r * 17) % kStops;
        for (int dir = 0; dir < 2; ++dir)
            for (int t = 0; t < kTripsEachWay; ++t) {
                const QString trip = QStringLiteral("R%1_%2_%3").arg(r).arg(dir).arg(t);
                // The headsign is the stop where the trip ends: for route 1, stop 46 outward and
                // stop 17 on the way back.
                const int last = (first + (dir ? 0 : kStopsPerTrip - 1)) % kStops;
                trips += QStringLiteral("R%1,平日,%2,%3,%4\n").arg(r).arg(trip, stopName(last)).arg(dir);
                for (int k = 0; k < kStopsPerTrip; ++k) {
                    // Direction 1 visits the same stops in reverse, from first + 29 down to first.
                    const int s = (first + (dir ? kStopsPerTrip - 1 - k : k)) % kStops;
                    // Arrival and departure are equal, since a repeated placeholder takes the same
                    // value. Trips leave hourly from 6:00 with two minutes between stops: t = 1, k
                    // = 5 gives 7:10:00. The last stop, k = 29, falls on minute 58; a longer trip
                    // would jump back to minute 00 of the same hour.
                    times += QStringLiteral("%1,%2:%3:00,%2:%3:00,S%4,%5\n")
                                 .arg(trip)
                                 .arg(6 + t)
                                 .arg(2 * k % 60, 2, 10, QChar(u'0'))
                                 .arg(s)
                                 .arg(k + 1);
                }
            }
    }
    // One fare for each zone distance, 170 yen plus 20 a zone. A ride from Z3 to Z7 uses F4, 250
    // yen. Distances run from 0 to 39, so each rule finds its fare; the empty route_id leaves the
    // rule open to every route.
    QString attrs = QStringLiteral("fare_id,price,currency_type,payment_method,transfers\n");
    QString rules = QStringLiteral("fare_id,route_id,origin_id,destination_id,contains_id\n");
    for (int d = 0; d < kZones; ++d)
        attrs += QStringLiteral("F%1,%2,JPY,0,0\n").arg(d).arg(170 + 20 * d);
    for (int o = 0; o < kZones; ++o)
        for (int d = 0; d < kZones; ++d)
            rules += QStringLiteral("F%1,,Z%2,Z%3,\n").arg(std::abs(o - d)).arg(o).arg(d);
    addEntry(z, "agency.txt",
             QStringLiteral("agency_id,agency_name,agency_url,agency_timezone\nA1,計測交通,https://example.jp,Asia/Tokyo\n").toUtf8(),
             keep);
    addEntry(z, "stops.txt", stops.toUtf8(), keep);
    addEntry(z, "routes.txt", routes.toUtf8(), keep);
    addEntry(z, "trips.txt", trips.toUtf8(), keep);
    addEntry(z, "stop_times.txt", times.toUtf8(), keep);
    addEntry(z, "fare_attributes.txt", attrs.toUtf8(), keep);
    addEntry(z, "fare_rules.txt", rules.toUtf8(), keep);
    addEntry(z, "translations.txt", translations.toUtf8(), keep);
    // The archive is compressed and written only here, so a full disk, for example, shows up as a
    // failure of this call.
    return zip_close(z) == 0;
}

// Median wall time of 5 runs, in milliseconds; -1 when a run fails.
double medianRun(const QStringList& args)
{
    std::vector<double> ms;
    for (int i = 0; i < 5; ++i) {
        QProcess p;
        QElapsedTimer t;
        // Started before the process, so the launch of the tool counts too.
        t.start();
        p.start(QStringLiteral(HY3TOOL_PATH), args);
        // -1 waits without a time limit: a tool that hangs hangs the benchmark.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
            return -1;
        }
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // The middle of five sorted values; the index has to follow the number of runs.
    return ms[2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed.zip"));
    if (!writeFeed(feed)) {
        std::fprintf(stderr, "cannot write the feed\n");
        return 1;
    }
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    const QString config = dir.filePath(QStringLiteral("config"));
    std::printf("feed: %d stops, %d routes, %d stop times, %lld bytes zipped\n", kStops, kRoutes,
                kRoutes * 2 * kTripsEachWay * kStopsPerTrip, (long long)QFileInfo(feed).size());
    // Runs before the import, while the config folder has no readings from it yet.
    const double list = medianRun({QStringLiteral("--config"), config, QStringLiteral("gtfs"), feed, QStringLiteral("--list")});
    // The first run adds the readings; the others find them there.
    const double import = medianRun({QStringLiteral("--config"), config, QStringLiteral("gtfs"), feed,
                                     QStringLiteral("--pattern"), QStringLiteral("301"), QStringLiteral("--route-number"),
                                     QStringLiteral("7"), QStringLiteral("--out"), dir.path()});
    std::printf("hy3tool gtfs --list:     %.0f ms (goal: under 1000 ms)\n", list);
    std::printf("hy3tool gtfs --pattern:  %.0f ms (goal: under 1000 ms)\n", import);
    // Only a failed run gives exit code 1; a median over the goal is printed but still exits 0.
    return list < 0 || import < 0 ? 1 : 0;
}
