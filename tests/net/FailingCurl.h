#pragma once

// Stands in for a few of libcurl's multi calls in the program it is linked
// into, to make one fail as curl's own would: it answers with an error and
// does nothing. Every other call goes on to curl.

enum class CurlCall {
    MultiInit, // curl_multi_init: no handle
    SocketAction, // curl_multi_socket_action: out of memory
    Assign, // curl_multi_assign: not curl's socket
};

// The next call of `call` fails; those after it do what curl does.
void failNextCall(CurlCall call);
