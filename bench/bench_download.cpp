// The window's download engine without the window: one DownloadJob from an
// address into a file, as a progress window runs it, timed as a whole process.
//
//     bench_download URL PATH

#include "downloads/DownloadJob.h"
#include "net/Transport.h"

#include <QCoreApplication>

#include <cstdio>

using namespace pellucor;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: bench_download URL PATH\n", stderr);
        return 64;
    }
    Transport transport;
    DownloadJob job(&transport,
                    {.address = arguments[1], .target = arguments[2], .existing = DownloadRequest::Existing::Replace});
    QObject::connect(&job, &DownloadJob::stateChanged, &app, [&job](DownloadJob::State state) {
        if (state == DownloadJob::State::Finished)
            QCoreApplication::exit(0);
        else if (state != DownloadJob::State::Running) {
            std::fprintf(stderr, "bench_download: %s\n", qPrintable(job.errorString()));
            QCoreApplication::exit(1);
        }
    });
    job.start();
    if (job.state() != DownloadJob::State::Running)
        return 1;
    return QCoreApplication::exec();
}
