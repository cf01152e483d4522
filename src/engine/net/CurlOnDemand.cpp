// The libcurl functions the HTTP client calls, forwarded to libcurl loaded on first use (LazyLibrary.h):
// the executable does not link libcurl, so neither it nor the TLS, compression and directory libraries it
// brings are loaded before the first request. Without libcurl every call fails as curl says it fails.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "engine/LazyLibrary.h"

// curl's own declarations end their named parameters with an enum (CURLoption, CURLINFO), which is what
// va_start is given here, as in libcurl itself.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

namespace {

constexpr const char* kCurl = "libcurl.so.4";

template <class F>
F Curl(const char* name) {
    return engine::LibraryFunction<F>(kCurl, name);
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    static const auto f = Curl<CURLcode (*)(long)>("curl_global_init");
    return f ? f(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    static const auto f = Curl<CURL* (*)()>("curl_easy_init");
    return f ? f() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    static const auto f = Curl<void (*)(CURL*)>("curl_easy_cleanup");
    if (f) f(curl);
}

// The argument after the option is a long, an object or function pointer, or a curl_off_t, as the
// option's number says (CURLOPTTYPE_*).
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    static const auto f = Curl<CURLcode (*)(CURL*, CURLoption, ...)>("curl_easy_setopt");
    if (!f) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = f(curl, option, va_arg(args, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = f(curl, option, va_arg(args, curl_off_t));
    else
        result = f(curl, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto f = Curl<CURLcode (*)(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
    if (!f) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode result = f(curl, info, va_arg(args, void*));
    va_end(args);
    return result;
}

const char* curl_easy_strerror(CURLcode code) {
    static const auto f = Curl<const char* (*)(CURLcode)>("curl_easy_strerror");
    return f ? f(code) : "libcurl is not available";
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    static const auto f = Curl<curl_slist* (*)(curl_slist*, const char*)>("curl_slist_append");
    return f ? f(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    static const auto f = Curl<void (*)(curl_slist*)>("curl_slist_free_all");
    if (f) f(list);
}

CURLM* curl_multi_init(void) {
    static const auto f = Curl<CURLM* (*)()>("curl_multi_init");
    return f ? f() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    static const auto f = Curl<CURLMcode (*)(CURLM*, CURL*)>("curl_multi_add_handle");
    return f ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    static const auto f = Curl<CURLMcode (*)(CURLM*, CURL*)>("curl_multi_remove_handle");
    return f ? f(multi, curl) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    static const auto f = Curl<CURLMcode (*)(CURLM*, int*)>("curl_multi_perform");
    return f ? f(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs,
                          int* ready) {
    static const auto f = Curl<CURLMcode (*)(CURLM*, curl_waitfd*, unsigned, int, int*)>("curl_multi_poll");
    return f ? f(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    static const auto f = Curl<CURLMcode (*)(CURLM*)>("curl_multi_wakeup");
    return f ? f(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    static const auto f = Curl<CURLMsg* (*)(CURLM*, int*)>("curl_multi_info_read");
    return f ? f(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    static const auto f = Curl<CURLMcode (*)(CURLM*)>("curl_multi_cleanup");
    return f ? f(multi) : CURLM_INTERNAL_ERROR;
}

const char* curl_multi_strerror(CURLMcode code) {
    static const auto f = Curl<const char* (*)(CURLMcode)>("curl_multi_strerror");
    return f ? f(code) : "libcurl is not available";
}

}  // extern "C"
