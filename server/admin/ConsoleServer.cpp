/*
 * Serves the operators' console over HTTP with libmicrohttpd. Connection threads call OnRequest,
 * which gathers a body across calls, builds a plain Request for ConsoleServer::Handle and passes
 * the Reply to Send. Handle checks in a fixed order: peer, method, paths needing no session, known
 * path, session, form token, role. Page methods then read or change the store inside
 * GameService::RunConsoleTask, copy results out and build the HTML after the task. Bans and
 * withdrawal decisions write their audit entry in the same task as the change and answer with a
 * redirect. Sessions and the sign-in throttle are shared by all requests.
 */
#include "server/admin/ConsoleServer.h"

#include "server/FraudSignals.h"
#include "server/GameService.h"
#include "server/RequestMetrics.h"
#include "server/admin/ConsolePages.h"
#include "server/admin/OperatorPassword.h"

#include <microhttpd.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace server::admin {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// Checked against when the name is unknown, so that a wrong name costs as long as a wrong password.
const std::string& DummyHash() {
    // Hashed once, on first use, and kept for the life of the process. C++ makes this
    // initialization run once even when several connection threads arrive together.
    static const std::string hash = HashPassword("no operator has this password").value_or("");
    return hash;
}

// Returns -1 for a character that is no hex digit, which Decode uses to tell a real escape from a
// stray percent sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: "%41+b" becomes "A b". A percent sign without two hex digits after it, as
// in "%4" or "%zz", is kept as it stands, so malformed input never fails and never reads past the
// end.
std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // For "%2B" this is 2 * 16 + 11 = 43, a plus sign. Skipping both digits afterwards
            // means the decoded plus is not looked at again and turned into a space.
            out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The sizes must match before sodium_memcmp, which reads the same number of bytes from both and
// takes a time that does not depend on where they differ. Empty tokens never match, so a form
// without the field is refused.
bool SameToken(const std::string& a, const std::string& b) {
    return !a.empty() && a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Status 303 makes the browser fetch the target with GET even after a POST, so reloading the page
// that follows a change does not send the form again.
ConsoleServer::Reply Redirect(const std::string& to) {
    ConsoleServer::Reply reply;
    reply.status = 303;
    reply.headers.emplace_back("Location", to);
    return reply;
}

ConsoleServer::Reply Plain(unsigned status, std::string body) {
    ConsoleServer::Reply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = std::move(body);
    return reply;
}

// Accepts plain decimal digits only: an absent or empty field, a sign or a space gives nullopt,
// while "007" gives 7. The limit of 18 digits keeps the largest value, 999,999,999,999,999,999,
// below the int64 maximum of about 9.22e18, so the loop cannot overflow.
std::optional<std::int64_t> NumberOf(const std::map<std::string, std::string>& form, const char* name) {
    auto found = form.find(name);
    if (found == form.end() || found->second.empty() || found->second.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : found->second) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// One request's body while it arrives.
struct Exchange {
    std::string body;
    bool tooLarge = false;
};

// Called by libmicrohttpd once for each query argument, with the request's query map as cls. The
// first of several equal names wins, and a name without a value is kept as empty text. Past 32
// names the rest are ignored while the iteration carries on.
MHD_Result Collect(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& query = *static_cast<std::map<std::string, std::string>*>(cls);
    if (query.size() < 32 && key != nullptr) query.emplace(key, value ? value : "");
    return MHD_YES;
}

// Gives the client's address in numeric form, or empty text when the library has none or the
// family is neither IPv4 nor IPv6. IsLoopback is false for empty text, so a loopback-only console
// refuses such a request.
std::string Peer(MHD_Connection* connection) {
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

MHD_Result Send(MHD_Connection* connection, const ConsoleServer::Reply& reply) {
    // The library must copy the body: the Reply belongs to the caller and is usually a temporary,
    // gone before the bytes have left the socket.
    MHD_Response* response = MHD_create_response_from_buffer(
        reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "X-Frame-Options", "DENY");
    MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
    // The pages need only inline styles, images from this host and forms posting back to it. A
    // page that gained a script or an outside resource would be blocked by the browser until this
    // policy allowed it.
    MHD_add_response_header(
        response, "Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self'; "
        "frame-ancestors 'none'");
    for (const auto& [name, value] : reply.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
    // Drops only this function's own reference. The queued response holds another until it has
    // been sent, so the release belongs here whether or not queuing worked.
    MHD_destroy_response(response);
    return queued;
}

// The library calls this several times for one request: first with the headers alone, then once
// for each piece of the body, and last with an upload size of zero. The Exchange kept in the slot
// carries the state between those calls, and a response is queued only in the last one.
MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                     const char* /*version*/, const char* upload, size_t* uploadSize, void** slot) {
    auto& console = *static_cast<ConsoleServer*>(cls);
    auto* exchange = static_cast<Exchange*>(*slot);
    if (exchange == nullptr) {
        *slot = new Exchange;
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        // The size is checked before appending, so the buffer never grows beyond kMaxBody. A body
        // of exactly that size still passes.
        if (exchange->body.size() + *uploadSize <= ConsoleServer::kMaxBody) {
            exchange->body.append(upload, *uploadSize);
        } else {
            // The flag stays set for the rest of the request. Later pieces may be small enough to
            // fit the emptied buffer again, but the last call looks at the flag first and answers
            // 413.
            exchange->tooLarge = true;
            exchange->body.clear();
        }
        *uploadSize = 0;
        // The zero written to the upload size tells the library that the whole piece was consumed.
        // Otherwise it would offer the same bytes again.
        return MHD_YES;
    }
    if (exchange->tooLarge) return Send(connection, Plain(413, "too large\n"));
    ConsoleServer::Request request;
    request.method = method;
    request.path = url;
    request.peer = Peer(connection);
    request.body = std::move(exchange->body);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, Collect, &request.query);
    if (const char* cookie = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_COOKIE))
        request.cookie = cookie;
    if (const char* type =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE))
        request.contentType = type;
    return Send(connection, console.Handle(request));
}

// Runs when a request ends, whether it was answered or broken off, and is the one place an
// Exchange is freed. Clearing the slot keeps a stale pointer from being taken for a live exchange.
void OnCompleted(void*, MHD_Connection*, void** slot, MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*slot);
    *slot = nullptr;
}

}  // namespace

// Splits on the separators before decoding, so an encoded one stays inside its value:
// "a=1&b=x%26y&a=2" gives a = "1" and b = "x&y". The first of several equal names wins, a pair
// without an equals sign is dropped, and parsing stops at 32 names.
std::map<std::string, std::string> ParseForm(std::string_view body) {
    std::map<std::string, std::string> form;
    while (!body.empty() && form.size() < 32) {
        const size_t end = body.find('&');
        const std::string_view pair = body.substr(0, end);
        const size_t equals = pair.find('=');
        if (equals != std::string_view::npos)
            form.emplace(Decode(pair.substr(0, equals)), Decode(pair.substr(equals + 1)));
        if (end == std::string_view::npos) break;
        body.remove_prefix(end + 1);
    }
    return form;
}

// Returns the first cookie whose whole name matches, with its value undecoded, or empty text when
// there is none. With name "b" and header "ab=1; b=2", the first pair fails because names are
// compared in full, and the result is "2".
std::string CookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        while (!header.empty() && (header.front() == ' ' || header.front() == ';')) header.remove_prefix(1);
        const size_t end = header.find(';');
        const std::string_view pair = header.substr(0, end);
        const size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == name)
            return std::string(pair.substr(equals + 1));
        if (end == std::string_view::npos) break;
        // The semicolon itself is left at the front for the skipping loop above to remove together
        // with the space after it.
        header.remove_prefix(end);
    }
    return {};
}

bool IsLoopback(std::string_view address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

ConsoleServer::ConsoleServer(GameService& service, const RequestMetrics* metrics, const Clock& clock,
                             bool allowRemote)
    : _service(service), _metrics(metrics), _clock(clock), _allowRemote(allowRemote) {}

// The connection threads hold a pointer to this object, so the daemon has to be stopped before the
// members they use are destroyed.
ConsoleServer::~ConsoleServer() {
    Stop();
}

// Returns false with the reason in _error when the daemon runs already, the host is not a numeric
// IPv4 address, or the daemon cannot start. After a failed start _daemon is null, so Start may be
// called again.
bool ConsoleServer::Start(const std::string& host, int port) {
    if (_daemon != nullptr) {
        _error = "the console is running already";
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // inet_pton reads only dotted numbers and looks up no names, so this one name is translated by
    // hand.
    const std::string ip = host == "localhost" ? "127.0.0.1" : host;
    if (inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) {
        _error = "the console's address " + host + " is no IPv4 address";
        return false;
    }
    // Each connection gets its own thread, so Handle can run several times at once on this object,
    // and whatever it shares between requests must bear that. The option list is variadic: each
    // option needs a value of exactly the type the library expects, and MHD_OPTION_END must close
    // it.
    _daemon = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_ERROR_LOG, 0, nullptr,
        nullptr, &OnRequest, this, MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&address),
        MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        kMaxConnectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT, 30u, MHD_OPTION_NOTIFY_COMPLETED,
        &OnCompleted, nullptr, MHD_OPTION_END);
    if (_daemon == nullptr) {
        _error =
            "cannot serve the console on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        return false;
    }
    // Asks for the port actually bound, which differs from the requested one when port 0 lets the
    // system choose.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(_daemon, MHD_DAEMON_INFO_BIND_PORT);
    _port = info ? info->port : port;
    return true;
}

void ConsoleServer::Stop() {
    if (_daemon == nullptr) return;
    // Waits for the daemon's threads to finish, so no request is still using this object
    // afterwards. The null pointer then makes a second Stop do nothing and allows a new Start.
    MHD_stop_daemon(_daemon);
    _daemon = nullptr;
}

std::string ConsoleServer::FormatTime(std::int64_t ms) const {
    return _service.FormatTime(ms);
}

// A cookie value that is not 64 characters long, including a missing cookie, is turned away
// without a lookup. The current time is passed in so that the session table can judge expiry by
// the server's clock.
std::optional<ConsoleSession> ConsoleServer::SessionOf(const Request& request) {
    const std::string token = CookieValue(request.cookie, kCookie);
    if (token.size() != 64) return std::nullopt;
    return _sessions.Find(token, _clock.NowMs());
}

// Answers one request without touching the library's types. Everything besides POST that passes
// the method check, HEAD included, is handled as a read. The role checks for changes stand here
// and not in Decide, Ban, BanCluster or ChangeConfig, so a new caller of those must make the check
// itself.
ConsoleServer::Reply ConsoleServer::Handle(const Request& request) {
    if (!_allowRemote && !IsLoopback(request.peer))
        return Plain(403, "the console answers on loopback only\n");
    const bool post = request.method == "POST";
    if (!post && request.method != "GET" && request.method != "HEAD")
        return Plain(405, "method not allowed\n");
    if (request.path == "/healthz") return Plain(200, "ok\n");
    if (request.path == "/readyz") {
        // Reads a single audit row merely to prove that the store answers. The service's own state
        // is asked first, and when that is bad the store is not tried.
        const bool ready = _service.ok() && _service.RunConsoleTask([](WriteContext& w) {
            w.store.ListAudit(1);
            return true;
        });
        return ready ? Plain(200, "ready\n") : Plain(503, "the store does not answer\n");
    }
    if (request.path == "/metrics") return Metrics();
    if (request.path == "/signin") {
        if (post) return SignIn(request);
        Reply reply;
        reply.body = SignInPage("");
        return reply;
    }
    // Paths outside this list get 404 before the session is looked at. A new page needs both an
    // entry here and a branch below; a listed path asked for with the wrong method, such as a GET
    // of "/review/approve", falls through to the final 404.
    static const char* const kPages[] = {"/",        "/review",  "/review/approve", "/review/reject",
                                         "/players", "/player",  "/player/ban",     "/player/unban",
                                         "/audit",   "/signout", "/fraud",          "/fraud/ban",
                                         "/config"};
    if (std::find(std::begin(kPages), std::end(kPages), request.path) == std::end(kPages))
        return Plain(404, "not found\n");
    std::optional<ConsoleSession> session = SessionOf(request);
    // A read can go to the sign-in page and be repeated later, but redirecting a POST would
    // silently lose its form, so that gets a plain refusal.
    if (!session) return post ? Plain(403, "sign in first\n") : Redirect("/signin");
    std::map<std::string, std::string> form;
    if (post) {
        form = ParseForm(request.body);
        // Every change carries the session's own token: a page of another site cannot make one.
        if (!SameToken(form["csrf"], session->csrf))
            return Plain(403, "the form's token does not match the session\n");
    }
    if (request.path == "/signout" && post) {
        // Ending the session on the server makes the token useless even if the browser keeps it.
        // The clearing cookie must have the same name and path as the one set in SignIn, or the
        // browser would treat it as a different cookie.
        _sessions.Close(session->token);
        Reply reply = Redirect("/signin");
        reply.headers.emplace_back("Set-Cookie",
                                   std::string(kCookie) + "=; Max-Age=0; Path=/; HttpOnly; SameSite=Strict");
        return reply;
    }
    if (request.path == "/" && !post) return Overview(*session, "", false);
    if (request.path == "/review" && !post) {
        auto notice = request.query.find("notice");
        auto failed = request.query.find("error");
        // An error takes precedence over a notice when the address carries both. Either is cut to
        // 200 bytes before it is shown.
        if (failed != request.query.end()) return Review(*session, failed->second.substr(0, 200), true);
        return Review(*session, notice == request.query.end() ? "" : notice->second.substr(0, 200), false);
    }
    if (request.path == "/audit" && !post) return Audit(*session);
    if (request.path == "/players" && !post) return Players(*session, request);
    if (request.path == "/player" && !post) return Player(*session, request);
    if (request.path == "/fraud" && !post) return Fraud(*session, request);
    if (request.path == "/config" && !post) return Config(*session, request, "", "");
    if (request.path == "/config" && post) {
        if (!session->reviewer()) return Plain(403, "only reviewers change the configuration\n");
        return ChangeConfig(*session, request);
    }
    if (request.path == "/fraud/ban" && post) {
        if (!session->reviewer()) return Plain(403, "only reviewers ban or unban players\n");
        return BanCluster(*session, request);
    }
    if ((request.path == "/player/ban" || request.path == "/player/unban") && post) {
        if (!session->reviewer()) return Plain(403, "only reviewers ban or unban players\n");
        return Ban(*session, request, request.path == "/player/ban");
    }
    if ((request.path == "/review/approve" || request.path == "/review/reject") && post) {
        if (!session->reviewer()) return Plain(403, "only reviewers approve or reject withdrawals\n");
        return Decide(*session, request, request.path == "/review/approve");
    }
    return Plain(404, "not found\n");
}

// Checks the throttle before loading the operator or hashing, so a blocked attempt costs neither.
// Failures count against both the account and the peer's address, and the longer of the two waits
// applies.
ConsoleServer::Reply ConsoleServer::SignIn(const Request& request) {
    std::map<std::string, std::string> form = ParseForm(request.body);
    // The cut bounds the throttle key and the name looked up, whatever length was posted.
    const std::string name = form["name"].substr(0, 64);
    const std::string& password = form["password"];
    const std::int64_t now = _clock.NowMs();
    const std::string accountKey = "account:" + name, addressKey = "address:" + request.peer;
    Reply reply;
    const std::int64_t waitMs =
        std::max(_throttle.WaitMs(accountKey, now), _throttle.WaitMs(addressKey, now));
    if (waitMs > 0) {
        reply.status = 429;
        // Rounds up to whole seconds, since rounding down would invite a retry that is still too
        // early: a wait of 1,500 ms gives (1,500 + 999) / 1000 = 2.
        reply.headers.emplace_back("Retry-After", std::to_string((waitMs + 999) / 1000));
        reply.body = SignInPage("尝试次数过多，请 " + std::to_string((waitMs + 999) / 1000) + " 秒后再试");
        return reply;
    }
    std::optional<OperatorRow> found;
    _service.RunConsoleTask([&](WriteContext& w) {
        found = w.store.LoadOperator(name);
        return true;
    });
    bool matches = false;
    if (found) {
        matches = CheckPassword(found->passwordHash, password);
    } else {
        CheckPassword(DummyHash(), password);  // an unknown name takes as long as a wrong password
    }
    if (!matches) {
        _throttle.Failed(accountKey, now);
        _throttle.Failed(addressKey, now);
        reply.status = 403;
        reply.body = SignInPage("用户名或密码错误");
        return reply;
    }
    _throttle.Succeeded(accountKey);
    _throttle.Succeeded(addressKey);
    // Name and role come from the stored row and not from the form. The role is fixed in the
    // session at this point, and Handle's reviewer checks read it from there.
    const ConsoleSession session = _sessions.Open(found->name, found->role, now);
    _service.RunConsoleTask([&](WriteContext& w) {
        w.store.AppendAudit(
            {0, now, session.operatorName, "signin", "address " + request.peer, "", session.role});
        return true;
    });
    reply = Redirect("/");
    // Max-Age takes seconds, hence the division. HttpOnly hides the token from scripts, and
    // SameSite=Strict keeps the browser from sending it with requests that start on another site.
    reply.headers.emplace_back("Set-Cookie", std::string(kCookie) + "=" + session.token + "; Max-Age=" +
                                                 std::to_string(ConsoleSessions::kLifeMs / 1000) +
                                                 "; Path=/; HttpOnly; SameSite=Strict");
    return reply;
}

ConsoleServer::Reply ConsoleServer::Overview(const ConsoleSession& session, const std::string& notice,
                                             bool error) {
    // The qualifier is needed because inside the class the plain name means this member function
    // and not the struct.
    admin::Overview overview;
    std::vector<ReviewItem> waiting;
    const std::int64_t now = _clock.NowMs();
    const std::int64_t day = _service.DayOf(now);
    const std::int64_t weekFirstDay = _service.DayOf(_service.WeekEndMs(_service.WeekOf(now))) - 7;
    // The server's midnight today: whole days back from the end of the week.
    const std::int64_t weekEndMs = _service.WeekEndMs(_service.WeekOf(now));
    // Rounds the time left in the week up to whole days and steps back by that much. With 2.5 days
    // left it goes back 3 days from the week's end, to half a day before now; at exactly midnight
    // with 2 days left it gives now itself. The result holds as long as the days up to the week's
    // end are 24 hours long.
    const std::int64_t dayStartMs = weekEndMs - (weekEndMs - now + kDayMs - 1) / kDayMs * kDayMs;
    _service.RunConsoleTask([&](WriteContext& w) {
        waiting = w.store.ListReview(10'000);
        overview.today = w.store.Today(day, weekFirstDay, dayStartMs, dayStartMs + kDayMs);
        return true;
    });
    overview.waiting = std::int64_t(waiting.size());
    // Takes the first row as the oldest, so it relies on ListReview returning the longest-waiting
    // withdrawal first. Metrics relies on the same order.
    if (!waiting.empty()) overview.oldestWaitMs = now - waiting.front().insertMs;
    for (const WithdrawTier& tier : _service.LiveTiers())
        overview.tiers.push_back({tier.id, tier.cash, tier.dailyAmountLimit});
    if (_metrics) overview.requests = _metrics->Summary();
    Reply reply;
    reply.body = Page({session.operatorName, session.role, session.csrf, notice, error}, "今日概况",
                      OverviewBody(overview));
    return reply;
}

ConsoleServer::Reply ConsoleServer::Review(const ConsoleSession& session, const std::string& notice,
                                           bool error) {
    std::vector<ReviewItem> items;
    // A failed read leaves the list empty. The failure text then replaces the notice, so that an
    // empty table is not mistaken for an empty queue.
    const bool read = _service.RunConsoleTask([&](WriteContext& w) {
        items = w.store.ListReview(500);
        return true;
    });
    Reply reply;
    reply.body =
        Page({session.operatorName, session.role, session.csrf, read ? notice : "读取失败", error || !read},
             "提现审核",
             ReviewBody(items, _clock.NowMs(), session.reviewer(), session.csrf,
                        [this](std::int64_t ms) { return FormatTime(ms); }));
    return reply;
}

ConsoleServer::Reply ConsoleServer::Audit(const ConsoleSession& session) {
    std::vector<AuditEntry> entries;
    _service.RunConsoleTask([&](WriteContext& w) {
        entries = w.store.ListAudit(500);
        return true;
    });
    Reply reply;
    reply.body = Page({session.operatorName, session.role, session.csrf, "", false}, "操作日志",
                      AuditBody(entries, [this](std::int64_t ms) { return FormatTime(ms); }));
    return reply;
}

// Tells two failures apart: ran is false when the store task failed, done is false when the order
// was not in review, for example because another reviewer decided it first. Only a decision that
// took effect is written to the audit log.
ConsoleServer::Reply ConsoleServer::Decide(const ConsoleSession& session, const Request& request,
                                           bool approve) {
    std::map<std::string, std::string> form = ParseForm(request.body);
    const std::optional<std::int64_t> order = NumberOf(form, "order");
    std::string reason = form["reason"];
    if (!order) return Redirect("/review?error=no+such+order");
    // Only a rejection needs a reason. The limit counts bytes, so 300 allows about 100 Chinese
    // characters in UTF-8.
    if (!approve && (reason.empty() || reason.size() > 300))
        return Redirect("/review?error=a+reason+is+needed");
    bool done = false;
    const bool ran = _service.RunConsoleTask([&](WriteContext& w) {
        const std::string subject = "order " + std::to_string(*order);
        if (approve) {
            done = w.store.ApproveWithdrawal(*order, w.now);
            if (done)
                w.store.AppendAudit(
                    {0, w.now, session.operatorName, "approve", subject, "in review", "due now"});
        } else {
            // The returned payout names the player and the amount given back, which the audit
            // entry records along with the reason.
            std::optional<SettledPayout> refunded = w.store.RejectWithdrawal(*order, reason, w.now);
            done = refunded.has_value();
            if (done) {
                w.store.AppendAudit(
                    {0, w.now, session.operatorName, "reject",
                     subject + " of player " + std::to_string(refunded->playerId), "in review",
                     "rejected, " + std::to_string(refunded->cash) + " fen returned: " + reason});
            }
        }
        return true;
    });
    if (!ran) return Redirect("/review?error=the+store+failed");
    if (!done) return Redirect("/review?error=the+order+is+not+in+review");
    // Woken only after the task has ended, so that the payout work can find the order the task
    // made due. A rejection leaves nothing to pay.
    if (approve) _service.WakePayouts();
    return Redirect(std::string("/review?notice=") + (approve ? "approved+" : "rejected+") +
                    std::to_string(*order));
}

ConsoleServer::Reply ConsoleServer::Players(const ConsoleSession& session, const Request& request) {
    auto found = request.query.find("q");
    const std::string query = found == request.query.end() ? "" : found->second.substr(0, 64);
    std::vector<PlayerRow> players;
    // An empty search never reaches the store, so opening the page shows just the form.
    if (!query.empty()) {
        _service.RunConsoleTask([&](WriteContext& w) {
            players = w.store.FindPlayers(query, 100);
            return true;
        });
    }
    Reply reply;
    reply.body = Page({session.operatorName, session.role, session.csrf, "", false}, "玩家",
                      PlayersBody(query, players));
    return reply;
}

ConsoleServer::Reply ConsoleServer::Player(const ConsoleSession& session, const Request& request) {
    const std::optional<std::int64_t> id = NumberOf(request.query, "id");
    std::optional<PlayerRow> player;
    std::vector<WithdrawalRecord> withdrawals;
    if (id) {
        _service.RunConsoleTask([&](WriteContext& w) {
            // No row lock is taken, since this page only reads; Ban locks the row because it
            // writes. A missing or malformed id and an unknown player all end in the same 404.
            player = w.store.LoadPlayer(*id, StoreConnection::Lock::kNone);
            withdrawals = player ? w.store.WithdrawalRecords(*id, 200) : std::vector<WithdrawalRecord>{};
            return true;
        });
    }
    if (!player) return Plain(404, "no such player\n");
    auto notice = request.query.find("notice");
    Reply reply;
    reply.body = Page({session.operatorName, session.role, session.csrf,
                       notice == request.query.end() ? "" : notice->second.substr(0, 200), false},
                      "玩家 " + std::to_string(player->id),
                      PlayerBody(*player, withdrawals, session.reviewer(), session.csrf,
                                 [this](std::int64_t ms) { return FormatTime(ms); }));
    return reply;
}

// Bans and unbans share this path. Asking for the state the player already has changes nothing and
// writes no audit entry, so a form sent twice leaves one record and the second answer reads
// "nothing changed".
ConsoleServer::Reply ConsoleServer::Ban(const ConsoleSession& session, const Request& request, bool ban) {
    std::map<std::string, std::string> form = ParseForm(request.body);
    const std::optional<std::int64_t> id = NumberOf(form, "id");
    const std::string reason = form["reason"];
    if (!id) return Plain(400, "no player id\n");
    if (ban && (reason.empty() || reason.size() > 300)) return Plain(400, "a ban needs a reason\n");
    bool changed = false;
    const bool ran = _service.RunConsoleTask([&](WriteContext& w) {
        // The lock holds the row from this check to the write, so of two reviewers banning the
        // same player at once, the second sees the first one's result.
        std::optional<PlayerRow> before = w.store.LoadPlayer(*id, StoreConnection::Lock::kForUpdate);
        changed = before && before->banned != ban;
        if (!changed) return true;
        std::optional<PlayerRow> after =
            w.store.SetBan(*id, ban ? std::optional(reason) : std::nullopt, w.now);
        // Ends the task as failed before the boards or the audit log are touched, and the reviewer
        // gets status 500.
        if (!after) return false;
        // The boards take the row at once: a banned player ranks nowhere, an unbanned one ranks again.
        w.Remember(_service.boards(), *after);
        w.store.AppendAudit({0, w.now, session.operatorName, ban ? "ban" : "unban",
                             "player " + std::to_string(*id), ban ? "playing" : "banned",
                             ban ? "banned: " + reason : "playing"});
        return true;
    });
    if (!ran) return Plain(500, "the store failed\n");
    const std::string notice = !changed ? "nothing+changed" : ban ? "banned" : "unbanned";
    return Redirect("/player?id=" + std::to_string(*id) + "&notice=" + notice);
}

ConsoleServer::Reply ConsoleServer::Fraud(const ConsoleSession& session, const Request& request) {
    const std::int64_t now = _clock.NowMs();
    std::vector<PlayerSignals> rows;
    const bool read = _service.RunConsoleTask([&](WriteContext& w) {
        rows = w.store.ListSignals(now - signals::kAccountDays * kDayMs, signals::kQuickRunMs,
                                   signals::kVerifyFailures, 5'000);
        return true;
    });
    // Grouping works on the copied rows after the task has ended, so it does not keep the store
    // busy. The day function is passed in so that the clusters use the server's own day
    // boundaries.
    const std::vector<signals::Cluster> clusters =
        signals::Clusters(rows, [this](std::int64_t ms) { return _service.DayOf(ms); });
    auto notice = request.query.find("notice");
    Reply reply;
    reply.body = Page({session.operatorName, session.role, session.csrf,
                       !read                           ? "读取失败"
                       : notice == request.query.end() ? ""
                                                       : notice->second.substr(0, 200),
                       !read},
                      "可疑账号",
                      FraudBody(clusters, session.reviewer(), session.csrf,
                                [this](std::int64_t ms) { return FormatTime(ms); }));
    return reply;
}

// Bans the ids posted with the form and does not compute the cluster again, so accounts that
// joined it since the page was drawn are not banned unseen. The whole list is checked before the
// first ban: one bad id refuses the request.
ConsoleServer::Reply ConsoleServer::BanCluster(const ConsoleSession& session, const Request& request) {
    constexpr size_t kMaxPlayers = 1'000;
    std::map<std::string, std::string> form = ParseForm(request.body);
    const std::string reason = form["reason"];
    const std::string cluster = form["cluster"].substr(0, 80);
    if (reason.empty() || reason.size() > 300) return Plain(400, "a ban needs a reason\n");
    // The players the reviewer saw listed, as ids separated by commas.
    std::vector<std::int64_t> ids;
    // A view into the string held by form, which therefore has to outlive the loop.
    std::string_view list = form["ids"];
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string one(list.substr(0, comma));
        // Wraps the piece in a one-entry map to reuse NumberOf's digit rules. "12,7" gives 12 and
        // 7, and a trailing comma is harmless, but "12,,7" yields an empty piece and is refused.
        const std::optional<std::int64_t> id = NumberOf({{"id", one}}, "id");
        // The count is tested before adding, so exactly 1,000 ids pass and the next one fails the
        // request.
        if (!id || ids.size() == kMaxPlayers) return Plain(400, "the players are not a list of ids\n");
        ids.push_back(*id);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    if (ids.empty()) return Plain(400, "no players\n");
    std::int64_t banned = 0;
    const bool ran = _service.RunConsoleTask([&](WriteContext& w) {
        // Starts from zero inside the task, so the count stays right even if the body is run more
        // than once.
        banned = 0;
        for (std::int64_t id : ids) {
            std::optional<PlayerRow> before = w.store.LoadPlayer(id, StoreConnection::Lock::kForUpdate);
            // Players who are gone or already banned are passed over and not counted, so the
            // notice gives the number of bans made now, which can be lower than the number of ids
            // sent.
            if (!before || before->banned) continue;
            std::optional<PlayerRow> after = w.store.SetBan(id, reason, w.now);
            if (!after) return false;
            w.Remember(_service.boards(), *after);
            w.store.AppendAudit({0, w.now, session.operatorName, "ban", "player " + std::to_string(id),
                                 "playing", "banned with cluster " + cluster + ": " + reason});
            ++banned;
        }
        return true;
    });
    if (!ran) return Plain(500, "the store failed\n");
    return Redirect("/fraud?notice=banned+" + std::to_string(banned) + "+players");
}

// Serves both the plain page and a refused change. With an error the status becomes 400 and the
// draft is shown again, so the reviewer's text is not lost; an empty draft falls back to the live
// document.
ConsoleServer::Reply ConsoleServer::Config(const ConsoleSession& session, const Request& request,
                                           const std::string& draft, const std::string& error) {
    std::optional<ConfigVersion> kept;
    _service.RunConsoleTask([&](WriteContext& w) {
        kept = w.store.LatestConfigVersion();
        return true;
    });
    ConfigPage page;
    // The served version and the newest kept one come from different places, the running service
    // and the store, so the page can show when they differ. With nothing kept, the latest version
    // stays 0 and its author and time stay empty.
    page.servedVersion = _service.liveVersion();
    if (kept) {
        page.latestVersion = kept->version;
        page.savedBy = kept->operatorName;
        page.savedAt = FormatTime(kept->savedMs);
    }
    page.document = draft.empty() ? _service.LiveDocument().dump(2) : draft;
    auto notice = request.query.find("notice");
    Reply reply;
    if (!error.empty()) reply.status = 400;
    reply.body = Page({session.operatorName, session.role, session.csrf,
                       !error.empty()                  ? error
                       : notice == request.query.end() ? ""
                                                       : notice->second.substr(0, 200),
                       !error.empty()},
                      "配置", ConfigBody(page, session.reviewer(), session.csrf));
    return reply;
}

ConsoleServer::Reply ConsoleServer::ChangeConfig(const ConsoleSession& session, const Request& request) {
    std::map<std::string, std::string> form = ParseForm(request.body);
    const std::string& text = form["document"];
    std::optional<Json> document = json::Parse(text);
    if (!document) return Config(session, request, text, "不是有效的 JSON");
    // An empty string means the change was accepted; other text is the reason it was not, and goes
    // back to the reviewer beside the draft.
    const std::string error = _service.ChangeLive(*document, session.operatorName);
    if (!error.empty()) return Config(session, request, text, "未保存：" + error);
    return Redirect("/config?notice=saved+version+" + std::to_string(_service.liveVersion()));
}

// Builds the Prometheus text format: the request metrics, if there are some, then three gauges
// about the store. The status is 200 even when the store fails, so that the scrape still delivers
// the other figures and the gauge reporting the failure.
ConsoleServer::Reply ConsoleServer::Metrics() {
    std::vector<ReviewItem> waiting;
    const bool read = _service.RunConsoleTask([&](WriteContext& w) {
        waiting = w.store.ListReview(10'000);
        return true;
    });
    std::string text = (_metrics ? _metrics->Text() : std::string());
    text +=
        "# HELP honeycomb_review_queue_depth Withdrawals waiting in review.\n"
        "# TYPE honeycomb_review_queue_depth gauge\n";
    // Counts at most 10,000, the limit given to ListReview. After a failed read both queue gauges
    // show 0, and only honeycomb_store_up at 0 tells that apart from a queue that is really empty.
    text += "honeycomb_review_queue_depth " + std::to_string(waiting.size()) + "\n";
    text +=
        "# HELP honeycomb_review_oldest_seconds Age of the oldest withdrawal waiting in review.\n"
        "# TYPE honeycomb_review_oldest_seconds gauge\n";
    text += "honeycomb_review_oldest_seconds " +
            std::to_string(waiting.empty() ? 0 : (_clock.NowMs() - waiting.front().insertMs) / 1000) + "\n";
    text +=
        "# HELP honeycomb_store_up Whether the store answered this scrape.\n"
        "# TYPE honeycomb_store_up gauge\n";
    text += std::string("honeycomb_store_up ") + (read ? "1" : "0") + "\n";
    Reply reply = Plain(200, std::move(text));
    // Replaces the type set by Plain with the one that names the metrics text format to the
    // scraper.
    reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
    return reply;
}

}  // namespace server::admin
