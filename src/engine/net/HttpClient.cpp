/*
 * Runs HTTP requests on one worker thread through libcurl's multi interface and brings the answers
 * back to the main thread. Start queues a Job and keeps its callbacks in `pending`; Run turns jobs
 * into transfers, Complete turns ended ones into Finished records, and Deliver matches those with
 * `pending` and calls back. The threads exchange work through the lists and the stop flag under
 * `mutex`, and curl_multi_wakeup rouses the worker. Deliver runs from a task posted to the World,
 * or from Poll.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cassert>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "engine/GraphicsDevice.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "engine/net/EncodedTexture.h"
#include "engine/net/HttpClientShared.h"

namespace engine {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Only A to Z are folded, whatever the locale. Sizes are compared first because std::equal reads
// as many characters of `b` as `a` has.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Line ends are cut only at the back, where curl's header lines carry them: " image/png\r\n"
// becomes "image/png".
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

void InitCurlOnce() {
    // curl_global_init acts on the whole process, so all clients share one call.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Rounds positive values to the nearest millisecond: 0.0126 gives 13, but 0.0004 gives 0, which
// curl does not take as a very short limit. The callers therefore raise the result to at least 1.
long ToMilliseconds(double seconds) {
    return long(seconds * 1000.0 + 0.5);
}

}  // namespace

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    // When a header is repeated, the first one received wins.
    for (auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name)) return value;
    return std::nullopt;
}

// The client's state. The worker thread touches only the part under `mutex` and its own transfers;
// everything else belongs to the main thread.
struct HttpClient::Core {
    struct Job {
        RequestId id = 0;
        std::string url;
        bool post = false;
        std::string body;
        Headers headers;
        double timeoutSeconds = 0;
        bool picture = false;
        PictureFilter filter;
    };
    struct Finished {
        RequestId id = 0;
        HttpResponse response;
        // Pictures: decoded on the worker; empty when decoding failed (the response then says why).
        std::shared_ptr<DecodedPicture> picture;
    };
    // One exchange on the worker thread; curl holds pointers into it while it runs.
    struct Transfer {
        // curl reads the POST body straight from here, so the job must stay in place until Abort.
        Job job;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        HttpResponse response;
        bool tooLarge = false;
    };
    // The callbacks stay on the main thread; the worker learns only the id and whether a picture
    // is wanted.
    struct Pending {
        Callback callback;
        PictureCallback pictureCallback;
    };

    // Shared with the worker, under `mutex`.
    mutable std::mutex mutex;
    std::vector<Job> jobs;
    std::vector<RequestId> cancels;
    std::deque<Finished> finished;
    bool stop = false;

    // Worker thread only.
    CURLM* multi = nullptr;
    // Held by pointer because curl keeps the address of each Transfer. Destroying a Transfer does
    // not free its curl handle or header list, so Abort has to come before the erase.
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers;

    // Fixed before the worker starts.
    World* world = nullptr;
    // Weak, because a strong pointer to itself would keep Core alive for ever.
    std::weak_ptr<Core> self;
    std::thread worker;

    // Main thread only.
    HttpClient* owner = nullptr;  // nullptr once the client is being destroyed
    std::unordered_map<RequestId, Pending> pending;
    RequestId nextId = 1;

    void Run();
    void StartTransfer(Job job);
    void Complete(Transfer& t, CURLcode code);
    void Abort(Transfer& t);
    void PushFinished(Finished f);
    static void Deliver(const std::shared_ptr<Core>& core);

    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
};

size_t HttpClient::Core::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Checked before appending, so the stored body never exceeds the limit; exactly kMaxBodyBytes
    // is still accepted. The flag lets Complete tell this stop from other write errors.
    if (t->response.body.size() + n > kMaxBodyBytes) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    t->response.body.append(data, n);
    return n;
}

size_t HttpClient::Core::OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    auto& headers = t->response.headers;
    if (line.rfind("HTTP/", 0) == 0) {
        headers.clear();  // a new answer begins: after a redirect or an interim 100 Continue
    } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        if (!headers.empty() && !Trim(line).empty()) {  // an obsolete folded continuation line
            std::string& value = headers.back().second;
            if (!value.empty()) value += ' ';
            value += Trim(line);
        }
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        // "Content-Type: image/png\r\n" gives the pair "Content-Type", "image/png". Only the first
        // colon splits, so values may contain colons. The blank line that ends the headers has
        // none and is passed over.
        headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                             std::string(Trim(line.substr(colon + 1))));
    }
    // Skipped lines also report the full count, since curl takes any other number as an error and
    // ends the transfer.
    return n;
}

void HttpClient::Core::PushFinished(Finished f) {
    {
        std::lock_guard lock(mutex);
        finished.push_back(std::move(f));
    }
    if (world) {
        // The task may run after the client is gone; the weak pointer then fails to lock and
        // nothing happens. Without a World the answer waits in `finished` until Poll.
        world->Post([weak = self] {
            if (auto core = weak.lock()) Deliver(core);
        });
    }
}

// Runs on the worker. A failure before the transfer joins `multi` is reported as a Finished with
// an error, so the requester still hears of it.
void HttpClient::Core::StartTransfer(Job job) {
    auto t = std::make_unique<Transfer>();
    t->job = std::move(job);
    const Job& j = t->job;
    auto invalid = [](const std::string& s, bool name) {
        // The explicit lengths keep the final NUL in each set. A CR or LF would split the line
        // into further headers, a NUL would cut it short at c_str(), and a colon in the name would
        // shift where the value begins.
        return s.find_first_of(name ? std::string_view("\r\n:\0", 4) : std::string_view("\r\n\0", 3)) !=
               std::string::npos;
    };
    bool hasContentType = false;
    for (const auto& [name, value] : j.headers) {
        if (name.empty() || invalid(name, true) || invalid(value, false)) {
            Finished f{j.id, {}, nullptr};
            f.response.error = "invalid request header \"" + name + "\"";
            PushFinished(std::move(f));
            return;
        }
        hasContentType = hasContentType || EqualsIgnoreCase(name, "Content-Type");
    }
    t->easy = curl_easy_init();
    if (!t->easy) {
        Finished f{j.id, {}, nullptr};
        f.response.error = "cannot create an HTTP transfer";
        PushFinished(std::move(f));
        return;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, j.url.c_str());
    // Lets Run get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    // Keeps curl from using signals for its timeouts; signals concern the whole process and do not
    // suit a worker thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Core::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Core::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    double connect = kConnectTimeoutSeconds;
    // Zero or less sets no limit on the whole exchange, only on connecting. A total below the
    // connect limit shortens that one too.
    if (j.timeoutSeconds > 0) {
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, ToMilliseconds(j.timeoutSeconds)));
        connect = std::min(connect, j.timeoutSeconds);
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, ToMilliseconds(connect)));

    // curl would otherwise add "Expect: 100-continue" to larger bodies and a form Content-Type to every
    // POST; the caller's headers are all the request carries besides what HTTP itself needs.
    t->headers = curl_slist_append(t->headers, "Expect:");
    if (j.post) {
        if (!hasContentType) t->headers = curl_slist_append(t->headers, "Content-Type:");
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The size is given because the body may contain NUL bytes, at which curl would otherwise
        // stop counting.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(j.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, j.body.data());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    for (const auto& [name, value] : j.headers) {
        // "Name;" is curl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    // curl does not copy the list, so it must outlive the handle's use of it.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    CURLMcode added = curl_multi_add_handle(multi, e);
    if (added != CURLM_OK) {
        Finished f{j.id, {}, nullptr};
        f.response.error = curl_multi_strerror(added);
        // The handle never joined `multi`, so it is freed here rather than through Abort.
        curl_slist_free_all(t->headers);
        curl_easy_cleanup(e);
        PushFinished(std::move(f));
        return;
    }
    RequestId id = j.id;
    transfers.emplace(id, std::move(t));
}

void HttpClient::Core::Complete(Transfer& t, CURLcode code) {
    HttpResponse& r = t.response;
    // Read before Abort destroys the handle. An answer such as 404 still arrives with CURLE_OK: it
    // gets ok false and the error "HTTP 404", and keeps its headers and body.
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    if (code == CURLE_OK) {
        r.ok = r.status >= 200 && r.status < 300;
        if (!r.ok) r.error = "HTTP " + std::to_string(r.status);
    } else {
        r.ok = false;
        if (t.tooLarge)
            r.error = "answer larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        else
            r.error = t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(code);
    }
    // `r` is moved from here on, so the code below uses f.response. The job stays readable after
    // Abort, which frees only curl's objects.
    Finished f{t.job.id, std::move(r), nullptr};
    Abort(t);
    // Decoding here spares the main thread, though the other transfers wait meanwhile. The filter
    // runs on the worker as well, so it must not touch main-thread state.
    if (t.job.picture && f.response.ok) {
        auto picture = std::make_shared<DecodedPicture>();
        std::string why;
        if (DecodePicture(f.response.body.data(), f.response.body.size(), *picture, &why)) {
            if (t.job.filter) t.job.filter(*picture);
            f.picture = std::move(picture);
        } else {
            f.response.ok = false;
            f.response.error = "cannot decode picture: " + why;
        }
    }
    PushFinished(std::move(f));
}

// The handle leaves `multi` before it is cleaned up, and the header list goes last because the
// handle refers to it. Removing the map entry is left to the caller.
void HttpClient::Core::Abort(Transfer& t) {
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headers);
    t.easy = nullptr;
    t.headers = nullptr;
}

void HttpClient::Core::Run() {
    while (true) {
        std::vector<Job> newJobs;
        std::vector<RequestId> dropped;
        {
            std::lock_guard lock(mutex);
            if (stop) break;
            // Swapping empties the shared lists under a short lock; curl and the decoding then run
            // without it.
            newJobs.swap(jobs);
            dropped.swap(cancels);
        }
        // Jobs go before cancels: a request started and cancelled between two passes must already
        // be in `transfers` for its cancel to find it. The other way round it would run to its
        // end.
        for (Job& job : newJobs) StartTransfer(std::move(job));
        for (RequestId id : dropped) {
            if (auto it = transfers.find(id); it != transfers.end()) {
                Abort(*it->second);
                transfers.erase(it);
            }
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            CURLcode result = message->data.result;  // the message dies with the handle
            // Copied, because the erase below destroys the Transfer that holds it.
            RequestId id = t->job.id;
            Complete(*t, result);
            transfers.erase(id);
        }
        // Sleeps until a socket is ready, curl's next timer, or curl_multi_wakeup from the main thread.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers cut off by `stop` produce no Finished. They must leave `multi` before the
    // destructor cleans it up.
    for (auto& [id, t] : transfers) Abort(*t);
    transfers.clear();
    ReleaseDecodingThreadState();
}

// Drains the whole queue, so a task posted for an answer already delivered finds it empty. The
// lock is released before each callback, because Start, Cancel and ReadyCount take the same
// non-recursive mutex.
void HttpClient::Core::Deliver(const std::shared_ptr<Core>& core) {
    while (true) {
        Finished f;
        {
            std::lock_guard lock(core->mutex);
            if (core->finished.empty()) return;
            f = std::move(core->finished.front());
            core->finished.pop_front();
        }
        // A callback may destroy the client; the deliveries stop with it.
        if (!core->owner) return;
        auto it = core->pending.find(f.id);
        if (it == core->pending.end()) continue;  // cancelled
        // Taken out before the call, since the callback may itself start or cancel requests and so
        // change `pending`.
        Pending p = std::move(it->second);
        core->pending.erase(it);
        HandOverAnswer(p.callback, p.pictureCallback, f.response, f.picture);
    }
}

// The client --------------------------------------------------------------------------------------

HttpClient::HttpClient() : _core(std::make_shared<Core>()), _owner(std::this_thread::get_id()) {
    PrepareDecodingThreads();  // the worker decodes downloaded pictures
    _core->self = _core;
    _core->owner = this;
    _core->world = World::HasCurrent() ? &World::Current() : nullptr;
}

// libcurl and the worker start with the first request, so that a client nobody uses loads no network
// library.
void HttpClient::StartWorker() {
    // The multi handle doubles as the sign that the worker has been started.
    if (_core->multi) return;
    InitCurlOnce();
    _core->multi = curl_multi_init();
    assert(_core->multi && "curl_multi_init failed");
    // A raw pointer is enough: the destructor joins the thread before it lets go of Core.
    Core* core = _core.get();
    _core->worker = std::thread([core] { core->Run(); });
}

HttpClient::~HttpClient() {
    assert(std::this_thread::get_id() == _owner && "HttpClient is destroyed on the thread that made it");
    assert((!_core->world || (World::HasCurrent() && &World::Current() == _core->world)) &&
           "HttpClient must be destroyed before its World");
    _core->owner = nullptr;
    // Requests still pending get no callback.
    _core->pending.clear();
    {
        std::lock_guard lock(_core->mutex);
        _core->stop = true;
        _core->finished.clear();
    }
    if (!_core->multi) return;
    // The wakeup cuts short a poll that may last 1000 ms. The join comes before the cleanup
    // because the worker uses `multi` until Run ends.
    curl_multi_wakeup(_core->multi);
    _core->worker.join();
    curl_multi_cleanup(_core->multi);
    _core->multi = nullptr;
}

HttpClient::RequestId HttpClient::Start(std::string url, bool post, std::string body, Headers headers,
                                        double timeoutSeconds, Callback callback,
                                        PictureCallback pictureCallback, PictureFilter filter) {
    // Only queues the work: a bad header or a failed connection comes back later as an answer, not
    // from this call.
    assert(std::this_thread::get_id() == _owner && "HttpClient is used on the thread that made it");
    StartWorker();
    RequestId id = _core->nextId++;
    const bool picture = pictureCallback != nullptr;
    _core->pending.emplace(id, Core::Pending{std::move(callback), std::move(pictureCallback)});
    {
        std::lock_guard lock(_core->mutex);
        _core->jobs.push_back({id, std::move(url), post, std::move(body), std::move(headers), timeoutSeconds,
                               picture, std::move(filter)});
    }
    curl_multi_wakeup(_core->multi);
    return id;
}

void HttpClient::Cancel(RequestId id) {
    assert(std::this_thread::get_id() == _owner && "HttpClient is used on the thread that made it");
    // Losing this entry is what silences the callback, even when the answer already waits in
    // `finished`; the cancel list merely lets the worker end the transfer early. Ids that are
    // unknown, delivered or already cancelled do nothing.
    if (_core->pending.erase(id) == 0) return;
    {
        std::lock_guard lock(_core->mutex);
        _core->cancels.push_back(id);
    }
    if (_core->multi) curl_multi_wakeup(_core->multi);
}

void HttpClient::Poll() {
    assert(std::this_thread::get_id() == _owner && "HttpClient is used on the thread that made it");
    Core::Deliver(_core);
}

size_t HttpClient::pendingCount() const {
    // An entry goes just before its callback runs, so a request being delivered no longer counts.
    return _core->pending.size();
}

size_t HttpClient::ReadyCount() const {
    // Answers to cancelled requests count too, until Deliver drops them.
    std::lock_guard lock(_core->mutex);
    return _core->finished.size();
}

}  // namespace engine
