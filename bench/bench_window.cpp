// bench_window: the real main window with its real services, timed from the
// inside. Every mode prints one "NAME_ms=X" line and exits.
//
//   bench_window start                         main() to the window's first paint
//   bench_window rest [options]                the memory the window holds 1.5 s
//                                              and 10 s after its first paint,
//                                              its start-up run as main() runs it
//   bench_window extract ADDRESS [options]     a press of 提取 until it reports
//                                              "视频提取完毕.."
//   bench_window play ADDRESS [options]        after 提取, a click on the play
//                                              icon until the first video frame
// options:
//   --site HOST     the video site's host (default: the one built in)
//   --update HOST   the version file's host (default: the one built in)
//   --rest MS       play: the pointer rests on the icon MS ms before the click
//                   (default 0: the click comes straight after the pointer)
//   --stages        also print how long each step of start-up took, to stderr
//
// The window is put together as main.cpp does it (ProgramServices); start-up also runs the
// version check, which has to find the current version to unlock 提取.

#include "bench/FirstPaint.h"
#include "bench/RestingMemory.h"
#include "window/Form1.h"
#include "window/ProgramServices.h"

#include "platform/AlphaImage.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace pellucor;

namespace {

constexpr int Patience = 30'000; // ms; only bounds a hang

// Runs the event loop until `done` or the patience runs out. It sleeps between
// events: a loop that polled would take a core from the player's threads and
// slow down the very thing being timed.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    QTimer wakeUp; // lets the patience run out while nothing happens
    wakeUp.start(100);
    while (!done()) {
        if (waited.elapsed() > Patience)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void clickAt(QWidget* widget)
{
    const QPointF at = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Start-up step by step, to tell where the time of a slow start goes.
class Stages
{
public:
    explicit Stages(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    bool enabled = false;
    void reached(const char* step)
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (enabled)
            std::fprintf(stderr, "%-28s %8.2f ms\n", step, ms(now - m_last));
        m_last = now;
    }

private:
    const QElapsedTimer& m_clock;
    qint64 m_last = 0;
};

int fail(const char* why)
{
    std::fprintf(stderr, "bench_window: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();

    Stages stages(clock);
    stages.enabled
        = std::find_if(argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "--stages") == 0; })
        != argv + argc;
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Pellucor"_s);
    QApplication::setOrganizationName(u"Velmora"_s);
    QApplication::setDesktopFileName(u"com.velmora.Pellucor"_s);
    stages.reached("application");

    QStringList args = QApplication::arguments().mid(1);
    args.removeAll(u"--stages"_s);
    Settings settings = Settings::builtIn();
    for (const auto& [option, field] :
         {std::pair{u"--site"_s, &settings.siteHost}, std::pair{u"--update"_s, &settings.updateHost}}) {
        const qsizetype at = args.indexOf(option);
        if (at >= 0 && at + 1 < args.size()) {
            *field = args[at + 1];
            args.remove(at, 2);
        }
    }
    int rest = 0;
    if (const qsizetype at = args.indexOf(u"--rest"_s); at >= 0 && at + 1 < args.size()) {
        rest = args[at + 1].toInt();
        args.remove(at, 2);
    }
    const QString mode = args.value(0);
    const QString address = args.value(1);
    if (!((mode == u"start"_s || mode == u"rest"_s) && args.size() == 1)
        && !((mode == u"extract"_s || mode == u"play"_s) && args.size() == 2)) {
        std::fputs("usage: bench_window start | rest | extract ADDRESS | play ADDRESS"
                   "  [--site HOST] [--update HOST] [--rest MS] [--stages]\n",
                   stderr);
        return 64;
    }

    QTranslator qtTranslations;
    installQtTranslations(qtTranslations);
    stages.reached("translations");

    ProgramServices program;
    stages.reached("services");
    Form1::Services services = program.services();
    services.settings = settings;
    // The check is run below once the window shows, so its timer must not;
    // a window left to rest runs it as the program does.
    if (mode != u"rest"_s)
        services.startDelay = std::chrono::hours(1);

    FirstPaint firstPaint;
    firstPaint.clock = &clock;
    Form1 form(services);
    stages.reached("window");
    form.installEventFilter(&firstPaint);
    form.Form_Load();
    stages.reached("Form_Load");
    form.show();
    stages.reached("show");
    if (!waitFor([&] { return firstPaint.seen; }))
        return fail("the window never painted");
    stages.reached("first paint");
    if (mode == u"start"_s) {
        std::printf("first_paint_ms=%.2f\n", ms(firstPaint.atNs));
        return 0;
    }
    if (mode == u"rest"_s) {
        printRestingMemory(clock, firstPaint.atNs, {1500, 10'000});
        return 0;
    }

    QtMediaPlayer& player = program.player();
    auto* startTimer = form.findChild<QTimer*>(u"Timer1"_s);
    auto* extract = form.findChild<QPushButton*>(u"Command1"_s);
    auto* icon = form.findChild<AlphaImage*>(u"aicAlphaImage1"_s);
    auto* litIcon = form.findChild<AlphaImage*>(u"aicAlphaImage2"_s);
    startTimer->start(0); // the version check, now
    if (!waitFor([&] { return extract->isEnabled(); }))
        return fail("the version check did not unlock 提取");
    form.findChild<QLineEdit*>(u"Text1"_s)->setText(address);
    QElapsedTimer timer;
    timer.start();
    extract->click(); // returns once the extraction is over
    const qint64 extractNs = timer.nsecsElapsed();
    if (form.findChild<QLabel*>(u"Label5"_s)->text() != u"视频提取完毕.."_s
        || form.extraction().strData().isEmpty(PageRecord::VideoAddress))
        return fail("提取 did not finish");
    if (form.findChild<QLabel*>(u"Image1"_s)->pixmap().isNull())
        return fail("no poster");
    if (mode == u"extract"_s) {
        std::printf("extract_ms=%.2f\n", ms(extractNs));
        return 0;
    }
    // The window has the player start its media framework and load its
    // decoders once the first page is shown; a user's pointer reaches the
    // play icon later than that.
    if (!waitFor([&] { return player.isPrepared(); }))
        return fail("the window did not have the player prepared");
    stages.reached("player prepared");

    // The pointer over the play icon swaps in its hover picture, which takes
    // the click; the window reads where the pointer is.
    QCursor::setPos(icon->mapToGlobal(QPoint(10, 10)));
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(10, 10),
                     icon->mapToGlobal(QPointF(10, 10)),
                     Qt::NoButton,
                     Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(icon, &move);
    if (!litIcon->isVisible())
        return fail("the play icon did not light up");
    if (auto* media = program.player().findChild<QMediaPlayer*>(); media && stages.enabled) {
        QObject::connect(media, &QMediaPlayer::mediaStatusChanged, &form, [&](QMediaPlayer::MediaStatus status) {
            std::fprintf(stderr, "%8.2f ms media status %d\n", ms(timer.nsecsElapsed()), int(status));
        });
        QObject::connect(media, &QMediaPlayer::playbackStateChanged, &form, [&](QMediaPlayer::PlaybackState state) {
            std::fprintf(stderr, "%8.2f ms playback state %d\n", ms(timer.nsecsElapsed()), int(state));
        });
    }
    stages.reached("提取 and hover");
    if (rest > 0) {
        QElapsedTimer rested;
        rested.start();
        if (!waitFor([&] { return rested.elapsed() >= rest; }))
            return fail("the pointer could not rest");
        stages.reached("rest");
    }
    auto* video = program.player().view() ? program.player().view()->findChild<QVideoWidget*>() : nullptr;
    if (!video)
        return fail("the player has no video widget");
    timer.restart();
    clickAt(litIcon);
    stages.reached("click handled");
    // The first frame is on the screen once the video shows with a frame in
    // it: one the player loaded ahead while the pointer rested, or one still
    // on its way when the click returns.
    qint64 frameNs = 0;
    const auto shown = [&] {
        if (frameNs == 0 && video->isVisible() && video->videoSink()->videoFrame().isValid())
            frameNs = timer.nsecsElapsed();
        return frameNs != 0;
    };
    QObject::connect(video->videoSink(), &QVideoSink::videoFrameChanged, &form, shown);
    if (!waitFor(shown))
        return fail("no video frame arrived");
    stages.reached("first frame");
    std::printf("first_frame_ms=%.2f\n", ms(frameNs));
    return 0;
}
