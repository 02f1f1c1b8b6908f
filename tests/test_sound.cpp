// The sound channels through the real GStreamer pipelines, into the real-time
// sink without a sound card, with the sample sounds of examples/sounds.
// Times are only ever checked from below: a loaded machine makes them longer.
#include "core/Platform.h"
#include "sound/mdlSndAPI.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using mdlSndAPI::ChannelState;

namespace {

QString sample(const QString& name)
{
    return QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds/") + name;
}

// The length of a PCM WAV file in ms, from its header; the MP3 and MIDI forms
// of a sample are written with the same length.
double wavMs(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray b = f.readAll();
    auto u32 = [&](int at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
            | quint32(quint8(b[at + 3])) << 24;
    };
    if (b.size() < 44 || !b.startsWith("RIFF"))
        return 0;
    quint32 byteRate = 0;
    for (int at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const quint32 size = u32(at + 4);
        if (id == "fmt ")
            byteRate = u32(at + 16);
        if (id == "data" && byteRate)
            return 1000.0 * size / byteRate;
        at += 8 + int(size) + int(size & 1);
    }
    return 0;
}

const char* stateName(ChannelState s)
{
    switch (s) {
    case ChannelState::Closed: return "closed";
    case ChannelState::Open: return "open";
    case ChannelState::Playing: return "playing";
    }
    return "?";
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mdlSndAPI::setHeadless(true);
        mdlSndAPI::setAliasBase(QString());
        mdlSndAPI::SndCloseAll();
        ASSERT_TRUE(tmp.isValid());
        ASSERT_GT(wavMs(sample(QStringLiteral("key.wav"))), 0) << "run scripts/make-sounds.py";
    }
    void TearDown() override
    {
        mdlSndAPI::SndCloseAll();
        mdlSndAPI::setAliasBase(QString());
        mdlSndAPI::setPlayObserver(nullptr);
        platform::setSleeper(nullptr);
    }

    // A copy of a sample under another name, in a folder of the test's own.
    QString copyAs(const QString& sampleName, const QString& newName)
    {
        const QString to = tmp.filePath(newName);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(sample(sampleName), to)) << qPrintable(to);
        return to;
    }
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = tmp.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    // Lets events run until the channel's sound has started (or a generous
    // guard runs out, so a fault fails the test instead of hanging it).
    static bool startedToSound(const QString& channel)
    {
        QElapsedTimer guard;
        guard.start();
        while (mdlSndAPI::channelInfo(channel).msToPlaying < 0 && guard.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        return mdlSndAPI::channelInfo(channel).msToPlaying >= 0;
    }
    // Starts a sound that outlasts the checks that follow it.
    void startLongSound(const QString& channel)
    {
        mdlSndAPI::SndPlay(sample(QStringLiteral("pre.wav")), channel, 0, 0);
        ASSERT_TRUE(startedToSound(channel));
        ASSERT_EQ(mdlSndAPI::channelInfo(channel).state, ChannelState::Playing);
    }
    static void runEventsFor(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }

    QTemporaryDir tmp;
};

// --- Every device type plays, whatever the case of the extension ----------

struct PlayCase {
    const char* sample; // in examples/sounds
    const char* as;     // the name it is played under; empty: its own
};
void PrintTo(const PlayCase& c, std::ostream* os)
{
    *os << c.sample << (*c.as ? " as " : "") << c.as;
}

class SoundPlays : public SoundTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(SoundPlays, AsynchronousPlayOpensTheFileAndStartsToSound)
{
    const PlayCase c = GetParam();
    const QString file = *c.as ? copyAs(QString::fromLatin1(c.sample), QString::fromLatin1(c.as))
                               : sample(QString::fromLatin1(c.sample));
    QElapsedTimer clock;
    clock.start();
    mdlSndAPI::SndPlay(file, QStringLiteral("S1"), 0, 0);
    ASSERT_TRUE(startedToSound(QStringLiteral("S1"))) << qPrintable(file);
    const mdlSndAPI::ChannelInfo info = mdlSndAPI::channelInfo(QStringLiteral("S1"));
    EXPECT_NE(info.state, ChannelState::Closed);
    EXPECT_EQ(info.fileName, file);
    EXPECT_EQ(info.pipelineName, mdlSndAPI::Alias(QStringLiteral("S1")));
}

INSTANTIATE_TEST_SUITE_P(Types, SoundPlays,
                         ::testing::Values(PlayCase{"key.wav", ""}, PlayCase{"key.mp3", ""},
                                           PlayCase{"key.mid", ""}, PlayCase{"key.wav", "KEY.WAV"},
                                           PlayCase{"key.mp3", "Key.Mp3"}, PlayCase{"key.mid", "key.MID"},
                                           // The MPEG device takes any sound it can decode.
                                           PlayCase{"key.wav", "wave-inside.mp3"}));

// --- A blocking play returns after the sound, then waits its delay ---------

class SoundBlocks : public SoundTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundBlocks, ReturnsOnlyAfterTheSoundAndLeavesTheChannelOpen)
{
    const QString file = sample(QString::fromLatin1(GetParam()));
    const double ms = wavMs(sample(QStringLiteral("key.wav")));
    QElapsedTimer clock;
    clock.start();
    mdlSndAPI::SndPlay(file, QStringLiteral("S2"), -1, 0);
    const qint64 took = clock.elapsed();
    EXPECT_GE(double(took), 0.9 * ms) << "returned before the sound could end";
    const mdlSndAPI::ChannelInfo info = mdlSndAPI::channelInfo(QStringLiteral("S2"));
    EXPECT_GE(info.msToPlaying, 0) << "never started";
    EXPECT_GT(info.peak, 0.01) << "played silence";
    // The sound is over, the device stays open with its file.
    EXPECT_EQ(info.state, ChannelState::Open) << stateName(info.state);
    EXPECT_EQ(info.fileName, file);
}

INSTANTIATE_TEST_SUITE_P(Types, SoundBlocks, ::testing::Values("key.wav", "key.mp3", "key.mid"));

TEST_F(SoundTest, BlockingPlaySleepsItsDelayAfterTheSoundHasEnded)
{
    const QString file = sample(QStringLiteral("key.wav"));
    const double ms = wavMs(file);
    QElapsedTimer clock;
    clock.start();
    std::vector<int> slept;
    qint64 sleptAt = -1;
    ChannelState stateAtSleep = ChannelState::Closed;
    platform::setSleeper([&](int d) {
        slept.push_back(d);
        sleptAt = clock.elapsed();
        stateAtSleep = mdlSndAPI::channelInfo(QStringLiteral("S2")).state;
    });
    mdlSndAPI::SndPlay(file, QStringLiteral("S2"), 1, 250);
    ASSERT_EQ(slept, std::vector<int>{250});
    EXPECT_GE(double(sleptAt), 0.9 * ms);
    EXPECT_EQ(stateAtSleep, ChannelState::Open) << stateName(stateAtSleep);

    // An asynchronous play sleeps nothing.
    slept.clear();
    mdlSndAPI::SndPlay(file, QStringLiteral("S2"), 0, 250);
    EXPECT_TRUE(slept.empty());
}

// --- Names that close the channel, and names that leave it alone -----------

struct ClosingCase {
    const char* what;
    const char* name;
    const char* sample;   // copied under `name`; null: `content` is written instead
    const char* content;
};
void PrintTo(const ClosingCase& c, std::ostream* os)
{
    *os << c.what << " (" << c.name << ")";
}

class SoundCloses : public SoundTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(SoundCloses, AnExistingFileThatCannotPlayLeavesTheChannelClosed)
{
    const ClosingCase c = GetParam();
    const QString file = c.sample ? copyAs(QString::fromLatin1(c.sample), QString::fromLatin1(c.name))
                                  : writeFile(QString::fromLatin1(c.name), QByteArray(c.content));
    startLongSound(QStringLiteral("S3"));
    std::vector<int> asked;
    mdlSndAPI::setPlayObserver([&](const QString& f, const QString& ch, int w) {
        EXPECT_EQ(f, file);
        EXPECT_EQ(ch, QStringLiteral("S3"));
        asked.push_back(w);
    });
    for (int wait : {0, -1}) {
        mdlSndAPI::SndPlay(file, QStringLiteral("S3"), wait, 0);
        const mdlSndAPI::ChannelInfo info = mdlSndAPI::channelInfo(QStringLiteral("S3"));
        EXPECT_EQ(info.state, ChannelState::Closed) << c.what << ", wait " << wait << ": " << stateName(info.state);
        EXPECT_TRUE(info.fileName.isEmpty()) << c.what;
        EXPECT_TRUE(info.pipelineName.isEmpty()) << c.what;
    }
    EXPECT_EQ(asked, (std::vector<int>{0, -1}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, SoundCloses,
    ::testing::Values(ClosingCase{"a four-letter extension", "bell.wave", "key.wav", nullptr},
                      ClosingCase{"another sound type", "x.ogg", "key.wav", nullptr},
                      ClosingCase{"text named .wav", "notes.wav", nullptr, "this is not a sound\n"},
                      ClosingCase{"an empty .wav", "empty.wav", nullptr, ""},
                      ClosingCase{"garbage named .mid", "noise.mid", nullptr, "MThd garbage"},
                      ClosingCase{"MP3 content named .wav", "mpeg.wav", "key.mp3", nullptr},
                      ClosingCase{"WAV content named .mid", "wave.mid", "key.wav", nullptr}));

class SoundIgnores : public SoundTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SoundIgnores, ANameThatIsNoFileLeavesAPlayingChannelPlaying)
{
    QDir(tmp.path()).mkdir(QStringLiteral("folder.wav"));
    QString name = QString::fromLatin1(GetParam());
    name.replace(QLatin1String("$TMP"), tmp.path());
    name.replace(QLatin1String("$SOUNDS"), QStringLiteral(TABRINO_SOURCE_DIR "/examples/sounds"));

    startLongSound(QStringLiteral("S2"));
    const QString playing = mdlSndAPI::channelInfo(QStringLiteral("S2")).fileName;
    int asked = 0; // an observer sees the call all the same
    mdlSndAPI::setPlayObserver([&](const QString& f, const QString&, int) {
        EXPECT_EQ(f, name);
        ++asked;
    });
    for (int wait : {0, -1}) {
        mdlSndAPI::SndPlay(name, QStringLiteral("S2"), wait, 0);
        const mdlSndAPI::ChannelInfo info = mdlSndAPI::channelInfo(QStringLiteral("S2"));
        EXPECT_EQ(info.state, ChannelState::Playing) << '"' << qPrintable(name) << "\", wait " << wait << ": "
                                                     << stateName(info.state);
        EXPECT_EQ(info.fileName, playing);
    }
    EXPECT_EQ(asked, 2);
}

INSTANTIATE_TEST_SUITE_P(Names, SoundIgnores,
                         ::testing::Values("", "$TMP/missing.wav", "$TMP/folder.wav",
                                           // Taken literally: no wildcard ever matches.
                                           "$SOUNDS/*.wav", "$SOUNDS/key.wa?"));

// --- Restarts, overlap and closing ------------------------------------------

TEST_F(SoundTest, AsynchronousPlayOnAPlayingChannelSwitchesToTheNewFile)
{
    startLongSound(QStringLiteral("S1"));
    const QString next = sample(QStringLiteral("step1.mp3"));
    mdlSndAPI::SndPlay(next, QStringLiteral("S1"), 0, 0);
    ASSERT_TRUE(startedToSound(QStringLiteral("S1")));
    const mdlSndAPI::ChannelInfo info = mdlSndAPI::channelInfo(QStringLiteral("S1"));
    EXPECT_EQ(info.fileName, next);
    EXPECT_EQ(info.state, ChannelState::Playing) << stateName(info.state);
}

TEST_F(SoundTest, AsynchronousPlayOfTheSameFileStartsItAgainFromTheBeginning)
{
    const QString file = sample(QStringLiteral("step1.wav"));
    const double ms = wavMs(file);
    mdlSndAPI::SndPlay(file, QStringLiteral("S1"), 0, 0);
    ASSERT_TRUE(startedToSound(QStringLiteral("S1")));
    runEventsFor(int(ms / 2));

    QElapsedTimer clock;
    clock.start();
    mdlSndAPI::SndPlay(file, QStringLiteral("S1"), 0, 0);
    ASSERT_TRUE(startedToSound(QStringLiteral("S1")));
    QElapsedTimer guard;
    guard.start();
    while (mdlSndAPI::channelInfo(QStringLiteral("S1")).state == ChannelState::Playing && guard.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // Continuing where it was would have ended after about half its length.
    EXPECT_GE(double(clock.elapsed()), 0.9 * ms);
}

TEST_F(SoundTest, TwoChannelsSoundAtOnce)
{
    startLongSound(QStringLiteral("S2"));
    mdlSndAPI::SndPlay(sample(QStringLiteral("step1.wav")), QStringLiteral("S1"), 0, 0);
    ASSERT_TRUE(startedToSound(QStringLiteral("S1")));
    const auto s1 = mdlSndAPI::channelInfo(QStringLiteral("S1"));
    const auto s2 = mdlSndAPI::channelInfo(QStringLiteral("S2"));
    EXPECT_EQ(s1.state, ChannelState::Playing) << stateName(s1.state);
    EXPECT_EQ(s2.state, ChannelState::Playing) << stateName(s2.state);
    EXPECT_NE(s1.pipelineName, s2.pipelineName);
}

TEST_F(SoundTest, CloseAllClosesEveryChannel)
{
    const QStringList names = {"S1", "S2", "S3", "S4"};
    for (const QString& ch : names)
        startLongSound(ch);
    mdlSndAPI::SndCloseAll();
    for (const QString& ch : names) {
        const auto info = mdlSndAPI::channelInfo(ch);
        EXPECT_EQ(info.state, ChannelState::Closed) << qPrintable(ch);
        EXPECT_TRUE(info.fileName.isEmpty()) << qPrintable(ch);
    }
}

TEST_F(SoundTest, AnUnknownChannelPlaysNothingAndTouchesNoOther)
{
    startLongSound(QStringLiteral("S1"));
    mdlSndAPI::SndPlay(sample(QStringLiteral("key.wav")), QStringLiteral("S5"), 0, 0);
    EXPECT_EQ(mdlSndAPI::channelInfo(QStringLiteral("S5")).state, ChannelState::Closed);
    EXPECT_EQ(mdlSndAPI::channelInfo(QStringLiteral("S1")).fileName, sample(QStringLiteral("pre.wav")));
    EXPECT_EQ(mdlSndAPI::channelInfo(QStringLiteral("S1")).state, ChannelState::Playing);
}

// --- Device names -------------------------------------------------------------

TEST_F(SoundTest, DeviceIsNamedAfterTheExecutableAndTheChannel)
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    ASSERT_FALSE(exe.isEmpty());
    EXPECT_EQ(mdlSndAPI::Alias(QStringLiteral("S3")), exe + QStringLiteral("S3"));
    mdlSndAPI::SndPlay(sample(QStringLiteral("key.wav")), QStringLiteral("S3"), 0, 0);
    EXPECT_EQ(mdlSndAPI::channelInfo(QStringLiteral("S3")).pipelineName, exe + QStringLiteral("S3"));

    // fare.exe uses fareS1 to fareS4; a channel named in lower case is the same channel.
    mdlSndAPI::setAliasBase(QStringLiteral("fare"));
    mdlSndAPI::SndPlay(sample(QStringLiteral("key.wav")), QStringLiteral("s2"), 0, 0);
    EXPECT_EQ(mdlSndAPI::channelInfo(QStringLiteral("S2")).pipelineName, QStringLiteral("fareS2"));
    EXPECT_EQ(mdlSndAPI::channelInfo(QStringLiteral("S3")).pipelineName, exe + QStringLiteral("S3"))
        << "renaming must not touch a device already open";
}

// --- A blocking play keeps the windows alive but holds the user's input back ---

class KeyCounter : public QWidget {
public:
    int keys = 0;
    int paints = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST_F(SoundTest, BlockingPlayPaintsAndRunsTimersButHandlesInputAfterwards)
{
    KeyCounter w;
    w.resize(40, 40);
    w.show();
    QCoreApplication::processEvents();

    int ticks = 0;
    int paintsBefore = -1;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            paintsBefore = w.paints;
            QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1"));
        }
        w.update();
    });
    tick.start(10);

    mdlSndAPI::SndPlay(sample(QStringLiteral("step1.wav")), QStringLiteral("S2"), -1, 0);
    tick.stop();
    const int keysAtReturn = w.keys;
    const int paintsAtReturn = w.paints;

    EXPECT_GT(ticks, 1) << "timers stood still during the sound";
    ASSERT_GE(paintsBefore, 0);
    EXPECT_GT(paintsAtReturn, paintsBefore) << "the window did not paint during the sound";
    EXPECT_EQ(keysAtReturn, 0) << "a key was handled in the middle of the sound";
    QCoreApplication::processEvents();
    EXPECT_EQ(w.keys, 1) << "the key pressed during the sound was lost";
}

TEST_F(SoundTest, BlockingPlayEndsWhenItsChannelIsReusedFromInsideTheWait)
{
    // A timer that plays on the same channel while the sound is waited for
    // takes the channel over; the waiting play must notice and return.
    const QString click = sample(QStringLiteral("key.wav"));
    bool fired = false;
    QTimer::singleShot(50, [&] {
        fired = true;
        mdlSndAPI::SndPlay(click, QStringLiteral("S2"), 0, 0);
    });
    mdlSndAPI::SndPlay(sample(QStringLiteral("pre.wav")), QStringLiteral("S2"), -1, 0);
    EXPECT_TRUE(fired);
    EXPECT_EQ(mdlSndAPI::channelInfo(QStringLiteral("S2")).fileName, click);

    QTimer::singleShot(50, [] { mdlSndAPI::SndCloseAll(); });
    mdlSndAPI::SndPlay(sample(QStringLiteral("pre.wav")), QStringLiteral("S2"), -1, 0);
    EXPECT_EQ(mdlSndAPI::channelInfo(QStringLiteral("S2")).state, ChannelState::Closed);
}

} // namespace
