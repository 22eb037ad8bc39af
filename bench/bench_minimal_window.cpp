// bench_minimal_window: the least a Qt Widgets window with a video player can
// be, as the yardstick for the real window.
//
//   bench_minimal_window             main() to the window's first paint
//   bench_minimal_window label       the same with one Chinese label in the real
//                                    window's name font: the floor of its text
//   bench_minimal_window play URL    then, with sound as the real player has,
//                                    the start of URL until its first frame
//   bench_minimal_window rest        the memory it holds 1.5 s and 10 s after
//                                    its first paint (bench/RestingMemory.h)
//
// Prints one "NAME_ms=X" line, or the memory lines, and exits.

#include "bench/FirstPaint.h"
#include "bench/RestingMemory.h"

#include <QApplication>
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QLabel>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const bool play = argc == 3 && std::strcmp(argv[1], "play") == 0;
    const bool text = argc == 2 && std::strcmp(argv[1], "label") == 0;
    const bool rest = argc == 2 && std::strcmp(argv[1], "rest") == 0;
    if (argc != 1 && !play && !text && !rest) {
        std::fputs("usage: bench_minimal_window [label | play URL | rest]\n", stderr);
        return 64;
    }

    QWidget window;
    window.resize(668, 546);
    auto* video = new QVideoWidget(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(video);
    QMediaPlayer player;
    player.setVideoOutput(video);
    if (text) {
        auto* label = new QLabel(QStringLiteral("用户名"), &window);
        QFont font = label->font();
        font.setFamilies({QStringLiteral("微软雅黑"),
                          QStringLiteral("Microsoft YaHei"),
                          QStringLiteral("Noto Sans CJK SC"),
                          QStringLiteral("WenQuanYi Micro Hei")});
        font.setPointSizeF(15.75);
        font.setBold(true);
        label->setFont(font);
        label->adjustSize();
        layout->addWidget(label);
    }

    FirstPaint firstPaint;
    firstPaint.clock = &clock;
    firstPaint.whenSeen = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    window.installEventFilter(&firstPaint);
    window.show();
    QApplication::exec();
    if (!firstPaint.seen)
        return 1;
    if (rest) {
        printRestingMemory(clock, firstPaint.atNs, {1500, 10'000});
        return 0;
    }
    if (!play) {
        std::printf("first_paint_ms=%.2f\n", ms(firstPaint.atNs));
        return 0;
    }

    QAudioOutput audio;
    player.setAudioOutput(&audio);
    QElapsedTimer timer;
    qint64 frameNs = 0;
    QObject::connect(video->videoSink(), &QVideoSink::videoFrameChanged, &player, [&](const QVideoFrame& frame) {
        if (frameNs == 0 && frame.isValid()) {
            frameNs = timer.nsecsElapsed();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
    });
    QTimer::singleShot(30'000, qApp, &QCoreApplication::quit); // only bounds a hang
    timer.start();
    player.setSource(QUrl(QString::fromLocal8Bit(argv[2])));
    player.play();
    QApplication::exec();
    if (frameNs == 0) {
        std::fputs("bench_minimal_window: no video frame arrived\n", stderr);
        return 1;
    }
    std::printf("first_frame_ms=%.2f\n", ms(frameNs));
    return 0;
}
