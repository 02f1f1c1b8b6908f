// SPDX-License-Identifier: GPL-3.0-or-later
// Data made on Windows: names in another letter case, "\" between folders,
// drive paths. The rule alone over a table of folders, then the five kinds of
// file through the real program.
#include "TestSupport.h"
#include "formats/Hy3.h"
#include "formats/RouteData.h"
#include "formats/WindowsPath.h"
#include "windows/options/OptionsWindow.h"
#include "sound/SoundChannels.h"
#include "windows/panel/PanelWindow.h"
#include "windows/console/ConsoleWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QBuffer>
#include <QDesktopServices>
#include <QUrl>
#include <atomic>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <vector>

using SoundChannels::Channel;

using namespace Qt::Literals::StringLiterals;

namespace {

using winpath::Match;

struct RuleCase {
    const char* what;
    const char* path;
    Match match;
    const char* resolved;
    QStringList candidates;
    bool drive = false;
};

// Folders as the lister sees them: "." is the current one.
const std::map<QString, QStringList> kFolders = {
    {QStringLiteral("."), {QStringLiteral("7.HY3"), QStringLiteral("12tp.csv"), QStringLiteral("12TP.csv"),
                           QStringLiteral("exact.wav"), QStringLiteral("EXACT.wav"), QStringLiteral("Exact.WAV"),
                           QStringLiteral("Data"), QStringLiteral("C:"), QStringLiteral("ａ.wav"),
                           QStringLiteral("two"), QStringLiteral("TWO")}},
    {QStringLiteral("Data"), {QStringLiteral("sounds"), QStringLiteral("Panel.BMP")}},
    {QStringLiteral("Data/sounds"), {QStringLiteral("KEY.WAV")}},
    {QStringLiteral("C:"), {QStringLiteral("tape")}},
    {QStringLiteral("C:/tape"), {QStringLiteral("12tp.csv")}},
    {QStringLiteral("/"), {QStringLiteral("srv")}},
    {QStringLiteral("/srv"), {QStringLiteral("Routes")}},
    {QStringLiteral("/srv/Routes"), {QStringLiteral("7.hy3")}},
    {QStringLiteral("two"), {QStringLiteral("a.csv")}},
    {QStringLiteral("TWO"), {QStringLiteral("a.csv")}},
};

std::optional<QStringList> listFake(const QString& folder)
{
    const auto it = kFolders.find(folder.startsWith(u"./") ? folder.mid(2) : folder);
    if (it == kFolders.end())
        return std::nullopt;
    return it->second;
}

} // namespace

TEST(WindowsPathRule, ResolvesATableOfPaths)
{
    const RuleCase cases[] = {
        {"exact name", "7.HY3", Match::Exact, "7.HY3", {}},
        {"another case", "7.hy3", Match::CaseFolded, "7.HY3", {}},
        {"the exact name wins over the others", "exact.wav", Match::Exact, "exact.wav", {}},
        {"two names differ only in case", "12Tp.csv", Match::Ambiguous, "12Tp.csv",
         {QStringLiteral("12TP.csv"), QStringLiteral("12tp.csv")}},
        {"three, none exact", "exact.WAV", Match::Ambiguous, "exact.WAV",
         {QStringLiteral("EXACT.wav"), QStringLiteral("Exact.WAV"), QStringLiteral("exact.wav")}},
        {"backslashes and folders in another case", "data\\Sounds\\key.wav", Match::CaseFolded,
         "Data/sounds/KEY.WAV", {}},
        {"a folder path with a trailing backslash", "DATA\\", Match::CaseFolded, "Data/", {}},
        {"mixed separators", "Data/SOUNDS\\KEY.WAV", Match::CaseFolded, "Data/sounds/KEY.WAV", {}},
        {"leading ./", ".\\data\\panel.bmp", Match::CaseFolded, "./Data/Panel.BMP", {}},
        {"absolute, folder in another case", "\\srv\\routes\\7.HY3", Match::CaseFolded, "/srv/Routes/7.hy3", {}},
        {"an ambiguous folder on the way", "Two\\a.csv", Match::Ambiguous, "Two/a.csv",
         {QStringLiteral("TWO"), QStringLiteral("two")}},
        {"missing name", "8.hy3", Match::NotFound, "8.hy3", {}},
        {"missing after a folder matched by case", "data\\none.wav", Match::NotFound, "Data/none.wav", {}},
        {"a folder that cannot be listed", "nowhere/7.hy3", Match::NotFound, "nowhere/7.hy3", {}},
        {"only ASCII letters fold", "Ａ.wav", Match::NotFound, "Ａ.wav", {}},
        {"empty", "", Match::NotFound, "", {}},
        {"drive path, whatever a folder C: holds", "C:\\tape\\12tp.csv", Match::NotFound, "C:\\tape\\12tp.csv", {},
         true},
        {"drive path with slashes", "c:/tape/12tp.csv", Match::NotFound, "c:/tape/12tp.csv", {}, true},
        {"a bare drive", "C:", Match::NotFound, "C:", {}, true},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const winpath::Resolved r = winpath::resolve(QString::fromUtf8(c.path), listFake);
        EXPECT_EQ(int(r.match), int(c.match));
        EXPECT_EQ(r.path.toStdString(), std::string(c.resolved));
        EXPECT_EQ(r.candidates, c.candidates);
        EXPECT_EQ(r.drivePath, c.drive);
        EXPECT_EQ(r.found(), c.match == Match::Exact || c.match == Match::CaseFolded);
    }
}

TEST(WindowsPathRule, ReadsRealFoldersAndChangesNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir dir(tmp.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Sounds")));
    for (const char* name : {"7.HY3", "Sounds/KEY.WAV", "ab.csv", "AB.csv", "x.wav", "X.wav"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto listing = [&] {
        return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot) +
               QDir(dir.filePath(QStringLiteral("Sounds"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    };
    const QStringList before = listing();
    const QString root = tmp.path();
    QString backslashed = root;
    backslashed.replace(u'/', u'\\');

    struct Case {
        QString path;
        Match match;
        QString resolved;
        QStringList candidates;
    };
    const Case cases[] = {
        {root + u"/7.hy3"_s, Match::CaseFolded, root + u"/7.HY3"_s, {}},
        {root + u"/7.HY3"_s, Match::Exact, root + u"/7.HY3"_s, {}},
        {backslashed + u"\\sounds\\key.wav"_s, Match::CaseFolded, root + u"/Sounds/KEY.WAV"_s, {}},
        {root + u"/Ab.csv"_s, Match::Ambiguous, root + u"/Ab.csv"_s, {QStringLiteral("AB.csv"), QStringLiteral("ab.csv")}},
        {root + u"/x.wav"_s, Match::Exact, root + u"/x.wav"_s, {}},
        {root + u"/none.wav"_s, Match::NotFound, root + u"/none.wav"_s, {}},
        {root + u"/none/x.wav"_s, Match::NotFound, root + u"/none/x.wav"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const winpath::Resolved r = winpath::resolve(c.path);
        EXPECT_EQ(int(r.match), int(c.match));
        EXPECT_EQ(r.path, c.resolved);
        EXPECT_EQ(r.candidates, c.candidates);
    }
    EXPECT_EQ(listing(), before) << "resolving renamed or created something";
}

// A sound folder is read once and its listing kept while the folder stays as
// it was; each change of the folder shows at the very next look-up, with no
// wait (a listing taken while the folder had just changed is not kept). To
// see the kept listing used, the folder's times are set an hour back, as a
// folder that has been still that long has them.
TEST(WindowsPathRule, AKeptListingFollowsEveryChangeOfItsFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString sounds = tmp.filePath(QStringLiteral("sounds"));
    ASSERT_TRUE(QDir().mkpath(sounds));
    auto touch = [](const QString& path) { return QFile(path).open(QIODevice::WriteOnly); };
    auto in = [&](const char* name) { return sounds + u'/' + QString::fromLatin1(name); };
    auto age = [&] {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(sounds).constData(), &st), 0);
        const timespec back[2] = {{st.st_atim.tv_sec - 3600, 0}, {st.st_mtim.tv_sec - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sounds).constData(), back, 0), 0);
    };
    ASSERT_TRUE(touch(in("KEY.WAV")));
    struct Step {
        const char* what;
        std::function<void()> change; // done before the look-up
        const char* asked;
        Match match;
        QStringList names; // the name found, or the candidates
        bool listed;       // the folder is read for this look-up
    };
    const Step steps[] = {
        {"a still folder, first asked", age, "key.wav", Match::CaseFolded, {QStringLiteral("KEY.WAV")}, true},
        {"asked again", {}, "key.wav", Match::CaseFolded, {QStringLiteral("KEY.WAV")}, false},
        {"a missing name", {}, "pre.wav", Match::NotFound, {}, false},
        {"the file renamed", [&] { ASSERT_TRUE(QFile::rename(in("KEY.WAV"), in("Key.Wav"))); }, "key.wav",
         Match::CaseFolded, {QStringLiteral("Key.Wav")}, true},
        {"the folder's times set back", age, "key.wav", Match::CaseFolded, {QStringLiteral("Key.Wav")}, true},
        {"asked again", {}, "KEY.wav", Match::CaseFolded, {QStringLiteral("Key.Wav")}, false},
        {"a second file of the name", [&] { ASSERT_TRUE(touch(in("KEY.wav"))); }, "key.wav", Match::Ambiguous,
         {QStringLiteral("KEY.wav"), QStringLiteral("Key.Wav")}, true},
        {"one of them removed from a still folder",
         [&] {
             age();
             ASSERT_TRUE(winpath::resolve(in("key.wav")).match == Match::Ambiguous);
             ASSERT_TRUE(QFile::remove(in("KEY.wav")));
         },
         "key.wav", Match::CaseFolded, {QStringLiteral("Key.Wav")}, true},
        {"the missing name added", [&] { ASSERT_TRUE(touch(in("PRE.WAV"))); }, "pre.wav", Match::CaseFolded,
         {QStringLiteral("PRE.WAV")}, true},
        {"the folder replaced by another with the same times",
         [&] {
             age();
             ASSERT_TRUE(winpath::resolve(in("pre.wav")).found());
             struct stat st {};
             ASSERT_EQ(::stat(QFile::encodeName(sounds).constData(), &st), 0);
             ASSERT_TRUE(QDir().rename(sounds, tmp.filePath(QStringLiteral("old"))));
             ASSERT_TRUE(QDir().mkpath(sounds));
             ASSERT_TRUE(touch(in("Pre.wav")));
             const timespec same[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(sounds).constData(), same, 0), 0);
         },
         "pre.wav", Match::CaseFolded, {QStringLiteral("Pre.wav")}, true},
        {"all removed", [&] { ASSERT_TRUE(QFile::remove(in("Pre.wav"))); }, "pre.wav", Match::NotFound, {}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change)
            step.change();
        const quint64 before = winpath::folderListings();
        const winpath::Resolved r = winpath::resolve(in(step.asked));
        EXPECT_EQ(int(r.match), int(step.match)) << r.path.toStdString();
        if (step.match == Match::CaseFolded) {
            EXPECT_EQ(r.path, sounds + u'/' + step.names.value(0));
        } else {
            EXPECT_EQ(r.candidates, step.match == Match::Ambiguous ? step.names : QStringList{});
        }
        EXPECT_EQ(winpath::folderListings() - before, step.listed ? 1u : 0u);
    }
}

// Look-ups from several threads at once while the folder changes under them:
// each sees the folder as it was at some moment, never a half-made listing.
TEST(WindowsPathRule, LookUpsFromSeveralThreadsWhileTheFolderChanges)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString a = tmp.filePath(QStringLiteral("KEY.WAV")), b = tmp.filePath(QStringLiteral("Key.wav"));
    ASSERT_TRUE(QFile(a).open(QIODevice::WriteOnly));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!done) {
                const winpath::Resolved r = winpath::resolve(tmp.filePath(QStringLiteral("key.WAV")));
                // Between the two renames the file may be missing for an instant.
                if (r.found() && r.path != a && r.path != b)
                    ++wrong;
            }
        });
    }
    bool renamed = true;
    for (int i = 0; i < 200 && renamed; ++i)
        renamed = i % 2 ? QFile::rename(b, a) : QFile::rename(a, b);
    done = true;
    for (std::thread& t : readers)
        t.join();
    ASSERT_TRUE(renamed);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(winpath::resolve(tmp.filePath(QStringLiteral("key.wav"))).path, a);
}

// ---- the five kinds of file, through the program ---------------------------

namespace {

enum class Kind { Route, Announcement, Sound, Picture, Plugin };

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Route: return "route file";
    case Kind::Announcement: return "announcement file";
    case Kind::Sound: return "sound";
    case Kind::Picture: return "panel picture";
    case Kind::Plugin: return "plug-in";
    }
    return "";
}

hy3::Record stop(int k)
{
    std::array<std::int16_t, hy3::kColumns> columns{};
    for (int i = 0; i < hy3::kColumns; ++i)
        columns[size_t(i)] = std::int16_t(100 + k);
    return *hy3::makeRecord(QStringLiteral("停留所%1").arg(k), std::int16_t(k), columns);
}

QByteArray routeBytes(int stops)
{
    std::vector<hy3::Record> r;
    for (int k = 1; k <= stops; ++k)
        r.push_back(stop(k));
    return hy3::write(r);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the program makes of each kind; the kind's content is the same for every name.
QByteArray contentOf(Kind k)
{
    switch (k) {
    case Kind::Route: return routeBytes(6);
    case Kind::Announcement: return QByteArray("one,0,0\r\ntwo,0,0\r\nthree,0,0\r\n");
    case Kind::Sound: return fileBytes(QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/key.wav"));
    case Kind::Picture: {
        QImage img(37, 23, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "BMP");
        return bytes;
    }
    case Kind::Plugin: return fileBytes(QStringLiteral(TABRINO_SOURCE_DIR "/examples/plugins/standard.4SP"));
    }
    return {};
}

struct KindCase {
    const char* what;
    Kind kind;
    QStringList onDisk;   // files made, relative to the test folder ("Sub/x" makes the folder)
    const char* asked;    // the folder text (route, announcement) or path text (others), relative
    bool backslashes;     // the asked text has "\" between its folders
    bool ambiguous;       // expected: several candidates, named in the message
    QStringList names;    // the candidates the message names
};

} // namespace

class WindowsNamesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SoundChannels::setHeadless(true);
        prog->start();
        o = &prog->options();
        c = &prog->console();
    }

    void TearDown() override
    {
        SoundChannels::closeAll();
        ProgramTest::TearDown();
    }

    QString inDir(const QString& relative, bool backslashes) const
    {
        QString p = dir.path() + u'/' + relative;
        if (backslashes)
            p.replace(u'/', u'\\');
        return p;
    }

    void make(const QString& relative, const QByteArray& bytes)
    {
        const QString path = dir.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    void setRoute(const char* route)
    {
        c->keypadKeys[10]->click();
        for (const char* p = route; *p; ++p)
            c->keypadKeys[size_t(*p - '0')]->click();
        c->keypadResetButton->click();
    }

    QTemporaryDir dir;
    OptionsWindow* o = nullptr;
    ConsoleWindow* c = nullptr;
};

TEST_F(WindowsNamesTest, EachKindOfFileIsFoundUnderANameInAnotherCase)
{
    const QString both = QStringLiteral("大文字と小文字");
    const KindCase cases[] = {
        {"7.HY3 for route 7", Kind::Route, {u"r/7.HY3"_s}, "r", false, false, {}},
        {"route folder with backslashes, in another case", Kind::Route, {u"Routes/7.hy3"_s}, "routes", true, false, {}},
        {"two route files", Kind::Route, {u"r/7.HY3"_s, u"r/7.Hy3"_s}, "r", false, true, {u"7.HY3"_s, u"7.Hy3"_s}},
        {"12Tp.csv for route 12", Kind::Announcement, {u"t/12Tp.csv"_s}, "t", false, false, {}},
        {"announcement folder with backslashes", Kind::Announcement, {u"Tape/Sub/12TP.CSV"_s}, "tape/sub", true, false, {}},
        {"two announcement files", Kind::Announcement, {u"t/12Tp.csv"_s, u"t/12TP.csv"_s}, "t", false, true,
         {u"12TP.csv"_s, u"12Tp.csv"_s}},
        {"KEY.WAV for key.wav", Kind::Sound, {u"s/KEY.WAV"_s}, "s/key.wav", false, false, {}},
        {"sounds\\key.wav", Kind::Sound, {u"Sounds/key.wav"_s}, "sounds/key.wav", true, false, {}},
        {"two sounds", Kind::Sound, {u"s/KEY.WAV"_s, u"s/Key.wav"_s}, "s/key.wav", false, true, {}},
        {"Panel.BMP for panel.bmp", Kind::Picture, {u"p/Panel.BMP"_s}, "p/panel.bmp", false, false, {}},
        {"picture path with backslashes", Kind::Picture, {u"Pics/ON1.bmp"_s}, "pics/on1.BMP", true, false, {}},
        {"two pictures", Kind::Picture, {u"p/Panel.BMP"_s, u"p/PANEL.bmp"_s}, "p/panel.bmp", false, true,
         {u"PANEL.bmp"_s, u"Panel.BMP"_s}},
        {"TICKET.4SP for ticket.4sp", Kind::Plugin, {u"g/TICKET.4SP"_s}, "g/ticket.4sp", false, false, {}},
        {"plug-in path with backslashes", Kind::Plugin, {u"Plug/ticket.4sp"_s}, "plug/Ticket.4SP", true, false, {}},
        {"two plug-ins", Kind::Plugin, {u"g/TICKET.4SP"_s, u"g/Ticket.4sp"_s}, "g/ticket.4sp", false, true, {}},
    };
    // Route 12 needs its route file for its announcements to be read; route 7 finds none.
    for (const KindCase& k : cases) {
        SCOPED_TRACE(std::string(kindName(k.kind)) + ": " + k.what);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        make(QStringLiteral("12.hy3"), routeBytes(6));
        for (const QString& f : k.onDisk)
            make(f, contentOf(k.kind));
        const QString asked = inDir(QString::fromUtf8(k.asked), k.backslashes);
        boxes.clear();
        answers = k.ambiguous && (k.kind == Kind::Route || k.kind == Kind::Picture) ? std::vector<QString>{u"OK"_s}
                                                                                    : std::vector<QString>{};
        switch (k.kind) {
        case Kind::Route: {
            prog->route().stopCount = 0;
            o->routeFolder.pathEdit->setText(asked);
            o->announcementFolder.pathEdit->setText(dir.path());
            o->onOkClicked();
            setRoute("7");
            if (k.ambiguous) {
                EXPECT_EQ(boxes.size(), 1u);
                if (boxes.empty())
                    break;
                EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("指定した系統のデータが"))) << boxes[0].text.toStdString();
                for (const QString& n : k.names)
                    EXPECT_TRUE(boxes[0].text.contains(n)) << boxes[0].text.toStdString();
                EXPECT_EQ(prog->route().stopCount, 0);
            } else {
                EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].text.toStdString());
                EXPECT_EQ(prog->route().stopCount, 6);
                EXPECT_EQ(prog->route().routeNumber, QStringLiteral("7"));
            }
            break;
        }
        case Kind::Announcement: {
            o->routeFolder.pathEdit->setText(dir.path());
            o->announcementFolder.pathEdit->setText(asked);
            o->onOkClicked();
            setRoute("12");
            EXPECT_TRUE(boxes.empty());
            const QString tip = c->tapeFrame->toolTip();
            if (k.ambiguous) {
                EXPECT_EQ(prog->tape().entryCount(), 0);
                EXPECT_TRUE(tip.contains(both)) << tip.toStdString();
                for (const QString& n : k.names)
                    EXPECT_TRUE(tip.contains(n)) << tip.toStdString();
            } else {
                EXPECT_EQ(prog->tape().entryCount(), 3) << tip.toStdString();
                EXPECT_TRUE(tip.contains(QFileInfo(dir.filePath(k.onDisk[0])).absoluteFilePath())) << tip.toStdString();
            }
            break;
        }
        case Kind::Sound: {
            SoundChannels::closeAll();
            o->resetSound.pathEdit->setText(asked);
            o->onOkClicked();
            c->keypadKeys[1]->click(); // a key sound on S1
            const SoundChannels::ChannelInfo info = SoundChannels::channelInfo(Channel::S1);
            EXPECT_TRUE(boxes.empty()) << "sounds fail silently";
            if (k.ambiguous) {
                EXPECT_EQ(info.state, SoundChannels::ChannelState::Closed);
            } else {
                EXPECT_NE(info.state, SoundChannels::ChannelState::Closed);
                EXPECT_EQ(info.fileName, dir.filePath(k.onDisk[0]));
            }
            break;
        }
        case Kind::Picture: {
            c->backlightButtons[0]->setChecked(true);
            prog->panel().showBuiltInPicture(Backlight::Off);
            const QImage before = prog->panel().picture();
            o->perStatePicturesChoice->setChecked(true);
            o->statePictures[1].userChoice->setChecked(true);
            o->statePictures[1].pathEdit->setText(asked);
            o->onOkClicked();
            c->backlightButtons[1]->setChecked(true);
            if (k.ambiguous) {
                EXPECT_EQ(boxes.size(), 1u);
                if (boxes.empty())
                    break;
                EXPECT_EQ(boxes[0].title, QStringLiteral("エラー"));
                EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
                EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("エラーです。"))) << boxes[0].text.toStdString();
                EXPECT_TRUE(boxes[0].text.contains(both)) << boxes[0].text.toStdString();
                for (const QString& n : k.names)
                    EXPECT_TRUE(boxes[0].text.contains(n)) << boxes[0].text.toStdString();
                EXPECT_EQ(prog->panel().picture(), before);
            } else {
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(prog->panel().picture().size(), QSize(37, 23));
            }
            break;
        }
        case Kind::Plugin: {
            o->pluginPropertiesList->clear();
            o->onOkClicked();
            const long loaded = o->loadTicketPlugin(asked);
            EXPECT_TRUE(boxes.empty());
            if (k.ambiguous) {
                EXPECT_EQ(loaded, 0);
                EXPECT_EQ(o->pluginPropertiesList->count(), 0);
            } else {
                EXPECT_EQ(loaded, 2);
                EXPECT_GT(o->pluginPropertiesList->count(), 0);
            }
            break;
        }
        }
    }
}

// A drive path names nothing here, even where the current folder holds a
// folder "C:" with the very file: each kind fails as a missing file does.
TEST_F(WindowsNamesTest, ADrivePathIsNotFoundEvenWhereAFolderOfThatNameExists)
{
    struct BackHome {
        QString home = QDir::currentPath();
        ~BackHome() { QDir::setCurrent(home); }
    } backHome;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    make(u"12.hy3"_s, routeBytes(6));
    make(u"C:/d/7.hy3"_s, contentOf(Kind::Route));
    make(u"C:/d/12tp.csv"_s, contentOf(Kind::Announcement));
    make(u"C:/d/key.wav"_s, contentOf(Kind::Sound));
    make(u"C:/d/panel.bmp"_s, contentOf(Kind::Picture));
    make(u"C:/d/ticket.4SP"_s, contentOf(Kind::Plugin));
    o->announcementFolder.pathEdit->setText(dir.path());
    o->onOkClicked();
    {
        SCOPED_TRACE("route file");
        answers = {u"OK"_s};
        o->routeFolder.pathEdit->setText(u"C:\\d"_s);
        o->onOkClicked();
        setRoute("7");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("指定した系統のデータがありません...\r\n  C:\\d\\7.hy3"))
            << "the path as written";
        EXPECT_EQ(prog->route().stopCount, 0);
    }
    {
        SCOPED_TRACE("announcement file");
        o->routeFolder.pathEdit->setText(dir.path());
        o->announcementFolder.pathEdit->setText(u"C:\\d"_s);
        o->onOkClicked();
        setRoute("12");
        EXPECT_EQ(prog->tape().entryCount(), 0);
        EXPECT_EQ(c->tapeFrame->toolTip(), u"案内ファイル: C:\\d\\12tp.csv\n見つかりません"_s);
    }
    boxes.clear();
    {
        SCOPED_TRACE("sound");
        SoundChannels::closeAll();
        o->resetSound.pathEdit->setText(u"C:/d/key.wav"_s);
        o->onOkClicked();
        c->keypadKeys[1]->click();
        EXPECT_EQ(SoundChannels::channelInfo(Channel::S1).state, SoundChannels::ChannelState::Closed);
    }
    {
        SCOPED_TRACE("panel picture: a missing file keeps the picture, silently");
        const QImage before = prog->panel().picture();
        o->perStatePicturesChoice->setChecked(true);
        o->statePictures[1].userChoice->setChecked(true);
        o->statePictures[1].pathEdit->setText(u"C:/d/panel.bmp"_s);
        o->onOkClicked();
        c->backlightButtons[1]->setChecked(true);
        EXPECT_EQ(prog->panel().picture(), before);
    }
    {
        SCOPED_TRACE("plug-in");
        EXPECT_EQ(o->loadTicketPlugin(u"C:/d/ticket.4SP"_s), 0);
        EXPECT_EQ(o->pluginPropertiesList->count(), 0);
    }
    EXPECT_TRUE(boxes.empty());
}

namespace {
class FolderUrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};
} // namespace

TEST_F(WindowsNamesTest, TheOpenFolderButtonsFindAFolderWrittenTheWindowsWay)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("Data/Tape"))));
    QString typed = dir.filePath(QStringLiteral("data/tape"));
    typed.replace(u'/', u'\\');
    FolderUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    for (OptionsWindow::FolderRow* row : {&o->routeFolder, &o->announcementFolder}) {
        row->pathEdit->setText(typed);
        row->openButton->click();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 2u);
    for (const QUrl& url : catcher.urls)
        EXPECT_EQ(url.toLocalFile().toStdString(), dir.filePath(QStringLiteral("Data/Tape")).toStdString());
}

// ---- the tools read their inputs by the same rule --------------------------

TEST(WindowsNamesTools, CheckFindsItsFileUnderANameInAnotherCase)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    auto make = [&](const QString& name, const QByteArray& bytes) {
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    make(u"7.hy3"_s, routeBytes(4));
    make(u"12tp.csv"_s, QByteArray("one,0,0\r\n"));
    make(u"35.HY3"_s, routeBytes(4));
    make(u"35.hy3"_s, routeBytes(4));
    make(u"35tp.csv"_s, QByteArray("one,0,0\r\n"));
    make(u"35TP.csv"_s, QByteArray("one,0,0\r\n"));
    struct Case {
        const char* tool;
        const char* name;
        int exitCode;
        const char* says; // in the output
    };
    const Case cases[] = {
        {HY3TOOL_PATH, "7.HY3", 0, "4"},
        {TAPETOOL_PATH, "12Tp.csv", 0, "one"},
        {HY3TOOL_PATH, "35.Hy3", 1, "35.HY3、35.hy3"},
        {TAPETOOL_PATH, "35Tp.csv", 1, "35TP.csv、35tp.csv"},
        {HY3TOOL_PATH, "C:\\routes\\7.hy3", 1, "C:\\routes\\7.hy3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " check " + c.name);
        QProcess p;
        p.setWorkingDirectory(tmp.path());
        p.start(QString::fromUtf8(c.tool), {u"check"_s, QString::fromUtf8(c.name)});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.says))) << out.toStdString();
    }
}

#include "test_windows_names.moc"
