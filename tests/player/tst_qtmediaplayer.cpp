#include "platform/PlayerControls.h"
#include "platform/QtMediaPlayer.h"
#include "support/CannedServer.h"
#include "support/MediaPlayerDouble.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAudioOutput>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

// Playback runs in real time on a shared machine; these only bound a hang.
constexpr int kPatience = 30'000;

using States = QList<int>;

QString sampleUrl(int number)
{
    return QUrl::fromLocalFile(QStringLiteral(PELLUCOR_SAMPLE_MEDIA) + u"/video%1.mp4"_s.arg(number)).toString();
}

States reported(const QSignalSpy& spy)
{
    States states;
    for (const QList<QVariant>& arguments : spy)
        states.append(arguments.at(0).toInt());
    return states;
}

// The double must keep behaving like the real player, so the tests of the
// contract run on both.
std::unique_ptr<MediaPlayer> makePlayer(const QString& kind)
{
    if (kind == u"double"_s)
        return std::make_unique<MediaPlayerDouble>();
    auto player = std::make_unique<QtMediaPlayer>();
    player->view()->resize(377, 441);
    player->view()->show();
    return player;
}

void addKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("qt") << u"qt"_s;
    QTest::newRow("double") << u"double"_s;
}

// Both notifications in the order they came: "Playing", "Stopped", "failed:<why>".
class Notifications : public QObject
{
public:
    explicit Notifications(MediaPlayer* player)
    {
        connect(player, &MediaPlayer::playStateChanged, this, [this](int state) {
            const char* names[] = {"Undefined", "Stopped", "Paused", "Playing"};
            seen.append(QString::fromLatin1(names[state]));
        });
        connect(player, &MediaPlayer::failed, this, [this](MediaPlayer::Failure why) {
            seen.append(u"failed:"_s
                        + QString::fromLatin1(QMetaEnum::fromType<MediaPlayer::Failure>().valueToKey(why)));
        });
    }

    qsizetype failures() const
    {
        return std::count_if(seen.begin(), seen.end(), [](const QString& s) { return s.startsWith(u"failed:"_s); });
    }

    QStringList seen;
};

void verifyNoDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QDialog*>(widget), widget->metaObject()->className());
}

// Qt goes on reporting errors for a while after the first one of a failed
// address; give them the time to arrive, so that none slips through.
void settle(const QString& kind)
{
    if (kind == u"qt"_s)
        QTest::qWait(500);
}

// Qt's player once it holds what `player` loads ahead, paused.
QMediaPlayer* waitForPreload(QtMediaPlayer& player)
{
    QMediaPlayer* media = nullptr;
    const bool paused = QTest::qWaitFor(
        [&] {
            media = player.findChild<QMediaPlayer*>();
            return media && media->playbackState() == QMediaPlayer::PausedState;
        },
        kPatience);
    return paused ? media : nullptr;
}

QString writeTextFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(u"clip.mp4"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("just some text, not a video\n") < 0)
        return {};
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

class TestQtMediaPlayer : public QObject
{
    Q_OBJECT
private slots:
    void startsEmpty_data() { addKinds(); }
    void startsEmpty();
    void volumeRoundTrip_data();
    void volumeRoundTrip();
    void pauseThenPlayResumes_data() { addKinds(); }
    void pauseThenPlayResumes();
    void clearingWhilePlayingStopsOnce_data() { addKinds(); }
    void clearingWhilePlayingStopsOnce();
    void switchingAddressKeepsPlaying_data() { addKinds(); }
    void switchingAddressKeepsPlaying();
    void unplayableAddressFails_data();
    void unplayableAddressFails();
    void failureEndsPlaybackUntilTheNextAddress_data() { addKinds(); }
    void failureEndsPlaybackUntilTheNextAddress();
    void prepareShowsNothing_data() { addKinds(); }
    void prepareShowsNothing();

    void addressRightAfterPrepare();
    void playsToTheEnd();
    void preloadWaitsOnTheFirstFrame();
    void preloadIsLetGo();
    void preloadFailureWaitsForTheAddress();
    void clickWhileLoadingAheadPlays();
    void firstClickPlaysWhateverTheServer_data();
    void firstClickPlaysWhateverTheServer();
    void stalledVideoSaysWhy_data();
    void stalledVideoSaysWhy();
    void warmUpGoesOnceTheDecodersAreLoaded();
    void controlsDriveThePlayer();
    void viewDeletedBeforePlayer();
    void timeLabel_data();
    void timeLabel();
};

void TestQtMediaPlayer::startsEmpty()
{
    QFETCH(QString, kind);
    auto player = makePlayer(kind);
    QCOMPARE(player->volume(), 50);
    QCOMPARE(player->url(), QString());
    QVERIFY(player->isVisible());
    player->setVisible(false);
    QVERIFY(!player->isVisible());
    player->setVisible(true);
    QVERIFY(player->isVisible());
    // Clearing an address that was never set starts nothing.
    player->setUrl(QString());
    QVERIFY(!player->findChild<QMediaPlayer*>());
}

void TestQtMediaPlayer::volumeRoundTrip_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");
    const QList<std::pair<int, int>> cases{{0, 0}, {37, 37}, {100, 100}, {-5, 0}, {250, 100}};
    for (const QString& kind : {u"qt"_s, u"double"_s}) {
        for (const auto& [set, expected] : cases)
            QTest::addRow("%s %d", qPrintable(kind), set) << kind << set << expected;
    }
}

void TestQtMediaPlayer::volumeRoundTrip()
{
    QFETCH(QString, kind);
    QFETCH(int, set);
    QFETCH(int, expected);
    auto player = makePlayer(kind);
    player->setVolume(set);
    QCOMPARE(player->volume(), expected);
    if (kind == u"qt"_s) {
        // The media framework starts with the first address; it takes the volume set before.
        player->setUrl(sampleUrl(1));
        auto* audio = player->findChild<QAudioOutput*>();
        QVERIFY(audio);
        QCOMPARE(audio->volume(), float(expected) / 100.0f);
        player->setVolume(expected == 100 ? 0 : 100);
        QCOMPARE(audio->volume(), expected == 100 ? 0.0f : 1.0f);
        player->setUrl(QString());
    }
}

void TestQtMediaPlayer::pauseThenPlayResumes()
{
    QFETCH(QString, kind);
    auto player = makePlayer(kind);
    QSignalSpy spy(player.get(), &MediaPlayer::playStateChanged);

    player->setUrl(sampleUrl(1));
    auto* media = player->findChild<QMediaPlayer*>();
    QCOMPARE(media != nullptr, kind == u"qt"_s);
    QTRY_COMPARE_WITH_TIMEOUT(reported(spy), (States{MediaPlayer::Playing}), kPatience);
    if (media)
        QTRY_VERIFY_WITH_TIMEOUT(media->position() > 500, kPatience);

    player->pause();
    QTRY_COMPARE_WITH_TIMEOUT(reported(spy), (States{MediaPlayer::Playing, MediaPlayer::Paused}), kPatience);
    const qint64 pausedAt = media ? media->position() : 0;
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(
        reported(spy), (States{MediaPlayer::Playing, MediaPlayer::Paused, MediaPlayer::Playing}), kPatience);
    if (media)
        QCOMPARE_GE(media->position(), pausedAt);
    QCOMPARE(player->url(), sampleUrl(1));
}

void TestQtMediaPlayer::clearingWhilePlayingStopsOnce()
{
    QFETCH(QString, kind);
    auto player = makePlayer(kind);
    QSignalSpy spy(player.get(), &MediaPlayer::playStateChanged);
    player->setUrl(sampleUrl(1));
    QTRY_COMPARE_WITH_TIMEOUT(reported(spy), (States{MediaPlayer::Playing}), kPatience);

    // The window clears the address again when it hears Stopped.
    int clears = 0;
    connect(player.get(), &MediaPlayer::playStateChanged, this, [&](int state) {
        if (state == MediaPlayer::Stopped && ++clears < 50)
            player->setUrl(QString());
    });
    player->setUrl(QString());
    QTRY_COMPARE_WITH_TIMEOUT(reported(spy), (States{MediaPlayer::Playing, MediaPlayer::Stopped}), kPatience);
    QCOMPARE(clears, 1);
    QCOMPARE(player->url(), QString());
    if (auto* media = player->findChild<QMediaPlayer*>())
        QVERIFY(media->source().isEmpty());
}

void TestQtMediaPlayer::switchingAddressKeepsPlaying()
{
    QFETCH(QString, kind);
    auto player = makePlayer(kind);
    QSignalSpy spy(player.get(), &MediaPlayer::playStateChanged);
    player->setUrl(sampleUrl(1));
    QTRY_COMPARE_WITH_TIMEOUT(reported(spy), (States{MediaPlayer::Playing}), kPatience);

    // A Stopped here would make the window cover the new clip with its picture.
    player->setUrl(sampleUrl(2));
    QCOMPARE(reported(spy), (States{MediaPlayer::Playing}));
    QCOMPARE(player->url(), sampleUrl(2));
    if (auto* media = player->findChild<QMediaPlayer*>()) {
        QCOMPARE(media->source(), QUrl(sampleUrl(2)));
        QCOMPARE(media->playbackState(), QMediaPlayer::PlayingState);
    }
}

void TestQtMediaPlayer::unplayableAddressFails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("address"); // "text file" and "404" are made by the test
    const QList<std::pair<const char*, QString>> cases{
        {"missing file", QUrl::fromLocalFile(QStringLiteral(PELLUCOR_SAMPLE_MEDIA) + u"/none.mp4"_s).toString()},
        {"text file named .mp4", u"text file"_s},
        {"shell script", QUrl::fromLocalFile(QStringLiteral(PELLUCOR_SAMPLE_MEDIA) + u"/make-media.sh"_s).toString()},
        {"http 404", u"404"_s},
        {"refused connection", u"http://127.0.0.1:1/x.mp4"_s},
        // Qt reports this one from inside the address call, with nothing playing yet.
        {"missing resource", u"qrc:/none.mp4"_s},
        // Qt opens nothing and says nothing about it.
        {"file address without a path", u"file:"_s},
    };
    for (const QString& kind : {u"qt"_s, u"double"_s}) {
        for (const auto& [name, address] : cases)
            QTest::addRow("%s, %s", qPrintable(kind), name) << kind << address;
    }
}

void TestQtMediaPlayer::unplayableAddressFails()
{
    QFETCH(QString, kind);
    QFETCH(QString, address);
    QTemporaryDir dir;
    CannedServer server;
    server.on("/missing.mp4", {CannedServer::response(404, "<h1>Not Found</h1>")});
    if (address == u"text file"_s)
        address = writeTextFile(dir);
    else if (address == u"404"_s)
        address = server.url("/missing.mp4");

    auto player = makePlayer(kind);
    if (auto* stand = dynamic_cast<MediaPlayerDouble*>(player.get()))
        stand->refuse(address, MediaPlayer::Unreadable);
    Notifications notifications(player.get());
    player->setUrl(address);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.failures(), 1, kPatience);
    settle(kind);

    // The window shows its picture again on either report; a Stopped after the
    // failure would replace the reason with a plain "stopped".
    const QStringList failedAtOnce{u"failed:Unreadable"_s};
    const QStringList failedWhilePlaying{u"Playing"_s, u"failed:Unreadable"_s};
    QVERIFY2(notifications.seen == failedAtOnce || notifications.seen == failedWhilePlaying,
             qPrintable(notifications.seen.join(u", "_s)));
    QCOMPARE(player->url(), address);
    verifyNoDialog();
}

void TestQtMediaPlayer::failureEndsPlaybackUntilTheNextAddress()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString broken = writeTextFile(dir);
    auto player = makePlayer(kind);
    if (auto* stand = dynamic_cast<MediaPlayerDouble*>(player.get()))
        stand->refuse(broken, MediaPlayer::Unreadable);
    Notifications notifications(player.get());
    // As the window does: on a failure it clears the address.
    connect(player.get(), &MediaPlayer::failed, this, [&] { player->setUrl(QString()); });

    player->setUrl(sampleUrl(1));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.seen, QStringList{u"Playing"_s}, kPatience);
    player->setUrl(broken);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.failures(), 1, kPatience);
    settle(kind);
    QCOMPARE(notifications.seen, (QStringList{u"Playing"_s, u"failed:Unreadable"_s}));
    QCOMPARE(player->url(), QString());
    if (auto* media = player->findChild<QMediaPlayer*>())
        QVERIFY(media->source().isEmpty());

    // The next address plays as if nothing had happened.
    player->setUrl(sampleUrl(2));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.seen.size(), 3, kPatience);
    QCOMPARE(notifications.seen.last(), u"Playing"_s);
    player->setUrl(QString());
    QCOMPARE(notifications.seen.last(), u"Stopped"_s);
    QCOMPARE(notifications.failures(), 1);
}

void TestQtMediaPlayer::prepareShowsNothing()
{
    QFETCH(QString, kind);
    auto player = makePlayer(kind);
    Notifications notifications(player.get());
    player->setVolume(37);
    player->prepare();
    player->prepare();
    QTest::qWait(100); // what prepare leaves for the event loop
    if (auto* qt = dynamic_cast<QtMediaPlayer*>(player.get()))
        QTRY_VERIFY_WITH_TIMEOUT(qt->isPrepared(), kPatience); // the decoders loaded from a clip of its own
    QVERIFY(notifications.seen.isEmpty());
    QCOMPARE(player->url(), QString());
    QCOMPARE(player->volume(), 37);
    QVERIFY(player->isVisible());
    if (kind == u"qt"_s) {
        // Ready before the first address: the framework, its sound at the
        // volume set before and its picture.
        auto* media = player->findChild<QMediaPlayer*>();
        QVERIFY(media);
        QCOMPARE(media->playbackState(), QMediaPlayer::StoppedState);
        QVERIFY(media->source().isEmpty());
        QVERIFY(media->audioOutput());
        QCOMPARE(media->audioOutput()->volume(), 0.37f);
        QVERIFY(media->videoOutput());
        QCOMPARE(media->videoOutput(), player->view()->findChild<QVideoWidget*>());
    }

    player->setUrl(sampleUrl(1));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.seen, QStringList{u"Playing"_s}, kPatience);
    // Asked again while playing, it leaves playback alone.
    player->prepare();
    QTest::qWait(100);
    QCOMPARE(notifications.seen, QStringList{u"Playing"_s});
    QCOMPARE(player->url(), sampleUrl(1));
    player->setUrl(QString());
    QCOMPARE(notifications.seen, (QStringList{u"Playing"_s, u"Stopped"_s}));
}

void TestQtMediaPlayer::addressRightAfterPrepare()
{
    // An address can come before prepare's second step: it plays with sound
    // and picture all the same, and that step then adds nothing.
    QtMediaPlayer player;
    player.view()->show();
    player.setVolume(20);
    QSignalSpy spy(&player, &MediaPlayer::playStateChanged);
    player.prepare();
    player.setUrl(sampleUrl(1));
    auto* media = player.findChild<QMediaPlayer*>();
    QVERIFY(media);
    QVERIFY(media->audioOutput());
    QCOMPARE(media->audioOutput()->volume(), 0.2f);
    auto* video = player.view()->findChild<QVideoWidget*>();
    QVERIFY(video);
    QCOMPARE(media->videoOutput(), video);
    QTRY_COMPARE_WITH_TIMEOUT(reported(spy), (States{MediaPlayer::Playing}), kPatience);
    QTest::qWait(100);
    QCOMPARE(player.findChildren<QAudioOutput*>().size(), 1);
    QCOMPARE(player.view()->findChildren<QVideoWidget*>().size(), 1);
    QCOMPARE(media->audioOutput()->volume(), 0.2f);
    QCOMPARE(reported(spy), (States{MediaPlayer::Playing}));
    player.setUrl(QString());
}

void TestQtMediaPlayer::playsToTheEnd()
{
    QtMediaPlayer player;
    player.view()->show();
    QSignalSpy spy(&player, &MediaPlayer::playStateChanged);
    player.setUrl(sampleUrl(1));
    QTRY_COMPARE_WITH_TIMEOUT(reported(spy), (States{MediaPlayer::Playing, MediaPlayer::Stopped}), kPatience);
    QCOMPARE(player.url(), sampleUrl(1));
}

void TestQtMediaPlayer::preloadWaitsOnTheFirstFrame()
{
    // Loaded ahead behind the hidden view, as the window keeps it: paused on
    // the first frame, and silent about it.
    QtMediaPlayer player;
    player.view()->hide();
    Notifications notifications(&player);
    player.preload(sampleUrl(1));
    QMediaPlayer* media = waitForPreload(player);
    auto* video = player.view()->findChild<QVideoWidget*>();
    QVERIFY(media && video);
    QTRY_VERIFY_WITH_TIMEOUT(video->videoSink()->videoFrame().isValid(), kPatience);
    QTest::qWait(300);
    QCOMPARE(media->playbackState(), QMediaPlayer::PausedState);
    QCOMPARE(media->position(), 0);
    QVERIFY(notifications.seen.isEmpty());
    QCOMPARE(player.url(), QString());
    QVERIFY(!player.isVisible());

    // Setting that address starts it where it waits.
    QSignalSpy reloads(media, &QMediaPlayer::sourceChanged);
    player.setVisible(true);
    player.setUrl(sampleUrl(1));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.seen, QStringList{u"Playing"_s}, kPatience);
    QTRY_VERIFY_WITH_TIMEOUT(media->position() > 100, kPatience);
    QCOMPARE(reloads.size(), 0);
    player.setUrl(QString());
    QCOMPARE(notifications.seen, (QStringList{u"Playing"_s, u"Stopped"_s}));
}

void TestQtMediaPlayer::preloadIsLetGo()
{
    QtMediaPlayer player;
    Notifications notifications(&player);
    player.preload(sampleUrl(1));
    QMediaPlayer* media = waitForPreload(player);
    QVERIFY(media);
    player.preload(QString());
    QCOMPARE(media->playbackState(), QMediaPlayer::StoppedState);
    QVERIFY(media->source().isEmpty());

    // Another address plays that one, and while it is set nothing loads ahead.
    player.preload(sampleUrl(1));
    player.setUrl(sampleUrl(2));
    QCOMPARE(media->source(), QUrl(sampleUrl(2)));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.seen, QStringList{u"Playing"_s}, kPatience);
    player.preload(sampleUrl(1));
    QCOMPARE(media->source(), QUrl(sampleUrl(2)));
    QCOMPARE(media->playbackState(), QMediaPlayer::PlayingState);
    player.setUrl(QString());
    QCOMPARE(notifications.seen, (QStringList{u"Playing"_s, u"Stopped"_s}));
}

void TestQtMediaPlayer::preloadFailureWaitsForTheAddress()
{
    QTemporaryDir dir;
    const QString broken = writeTextFile(dir);
    QtMediaPlayer player;
    player.view()->show();
    Notifications notifications(&player);
    player.preload(broken);
    settle(u"qt"_s);
    QVERIFY(notifications.seen.isEmpty());

    // Setting it is a try of its own, which fails as any other would, once.
    player.setUrl(broken);
    QTRY_COMPARE_WITH_TIMEOUT(notifications.failures(), 1, kPatience);
    settle(u"qt"_s);
    const QStringList failedAtOnce{u"failed:Unreadable"_s};
    const QStringList failedWhilePlaying{u"Playing"_s, u"failed:Unreadable"_s};
    QVERIFY2(notifications.seen == failedAtOnce || notifications.seen == failedWhilePlaying,
             qPrintable(notifications.seen.join(u", "_s)));
    verifyNoDialog();
}

void TestQtMediaPlayer::clickWhileLoadingAheadPlays()
{
    // The click comes while the load ahead is still on its way: the video is
    // loaded afresh and plays, whatever state the load ahead had reached.
    for (int delay : {0, 1, 5, 20, 60}) {
        QtMediaPlayer player;
        player.view()->show();
        Notifications notifications(&player);
        player.preload(sampleUrl(2));
        QTest::qWait(delay);
        player.setUrl(sampleUrl(2));
        QTRY_COMPARE_WITH_TIMEOUT(notifications.seen, QStringList{u"Playing"_s}, kPatience);
        auto* media = player.findChild<QMediaPlayer*>();
        QTRY_VERIFY2_WITH_TIMEOUT(media->position() > 300, qPrintable(u"after %1 ms"_s.arg(delay)), kPatience);
        QCOMPARE(player.phase(), QtMediaPlayer::Phase::Playing);
        player.setUrl(QString());
        QCOMPARE(player.phase(), QtMediaPlayer::Phase::Idle);
    }
}

void TestQtMediaPlayer::firstClickPlaysWhateverTheServer_data()
{
    QTest::addColumn<CannedServer::Ranges>("ranges");
    QTest::addColumn<bool>("rested"); // the pointer rested on the icon until the video was loaded ahead
    QTest::addColumn<QByteArray>("clicked"); // what the click sets; /a.mp4 is what was loaded ahead
    const QList<std::pair<const char*, CannedServer::Ranges>> servers{
        {"ranges served", CannedServer::Ranges::Served},
        {"ranges offered, ignored", CannedServer::Ranges::IgnoredButOffered},
        {"ranges ignored", CannedServer::Ranges::Ignored},
    };
    for (const auto& [name, ranges] : servers) {
        QTest::addRow("%s, rested click", name) << ranges << true << QByteArray("/a.mp4");
        QTest::addRow("%s, click at once", name) << ranges << false << QByteArray("/a.mp4");
    }
    // What waits ahead is started only for its own address.
    QTest::newRow("another address, rested click") << CannedServer::Ranges::Served << true << QByteArray("/b.mp4");
}

void TestQtMediaPlayer::firstClickPlaysWhateverTheServer()
{
    // As in the window: a fresh player, made ready, loads the video ahead
    // behind its hidden view while the pointer rests on the play icon, and
    // the click shows the view and sets the address. However the server
    // answers a request for part of the file, the video plays to its end.
    QFETCH(CannedServer::Ranges, ranges);
    QFETCH(bool, rested);
    QFETCH(QByteArray, clicked);
    CannedServer server;
    for (int n : {1, 2}) {
        QFile clip(QStringLiteral(PELLUCOR_SAMPLE_MEDIA) + u"/video%1.mp4"_s.arg(n));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        server.onFile(n == 1 ? "/a.mp4" : "/b.mp4", clip.readAll(), ranges);
    }

    QtMediaPlayer player;
    player.view()->hide();
    Notifications notifications(&player);
    player.prepare();
    QTRY_VERIFY_WITH_TIMEOUT(player.isPrepared(), kPatience);
    player.preload(server.url("/a.mp4"));
    if (rested)
        QTRY_COMPARE_WITH_TIMEOUT(player.phase(), QtMediaPlayer::Phase::LoadedAhead, kPatience);
    auto* media = player.findChild<QMediaPlayer*>();
    QVERIFY(media);
    if (rested && clicked == "/a.mp4") {
        // On a desktop the view's first show gives the waiting pipeline a new
        // picture sink, and Qt seeks it where it stands once it plays; the
        // seek asks the server for a range. Offscreen, the test seeks.
        connect(
            media,
            &QMediaPlayer::playbackStateChanged,
            media,
            [media](QMediaPlayer::PlaybackState state) {
                if (state == QMediaPlayer::PlayingState)
                    media->setPosition(media->position() + 1);
            },
            Qt::SingleShotConnection);
    }
    player.setVisible(true);
    player.setUrl(server.url(clicked));
    QTRY_VERIFY2_WITH_TIMEOUT(notifications.seen.size() >= 2, qPrintable(notifications.seen.join(u", "_s)), kPatience);
    QCOMPARE(notifications.seen, (QStringList{u"Playing"_s, u"Stopped"_s}));
    QCOMPARE(player.url(), server.url(clicked));
    QCOMPARE(media->source(), QUrl(server.url(clicked)));
    QCOMPARE_GE(server.requestCount(clicked), 1);
}

void TestQtMediaPlayer::stalledVideoSaysWhy_data()
{
    QTest::addColumn<int>("sent"); // bytes of the video sent before the server falls silent; -1: a third
    QTest::addColumn<bool>("thenServed"); // later requests get the whole file, the server ignoring Range
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<int>("within"); // ms from the address to the failure; 0: no limit
    const QStringList stalled{u"Playing"_s, u"failed:Stalled"_s};
    QTest::newRow("while playing") << -1 << false << stalled << 0;
    // Nothing to show ever comes: once more, then the failure, no later.
    QTest::newRow("while loading") << 64 << false << stalled << 2 * QtMediaPlayer::StallLimit + 2000;
    // Loaded once more where it stopped, it asks for a range, which the
    // server ignores: it plays from the start instead.
    QTest::newRow("loaded once more, range ignored") << -1 << true << QStringList{u"Playing"_s, u"Stopped"_s} << 0;
}

void TestQtMediaPlayer::stalledVideoSaysWhy()
{
    // The server sends the start of the video, then nothing more, and keeps
    // the connection open: the player tries once more, then says why instead
    // of staying on a still picture.
    QFETCH(int, sent);
    QFETCH(bool, thenServed);
    QFETCH(QStringList, seen);
    QFETCH(int, within);
    QFile clip(QStringLiteral(PELLUCOR_SAMPLE_MEDIA) + u"/video1.mp4"_s);
    QVERIFY(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    auto owned = std::make_unique<CannedServer>();
    CannedServer& server = *owned;
    CannedServer::Answer stall{CannedServer::head(200, bytes.size(), "video/mp4")
                               + bytes.first(sent < 0 ? bytes.size() / 3 : sent)};
    stall.holdOpen = true;
    server.on("/stall.mp4", stall);
    QTimer serveLater;
    connect(&serveLater, &QTimer::timeout, &server, [&] {
        if (server.requestCount("/stall.mp4") > 0)
            server.onFile("/stall.mp4", bytes, CannedServer::Ranges::Ignored);
    });
    if (thenServed)
        serveLater.start(10);

    QtMediaPlayer player;
    player.view()->show();
    player.prepare(); // what a fresh player takes to start is not the video's stall
    QTRY_VERIFY_WITH_TIMEOUT(player.isPrepared(), kPatience);
    Notifications notifications(&player);
    QElapsedTimer clock;
    clock.start();
    player.setUrl(server.url("/stall.mp4"));
    QTRY_COMPARE_WITH_TIMEOUT(notifications.seen.size(), 2, 4 * QtMediaPlayer::StallLimit + 10'000);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(notifications.seen, seen);
    QCOMPARE_GE(server.requestCount("/stall.mp4"), 2); // loaded once more (a seek may ask again)
    if (notifications.failures() == 1) {
        QCOMPARE_GE(elapsed, 2 * QtMediaPlayer::StallLimit);
        if (within > 0)
            QCOMPARE_LE(elapsed, within);
        QCOMPARE(player.phase(), QtMediaPlayer::Phase::Failed);
    }
    QCOMPARE(player.url(), server.url("/stall.mp4"));
    // As the window does on a failure; the server then lets the last
    // connection go, so that nothing of the stream is left waiting.
    player.setUrl(QString());
    owned.reset();
    QTest::qWait(200); // time for the player's source to see the connection close; nothing tells the test
}

void TestQtMediaPlayer::warmUpGoesOnceTheDecodersAreLoaded()
{
    // The throwaway player that loads the decoders is deleted once it has,
    // whether or not a video was set meanwhile, and the player is deleted
    // safely while it loads.
    for (bool withAddress : {false, true}) {
        auto player = std::make_unique<QtMediaPlayer>();
        player->view()->show();
        player->prepare();
        QCOMPARE(player->phase(), QtMediaPlayer::Phase::Preparing);
        if (withAddress) {
            QTest::qWait(0);
            player->setUrl(sampleUrl(1));
        }
        QTRY_VERIFY_WITH_TIMEOUT(player->isPrepared(), kPatience);
        const QtMediaPlayer::Phase phase = player->phase();
        if (withAddress)
            QVERIFY(phase == QtMediaPlayer::Phase::Loading || phase == QtMediaPlayer::Phase::Playing);
        else
            QCOMPARE(phase, QtMediaPlayer::Phase::Idle);
        player.reset();
    }
    for (int delay : {0, 1, 10, 50}) {
        auto player = std::make_unique<QtMediaPlayer>();
        player->prepare();
        QTest::qWait(delay);
        player.reset(); // while the clip loads
    }
}

void TestQtMediaPlayer::controlsDriveThePlayer()
{
    QtMediaPlayer player;
    player.view()->show();
    auto* playButton = player.view()->findChild<QAbstractButton*>(u"playButton"_s);
    auto* stopButton = player.view()->findChild<QAbstractButton*>(u"stopButton"_s);
    QVERIFY(playButton && stopButton);
    QSignalSpy spy(&player, &MediaPlayer::playStateChanged);
    player.setUrl(sampleUrl(1));
    QTRY_COMPARE_WITH_TIMEOUT(reported(spy), (States{MediaPlayer::Playing}), kPatience);

    const States steps{MediaPlayer::Paused, MediaPlayer::Playing, MediaPlayer::Stopped, MediaPlayer::Playing};
    States expected{MediaPlayer::Playing};
    for (int step : steps) {
        QTest::mouseClick(step == MediaPlayer::Stopped ? stopButton : playButton, Qt::LeftButton);
        expected.append(step);
        QTRY_COMPARE_WITH_TIMEOUT(reported(spy), expected, kPatience);
    }
    // Stopping from the bar keeps the address, so the window can play it again.
    QCOMPARE(player.url(), sampleUrl(1));
}

void TestQtMediaPlayer::viewDeletedBeforePlayer()
{
    QtMediaPlayer player;
    auto window = std::make_unique<QWidget>();
    player.view()->setParent(window.get());
    window->show();
    player.setUrl(sampleUrl(1));
    auto* media = player.findChild<QMediaPlayer*>();
    QTRY_VERIFY_WITH_TIMEOUT(media->position() > 300, kPatience);

    window.reset();
    QVERIFY(!player.view());
    // Playback goes on without a picture until the player goes.
    QSignalSpy moved(media, &QMediaPlayer::positionChanged);
    QVERIFY(moved.wait(kPatience));
    player.setUrl(QString());
}

void TestQtMediaPlayer::timeLabel_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing loaded") << qint64(0) << qint64(0) << u"0:00 / 0:00"_s;
    QTest::newRow("seconds round down") << qint64(1999) << qint64(3000) << u"0:01 / 0:03"_s;
    QTest::newRow("minutes") << qint64(59'999) << qint64(61'000) << u"0:59 / 1:01"_s;
    QTest::newRow("hours") << qint64(61'000) << qint64(3'723'000) << u"0:01:01 / 1:02:03"_s;
    QTest::newRow("negative") << qint64(-40) << qint64(0) << u"0:00 / 0:00"_s;
}

void TestQtMediaPlayer::timeLabel()
{
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(QString, text);
    PlayerControls controls;
    controls.setDuration(duration);
    controls.setPosition(position);
    auto* label = controls.findChild<QLabel*>(u"timeLabel"_s);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
}

QTEST_MAIN(TestQtMediaPlayer)
#include "tst_qtmediaplayer.moc"
