// The window's download engine without the window: one download from an
// address into a file, run by the download service as a progress window's
// is, timed as a whole process.
//
//     bench_download URL PATH

#include "downloads/DownloadService.h"
#include "net/Transport.h"
#include "words/FailureText.h"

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
    DownloadService service(transport);
    int status = -1; // until it ends
    QObject::connect(&service, &DownloadService::finished, &app, [&status](DownloadJob*, const DownloadResult& result) {
        status = result.status == DownloadResult::Status::Saved ? 0 : 1;
        if (result.status == DownloadResult::Status::Failed)
            std::fprintf(stderr, "bench_download: %s\n", qPrintable(downloadFailureText(result.error)));
        QCoreApplication::exit(status);
    });
    service.start({.address = arguments[1], .target = arguments[2], .existing = DownloadRequest::Existing::Replace});
    if (status >= 0)
        return status;
    return QCoreApplication::exec();
}
