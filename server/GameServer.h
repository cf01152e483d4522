#pragma once
// The HTTP face of the game server, on GNU libmicrohttpd: one event thread (epoll) per core serves every
// connection, so idle or slow clients hold a socket and a little memory, never a thread. A request that
// waits for the store (a write, a commit) is handed to a handler thread with its connection suspended,
// so no event thread waits for a commit; pages, the configuration and the clock are answered on the
// event thread (over boards in Redis a page waits there for a round trip, and there are more threads).
// The connections are bounded by ConnectionSettings (server/Connections.h): a cap on open ones and a
// share per client address (refused at accept, counted in a log line once a second while it happens),
// a deadline for a whole request however slowly it drips in, and an idle time-out. The listening socket
// is bound without SO_REUSEPORT, so a second server on the same port fails to start instead of sharing
// it. The HTTP side is in server/README.md ("Serving").
//
// The protocol side: POST /api carries one JSON object per request and per answer
// (scrambled both ways when the configuration says so); any GET answers 200 with a "Date" header, so the
// server doubles as the game's network-time host. A bad body never gives an HTTP error: it gets an answer
// whose "ec" is negative. Logs one line per request: action, player id and "ec", never open ids. The
// lines go to stderr in batches, written by a thread of their own every kLogFlushMs (sooner when
// kLogBatch bytes wait), so a request costs an append to a buffer rather than a write of its own.

#include "server/Clock.h"
#include "server/Connections.h"
#include "server/GameService.h"
#include "server/RequestMetrics.h"
#include "server/ServerConfig.h"
#include "server/StaticFiles.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace server {

class GameServer {
public:
    /// Largest request body that is read; larger ones get "ec" -100.
    static constexpr size_t kMaxBody = 64 * 1024;
    /// Memory of one connection for its request's header and the answer's (a body streams through
    /// it). MHD clears it after every request, so it is kept small: a header larger than about this is
    /// refused.
    static constexpr size_t kConnectionMemory = 8 * 1024;
    /// Event threads for each core when the boards are shared (in Redis) and eventThreads is 0.
    static constexpr unsigned kEventThreadsPerCoreOverRedis = 8;
    /// Pending connections the kernel keeps for accept.
    static constexpr int kListenBacklog = 1024;
    /// Raises the soft open-file limit to the hard one (enough for the connection cap when allowed); the
    /// limit in force afterwards.
    static std::uint64_t RaiseFileLimit();

    /// Serves the SQLite database at `dbPath` with boards in memory. `clock` must outlive the server.
    GameServer(const std::string& dbPath, ServerConfig config, const Clock& clock);
    /// Serves `store` and `boards` (OpenStore, OpenBoards); `storeName` names the store in errors.
    GameServer(std::unique_ptr<Store> store, std::unique_ptr<Boards> boards, const std::string& storeName,
               ServerConfig config, const Clock& clock);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    /// Binds `host`:`port` (0 picks a free port) and serves on threads of its own; false when the
    /// database did not open or the address cannot be bound, with error() saying which and why.
    bool Start(const std::string& host, int port);
    /// Start(), then waits on the calling thread until Stop(); false as Start().
    bool Run(const std::string& host, int port);
    /// Why the last Start() failed, naming the database or the address and port.
    const std::string& error() const { return _error; }
    /// Stops serving and joins the thread; safe to call twice.
    void Stop();
    /// The bound port, 0 before Start().
    int port() const { return _port; }
    /// Where the request lines go (one call per request); stderr by default, empty to drop them.
    void SetLogSink(std::function<void(const std::string&)> sink);
    GameService& service() { return _service; }
    /// The answered requests, for the operators' console's /metrics.
    const RequestMetrics& metrics() const { return _metrics; }
    /// Serves these files for every GET outside /api and /avatar/ (the web edition's page); before Start.
    void ServeFiles(std::unique_ptr<const StaticFiles> files) { _files = std::move(files); }
    const StaticFiles* files() const { return _files.get(); }

    /// RFC 1123 form of a moment, as in HTTP's Date header ("Sun, 06 Nov 1994 08:49:37 GMT").
    static std::string HttpDate(std::int64_t ms);

    /// The answer to one POST body (scrambled as configured) and the request's "Authorization" header.
    std::string Answer(const std::string& body, const std::string& authorization, const std::string& peer);
    /// A POST body read: the request when it is one JSON object, and its action and player for the log.
    struct Prepared {
        std::optional<Json> request;
        std::string action = "-";
        std::string playerId = "-";
        /// A large body refused before it was parsed (GameService::AdmitsBody).
        bool refusedUnread = false;
        std::chrono::steady_clock::time_point started;
    };
    Prepared Prepare(const std::string& body, const std::string& peer);
    /// The answer to a prepared request, logged and scrambled as configured.
    std::string Finish(const Prepared& prepared, const std::string& authorization, const std::string& peer);
    /// Whether answering `prepared` may wait for the store (it then goes to a handler thread).
    bool Waits(const Prepared& prepared) const;
    /// Hands a request to the handler threads with `connection` suspended; the thread writes the answer
    /// into `*answer`, sets `*answered` and resumes the connection. False when the server is stopping
    /// (the caller answers itself).
    bool Defer(MHD_Connection* connection, Prepared prepared, std::string authorization, std::string peer,
               std::string* answer, bool* answered);
    /// The address of the client behind `connection`: the peer, or the client a trusted proxy names.
    std::string ClientOf(MHD_Connection* connection) const;
    ConnectionGuard* guard() { return _guard.get(); }
    /// The answer to a body over kMaxBody.
    std::string TooLargeAnswer();

    /// The "Date" header value of an answer leaving now.
    const std::string& DateNow() const;
    /// Writes one request line to the log sink (to stderr's batch when no sink was set).
    void Log(const std::string& line);

    /// How long a request line waits at most before it is written to stderr.
    static constexpr int kLogFlushMs = 50;
    /// Bytes of waiting lines that have them written at once.
    static constexpr size_t kLogBatch = 64 * 1024;

private:
    struct Deferred {
        MHD_Connection* connection = nullptr;
        Prepared prepared;
        std::string authorization;
        std::string peer;
        std::string* answer = nullptr;
        bool* answered = nullptr;
    };
    void HandlerLoop();
    /// Lets the handler threads answer what they were given, then joins them.
    void StopHandlers();
    void GuardLoop();
    unsigned EventThreads() const;

    ServerConfig _config;
    const Clock& _clock;
    bool _boardsLocal = true;  // the boards answer from memory, without waiting for Redis
    std::unique_ptr<const StaticFiles> _files;
    GameService _service;
    RequestMetrics _metrics;
    MHD_Daemon* _daemon = nullptr;
    std::mutex _stopMutex;
    std::condition_variable _stopped;
    int _port = 0;
    std::string _error;
    void WriteLogs();

    std::unique_ptr<ConnectionGuard> _guard;
    std::mutex _guardMutex;
    std::condition_variable _guardWake;
    bool _guardStopping = false;
    std::thread _guardThread;  // closes overdue connections and reports refusals

    std::mutex _handlerMutex;
    std::condition_variable _handlerWake;
    std::deque<Deferred> _deferred;
    bool _handlersClosed = false;
    std::vector<std::thread> _handlers;

    std::mutex _logMutex;
    std::function<void(const std::string&)> _logSink;
    bool _logToStderr = true;  // until SetLogSink
    std::string _logBatch;     // lines waiting for the log writer
    bool _logStopping = false;
    std::condition_variable _logWake;
    std::thread _logWriter;  // last: it stops before the members it uses go
};

}  // namespace server
