/*
 * Defines curl_multi_init, curl_multi_socket_action and curl_multi_assign ahead of libcurl's. Each
 * looks up curl's own function once through dlsym(RTLD_NEXT) and calls it, unless failNextCall
 * armed that call; an armed call returns its error once instead.
 */
#include "FailingCurl.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <optional>

namespace {

std::optional<CurlCall> failing;

bool fails(CurlCall call)
{
    // Disarms on a match, so one failNextCall fails one call; arming again replaces a call still
    // pending.
    if (failing != call)
        return false;
    failing.reset();
    return true;
}

// curl's own function of that name, the one this file stands in front of.
template <typename Function> Function* curls(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

void failNextCall(CurlCall call)
{
    failing = call;
}

CURLM* curl_multi_init()
{
    static auto* const init = curls<CURLM*()>("curl_multi_init");
    return fails(CurlCall::MultiInit) ? nullptr : init();
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int events, int* running)
{
    static auto* const action = curls<CURLMcode(CURLM*, curl_socket_t, int, int*)>("curl_multi_socket_action");
    return fails(CurlCall::SocketAction) ? CURLM_OUT_OF_MEMORY : action(multi, socket, events, running);
}

CURLMcode curl_multi_assign(CURLM* multi, curl_socket_t socket, void* data)
{
    static auto* const assign = curls<CURLMcode(CURLM*, curl_socket_t, void*)>("curl_multi_assign");
    return fails(CurlCall::Assign) ? CURLM_BAD_SOCKET : assign(multi, socket, data);
}
