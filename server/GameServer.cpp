/*
 * Serves the game's HTTP interface on libmicrohttpd and owns the threads around it. Event threads
 * run OnRequest, which collects a body in an Exchange and passes it through Prepare and Finish. A
 * request that Waits accepts can be suspended by Defer and finished by HandlerLoop on another
 * thread, which then resumes the connection. GuardLoop closes overdue connections, and WriteLogs
 * writes batched lines to stderr. Start creates the guard and the handler threads before the
 * daemon whose callbacks use them; Stop takes them down in an order that leaves no connection
 * suspended and no callback without its guard.
 */
#include "server/GameServer.h"

#include "server/DemoAvatar.h"
#include "server/Scrambler.h"
#include "server/StaticFiles.h"
#include "server/boards/RankBoards.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace server {

namespace {

constexpr const char* kJsonType = "application/json;charset=utf-8";

// One request's body while it arrives, and its answer when a handler thread wrote it.
struct Exchange {
    // Made at a request's first OnRequest call and deleted in OnCompleted. While the connection is
    // suspended, a handler thread writes `answer` and `answered` through pointers, so the object
    // must stay in place until then.
    std::string body;
    bool tooLarge = false;
    bool answered = false;
    std::string answer;
};

std::int64_t SteadyMs() {
    // Monotonic, so a change of the system's clock neither cuts short nor stretches a connection's
    // deadline.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ConnectionGuard::Connection* TrackedOf(MHD_Connection* connection) {
    // The context is whatever OnConnection stored. It can be null, so callers check it.
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info == nullptr ? nullptr : static_cast<ConnectionGuard::Connection*>(info->socket_context);
}

// The request is in: its deadline stops until it has been answered.
void MarkAnswering(MHD_Connection* connection) {
    // Atomic because the event thread sets it while GuardLoop's thread sweeps the connections.
    if (auto* tracked = TrackedOf(connection)) tracked->answering.store(true, std::memory_order_release);
}

void FreeText(void* text) {
    // MHD calls this when the last reference to the response is gone, which may be long after
    // Reply has returned.
    delete static_cast<std::string*>(text);
}

// Queues `content` as the answer; the response takes the text over rather than copying it.
MHD_Result Reply(GameServer& server, MHD_Connection* connection, unsigned status, std::string content,
                 const char* type, const char* cacheControl = nullptr) {
    // On the heap because MHD reads the bytes after this function returns. A short string keeps
    // its characters inside the object itself, so the object must not move either.
    auto* text = new std::string(std::move(content));
    MHD_Response* response =
        MHD_create_response_from_buffer_with_free_callback_cls(text->size(), text->data(), &FreeText, text);
    if (response == nullptr) {
        delete text;
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    if (cacheControl != nullptr)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, cacheControl);
    // The only Date header: Start turns off MHD's own, so the time follows the server's Clock.
    MHD_add_response_header(response, MHD_HTTP_HEADER_DATE, server.DateNow().c_str());
    MHD_Result queued = MHD_queue_response(connection, status, response);
    // Drops this function's reference only; a queued response stays alive until MHD has sent it.
    MHD_destroy_response(response);
    return queued;
}

// Called several times for one request: once with the headers, once for each piece of the body,
// once with no data left, and again after a deferred request is resumed. `*slot` carries the
// Exchange between the calls.
MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char* /*version*/, const char* upload, size_t* uploadSize, void** slot) {
    GameServer& server = *static_cast<GameServer*>(cls);
    const bool post = std::strcmp(method, MHD_HTTP_METHOD_POST) == 0;
    auto* exchange = static_cast<Exchange*>(*slot);
    if (exchange == nullptr) {
        // Headers are in; a body announced larger than the limit is refused before any of it is read.
        if (post) {
            const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
            // A chunked body has no such header and passes here; its size is checked as it
            // arrives.
            if (length != nullptr && std::strtoull(length, nullptr, 10) > GameServer::kMaxBody) {
                MarkAnswering(connection);
                // Answered before an Exchange exists, so `*slot` stays null for OnCompleted.
                return Reply(server, connection, MHD_HTTP_OK, server.TooLargeAnswer(), kJsonType);
            }
        }
        *slot = new Exchange;
        // No answer is queued yet: returning MHD_YES asks MHD for the body, or for the final call
        // when there is none.
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        // A body of exactly kMaxBody bytes is still accepted. Setting `*uploadSize` to 0 below
        // tells MHD that the piece was consumed; otherwise it would offer the same bytes again.
        if (!exchange->tooLarge && exchange->body.size() + *uploadSize <= GameServer::kMaxBody) {
            exchange->body.append(upload, *uploadSize);
        } else {
            exchange->tooLarge = true;  // a chunked body that grew too large: the rest is read and dropped
            exchange->body.clear();
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    MarkAnswering(connection);
    if (post && std::strcmp(url, "/api") == 0) {
        // The call after a resume: the handler thread has left the finished text here, and the
        // request must not be run a second time.
        if (exchange->answered)
            return Reply(server, connection, MHD_HTTP_OK, std::move(exchange->answer), kJsonType);
        if (exchange->tooLarge)
            return Reply(server, connection, MHD_HTTP_OK, server.TooLargeAnswer(), kJsonType);
        // Points into MHD's memory for this connection, so Defer gets a copy as a string.
        const char* authorization =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
        std::string peer = server.ClientOf(connection);
        GameServer::Prepared prepared = server.Prepare(exchange->body, peer);
        if (server.Waits(prepared)) {
            // Answered on a handler thread; MHD calls again once it resumes the connection.
            if (server.Defer(connection, std::move(prepared), authorization ? authorization : "",
                             std::move(peer), &exchange->answer, &exchange->answered)) {
                // No response is queued, which MHD permits because the connection is suspended.
                // The handler may already be writing to the Exchange, so nothing here touches it
                // any more.
                return MHD_YES;
            }
        }
        return Reply(server, connection, MHD_HTTP_OK,
                     server.Finish(prepared, authorization ? authorization : "", peer), kJsonType);
    }
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 || std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0) {
        // The demo players' pictures (DemoPlayers gives them these addresses); a path that names no
        // picture is not found.
        if (std::strncmp(url, "/avatar/", 8) == 0) {
            // A path that is no picture gives id 0, and id 0 gives an empty PNG, so the one check
            // below covers both.
            const std::string png = DemoAvatar::Png(DemoAvatar::IdOfPath(url));
            if (png.empty()) return Reply(server, connection, MHD_HTTP_NOT_FOUND, "", "text/plain");
            return Reply(server, connection, MHD_HTTP_OK, png, "image/png", "max-age=86400");
        }
        // Without static files, every other GET or HEAD gets an empty 200.
        if (const StaticFiles* files = server.files())
            return MHD_Result(files->Reply(connection, url, std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0,
                                           server.DateNow()));
        return Reply(server, connection, MHD_HTTP_OK, "", "text/plain");
    }
    // Reached by a POST to any path but "/api" and by all other methods.
    return Reply(server, connection, MHD_HTTP_NOT_FOUND, "", "text/plain");
}

void OnCompleted(void* /*cls*/, MHD_Connection* connection, void** slot, MHD_RequestTerminationCode) {
    // Runs for broken-off requests too, so the Exchange is freed without an answer having been
    // sent. Null, as after an early refusal, is fine to delete.
    delete static_cast<Exchange*>(*slot);
    *slot = nullptr;
    if (auto* tracked = TrackedOf(connection)) ConnectionGuard::Answered(*tracked, SteadyMs());
}

MHD_Result OnAccept(void* cls, const sockaddr* address, socklen_t /*length*/) {
    // Asked before MHD takes the connection on; MHD_NO drops it. Without a guard, everyone is let
    // in.
    ConnectionGuard* guard = static_cast<GameServer*>(cls)->guard();
    return guard == nullptr || guard->Admit(address) ? MHD_YES : MHD_NO;
}

void OnConnection(void* cls, MHD_Connection* connection, void** context,
                  MHD_ConnectionNotificationCode code) {
    ConnectionGuard* guard = static_cast<GameServer*>(cls)->guard();
    if (guard == nullptr) return;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        // Either piece of information may be missing; the guard then gets -1 or null in its place.
        const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        const MHD_ConnectionInfo* address =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        *context =
            guard->Opened(fd ? fd->connect_fd : -1, address ? address->client_addr : nullptr, SteadyMs());
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        guard->Closed(static_cast<ConnectionGuard::Connection*>(*context));
        *context = nullptr;
    }
}

// A listening TCP socket on `host`:`port`: SO_REUSEADDR (a restart may bind while old connections linger)
// but never SO_REUSEPORT, so a port in use fails here. -1 with `error` set on failure.
int Listen(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    // Lets the host decide between IPv4 and IPv6.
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
        // Saved at once: building the message or closing the socket could change errno.
        const int code = errno;
        error = "cannot listen on " + host + ":" + service + ": " + std::strerror(code) +
                (code == EADDRINUSE ? " (is another server running on port " + service + "?)" : "");
        if (fd >= 0) close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

// With port 0 the system picks a free port, and only the bound socket tells which. Gives 0 when it
// cannot be read.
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
    // Started in the body, when all members are ready, and also when the service failed to open:
    // the destructor joins it in either case.
    _logWriter = std::thread([this] { WriteLogs(); });
    if (!_service.ok()) _error = "cannot open the database " + dbPath;
}

// `boards` has to be examined, and `config` copied, before both are moved into the service, so the
// members' declaration order matters here.
GameServer::GameServer(std::unique_ptr<Store> store, std::unique_ptr<Boards> boards,
                       const std::string& storeName, ServerConfig config, const Clock& clock)
    : _config(config),
      _clock(clock),
      _boardsLocal(dynamic_cast<RankBoards*>(boards.get()) != nullptr),
      _service(std::move(store), std::move(boards), std::move(config), clock) {
    _logWriter = std::thread([this] { WriteLogs(); });
    if (!_service.ok()) _error = "cannot open the store " + storeName + ": " + _service.error();
}

GameServer::~GameServer() {
    // Serving ends first, so that the lines logged on the way down still reach the writer. It is
    // joined only after it has written its last batch.
    Stop();
    {
        std::lock_guard lock(_logMutex);
        _logStopping = true;
    }
    _logWake.notify_one();
    _logWriter.join();
}

void GameServer::SetLogSink(std::function<void(const std::string&)> sink) {
    // From now on lines go to the sink instead of stderr; an empty sink drops them. Lines batched
    // earlier are still written to stderr.
    std::lock_guard lock(_logMutex);
    _logSink = std::move(sink);
    _logToStderr = false;
}

void GameServer::Log(const std::string& line) {
    std::lock_guard lock(_logMutex);
    if (!_logToStderr) {
        // Called under the lock, so lines reach the sink one at a time. The sink must not call Log
        // itself, as it would wait for this same lock.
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
        // Wakes when the batch is full, at the stop, or after kLogFlushMs, so a few lines on a
        // quiet server do not wait for a full batch.
        _logWake.wait_for(lock, std::chrono::milliseconds(kLogFlushMs),
                          [this] { return _logStopping || _logBatch.size() >= kLogBatch; });
        // `lines` is empty here, so the swap hands an empty buffer back to Log. Its capacity is
        // kept, and the two buffers take turns.
        lines.swap(_logBatch);
        // Read under the same lock as the swap: when it is true, every line logged before the stop
        // is in `lines` and is written before the return.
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
        // A process may raise its soft limit up to the hard one without privileges. The limit is
        // read again afterwards, so the result is the one in force even if raising it failed.
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur;
}

// Used where a body is refused before Prepare, so no action or player is known and the log line
// shows dashes. Scrambled like any other answer, as the client unscrambles them all alike.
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
    // The whole path on the calling thread, with no connection involved.
    return Finish(Prepare(body, peer), authorization, peer);
}

GameServer::Prepared GameServer::Prepare(const std::string& body, const std::string& peer) {
    Prepared prepared;
    // Taken before any work, so the time Finish records includes a wait in the handler queue.
    prepared.started = std::chrono::steady_clock::now();
    // Leaves `request` unset, as does text that is not a JSON object; Finish turns both into
    // kBadBody.
    if (body.size() > kMaxBody) return prepared;
    // A large body (a recorded game) from an address with no verifications left is not even parsed.
    if (!_service.AdmitsBody(body.size(), peer)) {
        prepared.refusedUnread = true;
        return prepared;
    }
    std::string text = _config.scramble ? scrambler::ScrambleRequest(body, _config.encryptKey) : body;
    auto request = json::Parse(text);
    if (!request || !request->is_object()) return prepared;
    // Cut to 40 bytes because the client chooses this text and it goes into every log line and the
    // metrics. The service still gets the full request.
    if (auto a = json::String(*request, "action")) prepared.action = a->substr(0, 40);
    if (auto id = json::Int(*request, "playerid")) prepared.playerId = std::to_string(*id);
    prepared.request = std::move(request);
    return prepared;
}

std::string GameServer::Finish(const Prepared& prepared, const std::string& authorization,
                               const std::string& peer) {
    GameService::Written answer;
    // Must be checked first: an unread body has no parsed request either and would otherwise be
    // answered as a bad one.
    if (prepared.refusedUnread) {
        const Json refused = GameService::RefusedBody();
        answer = {json::Write(refused), refused.value("ec", 0), std::nullopt};
    } else if (!prepared.request) {
        answer = {json::Write(Json{{"ec", ec::kBadBody}}), ec::kBadBody, std::nullopt};
    } else {
        // The service writes the JSON text itself and reports the code beside it, so the log and
        // metrics need not parse the answer.
        answer = _service.HandleWritten(*prepared.request, sessions::BearerToken(authorization), peer);
    }
    _metrics.Record(
        prepared.action, answer.ec,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - prepared.started).count());
    std::string line =
        "action=" + prepared.action + " playerid=" + prepared.playerId + " ec=" + std::to_string(answer.ec);
    if (answer.status) line += " status=" + std::to_string(*answer.status);
    Log(line);
    return _config.scramble ? scrambler::ScrambleAnswer(answer.text, _config.decryptKey)
                            : std::move(answer.text);
}

bool GameServer::Waits(const Prepared& prepared) const {
    // A request that could not be parsed needs no handler thread, whatever its action.
    return prepared.request && GameService::IsStored(prepared.action);
}

bool GameServer::Defer(MHD_Connection* connection, Prepared prepared, std::string authorization,
                       std::string peer, std::string* answer, bool* answered) {
    {
        std::lock_guard lock(_handlerMutex);
        // Suspended under the lock, so that Stop() never finds a suspended connection it did not wait for.
        if (_handlersClosed || _handlers.empty()) return false;
        // Comes before the push, and both under the lock: no handler can take the job and resume
        // the connection before it is suspended.
        MHD_suspend_connection(connection);
        _deferred.push_back(
            {connection, std::move(prepared), std::move(authorization), std::move(peer), answer, answered});
    }
    _handlerWake.notify_one();
    return true;
}

void GameServer::HandlerLoop() {
    std::unique_lock lock(_handlerMutex);
    for (;;) {
        _handlerWake.wait(lock, [this] { return _handlersClosed || !_deferred.empty(); });
        // The wait ends on closing or on work, so an empty queue here means closing. Jobs still
        // queued at that time are answered first.
        if (_deferred.empty()) return;  // closed, and nothing left to answer
        Deferred job = std::move(_deferred.front());
        _deferred.pop_front();
        // Released while the request is answered, so that other handlers and Defer can go on.
        lock.unlock();
        *job.answer = Finish(job.prepared, job.authorization, job.peer);
        *job.answered = true;
        // Last use of the connection: once resumed, an event thread may send the answer and free
        // the Exchange that `job.answer` points into.
        MHD_resume_connection(job.connection);
        lock.lock();
    }
}

std::string GameServer::ClientOf(MHD_Connection* connection) const {
    const ConnectionGuard::Connection* tracked = TrackedOf(connection);
    if (tracked == nullptr) return {};
    // Any client can write the forwarding headers, so they count only when the direct peer is one
    // of the configured proxies.
    if (!tracked->trusted) return tracked->peerText;
    return ClientAddress(tracked->peer, _guard->trusted(),
                         MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Forwarded-For"),
                         MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-Real-IP"));
}

unsigned GameServer::EventThreads() const {
    // A configured number wins over the count of cores.
    if (_config.connections.eventThreads > 0) return static_cast<unsigned>(_config.connections.eventThreads);
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // Counts the cores this process may run on, which can be fewer than the machine has. If that
    // cannot be read, one thread is used.
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    const auto count = static_cast<unsigned>(std::max(1, CPU_COUNT(&cores)));
    // Over shared boards a page waits for Redis on its event thread: several threads a core keep the
    // cores busy meanwhile.
    return _boardsLocal ? count : count * kEventThreadsPerCoreOverRedis;
}

void GameServer::GuardLoop() {
    // The interval below is 250 ms per second of deadline, kept within 50 to 1,000 ms: 2 s gives a
    // sweep every 500 ms, 10 s one every second.
    const std::int64_t deadlineSeconds = _config.connections.requestTimeoutSeconds;
    // Often enough that a connection outlives its deadline by a quarter of it at most (a second at most).
    const auto interval =
        std::chrono::milliseconds(std::clamp<std::int64_t>(deadlineSeconds * 250, 50, 1'000));
    std::unique_lock lock(_guardMutex);
    // False means the interval has passed and a sweep is due; true means Stop has asked for the
    // end.
    while (!_guardWake.wait_for(lock, interval, [this] { return _guardStopping; })) {
        // Sweeping and logging run without the lock, so Stop can set its flag at any time.
        lock.unlock();
        const size_t closed = _guard->CloseOverdue(SteadyMs());
        const ConnectionGuard::Refusals refused = _guard->TakeRefusals();
        if (closed > 0) {
            Log("connections: closed " + std::to_string(closed) + " whose request ran past the " +
                std::to_string(deadlineSeconds) + " s deadline; " + std::to_string(refused.open) + " open");
        }
        // One line per interval sums up the refusals, so a flood of connections does not become a
        // flood of log lines.
        if (refused.atCap + refused.overShare > 0) {
            std::string line = "connections: refused " + std::to_string(refused.atCap + refused.overShare) +
                               " in the last " + std::to_string(interval.count()) +
                               " ms: " + std::to_string(refused.atCap) + " at the cap of " +
                               std::to_string(_config.connections.maxConnections) + " open, " +
                               std::to_string(refused.overShare) + " over the share of " +
                               std::to_string(_config.connections.connectionsPerAddress) + " per address";
            if (refused.busiestCount > 0)
                line += " (" + std::to_string(refused.busiestCount) + " from " + refused.busiest + ")";
            line += "; " + std::to_string(refused.open) + " open";
            Log(line);
        }
        lock.lock();
    }
}

bool GameServer::Start(const std::string& host, int port) {
    if (_daemon != nullptr) {
        _error = "the server is running already";
        return false;
    }
    if (!_service.ok()) return false;  // _error names the database
    auto trusted = AddressRanges::Parse(_config.connections.trustedProxies, _error);
    if (!trusted) {
        _error = "bad trusted proxies: " + _error;
        return false;
    }
    // The socket is opened here rather than by MHD, so that a failure can be named and the bound
    // port read.
    const int fd = Listen(host, port, _error);
    if (fd < 0) return false;
    _port = BoundPort(fd);
    // Must exist before the daemon starts, as the first connection already asks it.
    _guard = std::make_unique<ConnectionGuard>(_config.connections, std::move(*trusted));
    const unsigned threads = EventThreads();
    const auto handlers = static_cast<size_t>(_config.connections.handlerThreads);
    {
        std::lock_guard lock(_handlerMutex);
        _handlersClosed = false;
        // Started before the daemon, so the first request finds them waiting. With a setting of 0
        // none exist, and Defer refuses every request.
        for (size_t i = 0; i < handlers; ++i) _handlers.emplace_back([this] { HandlerLoop(); });
    }
    // MHD's own cap sits above the guard's, which refuses first and counts what it refuses.
    const auto limit = static_cast<unsigned>(_config.connections.maxConnections) + 16 * threads;
    // Suspending has to be allowed at the start, or Defer could not use it. A colon in the host
    // marks an IPv6 address.
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_SUPPRESS_DATE_NO_CLOCK |
                           MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME |
                           (host.find(':') != std::string::npos ? MHD_USE_IPv6 : 0);
    _daemon = MHD_start_daemon(
        flags, 0, &OnAccept, this, &OnRequest, this, MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_THREAD_POOL_SIZE, threads, MHD_OPTION_CONNECTION_LIMIT, limit,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(_config.connections.idleTimeoutSeconds),
        MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this, MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, this,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_END);
    if (_daemon == nullptr) {
        close(fd);
        _port = 0;
        _error = "cannot start serving on " + host + ":" + std::to_string(port);
        StopHandlers();
        _guard.reset();
        return false;
    }
    {
        std::lock_guard lock(_guardMutex);
        // Cleared so that the server can start again after a Stop.
        _guardStopping = false;
    }
    _guardThread = std::thread([this] { GuardLoop(); });
    return true;
}

void GameServer::StopHandlers() {
    std::vector<std::thread> handlers;
    {
        std::unique_lock lock(_handlerMutex);
        _handlersClosed = true;
        // Leaves `_handlers` empty, and Defer then takes no more requests. The threads are joined
        // outside the lock, because they need it to finish their work.
        handlers.swap(_handlers);
    }
    _handlerWake.notify_all();
    for (std::thread& handler : handlers) handler.join();
}

bool GameServer::Run(const std::string& host, int port) {
    if (!Start(host, port)) return false;
    std::unique_lock lock(_stopMutex);
    // Checks the pointer rather than waiting for a signal alone, so a Stop that came before this
    // line is noticed too.
    _stopped.wait(lock, [this] { return _daemon == nullptr; });
    return true;
}

void GameServer::Stop() {
    MHD_Daemon* daemon = nullptr;
    {
        std::lock_guard lock(_stopMutex);
        daemon = _daemon;
        // Taken out under the lock, so of several calls, such as an explicit one and the
        // destructor's, just one shuts the daemon down.
        _daemon = nullptr;
    }
    if (daemon != nullptr) {
        {
            std::lock_guard lock(_guardMutex);
            _guardStopping = true;
        }
        _guardWake.notify_all();
        // This thread uses the guard, so it has to end before the guard is deleted.
        if (_guardThread.joinable()) _guardThread.join();
        // No connection may stay suspended when MHD stops: the handler threads answer and resume every
        // request they were given (none is given after this) before the daemon goes.
        StopHandlers();
        // MHD still reports closed connections from inside this call, and OnConnection passes them
        // to the guard; that is why the guard goes last.
        MHD_stop_daemon(daemon);
        _guard.reset();
    }
    _stopped.notify_all();
}

// The reference is to the calling thread's own text, needs no lock, and holds until that thread's
// next call.
const std::string& GameServer::DateNow() const {
    // The text changes once a second: each thread keeps the last one it wrote.
    thread_local std::int64_t second = -1;
    thread_local std::string text;
    const std::int64_t ms = _clock.NowMs();
    // Rounds down before 1970 as well: -1 ms gives second -1, where plain division would give 0.
    const std::int64_t now = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (now != second) {
        text = HttpDate(ms);
        second = now;
    }
    return text;
}

std::string GameServer::HttpDate(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    // Fixed English names, as HTTP requires; strftime would follow the process's locale.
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
