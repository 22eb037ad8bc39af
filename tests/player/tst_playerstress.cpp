// The real player, clicked many times the way the window drives it: the
// pointer rests on the play icon (the video loads ahead), then the click sets
// the address. Every click must show frames and reach the end, idle, under CPU
// load and right after a start that rebuilt the media framework's registry.

#include "platform/QtMediaPlayer.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QMetaEnum>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <stop_token>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

const QList<int> Rests{0, 100, 400, 1000}; // ms on the icon before the click
// A click that neither plays to the end nor says why within this is a hang:
// two stall limits and the clip itself.
constexpr int kPatience = 2 * QtMediaPlayer::StallLimit + 4000;
// Set in the processes that freshRegistry() starts.
const char* const FreshChild = "PELLUCOR_STRESS_FRESH_CHILD";

QString clipUrl()
{
    return QUrl::fromLocalFile(QStringLiteral(PELLUCOR_STRESS_MEDIA) + u"/short.mp4"_s).toString();
}

// Threads that keep every core busy while they live. Being this process's
// own, they end with it however it ends: an abort leaves nothing spinning.
class CpuLoad
{
public:
    explicit CpuLoad(int perCore)
    {
        for (int i = 0; i < perCore * QThread::idealThreadCount(); ++i) {
            m_busy.emplace_back([](const std::stop_token& stop) {
                while (!stop.stop_requested()) { }
            });
        }
    }

private:
    std::vector<std::jthread> m_busy; // asked to stop and joined as they go
};

// `cycles` hover-then-click cycles on one player, the rests taken in turn
// from the `first`. Says which cycle failed and how.
void runCycles(int cycles, int first = 0)
{
    QtMediaPlayer player;
    player.view()->resize(377, 441);
    player.view()->show();
    player.prepare();
    auto* video = player.view()->findChild<QVideoWidget*>();
    QStringList seen;
    int frames = 0;
    QObject::connect(
        &player, &MediaPlayer::playStateChanged, &player, [&](int state) { seen.append(QString::number(state)); });
    QObject::connect(&player, &MediaPlayer::failed, &player, [&](MediaPlayer::Failure why) {
        seen.append(u"failed:"_s + QString::fromLatin1(QMetaEnum::fromType<MediaPlayer::Failure>().valueToKey(why)));
    });
    QTRY_VERIFY_WITH_TIMEOUT((video = player.view()->findChild<QVideoWidget*>()), kPatience);
    QObject::connect(video->videoSink(), &QVideoSink::videoFrameChanged, &player, [&](const QVideoFrame& frame) {
        if (frame.isValid())
            ++frames;
    });

    const QStringList playedToTheEnd{QString::number(MediaPlayer::Playing), QString::number(MediaPlayer::Stopped)};
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const int rest = Rests[(first + cycle) % Rests.size()];
        seen.clear();
        player.preload(clipUrl());
        QTest::qWait(rest);
        const int framesBefore = frames;
        player.setUrl(clipUrl());
        const bool ended
            = QTest::qWaitFor([&] { return seen.size() >= 2 || seen.join(u' ').contains(u"failed"_s); }, kPatience);
        const QString what = u"cycle %1 (rest %2 ms): %3, %4 frames, phase %5"_s.arg(cycle)
                                 .arg(rest)
                                 .arg(seen.join(u", "_s))
                                 .arg(frames - framesBefore)
                                 .arg(QString::fromLatin1(
                                     QMetaEnum::fromType<QtMediaPlayer::Phase>().valueToKey(int(player.phase()))));
        QVERIFY2(ended && seen == playedToTheEnd, qPrintable(what));
        QVERIFY2(frames - framesBefore >= 2, qPrintable(what));
        // As the window does when the video stops: the poster comes back.
        player.setUrl(QString());
    }
}

} // namespace

class TestPlayerStress : public QObject
{
    Q_OBJECT
private slots:
    void hoverThenClick_data();
    void hoverThenClick();
    void freshRegistry_data();
    void freshRegistry();
    void cyclesAfterAFreshStart();
};

void TestPlayerStress::hoverThenClick_data()
{
    QTest::addColumn<int>("busyPerCore");
    QTest::newRow("idle") << 0;
    QTest::newRow("two busy threads per core") << 2;
}

void TestPlayerStress::hoverThenClick()
{
    QFETCH(int, busyPerCore);
    if (qEnvironmentVariableIsSet(FreshChild))
        QSKIP("a child of freshRegistry");
    const CpuLoad load(busyPerCore);
    runCycles(50);
}

// Six starts, each with an empty cache, so that the media framework rebuilds
// its plugin registry as it starts, as on a new account; three cycles each,
// the first of them while the registry is new, under load. Each start is a row
// of its own, well under a minute even on a busy machine.
void TestPlayerStress::freshRegistry_data()
{
    QTest::addColumn<int>("start"); // its first cycle rests as runCycles(3, start) says
    for (int start = 0; start < 6; ++start)
        QTest::addRow("start %d, first rest %d ms", start + 1, Rests[start % Rests.size()]) << start;
}

void TestPlayerStress::freshRegistry()
{
    QFETCH(int, start);
    if (qEnvironmentVariableIsSet(FreshChild))
        QSKIP("a child of freshRegistry");
    const CpuLoad load(1);
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    QProcess child;
    endsWithThisTest(child);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CACHE_HOME"_s, cache.path());
    environment.insert(QString::fromLatin1(FreshChild), QString::number(start));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {u"cyclesAfterAFreshStart"_s});
    const bool finished = child.waitForFinished(5 * 60'000);
    const QString said = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(finished, qPrintable(u"the child did not end:\n"_s + said));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(said));
    QVERIFY2(QDir(cache.filePath(u"gstreamer-1.0"_s)).exists(), "the registry was not rebuilt in the cache given");
}

void TestPlayerStress::cyclesAfterAFreshStart()
{
    if (!qEnvironmentVariableIsSet(FreshChild))
        QSKIP("run by freshRegistry in a process of its own");
    runCycles(3, qEnvironmentVariableIntValue(FreshChild));
}

QTEST_MAIN(TestPlayerStress)
#include "tst_playerstress.moc"
