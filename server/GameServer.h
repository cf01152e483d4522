#pragma once
// The HTTP face of the game server, on GNU libmicrohttpd: a few event threads (epoll) serve every
// connection, so idle or slow clients hold a socket and a little memory, never a thread. Connections idle
// longer than kIdleSeconds are closed, at most kMaxConnections are open at once (more are refused at
// accept), and the listening socket is bound without SO_REUSEPORT, so a second server on the same port
// fails to start instead of sharing it. The HTTP side is in server/README.md ("Serving").
//
// The protocol side: POST /api carries one JSON object per request and per answer
// (scrambled both ways when the configuration says so); any GET answers 200 with a "Date" header, so the
// server doubles as the game's network-time host. A bad body never gives an HTTP error: it gets an answer
// whose "ec" is negative. Logs one line per request: action, player id and "ec", never open ids. The
// lines go to stderr in batches, written by a thread of their own every kLogFlushMs (sooner when
// kLogBatch bytes wait), so a request costs an append to a buffer rather than a write of its own.

#include "server/Clock.h"
#include "server/GameService.h"
#include "server/ServerConfig.h"
#include "server/StaticFiles.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct MHD_Daemon;

namespace server {

class GameServer {
public:
    /// Largest request body that is read; larger ones get "ec" -100.
    static constexpr size_t kMaxBody = 64 * 1024;
    /// Event threads; each serves its share of the connections. A request that waits for the database
    /// holds its thread for that time, so there are more than the cores.
    static constexpr unsigned kWorkers = 32;
    /// Open connections at most; more are closed as they are accepted. The process's open-file limit is
    /// raised to fit (RaiseFileLimit), else it bounds them.
    static constexpr unsigned kMaxConnections = 20'000;
    /// A connection with nothing received or sent for this long is closed.
    static constexpr unsigned kIdleSeconds = 10;
    /// Pending connections the kernel keeps for accept.
    static constexpr int kListenBacklog = 1024;
    /// Raises the soft open-file limit to the hard one (enough for kMaxConnections when allowed); the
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
    /// Serves these files for every GET outside /api and /avatar/ (the web edition's page); before Start.
    void ServeFiles(std::unique_ptr<const StaticFiles> files) { _files = std::move(files); }
    const StaticFiles* files() const { return _files.get(); }

    /// RFC 1123 form of a moment, as in HTTP's Date header ("Sun, 06 Nov 1994 08:49:37 GMT").
    static std::string HttpDate(std::int64_t ms);

    /// The answer to one POST body (scrambled as configured) and the request's "Authorization" header.
    std::string Answer(const std::string& body, const std::string& authorization, const std::string& peer);
    /// The answer to a body over kMaxBody.
    std::string TooLargeAnswer();

    /// The "Date" header value of an answer leaving now.
    std::string DateNow() const { return HttpDate(_clock.NowMs()); }
    /// Writes one request line to the log sink (to stderr's batch when no sink was set).
    void Log(const std::string& line);

    /// How long a request line waits at most before it is written to stderr.
    static constexpr int kLogFlushMs = 50;
    /// Bytes of waiting lines that have them written at once.
    static constexpr size_t kLogBatch = 64 * 1024;

private:
    ServerConfig _config;
    const Clock& _clock;
    std::unique_ptr<const StaticFiles> _files;
    GameService _service;
    MHD_Daemon* _daemon = nullptr;
    std::mutex _stopMutex;
    std::condition_variable _stopped;
    int _port = 0;
    std::string _error;
    void WriteLogs();

    std::mutex _logMutex;
    std::function<void(const std::string&)> _logSink;
    bool _logToStderr = true;  // until SetLogSink
    std::string _logBatch;     // lines waiting for the log writer
    bool _logStopping = false;
    std::condition_variable _logWake;
    std::thread _logWriter;  // last: it stops before the members it uses go
};

}  // namespace server
