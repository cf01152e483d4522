#pragma once
// The HTTP face of the game server. POST /api carries one JSON object per request and per answer
// (scrambled both ways when the configuration says so); any GET answers 200 with a "Date" header, so the
// server doubles as the game's network-time host. A bad body never gives an HTTP error: it gets an answer
// whose "ec" is negative. Logs one line per request: action, player id and "ec", never open ids.

#include "server/Clock.h"
#include "server/GameService.h"
#include "server/ServerConfig.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace server {

class GameServer {
public:
    /// Largest request body that is read; larger ones get "ec" -100.
    static constexpr size_t kMaxBody = 64 * 1024;
    /// Worker threads answering requests.
    static constexpr size_t kWorkers = 32;
    /// Requests one keep-alive connection may carry before the server closes it.
    static constexpr size_t kKeepAliveRequests = 100'000;

    /// `clock` must outlive the server.
    GameServer(const std::string& dbPath, ServerConfig config, const Clock& clock);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    /// Binds `host`:`port` (0 picks a free port) and serves on a thread of its own; false when the
    /// database did not open or the address cannot be bound.
    bool Start(const std::string& host, int port);
    /// Serves on the calling thread until Stop(); false as Start().
    bool Run(const std::string& host, int port);
    /// Stops serving and joins the thread; safe to call twice.
    void Stop();
    /// The bound port, 0 before Start().
    int port() const { return _port; }
    /// Where the request lines go (one call per request); stderr by default, empty to drop them.
    void SetLogSink(std::function<void(const std::string&)> sink);
    GameService& service() { return _service; }

    /// RFC 1123 form of a moment, as in HTTP's Date header ("Sun, 06 Nov 1994 08:49:37 GMT").
    static std::string HttpDate(std::int64_t ms);

private:
    bool Bind(const std::string& host, int port);
    std::string Answer(const std::string& body, const std::string& authorization);

    ServerConfig _config;
    const Clock& _clock;
    GameService _service;
    std::unique_ptr<httplib::Server> _http;
    std::thread _thread;
    int _port = 0;
    std::function<void(const std::string&)> _logSink;
};

}  // namespace server
