#pragma once
// The operators' console: a second HTTP listener of the game server, on loopback unless told otherwise,
// that never answers game actions (and the game listener never serves the console). Operators sign in
// with a name and password (OperatorPassword), hold a session cookie (HttpOnly, SameSite=Strict) and
// send the session's CSRF token with every change. Viewers look; reviewers also approve and reject
// withdrawals waiting in review. Every change is written to the audit log in the same transaction.
//
// Pages: /signin, /signout, / (today at a glance), /review (the queue), /fraud (clusters that look
// scripted, banned together with /fraud/ban), /config (the difficulty table, tiers and weekly brackets,
// changed by reviewers), /audit (the log); for monitoring
// /metrics (Prometheus text), /healthz (the process answers) and /readyz (the store answers), which need
// no session and show no player's data.

#include "server/Clock.h"
#include "server/admin/ConsoleSessions.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct MHD_Daemon;

namespace server {
class GameService;
class RequestMetrics;
}  // namespace server

namespace server::admin {

class ConsoleServer {
public:
    /// Largest request body read; larger ones are refused.
    static constexpr size_t kMaxBody = 64 * 1024;
    /// Connections at most, and from one address at most.
    static constexpr unsigned kMaxConnections = 32;
    static constexpr unsigned kMaxConnectionsPerAddress = 8;
    /// The session cookie's name.
    static constexpr const char* kCookie = "hc_console";

    struct Request {
        std::string method, path;
        std::map<std::string, std::string> query;  ///< the address's query arguments
        std::string cookie;                        ///< the Cookie header
        std::string contentType, body;
        std::string peer;  ///< the client's address
    };
    struct Reply {
        unsigned status = 200;
        std::string contentType = "text/html; charset=utf-8";
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    /// Serves the console of `service` (its store) and of the game listener's `metrics` (may be null).
    /// Both and `clock` must outlive it. With `allowRemote` false, requests from any address but loopback
    /// are refused even when the listener is bound wider.
    ConsoleServer(GameService& service, const RequestMetrics* metrics, const Clock& clock,
                  bool allowRemote = false);
    ~ConsoleServer();
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;

    /// Binds `host`:`port` (0 picks a free port; an IPv4 address) and serves on threads of its own.
    bool Start(const std::string& host, int port);
    void Stop();
    int port() const { return _port; }
    const std::string& error() const { return _error; }

    /// Answers one request; the listener's threads call it, tests may too.
    Reply Handle(const Request& request);

private:
    Reply SignIn(const Request& request);
    Reply Overview(const ConsoleSession& session, const std::string& notice, bool error);
    Reply Review(const ConsoleSession& session, const std::string& notice, bool error);
    Reply Audit(const ConsoleSession& session);
    Reply Decide(const ConsoleSession& session, const Request& request, bool approve);
    Reply Players(const ConsoleSession& session, const Request& request);
    Reply Player(const ConsoleSession& session, const Request& request);
    Reply Ban(const ConsoleSession& session, const Request& request, bool ban);
    Reply Fraud(const ConsoleSession& session, const Request& request);
    Reply BanCluster(const ConsoleSession& session, const Request& request);
    Reply Config(const ConsoleSession& session, const Request& request, const std::string& draft,
                 const std::string& error);
    Reply ChangeConfig(const ConsoleSession& session, const Request& request);
    Reply Metrics();
    /// The session the request's cookie names, or nullopt.
    std::optional<ConsoleSession> SessionOf(const Request& request);
    std::string FormatTime(std::int64_t ms) const;

    GameService& _service;
    const RequestMetrics* _metrics;
    const Clock& _clock;
    bool _allowRemote;
    ConsoleSessions _sessions;
    SignInThrottle _throttle;
    MHD_Daemon* _daemon = nullptr;
    int _port = 0;
    std::string _error;
};

/// The members of an application/x-www-form-urlencoded body (later repeats of a name are ignored).
std::map<std::string, std::string> ParseForm(std::string_view body);
/// The value of the cookie `name` in a Cookie header, or "".
std::string CookieValue(std::string_view header, std::string_view name);
/// Whether `address` (text) is a loopback address.
bool IsLoopback(std::string_view address);

}  // namespace server::admin
