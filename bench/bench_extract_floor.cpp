// bench_extract_floor: what any program built as pellucor-extract is, QtCore
// and libcurl loaded, an application object and curl started, before it does
// any work. Beside curl, it is the least pellucor-extract's row can be.

#include <QCoreApplication>

#include <curl/curl.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    curl_global_cleanup();
    return 0;
}
