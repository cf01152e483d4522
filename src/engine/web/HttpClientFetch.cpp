// The HTTP client in the browser, on emscripten_fetch (the page's XMLHttpRequest): the interface and the
// delivery of the libcurl client (net/HttpClient.cpp), without a thread. The browser runs the exchanges
// and calls back between frames; each finished exchange is queued and handed to the World like the
// worker's, so callbacks run in the frame's delivery phase in the order the exchanges finished.
// Downloaded pictures are decoded on the main thread when they arrive.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "engine/GraphicsDevice.h"
#include "engine/Texture.h"
#include "engine/World.h"
#include "engine/net/EncodedTexture.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpClientShared.h"

namespace engine {

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// The browser says nothing more about a request that got no answer: a refused connection, a name that
// does not resolve and a cross-origin request the server did not allow all look the same to the page.
constexpr const char* kNoAnswer =
    "no answer: the connection failed or the browser refused the request (a cross-origin request the "
    "server does not allow)";

}  // namespace

std::optional<std::string> HttpResponse::Header(std::string_view name) const {
    for (auto& [key, value] : headers)
        if (EqualsIgnoreCase(key, name)) return value;
    return std::nullopt;
}

struct HttpClient::Core {
    struct Transfer {
        RequestId id = 0;
        Core* core = nullptr;
        emscripten_fetch_t* fetch = nullptr;
        // Kept while the fetch runs: the attributes point into them.
        std::string body;
        std::vector<std::string> headerStrings;
        std::vector<const char*> headerPointers;
        double startedAt = 0;  // ms, emscripten_get_now
        double timeoutSeconds = 0;
        bool picture = false;
        PictureFilter filter;
    };
    struct Finished {
        RequestId id = 0;
        HttpResponse response;
        std::shared_ptr<DecodedPicture> picture;
    };
    struct Pending {
        Callback callback;
        PictureCallback pictureCallback;
    };

    World* world = nullptr;
    std::weak_ptr<Core> self;
    HttpClient* owner = nullptr;  // nullptr once the client is being destroyed
    std::unordered_map<RequestId, Pending> pending;
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> transfers;
    std::deque<Finished> finished;
    RequestId nextId = 1;

    void PushFinished(Finished f);
    void StartTransfer(RequestId id, std::string url, bool post, std::string body, Headers headers,
                       double timeoutSeconds, bool picture, PictureFilter filter);
    void Drop(RequestId id);
    static void OnDone(emscripten_fetch_t* fetch);
    static void Deliver(const std::shared_ptr<Core>& core);
};

void HttpClient::Core::PushFinished(Finished f) {
    finished.push_back(std::move(f));
    if (world) {
        world->Post([weak = self] {
            if (auto core = weak.lock()) Deliver(core);
        });
    }
}

void HttpClient::Core::StartTransfer(RequestId id, std::string url, bool post, std::string body,
                                     Headers headers, double timeoutSeconds, bool picture,
                                     PictureFilter filter) {
    auto invalid = [](const std::string& s, bool name) {
        return s.find_first_of(name ? std::string_view("\r\n:\0", 4) : std::string_view("\r\n\0", 3)) !=
               std::string::npos;
    };
    for (const auto& [name, value] : headers) {
        if (name.empty() || invalid(name, true) || invalid(value, false)) {
            Finished f{id, {}, nullptr};
            f.response.error = "invalid request header \"" + name + "\"";
            PushFinished(std::move(f));
            return;
        }
    }
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0 && url.rfind("/", 0) != 0) {
        Finished f{id, {}, nullptr};
        f.response.error = "unsupported URL scheme: " + url;
        PushFinished(std::move(f));
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->core = this;
    t->body = std::move(body);
    t->timeoutSeconds = timeoutSeconds;
    t->picture = picture;
    t->filter = std::move(filter);
    for (auto& [name, value] : headers) {
        t->headerStrings.push_back(std::move(name));
        t->headerStrings.push_back(std::move(value));
    }
    for (const std::string& s : t->headerStrings) t->headerPointers.push_back(s.c_str());
    t->headerPointers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, post ? "POST" : "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = &Core::OnDone;
    attr.onerror = &Core::OnDone;
    attr.userData = t.get();
    attr.requestHeaders = t->headerPointers.data();
    // Without a limit of its own the exchange still ends: the browser gives up on a dead connection.
    if (timeoutSeconds > 0)
        attr.timeoutMSecs = std::max(1ul, static_cast<unsigned long>(timeoutSeconds * 1000));
    if (post) {
        attr.requestData = t->body.data();
        attr.requestDataSize = t->body.size();
    }
    t->startedAt = emscripten_get_now();
    Transfer* raw = t.get();
    transfers.emplace(id, std::move(t));
    // The browser may answer a bad URL at once, calling OnDone inside emscripten_fetch.
    emscripten_fetch_t* fetch = emscripten_fetch(&attr, url.c_str());
    if (auto it = transfers.find(id); it != transfers.end() && it->second.get() == raw) raw->fetch = fetch;
}

void HttpClient::Core::OnDone(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    if (!t) return;  // dropped: closing an unfinished fetch reports it as failed
    Core* core = t->core;
    Finished f{t->id, {}, nullptr};
    HttpResponse& r = f.response;
    // An aborted fetch has status 0xFFFF; only a real answer has a status.
    const bool answered = fetch->status > 0 && fetch->status < 1000 && fetch->readyState >= 2;
    r.status = answered ? long(fetch->status) : 0;
    if (answered) {
        if (size_t length = emscripten_fetch_get_response_headers_length(fetch)) {
            std::string raw(length + 1, '\0');
            emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
            raw.resize(std::strlen(raw.c_str()));
            std::string_view rest(raw);
            while (!rest.empty()) {
                size_t end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0)
                    r.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                           std::string(Trim(line.substr(colon + 1))));
            }
        }
        if (fetch->numBytes > kMaxBodyBytes) {
            r.error = "answer larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        } else {
            if (fetch->data && fetch->numBytes) r.body.assign(fetch->data, size_t(fetch->numBytes));
            r.ok = r.status >= 200 && r.status < 300;
            if (!r.ok) r.error = "HTTP " + std::to_string(r.status);
        }
    } else {
        const double elapsed = (emscripten_get_now() - t->startedAt) / 1000.0;
        if (t->timeoutSeconds > 0 && elapsed + 0.05 >= t->timeoutSeconds)
            r.error = "timed out after " + std::to_string(int(t->timeoutSeconds * 1000)) + " ms";
        else
            r.error = kNoAnswer;
    }
    if (t->picture && r.ok) {
        auto picture = std::make_shared<DecodedPicture>();
        std::string why;
        if (DecodePicture(r.body.data(), r.body.size(), *picture, &why)) {
            if (t->filter) t->filter(*picture);
            f.picture = std::move(picture);
        } else {
            r.ok = false;
            r.error = "cannot decode picture: " + why;
        }
    }
    fetch->userData = nullptr;
    core->transfers.erase(t->id);  // t is gone from here on
    emscripten_fetch_close(fetch);
    core->PushFinished(std::move(f));
}

void HttpClient::Core::Drop(RequestId id) {
    auto it = transfers.find(id);
    if (it == transfers.end()) return;
    emscripten_fetch_t* fetch = it->second->fetch;
    transfers.erase(it);
    if (fetch) {
        fetch->userData = nullptr;
        emscripten_fetch_close(fetch);  // aborts the request
    }
}

void HttpClient::Core::Deliver(const std::shared_ptr<Core>& core) {
    while (!core->finished.empty()) {
        Finished f = std::move(core->finished.front());
        core->finished.pop_front();
        // A callback may destroy the client; the deliveries stop with it.
        if (!core->owner) return;
        auto it = core->pending.find(f.id);
        if (it == core->pending.end()) continue;  // cancelled
        Pending p = std::move(it->second);
        core->pending.erase(it);
        HandOverAnswer(p.callback, p.pictureCallback, f.response, f.picture);
    }
}

// The client --------------------------------------------------------------------------------------

HttpClient::HttpClient() : _core(std::make_shared<Core>()), _owner(std::this_thread::get_id()) {
    _core->self = _core;
    _core->owner = this;
    _core->world = World::HasCurrent() ? &World::Current() : nullptr;
}

HttpClient::~HttpClient() {
    assert((!_core->world || (World::HasCurrent() && &World::Current() == _core->world)) &&
           "HttpClient must be destroyed before its World");
    _core->owner = nullptr;
    _core->pending.clear();
    _core->finished.clear();
    std::vector<RequestId> running;
    for (auto& [id, t] : _core->transfers) running.push_back(id);
    for (RequestId id : running) _core->Drop(id);
}

HttpClient::RequestId HttpClient::Start(std::string url, bool post, std::string body, Headers headers,
                                        double timeoutSeconds, Callback callback,
                                        PictureCallback pictureCallback, PictureFilter filter) {
    RequestId id = _core->nextId++;
    const bool picture = pictureCallback != nullptr;
    _core->pending.emplace(id, Core::Pending{std::move(callback), std::move(pictureCallback)});
    _core->StartTransfer(id, std::move(url), post, std::move(body), std::move(headers), timeoutSeconds,
                         picture, std::move(filter));
    return id;
}

void HttpClient::Cancel(RequestId id) {
    if (_core->pending.erase(id) == 0) return;
    _core->Drop(id);
}

void HttpClient::Poll() {
    Core::Deliver(_core);
}

size_t HttpClient::pendingCount() const {
    return _core->pending.size();
}

size_t HttpClient::ReadyCount() const {
    return _core->finished.size();
}

}  // namespace engine
