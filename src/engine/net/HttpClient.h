#pragma once
// HTTP exchanges in the background: POST with a raw body and one header, GET with the response headers,
// and picture downloads decoded into textures. One worker thread drives every exchange of a client
// through libcurl's multi interface; the main thread never waits on the network.
//
// Completions run on the main thread. When a World exists at construction, each finished exchange is
// handed over through World::Post and its callback runs in the next frame's delivery phase, between
// frames; without a World the callbacks wait for Poll(). Either way callbacks run in the order in which
// the exchanges finished, which need not be the order in which they were sent.
//
// Destroying the client aborts the exchanges still in flight and drops finished ones not yet delivered:
// no callback runs after the destructor has started. A client made with a World must be destroyed
// before that World.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace engine {

class Texture;
class World;
struct DecodedPicture;

/// The outcome of one exchange.
struct HttpResponse {
    /// The HTTP status of the final answer (after redirects); 0 when no answer arrived.
    long status = 0;
    std::string body;
    /// Response headers of the final answer in arrival order, names as sent, values without the
    /// surrounding white space. A header sent without a value has an empty value.
    std::vector<std::pair<std::string, std::string>> headers;
    /// Empty exactly when `ok`. For a transport failure (no connection, time-out, malformed answer) the
    /// HTTP library's error text, e.g. "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect
    /// to server"; for an answer whose status is not 2xx "HTTP <status>", e.g. "HTTP 500".
    std::string error;
    /// True when an answer arrived and its status is 200..299.
    bool ok = false;

    /// The first header of this name, matched without regard to case; nullopt when absent.
    std::optional<std::string> Header(std::string_view name) const;
};

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    /// `texture` is the decoded picture, or nullptr when the exchange or the decoding failed; then
    /// `response.error` says why (a body that is no picture gives "cannot decode picture: …").
    using PictureCallback =
        std::function<void(std::shared_ptr<Texture> texture, const HttpResponse& response)>;
    /// Runs on the worker thread on a freshly decoded picture, before it becomes a texture: the place for
    /// work on the pixels (scaling, masking) that should stay off the frame. Must not touch game state.
    using PictureFilter = std::function<void(DecodedPicture& picture)>;
    /// Names one exchange; never 0.
    using RequestId = uint64_t;
    /// Request headers, name and value, sent in this order.
    using Headers = std::vector<std::pair<std::string, std::string>>;

    static constexpr double kDefaultTimeoutSeconds = 10;
    /// Limit on establishing the connection, within the exchange's time-out.
    static constexpr double kConnectTimeoutSeconds = 5;
    /// Larger answers fail with an error rather than filling memory.
    static constexpr size_t kMaxBodyBytes = 32u << 20;

    /// Starts the worker thread. Binds to World::Current() when a World exists. Main thread.
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Every call below returns at once and only on the main thread (the thread that made the client).
    // `timeoutSeconds` bounds the whole exchange; 0 or less means no limit but the connect time-out.
    // Only http and https URLs are followed (redirects included).

    /// POSTs `body` exactly as given (raw bytes, no form encoding). `headerName: headerValue` is the one
    /// request header the caller sets (none when the name is empty); no Content-Type is sent unless it is
    /// that header. A name or value holding a line break fails the exchange without sending it.
    RequestId Post(std::string url, std::string body, std::string headerName, std::string headerValue,
                   Callback callback, double timeoutSeconds = kDefaultTimeoutSeconds);
    /// POSTs `body` with the caller's `headers`, under the rules of the one-header Post (an empty name
    /// fails the exchange too).
    RequestId Post(std::string url, std::string body, Headers headers, Callback callback,
                   double timeoutSeconds = kDefaultTimeoutSeconds);
    /// GETs `url` with no request header of the caller's.
    RequestId Get(std::string url, Callback callback, double timeoutSeconds = kDefaultTimeoutSeconds);
    /// GETs `url`, decodes the body (PNG, JPEG, …) on the worker thread, runs `filter` (when given) there
    /// too, and makes the pixels a texture of the current GraphicsDevice on the main thread, so a large
    /// picture costs the frame only its upload. Fails when no device exists.
    RequestId DownloadPicture(std::string url, PictureCallback callback,
                              double timeoutSeconds = kDefaultTimeoutSeconds, PictureFilter filter = {});

    /// Drops the exchange: its callback will not run, and the transfer is aborted if still running.
    /// Unknown or finished ids are ignored.
    void Cancel(RequestId id);
    /// Runs the callbacks of finished exchanges now. Only needed without a World; with one it does the
    /// same as the delivery phase would.
    void Poll();

    /// Exchanges whose callback has not run yet (running, or finished and awaiting delivery).
    size_t pendingCount() const;
    /// Exchanges that have finished and wait for delivery. Any thread (tests wait on it).
    size_t ReadyCount() const;

private:
    struct Core;
    /// Starts libcurl and the worker thread, once: with the first request.
    void StartWorker();
    RequestId Start(std::string url, bool post, std::string body, Headers headers, double timeoutSeconds,
                    Callback callback, PictureCallback pictureCallback, PictureFilter filter = {});

    std::shared_ptr<Core> _core;  // also held, weakly, by the deliveries posted to the World
    std::thread::id _owner;
};

}  // namespace engine
