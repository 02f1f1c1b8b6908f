// SPDX-License-Identifier: GPL-3.0-or-later
// The options as one value: read from and written to the settings record as
// the options window's controls take and give them, and shown in the window.
#include "ControlsRecord.h"
#include "TestSupport.h"

#include "windows/console/ConsoleWindow.h"
#include "formats/Hy3.h"
#include "windows/panel/PanelWindow.h"
#include "controls/SegmentDigit.h"
#include "formats/RouteData.h"
#include "formats/RtError.h"
#include "formats/Options.h"
#include "formats/OptionsModel.h"
#include "windows/options/OptionsWindow.h"
#include "app/SettingsSession.h"
#include "app/SettingsFile.h"
#include "formats/SettingsRecord.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace {
// Gives an empty array when the file cannot be opened, so a caller can't tell a missing file from
// an empty one. A caller that depends on the contents has to check for emptiness itself.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The number of the RtError `f` throws, or nothing.
std::optional<int> refusal(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RtError& e) {
        return e.number();
    }
    return std::nullopt;
}

// Options where every field differs from the start-up ones.
Options unusualOptions()
{
    Options o = startupOptions(QDate(2024, 2, 29));
    o.routeFolder = QStringLiteral("/data/運賃");
    o.announcementFolder = QStringLiteral("/data/放送");
    o.autoTicketLabels = false;
    o.labelColours = {0x010203, 0x040506, 0x070809};
    o.labelScheme = 11;
    o.zeroPadLabels = true;
    o.perStatePictures = true;
    // In the order OFF, ON1, ON2. The middle entry has a path but is not marked as the user's, so
    // a test can tell a lookup that honours the flag from one that merely finds a path.
    o.pictures = {{{true, QStringLiteral("/p/off.bmp")}, {false, QStringLiteral("/p/on1.bmp")},
                   {true, QStringLiteral("/p/on2.bmp")}}};
    o.digitBack = 0x111111;
    o.digitUnlit = 0x222222;
    o.digitLit = 0x333333;
    // Filled by position: a member added to or moved within this struct shifts the meaning of the
    // values after it, and the compiler may not object.
    o.info = {true, 24, true, true, 2, true, 3, true, 4, 150};
    o.stripBack = 0x444444;
    o.stripLit = 0x555555;
    o.stripFont = 4;
    o.stripBold = true;
    o.routeSetSound = QStringLiteral("/s/set.wav");
    o.resetSound = QStringLiteral("/s/reset.wav");
    o.stepSound = QStringLiteral("/s/step.wav");
    o.stepSoundByColumn = true;
    o.stepSoundColumn = 150;
    // Entry 0 belongs to the value 1, so three entries serve the values 1 to 3 and a 4 has no
    // sound.
    o.stepSoundsByValue = {QStringLiteral("/s/1.wav"), QStringLiteral("/s/2.wav"), QStringLiteral("/s/3.wav")};
    o.stepSoundWaits = true;
    o.preAnnouncementSound = QStringLiteral("/s/pre.wav");
    o.preAnnouncementByFlag = true;
    o.preAnnouncementSoundsByFlag = {QStringLiteral("/s/f1.wav"), QStringLiteral("/s/f2.wav"),
                                     QStringLiteral("/s/f3.wav")};
    o.preAnnouncementWaits = false;
    o.ticketPreview = true;
    o.ticketPluginPath = QStringLiteral("/t/none.4SP");
    o.ticketDate = TicketDate::RouteSet;
    o.fixedDate = QStringLiteral("2030/12/31");
    return o;
}
} // namespace

// Each row alters a copy of one valid record, reads it over the start-up options, and compares the
// outcome with the start-up options as altered by `expect`. The rows fix three things: which of
// two contradictory states wins, how list positions convert, and where reading stops on a bad
// value.
TEST(OptionsRecord, ReadAsTheControlsTakeTheFields)
{
    using settings::SettingsRecord;
    // `change` edits the record to be read and `expect` edits the options that must come out.
    // `refused` is the error number reading must end with; left out, the record must be read to
    // its end.
    struct Row {
        const char* what;
        std::function<void(SettingsRecord&)> change;
        std::function<void(Options&)> expect; // from the start-up options
        std::optional<int> refused = std::nullopt;
    };
    // Reading follows the order of the fields, so of two selected choices the later overwrites the
    // earlier, and if none is selected nothing is written. List positions count from 0 with -1 for
    // no selection, while the options count from 1 with 0 for none: position 23 becomes cell 24,
    // and -1 becomes 0. In the refused rows, zero digit colours in `expect` mean that reading got
    // past those colours before it stopped.
    const Row rows[] = {
        {"both picture choices selected: the later one stands",
         [](SettingsRecord& r) { r.panel.autoPictures = r.panel.perStatePictures = -1; },
         [](Options& o) { o.perStatePictures = true; }},
        {"neither picture choice selected: the choice stays",
         [](SettingsRecord& r) { r.panel.autoPictures = r.panel.perStatePictures = 0; }, [](Options&) {}},
        {"any non-zero state selects",
         [](SettingsRecord& r) { r.panel.on2UserPicture = 5, r.panel.on2BuiltInPicture = 0; },
         [](Options& o) { o.pictures[2].user = true; }},
        {"overlapping step sound after waiting: overlap stands",
         [](SettingsRecord& r) { r.sounds.stepWaits = r.sounds.stepOverlaps = -1; },
         [](Options& o) { o.stepSoundWaits = false; }},
        {"pre-announcement waits alone",
         [](SettingsRecord& r) { r.sounds.preAnnouncementWaits = -1, r.sounds.preAnnouncementOverlaps = 0; },
         [](Options& o) { o.preAnnouncementWaits = true; }},
        {"route-set and fixed date: fixed stands",
         [](SettingsRecord& r) { r.ticketPreview.routeSetDate = r.ticketPreview.fixedDate = -1; },
         [](Options& o) { o.ticketDate = TicketDate::Fixed; }},
        {"list positions count cells from 1, -1 is none",
         [](SettingsRecord& r) { r.digits.ticketNumberCell = 23, r.digits.valueColumn = -1, r.sounds.stepColumn = 99; },
         [](Options& o) { o.info.ticketNumberCell = 24, o.info.valueColumn = 0, o.stepSoundColumn = 100; }},
        {"a labelling scheme past the twelve is refused, the folders before it taken",
         [](SettingsRecord& r) { r.folders.routeFolder = QStringLiteral("/r"), r.panel.labelScheme = 12,
                                 r.panel.zeroPadLabels = 1; },
         [](Options& o) { o.routeFolder = QStringLiteral("/r"); }, 380},
        {"a grey check box is refused",
         [](SettingsRecord& r) { r.digits.showStopNumber = 2; },
         [](Options& o) { o.digitBack = o.digitUnlit = o.digitLit = 0; }, 380},
        {"a font past the five is refused, the strip colours before it taken",
         [](SettingsRecord& r) { r.strip.fontMode = 5, r.strip.backColour = 7; },
         [](Options& o) { o.digitBack = o.digitUnlit = o.digitLit = 0, o.stripBack = 7, o.stripLit = 0; }, 380},
        {"a cell below none is refused",
         [](SettingsRecord& r) { r.digits.columnValueCell = -2; },
         [](Options& o) { o.digitBack = o.digitUnlit = o.digitLit = 0; }, 380},
    };
    const Options start = startupOptions(QDate(2024, 1, 1));
    SettingsRecord base;
    // Fills every option's field with an acceptable value, so a row has to set only the fields it
    // is about and a refusal can come only from those.
    settings::writeOptions(start, base);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SettingsRecord rec = base;
        // The colours of parts 3 and 4 stay zero unless a row sets them, so a
        // stop inside part 3 or 4 shows how far the reading got.
        rec.digits.backColour = rec.digits.unlitColour = rec.digits.litColour = 0;
        rec.strip.backColour = rec.strip.litColour = 0;
        row.change(rec);
        // Starts from the start-up options because reading changes them in place: a field that was
        // not reached, or a choice with nothing selected, shows up as its old value.
        Options got = start;
        const std::optional<int> refused = refusal([&] { settings::readOptions(rec, got); });
        EXPECT_EQ(refused, row.refused);
        // A complete reading takes all five zeroed colours, so they are expected zero for every
        // such row. A refused row has to say in its own `expect` which of them were reached.
        Options want = start;
        if (!row.refused)
            want.digitBack = want.digitUnlit = want.digitLit = want.stripBack = want.stripLit = 0;
        row.expect(want);
        // Only these six fields are compared after a refusal. A new refused row about some other
        // field needs its own check here, or it will prove no more than the error number.
        if (row.refused) {
            // Fields past the refusal keep the start-up values.
            EXPECT_EQ(got.routeFolder, want.routeFolder);
            EXPECT_EQ(got.digitBack, want.digitBack);
            EXPECT_EQ(got.stripBack, want.stripBack);
            EXPECT_EQ(got.stripLit, want.stripLit);
            // The row with the bad labelling scheme also sets this field in the record, so an
            // unchanged value shows that it is read after the scheme.
            EXPECT_EQ(got.zeroPadLabels, want.zeroPadLabels);
            EXPECT_EQ(got.ticketDate, want.ticketDate);
        } else {
            EXPECT_TRUE(got == want);
        }
    }
}

// Goes through the written bytes and not just the record in memory, so a field lost or altered by
// the file format fails here too.
TEST(OptionsRecord, WrittenOptionsReadBackEqual)
{
    for (const Options& o : {startupOptions(QDate(2024, 1, 1)), unusualOptions()}) {
        settings::SettingsRecord rec;
        settings::writeOptions(o, rec);
        const settings::ReadResult read = settings::readRecord(settings::writeRecord(rec));
        // Stops here if the bytes were not read in full, so that a later mismatch can be put down
        // to the options and not to the record.
        ASSERT_TRUE(read.complete());
        Options back; // every field differs from `unusualOptions`, most from the start-up ones
        // A record with neither picture choice selected leaves this field alone. Starting from the
        // opposite value shows that the writing really selected one of the two.
        back.perStatePictures = !o.perStatePictures;
        back.ticketDate = TicketDate::Fixed;
        settings::readOptions(read.record, back);
        EXPECT_TRUE(back == o);
    }
}

TEST(OptionsRecord, SoundAndPictureChoices)
{
    FareRecord stop;
    // Value 2 picks the second of the three sounds, entry 1 of the list.
    stop.column(100) = 2;
    stop.column(5) = 4; // no sound for 4
    Options o = unusualOptions();
    o.stepSoundColumn = 100;
    EXPECT_EQ(o.stepSoundFor(stop), std::optional<QString>(QStringLiteral("/s/2.wav")));
    o.stepSoundColumn = 5;
    EXPECT_EQ(o.stepSoundFor(stop), std::nullopt);
    // Column 0 means none chosen, so there is no sound at all; the plain step sound is not used as
    // a fallback.
    o.stepSoundColumn = 0;
    EXPECT_EQ(o.stepSoundFor(stop), std::nullopt) << "no column chosen";
    // With the choice by column off, the column no longer matters: the plain step sound is given
    // although the column is still 0.
    o.stepSoundByColumn = false;
    EXPECT_EQ(o.stepSoundFor(stop), std::optional<QString>(QStringLiteral("/s/step.wav")));

    EXPECT_EQ(o.preAnnouncementSoundFor(3), QStringLiteral("/s/f3.wav"));
    // Flag 0 has no entry and gives an empty string. Unlike the step sound, this lookup has no
    // separate "nothing" result.
    EXPECT_EQ(o.preAnnouncementSoundFor(0), QString());
    o.preAnnouncementByFlag = false;
    EXPECT_EQ(o.preAnnouncementSoundFor(3), QStringLiteral("/s/pre.wav"));
    // The second argument makes the flag decide even though the option for it is off, hence the
    // third flag sound and not the common one.
    EXPECT_EQ(o.preAnnouncementSoundFor(3, true), QStringLiteral("/s/f3.wav")) << "by the flag only";

    EXPECT_EQ(o.userPictureFor(Backlight::Off), std::optional<QString>(QStringLiteral("/p/off.bmp")));
    EXPECT_EQ(o.userPictureFor(Backlight::On1), std::nullopt) << "built-in for ON1";
    // Turning the per-state choice off overrules the entries: OFF still has its flag and path, yet
    // no user picture is given.
    o.perStatePictures = false;
    EXPECT_EQ(o.userPictureFor(Backlight::Off), std::nullopt) << "automatic pictures";
}

// The signal carries the options before and after the change, in that order. `commit` replaces the
// options and signals even when nothing differs; `hold` replaces them silently.
TEST(OptionsModelTest, EveryCommitIsSignalledAndAHoldIsNot)
{
    OptionsModel model(startupOptions(QDate(2024, 1, 1)));
    QSignalSpy spy(&model, &OptionsModel::committed);
    const Options before = model.options();
    const Options after = unusualOptions();
    model.commit(after);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy[0][0].value<Options>() == before);
    EXPECT_TRUE(spy[0][1].value<Options>() == after);
    model.commit(after);
    EXPECT_EQ(spy.count(), 2) << "an unchanged commit still applies";
    model.hold(before);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(model.options() == before);

    // The options in force committed again, as start-up does to apply them.
    model.hold(after);
    // The model is given its own current options, so both arguments of the signal must come out
    // equal and intact.
    model.commit(model.options());
    ASSERT_EQ(spy.count(), 3);
    EXPECT_TRUE(model.options() == after);
    EXPECT_TRUE(spy[2][0].value<Options>() == after);
    EXPECT_TRUE(spy[2][1].value<Options>() == after);
}

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class OptionsWindowValuesTest : public ProgramTest {};

TEST_F(OptionsWindowValuesTest, TheControlsShowTheOptionsAndGiveThemBack)
{
    prog->start();
    OptionsWindow& w = prog->options();
    // The start-up options come second, so the controls also have to drop everything the unusual
    // ones set, such as ticked boxes and filled paths.
    for (const Options& o : {unusualOptions(), startupOptions(QDate(2025, 5, 5))}) {
        w.showOptions(o);
        EXPECT_TRUE(w.editedOptions() == o);
    }
    // What the controls show as the window's own record says.
    w.showOptions(unusualOptions());
    // One record is taken from the controls and the other straight from the options. Comparing
    // them as bytes covers every field the format writes.
    settings::SettingsRecord fromWindow, fromOptions;
    controlsrecord::store(w, fromWindow);
    settings::writeOptions(unusualOptions(), fromOptions);
    EXPECT_EQ(settings::writeRecord(fromWindow), settings::writeRecord(fromOptions));
}

// Edits in the window reach nothing until OK (or the close box, which is OK),
// which commits exactly what the controls show.
TEST_F(OptionsWindowValuesTest, OkCommitsWhatTheControlsShowAndNothingBefore)
{
    prog->start();
    OptionsWindow& w = prog->options();
    const Options inForce = prog->optionsModel().options();
    // Taken before anything is edited, as the colour the cell must keep until OK.
    const OleColor cellBack = prog->panel().fareCells[1]->backColor();
    Options edited = unusualOptions();
    edited.perStatePictures = false; // no picture files to load here
    edited.ticketPluginPath.clear();
    // If the two colours were equal, the check of the panel after OK would pass without the commit
    // having reached it.
    ASSERT_NE(edited.digitBack, inForce.digitBack);
    QSignalSpy spy(&prog->optionsModel(), &OptionsModel::committed);

    const struct {
        const char* what;
        std::function<void()> ok;
    } ways[] = {
        {"OK", [&] { w.okButton->click(); }},
        {"close box", [&] { w.close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // The first round leaves the edited options in force. Committing the old ones puts model
        // and panel back for the second round, and the spy is cleared afterwards so that this
        // commit is not counted.
        prog->optionsModel().commit(inForce);
        spy.clear();
        w.show();
        w.showOptions(edited);
        // Differs from the 0x333333 just shown, so OK has to read the controls; committing the
        // options last given to the window would fail.
        w.digitLitButton->setBackColor(rgb(0x102030)); // and one control by hand
        EXPECT_EQ(spy.count(), 0);
        EXPECT_TRUE(prog->optionsModel().options() == inForce);
        EXPECT_EQ(prog->panel().fareCells[1]->backColor(), cellBack);

        way.ok();
        Options shown = edited;
        shown.digitLit = rgb(0x102030);
        // Exactly one commit: the close box commits as well, so an OK that also closes the window
        // must not do it twice.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_TRUE(prog->optionsModel().options() == shown);
        EXPECT_TRUE(w.editedOptions() == shown);
        EXPECT_EQ(prog->panel().fareCells[1]->backColor(), edited.digitBack);
        EXPECT_FALSE(w.isVisible());
    }
}

// A committed option reaches the panel with no options window ever built.
TEST_F(OptionsWindowValuesTest, ACommittedOptionReachesTheStopShownWithoutTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Stop k gets ticket number k + 4, so stops 1, 2 and 3 have 5, 6 and 7, and a number can't be
    // mistaken for its stop's position.
    std::vector<hy3::Record> stops;
    for (int k = 1; k <= 3; ++k)
        stops.push_back(*hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k + 4), {}));
    {
        // The inner block closes the file, and so flushes it, before the program looks for it. The
        // name matches the route number keyed in below.
        QFile out(QDir(dir.path()).filePath(QStringLiteral("1.hy3")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(hy3::write(stops));
    }
    prog->start();
    Options o = prog->optionsModel().options();
    o.routeFolder = dir.path();
    o.info.showTicketNumber = true;
    o.info.ticketNumberCell = 9;
    // Has to come before the keys: the route is looked up in the folder these options name.
    prog->optionsModel().commit(o);

    ConsoleWindow& c = prog->console();
    for (int key : {ConsoleWindow::kRouteKey, 1, ConsoleWindow::kSectionKey, 2})
        c.keypadKeys[size_t(key)]->click();
    c.keypadResetButton->click();
    // Stops here if the route was not set, since the cell checked below would then say nothing
    // about the option.
    ASSERT_EQ(prog->route().routeNumber, QStringLiteral("1"));
    c.showStop(2);
    EXPECT_TRUE(prog->panel().fareCells[9]->value() == DigitValue(6)) << "stop 2's ticket number in cell 9";
    // The test reaches the options through the model alone and does not call `prog->options()`.
    EXPECT_FALSE(prog->optionsWindowBuilt());
}

TEST_F(OptionsWindowValuesTest, StartUpShowsTheStartUpOptions)
{
    prog->start();
    EXPECT_TRUE(prog->options().editedOptions() == startupOptions(QDate::currentDate()));
}

// The settings files of the fuzzing corpus and the program's own first save:
// read as options, each gives the record the window gives from its controls
// once it has loaded that file, and a refusal at the same field.
TEST_F(OptionsWindowValuesTest, RealFilesReadAndWriteAsTheWindowDoes)
{
    prog->start();
    settingssession::save(*prog);
    QList<QByteArray> files = {readAll(SettingsFile::fileName(*prog))};
    // An empty array here would mean that the save produced no readable file.
    ASSERT_FALSE(files[0].isEmpty());
    const QDir corpus(QStringLiteral(TABRINO_SOURCE_DIR "/fuzz/corpus/settings"));
    for (const QString& name : corpus.entryList(QDir::Files))
        files.push_back(readAll(corpus.filePath(name)));
    // A missing or empty corpus folder gives an empty list, and without this the loop would pass
    // having compared almost nothing.
    ASSERT_GT(files.size(), 10);

    OptionsWindow& w = prog->options();
    int refusedCount = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The first save sits at index 0, which puts corpus file n at index n + 1; hence the - 1
        // when looking up its name.
        SCOPED_TRACE(i == 0 ? std::string("first save") : corpus.entryList(QDir::Files)[i - 1].toStdString());
        // Both start from the same options, with the plug-in path out of the way.
        const Options start = startupOptions(QDate(2024, 1, 1));
        // Resets the controls on each round, so nothing loaded from the previous file is left to
        // hide a difference.
        w.showOptions(start);
        settings::SettingsRecord base;
        controlsrecord::store(w, base);
        settings::SettingsRecord rec = settings::readRecord(files[i], base).record;
        rec.ticketPreview.pluginPath.clear();

        // The same record is read twice, once into the controls and once into a plain value.
        // Either may stop partway, and the comparisons below hold for that case as well: same
        // error number, same fields taken before it.
        const std::optional<int> windowRefused = refusal([&] { controlsrecord::load(w, rec); });
        Options o = start;
        const std::optional<int> optionsRefused = refusal([&] { settings::readOptions(rec, o); });
        EXPECT_EQ(optionsRefused, windowRefused);
        refusedCount += windowRefused ? 1 : 0;
        EXPECT_TRUE(w.editedOptions() == o);

        // Both copies start from the record just read, so a field that neither side writes is the
        // same in both and only the written ones can differ.
        settings::SettingsRecord byWindow = rec, byOptions = rec;
        controlsrecord::store(w, byWindow);
        settings::writeOptions(o, byOptions);
        EXPECT_EQ(settings::writeRecord(byOptions), settings::writeRecord(byWindow));
        // Files that were refused skip this, but the first save never does. The reading inside is
        // not wrapped in `refusal`, so an error there fails the test.
        if (i == 0 || !windowRefused) {
            // A record the window wrote itself comes back byte for byte.
            settings::SettingsRecord again = byWindow;
            Options reread = start;
            settings::readOptions(byWindow, reread);
            settings::writeOptions(reread, again);
            EXPECT_EQ(settings::writeRecord(again), settings::writeRecord(byWindow));
        }
    }
    // Read without a base record, so every byte written again must come from the file itself or
    // from the record's defaults.
    EXPECT_EQ(settings::writeRecord(settings::readRecord(files[0]).record), files[0]) << "the first save is whole";
    // If every file were refused, the loop would have compared only partial readings.
    EXPECT_LT(refusedCount, files.size()) << "some files load to their end";
}
