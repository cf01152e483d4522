#include "server/GameServer.h"

#include "server/DemoAvatar.h"
#include "server/Scrambler.h"
#include "server/StaticFiles.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace server {

namespace {

constexpr const char* kJsonType = "application/json;charset=utf-8";

// One request's body while it arrives.
struct Exchange {
    std::string body;
    bool tooLarge = false;
};

// The connection's client address as text ("" when the connection cannot say).
std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return text;
}

MHD_Result Reply(GameServer& server, MHD_Connection* connection, unsigned status, const std::string& content,
                 const char* type, const char* cacheControl = nullptr) {
    MHD_Response* response = MHD_create_response_from_buffer(
        content.size(), const_cast<char*>(content.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    if (cacheControl != nullptr)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheControl);
    MHD_add_response_header(response, MHD_HTTP_HEADER_DATE, server.DateNow().c_str());
    MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char* /*version*/, const char* upload, size_t* uploadSize, void** slot) {
    GameServer& server = *static_cast<GameServer*>(cls);
    const bool post = std::strcmp(method, MHD_HTTP_METHOD_POST) == 0;
    auto* exchange = static_cast<Exchange*>(*slot);
    if (exchange == nullptr) {
        // Headers are in; a body announced larger than the limit is refused before any of it is read.
        if (post) {
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
            if (length != nullptr && std::strtoull(length, nullptr, 10) > GameServer::kMaxBody) {
                return Reply(server, connection, MHD_HTTP_OK, server.TooLargeAnswer(), kJsonType);
            }
        }
        *slot = new Exchange;
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        if (!exchange->tooLarge && exchange->body.size() + *uploadSize <= GameServer::kMaxBody) {
            exchange->body.append(upload, *uploadSize);
        } else {
            exchange->tooLarge = true;  // a chunked body that grew too large: the rest is read and dropped
            exchange->body.clear();
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    if (post && std::strcmp(url, "/api") == 0) {
        if (exchange->tooLarge)
            return Reply(server, connection, MHD_HTTP_OK, server.TooLargeAnswer(), kJsonType);
        const char* authorization =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
        return Reply(
            server, connection, MHD_HTTP_OK,
            server.Answer(exchange->body, authorization ? authorization : "", PeerAddress(connection)),
            kJsonType);
    }
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 || std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0) {
        // The demo players' pictures (DemoPlayers gives them these addresses); a path that names no
        // picture is not found.
        if (std::strncmp(url, "/avatar/", 8) == 0) {
            const std::string png = DemoAvatar::Png(DemoAvatar::IdOfPath(url));
            if (png.empty()) return Reply(server, connection, MHD_HTTP_NOT_FOUND, "", "text/plain");
            return Reply(server, connection, MHD_HTTP_OK, png, "image/png", "max-age=86400");
        }
        if (const StaticFiles* files = server.files())
            return MHD_Result(files->Reply(connection, url, std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0,
                                           server.DateNow()));
        return Reply(server, connection, MHD_HTTP_OK, "", "text/plain");
    }
    return Reply(server, connection, MHD_HTTP_NOT_FOUND, "", "text/plain");
}

void OnCompleted(void* /*cls*/, MHD_Connection* /*connection*/, void** slot, MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*slot);
    *slot = nullptr;
}

// A listening TCP socket on `host`:`port`: SO_REUSEADDR (a restart may bind while old connections linger)
// but never SO_REUSEPORT, so a port in use fails here. -1 with `error` set on failure.
int Listen(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0 || found == nullptr) {
        error = "cannot listen on " + host + ":" + service + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    int yes = 1;
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, GameServer::kListenBacklog) != 0) {
        const int code = errno;
        error = "cannot listen on " + host + ":" + service + ": " + std::strerror(code) +
                (code == EADDRINUSE ? " (is another server running on port " + service + "?)" : "");
        if (fd >= 0) close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

int BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

}  // namespace

GameServer::GameServer(const std::string& dbPath, ServerConfig config, const Clock& clock)
    : _config(config), _clock(clock), _service(dbPath, std::move(config), clock) {
    _logWriter = std::thread([this] { WriteLogs(); });
    if (!_service.ok()) _error = "cannot open the database " + dbPath;
}

GameServer::GameServer(std::unique_ptr<Store> store, std::unique_ptr<Boards> boards,
                       const std::string& storeName, ServerConfig config, const Clock& clock)
    : _config(config),
      _clock(clock),
      _service(std::move(store), std::move(boards), std::move(config), clock) {
    _logWriter = std::thread([this] { WriteLogs(); });
    if (!_service.ok()) _error = "cannot open the store " + storeName + ": " + _service.error();
}

GameServer::~GameServer() {
    Stop();
    {
        std::lock_guard lock(_logMutex);
        _logStopping = true;
    }
    _logWake.notify_one();
    _logWriter.join();
}

void GameServer::SetLogSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(_logMutex);
    _logSink = std::move(sink);
    _logToStderr = false;
}

void GameServer::Log(const std::string& line) {
    std::lock_guard lock(_logMutex);
    if (!_logToStderr) {
        if (_logSink) _logSink(line);
        return;
    }
    _logBatch += line;
    _logBatch += '\n';
    if (_logBatch.size() >= kLogBatch) _logWake.notify_one();
}

void GameServer::WriteLogs() {
    std::string lines;
    std::unique_lock lock(_logMutex);
    for (;;) {
        _logWake.wait_for(lock, std::chrono::milliseconds(kLogFlushMs),
                          [this] { return _logStopping || _logBatch.size() >= kLogBatch; });
        lines.swap(_logBatch);
        const bool stopping = _logStopping;
        lock.unlock();
        if (!lines.empty()) {
            std::fwrite(lines.data(), 1, lines.size(), stderr);
            std::fflush(stderr);
            lines.clear();
        }
        if (stopping) return;
        lock.lock();
    }
}

std::uint64_t GameServer::RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

std::string GameServer::TooLargeAnswer() {
    Json answer = Json::object();
    answer["ec"] = ec::kBadBody;
    std::string text = json::Write(answer);
    if (_config.scramble) text = scrambler::ScrambleAnswer(text, _config.decryptKey);
    Log("action=- playerid=- ec=-100 (body too large)");
    return text;
}

std::string GameServer::Answer(const std::string& body, const std::string& authorization,
                               const std::string& peer) {
    GameService::Written answer;
    std::string action = "-", playerId = "-";
    auto refuse = [&] { answer = {json::Write(Json{{"ec", ec::kBadBody}}), ec::kBadBody, std::nullopt}; };
    if (body.size() > kMaxBody) {
        refuse();
    } else {
        std::string text = _config.scramble ? scrambler::ScrambleRequest(body, _config.encryptKey) : body;
        auto request = json::Parse(text);
        if (!request || !request->is_object()) {
            refuse();
        } else {
            if (auto a = json::String(*request, "action")) action = a->substr(0, 40);
            if (auto id = json::Int(*request, "playerid")) playerId = std::to_string(*id);
            answer = _service.HandleWritten(*request, sessions::BearerToken(authorization), peer);
        }
    }
    std::string line = "action=" + action + " playerid=" + playerId + " ec=" + std::to_string(answer.ec);
    if (answer.status) line += " status=" + std::to_string(*answer.status);
    Log(line);
    return _config.scramble ? scrambler::ScrambleAnswer(answer.text, _config.decryptKey)
                            : std::move(answer.text);
}

bool GameServer::Start(const std::string& host, int port) {
    if (_daemon != nullptr) {
        _error = "the server is running already";
        return false;
    }
    if (!_service.ok()) return false;  // _error names the database
    const int fd = Listen(host, port, _error);
    if (fd < 0) return false;
    _port = BoundPort(fd);
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_SUPPRESS_DATE_NO_CLOCK |
                           MHD_USE_TURBO | (host.find(':') != std::string::npos ? MHD_USE_IPv6 : 0);
    _daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_LISTEN_SOCKET, fd,
                               MHD_OPTION_THREAD_POOL_SIZE, kWorkers, MHD_OPTION_CONNECTION_LIMIT,
                               kMaxConnections, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
                               MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this, MHD_OPTION_END);
    if (_daemon == nullptr) {
        close(fd);
        _port = 0;
        _error = "cannot start serving on " + host + ":" + std::to_string(port);
        return false;
    }
    return true;
}

bool GameServer::Run(const std::string& host, int port) {
    if (!Start(host, port)) return false;
    std::unique_lock lock(_stopMutex);
    _stopped.wait(lock, [this] { return _daemon == nullptr; });
    return true;
}

void GameServer::Stop() {
    MHD_Daemon* daemon = nullptr;
    {
        std::lock_guard lock(_stopMutex);
        daemon = _daemon;
        _daemon = nullptr;
    }
    if (daemon != nullptr) MHD_stop_daemon(daemon);
    _stopped.notify_all();
}

std::string GameServer::HttpDate(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                  parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                  parts.tm_sec);
    return text;
}

}  // namespace server
