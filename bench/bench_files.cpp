// bench_files: serves a folder on a free loopback port, for pages and pictures
// the stand-in site does not have (it draws small posters only). Prints
// "listening on http://127.0.0.1:PORT" and serves until killed.

#include <httplib.h>

#include <cstdio>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: bench_files FOLDER\n", stderr);
        return 64;
    }
    httplib::Server server;
    if (!server.set_mount_point("/", argv[1])) {
        std::fprintf(stderr, "bench_files: no folder %s\n", argv[1]);
        return 1;
    }
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fputs("bench_files: cannot listen on 127.0.0.1\n", stderr);
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
