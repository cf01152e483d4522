/*
 * Turns game requests into HTTP posts and brings each answer back to a callback or to the
 * listener. Request flattens a JSON object into an Outgoing and starts Send, a routine that posts
 * it and waits; Finish then checks, unscrambles and parses the answer and chooses between the
 * callbacks, a resend and a fresh login. The built-in actions are thin callers of Request whose
 * answer handlers translate the server's members into listener calls. They all share the session
 * in s_state, which login and binding answers replace and Send reads at the moment of posting.
 * Configure has to come before Init, and Init before the first request, because Init picks the
 * server entry from the configured values.
 */
#include "framework/RqServerManager.h"

#include "engine/Log.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <limits>
#include <utility>

namespace OrvoFramework {

namespace json = engine::json;
using engine::OrderedJson;

namespace {

// The keys "getPlayerData" asks for when the caller gives no list.
constexpr const char* kDefaultPlayerDataKeys[] = {"openid",   "totalcash",          "totalpay",
                                                  "loginday", "continuousloginday", "videonum",
                                                  "maxlevel", "withdrawalrecord"};

// Byte-wise key stream of the scrambling: the low 8 bits of a 32-bit sum (wrapping, as the server's
// 32-bit arithmetic does).
uint8_t KeyByte(int32_t a, int32_t b, int32_t c = 0) {
    // The sum is taken in unsigned arithmetic because overflow of signed integers is undefined.
    // With a = 300 and b = 5 the sum is 305, and its low byte is 49.
    const uint32_t sum = static_cast<uint32_t>(a) + static_cast<uint32_t>(b) + static_cast<uint32_t>(c);
    return static_cast<uint8_t>(sum & 0xFFu);
}

// Text of a result code for the log: the member as JSON, or "(none)".
std::string CodeText(const OrderedJson* code) {
    return code ? RqServerManager::LogText(json::Write(*code)) : std::string("(none)");
}

// Kept outside s_state, so Configure does not reset it; being atomic, it can be set on one thread
// while another reads it.
std::atomic<size_t> g_logAnswerChars{RqServerManager::kLogAnswerChars};

// Whether `token` can be a session token of the server: lowercase hex of a bounded length.
bool ValidSession(const std::string& token) {
    // Configure and StoreSession both filter through this check, so a token that reaches the
    // Authorization header holds no space, quote or line break.
    if (token.empty() || token.size() > RqServerManager::kMaxSessionLength) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Bytes of the well-formed UTF-8 character at `i` of `text` (1 to 4), or 0 when none starts there
// (a stray continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF, a cut sequence).
size_t Utf8SequenceLength(std::string_view text, size_t i) {
    // Plain char may be signed, and a byte such as 0xE4 would then compare as negative; the ranges
    // below need 0 to 255.
    const auto at = [&text](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) return 1;
    size_t length = 0;
    // Only the second byte has a range that depends on the lead. After 0xE0 and 0xF0 a higher
    // minimum shuts out overlong forms, after 0xED a lower maximum shuts out surrogates, and after
    // 0xF4 it shuts out values beyond U+10FFFF. ED A0 80, which would be U+D800, fails because
    // 0xA0 is above 0x9F.
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Has to precede the reads below: a sequence cut off by the end of the text would otherwise be
    // read past its end.
    if (i + length > text.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if ((at(i + k) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

void RqServerManager::SetLogAnswerChars(size_t chars) {
    // Zero restores the default instead of turning answer logging into empty lines.
    g_logAnswerChars = chars > 0 ? chars : kLogAnswerChars;
}

void RqServerManager::Configure(RqServerSetup setup) {
    // The session is copied out before the setup is moved; in the other order it would be read
    // from a moved-from object. A malformed token counts as no session, so the run starts without
    // an Authorization header.
    s_state->session = ValidSession(setup.session) ? setup.session : std::string();
    s_state->setup = std::move(setup);
}

const RqServerSetup& RqServerManager::setup() {
    return s_state->setup;
}

const std::string& RqServerManager::session() {
    return s_state->session;
}

// Copies the text piece by piece, where a piece is a masked session member, one whole character or
// one escaped byte. The limit is measured on the output, not on the input, since masking shortens
// the text and escaping lengthens it.
std::string RqServerManager::LogText(std::string_view text, size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit) + 16);
    constexpr std::string_view kSessionMember = "\"session\":\"";
    size_t i = 0;
    while (i < text.size() && out.size() < limit) {
        if (text.compare(i, kSessionMember.size(), kSessionMember) == 0) {
            out.append(kSessionMember);
            i += kSessionMember.size();
            while (i < text.size() && text[i] != '"') ++i;  // the token itself never reaches the log
            // The closing quote is left for the next pass, so "session":"ab12" comes out as
            // "session":"***". A token cut off by the end of the text is masked as well, because
            // the skip simply runs to the end.
            out.append("***");
            continue;
        }
        const size_t length = Utf8SequenceLength(text, i);
        // The 4 is the width of an escaped byte, a backslash, an x and two digits. With a limit of
        // 300 and 299 bytes written, a three-byte character is left out entirely.
        if (out.size() + (length == 0 ? 4 : length) > limit) break;  // whole characters only
        if (length == 0) {
            // A byte that starts no valid UTF-8 character is written as its hex code, never raw.
            static constexpr char kHex[] = "0123456789abcdef";
            // Advances by a single byte, so a valid character right after a broken one is still
            // recognised. A lone 0xE9 is written as \xe9.
            const auto byte = static_cast<unsigned char>(text[i++]);
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    if (i >= text.size()) return out;
    // Reached only when text was left over. The number is the size of the whole input, so a
    // 5000-byte answer ends with (5000 bytes), and this suffix comes on top of the limit.
    out += "…(" + std::to_string(text.size()) + " bytes)";
    return out;
}

namespace {

// Shared by RequestLogin and LogInAgain, so the game's own login and the transport's fresh one
// send the same members in the same order.
OrderedJson LoginRequest(int playerId) {
    OrderedJson request = OrderedJson::object();
    request["action"] = "login";
    request["playerid"] = playerId;
    request["version"] = RqServerManager::VersionNumber(RqServerManager::setup().versionName);
    request["channel"] = RqServerManager::setup().channel;
    return request;
}

}  // namespace

void RqServerManager::StoreSession(const OrderedJson& answer) {
    const OrderedJson* member = json::Find(answer, "session");
    // An answer without the member leaves the current session in place.
    if (!member) return;
    const std::string* token = json::AsString(*member);
    if (!token || !ValidSession(*token)) {
        engine::log::Warn("RqServerManager: the answer's session is not a token; ignored");
        return;
    }
    // The running session changes first, so it is already current when the hook runs. The hook is
    // optional, and calling an empty std::function would throw.
    s_state->session = *token;
    if (setup().storeSession) setup().storeSession(*token);
}

void RqServerManager::OnAwake() {
    if (!_http) _http = std::make_unique<engine::HttpClient>();
}

void RqServerManager::Init(IRqServerListener* listener) {
    _listener = listener;
    // Casts sideways from the interface to the engine's object type; the result is null for a
    // listener that is not an engine object.
    auto* object = dynamic_cast<engine::Object*>(listener);
    _listenerObject = object;
    // Needed next to the reference because a null _listenerObject alone cannot tell a listener
    // that never was an Object from one that has been deleted.
    _listenerIsObject = object != nullptr;

    const RqServerSetup& config = setup();
    // Clears the choice of an earlier Init; otherwise a second call with an empty list would keep
    // posting to the old server.
    _server.reset();
    for (const RqServer& entry : config.servers) {
        // With duplicate packages the first entry in the list wins.
        if (entry.package == config.packageName) {
            _server = entry;
            break;
        }
    }
    if (!_server && !config.servers.empty()) {
        engine::log::Warn("RqServerManager: no server entry for package {0}, using the first",
                          config.packageName);
        _server = config.servers.front();
    }
    if (!_server) {
        engine::log::Warn("RqServerManager: no game server; every request fails at once (offline)");
        return;
    }
    engine::log::Info("RqServerManager url:{0}", _server->url);
}

// Answer handlers ask here at the moment of the call instead of keeping the pointer, since the
// listener may be deleted while a request is on its way.
IRqServerListener* RqServerManager::listener() const {
    if (_listenerIsObject && !_listenerObject) return nullptr;  // deleted since Init
    return _listener;
}

void RqServerManager::Request(OrderedJson request, ResponseCallback responseCallback,
                              FailCallback failCallback) {
    assert(request.is_object() && "a request is one JSON object");
    if (!_http) _http = std::make_unique<engine::HttpClient>();
    Outgoing outgoing;
    // Action and player are taken from the JSON now because the body may be scrambled afterwards;
    // Finish needs the name for its log and decisions, LogInAgain needs the player.
    outgoing.action = json::String(request, "action");
    outgoing.playerId = json::Int(request, "playerid");
    // The body is built once and a resend posts the same bytes. That works because the session
    // travels in a header and not in the body.
    outgoing.body = Encrypt(json::Write(request), _scrambled);
    outgoing.responseCallback = std::move(responseCallback);
    outgoing.failCallback = std::move(failCallback);
    engine::RoutineHandle handle = StartRoutine(Send(std::move(outgoing)));
    if (!handle.IsRunning())
        engine::log::Warn("RqServerManager: request not started (the service is inactive)");
}

// Takes the request by value so that it lives in the coroutine frame; a reference would dangle
// once the caller has returned.
engine::Routine RqServerManager::Send(Outgoing outgoing) {
    // The slot is shared with the HTTP callback, which may outlive a stopped routine. The wait below
    // captures only a plain pointer: temporaries of a co_await expression should stay trivial.
    auto response = std::make_shared<std::optional<engine::HttpResponse>>();
    // Stays valid across the wait because the frame itself holds a share of the slot.
    std::optional<engine::HttpResponse>* slot = response.get();
    if (_server) {
        engine::HttpClient::Headers headers{{kContentTypeHeader, kContentType}};
        // Without a session the header is left out altogether instead of being sent with an empty
        // token.
        if (!session().empty()) headers.emplace_back("Authorization", "Bearer " + session());
        // Remembered so that Finish can tell a refusal of an outdated token from a refusal of the
        // current one.
        outgoing.sentWith = session();
        // The body is passed without being moved out, since the same Outgoing may have to be
        // posted again after a fresh login.
        _http->Post(
            _server->url, outgoing.body, std::move(headers),
            [response](const engine::HttpResponse& r) { *response = r; }, _timeoutSeconds);
    } else {
        engine::HttpResponse refused;
        refused.error = "no game server chosen";
        *slot = std::move(refused);  // reported in the next frame, as any other failure
    }
    co_await engine::WaitUntil([slot] { return slot->has_value(); });
    // Has to be the last use of outgoing: Finish may move it into a new routine or into the login
    // queue.
    Finish(outgoing, **slot);
}

void RqServerManager::Finish(Outgoing& outgoing, const engine::HttpResponse& response) {
    // Refers into outgoing, so it must not be read after a move; both branches that move the
    // request return at once.
    const std::string& action = outgoing.action;
    if (!response.ok) {
        // A failure without its own text is named by its status, for example "HTTP 503". The log
        // gets a shortened copy, the callback the full text.
        const std::string error =
            response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
        engine::log::Warn("action:{0}, errorMsg:{1}", action, LogText(error));
        if (outgoing.failCallback) outgoing.failCallback(error);
        return;
    }
    // An answer that cannot be used ends the request as a failure, so whoever waits for it recovers.
    auto unusable = [&outgoing, &action](const std::string& error) {
        engine::log::Warn("action:{0}, errorMsg:{1}", action, error);
        if (outgoing.failCallback) outgoing.failCallback(error);
    };
    // Tested before unscrambling and parsing, so an oversized answer costs neither. Exactly
    // 1048576 bytes still pass; one more fails.
    if (response.body.size() > kMaxAnswerBytes) {
        unusable("an answer of " + std::to_string(response.body.size()) + " bytes is larger than " +
                 std::to_string(kMaxAnswerBytes));
        return;
    }
    // A failed unscrambling yields an empty text, which does not parse and so ends in the failure
    // branch below.
    const std::string text = Decrypt(response.body, _scrambled);
    engine::log::Info("action:{0}, data:{1}", action, LogText(text, g_logAnswerChars.load()));
    std::optional<OrderedJson> answer = json::Parse(text);
    if (!answer || !answer->is_object()) {
        unusable("the answer is not a JSON object");
        return;
    }
    // A login is exempt because a refused login must not trigger another one; its code goes to the
    // callback, where OnLoginAnswer turns it down.
    if (action != "login") {
        const OrderedJson* code = json::Find(*answer, "ec");
        if (code && json::AsInteger<int>(*code) == kSessionRequired) {
            // Example: A and B leave with token a1. A is refused and a fresh login stores b2; when
            // B's refusal arrives, a1 differs from b2, so B is resent without another login.
            if (!outgoing.retried && outgoing.sentWith != session()) {
                // A login renewed the session while this request was on its way: send it once more.
                outgoing.retried = true;
                StartRoutine(Send(std::move(outgoing)));
                return;
            }
            // While a fresh login is still in flight the spent flag is not yet set, so further
            // refused requests also come here and join the queue.
            if (!outgoing.retried && !_freshLoginSpent) {
                LogInAgain(std::move(outgoing));
                return;
            }
            // Never a loop: one fresh login per login of the game.
            engine::log::Warn("action:{0}, the session was refused again after a fresh login", action);
            if (outgoing.failCallback) outgoing.failCallback("the server refused the session");
            return;
        }
    }
    // Any other result code counts as an answer here; judging it is left to the callback.
    if (outgoing.responseCallback) outgoing.responseCallback(*answer);
}

void RqServerManager::LogInAgain(Outgoing outgoing) {
    // Read before the move below, which hands the request over to the queue.
    const int playerId = outgoing.playerId;
    // Queued before the in-flight test, so requests refused during a running login wait for that
    // same login and are released together.
    _awaitingLogin.push_back(std::move(outgoing));
    if (_freshLoginInFlight) return;
    _freshLoginInFlight = true;
    engine::log::Info("RqServerManager: the server asks for a fresh login; logging in again");
    // OnLoginAnswer is evaluated as the argument, so the new token is stored and the listener told
    // before OnFreshLogin resends anything.
    Request(
        LoginRequest(playerId), [this](const OrderedJson& answer) { OnFreshLogin(OnLoginAnswer(answer)); },
        [this](const std::string&) { OnFreshLogin(false); });
}

// Settles the flags first, then empties the queue: each waiting request is either failed or sent
// once more.
void RqServerManager::OnFreshLogin(bool succeeded) {
    _freshLoginInFlight = false;
    _freshLoginSpent = true;
    std::vector<Outgoing> waiting;
    // The queue is moved to a local list because a fail callback may issue new requests; the loop
    // must not run over a vector that can grow meanwhile.
    waiting.swap(_awaitingLogin);
    for (Outgoing& outgoing : waiting) {
        if (!succeeded) {
            engine::log::Warn("action:{0}, the fresh login failed; the request is dropped", outgoing.action);
            if (outgoing.failCallback) outgoing.failCallback("the fresh login failed");
            continue;
        }
        outgoing.retried = true;  // once more, never again
        StartRoutine(Send(std::move(outgoing)));
    }
}

// ---- built-in actions -------------------------------------------------------------------------------

void RqServerManager::RequestLogin(int playerId) {
    // Only the game's own login re-arms the fresh login. LogInAgain goes through Request directly
    // and leaves the flag alone, which is what prevents an endless chain of logins.
    _freshLoginSpent = false;
    Request(
        LoginRequest(playerId),
        [this](const OrderedJson& answer) {
            // A login the server turned down is a completed exchange, so the fail callback does
            // not run; this line reports it to the listener in the same way.
            if (!OnLoginAnswer(answer)) ReportFailure("login", "the login was not accepted");
        },
        FailureOf("login"));
}

void RqServerManager::RequestBindWechat(int playerId, const std::string& openId, const std::string& proof) {
    OrderedJson request = OrderedJson::object();
    request["action"] = "bindWxOpenid";
    request["playerid"] = playerId;
    request["openid"] = openId;
    // The proof lets the server hand over the session of an earlier player bound to this WeChat.
    if (!proof.empty()) request["wxcode"] = proof;
    Request(
        std::move(request), [this](const OrderedJson& answer) { OnBindWechatAnswer(answer); },
        FailureOf("bindWxOpenid"));
}

void RqServerManager::RequestPlayerData(int playerId, const std::string& info) {
    OrderedJson request = OrderedJson::object();
    request["action"] = "getPlayerData";
    request["playerid"] = playerId;
    // The key list travels as a string that contains JSON text, not as a nested array.
    request["info"] = info.empty() ? DefaultPlayerDataInfo() : info;
    Request(
        std::move(request), [this](const OrderedJson& answer) { OnPlayerDataAnswer(answer); },
        FailureOf("getPlayerData"));
}

void RqServerManager::RequestUploadPlayerData(int playerId, const std::string& jsonData, bool isRank) {
    engine::log::Info("UploadPlayerData:{0}", LogText(jsonData));
    OrderedJson request = OrderedJson::object();
    request["action"] = "updatePlayerData";
    request["playerid"] = playerId;
    // A request carries one of the two members, never both, and the data goes as JSON text within
    // a string.
    request[isRank ? "rankInfo" : "info"] = jsonData;
    Request(
        std::move(request), [](const OrderedJson&) {},  // the answer carries nothing to apply
        FailureOf("updatePlayerData"));
}

// Uses the same action name as the data upload, so the listener hears failures of both under
// "updatePlayerData".
void RqServerManager::RequestUploadVideoEvent(int playerId) {
    OrderedJson request = OrderedJson::object();
    request["action"] = "updatePlayerData";
    request["playerid"] = playerId;
    request["event"] = "videonum";
    Request(
        std::move(request), [](const OrderedJson&) {}, FailureOf("updatePlayerData"));
}

// Does not use FailureOf: the listener hears a failure through OnWithdrawCash with status -10 and
// zero amounts. A session refused for good and a failed fresh login end the same way.
void RqServerManager::RequestWithdrawCash(int playerId, const std::string& openId, int id) {
    OrderedJson request = OrderedJson::object();
    request["action"] = "withdraw";
    request["playerid"] = playerId;
    request["type"] = "cash";
    request["openid"] = openId;
    request["packagename"] = setup().packageName;
    request["degree"] = id;
    Request(
        std::move(request), [this](const OrderedJson& answer) { OnWithdrawAnswer(answer); },
        [this](const std::string&) {
            if (IRqServerListener* l = listener()) l->OnWithdrawCash(kTransportFailureStatus, 0, 0, "");
        });
}

void RqServerManager::RequestCustomData() {
    // Two independent requests, either of which may fail alone. They share one handler that goes
    // by member names, so the order of arrival does not matter.
    for (const char* action : {"getLate", "getAdId"})
        Request(
            CommonAppMembers(action), [this](const OrderedJson& answer) { OnCustomDataAnswer(answer); },
            FailureOf(action));
}

OrderedJson RqServerManager::CommonAppMembers(const char* action) const {
    OrderedJson request = OrderedJson::object();
    request["action"] = action;
    request["packagename"] = setup().packageName;
    request["channel"] = setup().channel;
    request["version"] = VersionNumber(setup().versionName);
    return request;
}

// ---- answers ------------------------------------------------------------------------------------------

bool RqServerManager::OnLoginAnswer(const OrderedJson& answer) {
    const OrderedJson* code = json::Find(answer, "ec");
    std::optional<int> ec = code ? json::AsInteger<int>(*code) : std::nullopt;
    // A missing code, or one that is not an integer, counts as a rejected login and not as
    // success.
    if (!ec) return false;
    if (*ec != 0) {
        engine::log::Warn("登录-ec:{0}", *ec);
        return false;
    }
    // An id that is not a whole number fitting an int would store another player (0) as this one.
    int playerId = 0;
    // The member is optional: without it the login succeeds and the listener gets 0. An id of -5
    // is refused before the session is touched.
    if (const OrderedJson* id = json::Find(answer, "playerid")) {
        std::optional<int> read = json::AsInteger<int>(*id);
        if (!read || *read < 0) {
            engine::log::Warn("登录: playerid is not an id: {0}", LogText(json::Write(*id)));
            return false;
        }
        playerId = *read;
    }
    // Must precede OnLogin, so that requests the listener sends from there already carry the new
    // token.
    StoreSession(answer);
    if (IRqServerListener* l = listener()) l->OnLogin(playerId);
    return true;
}

void RqServerManager::OnBindWechatAnswer(const OrderedJson& answer) {
    // A binding that switched to an earlier player carries that player's session; it must be in place
    // before the listener asks for the player's data.
    StoreSession(answer);
    for (const auto& [key, value] : answer.items()) {
        if (key == "ec") {
            std::optional<int> ec = json::AsInteger<int>(value);
            if (!ec || *ec != 0) engine::log::Warn("绑定微信-ec:{0}", LogText(json::Write(value)));
        } else if (key == "oldPlayerid") {
            // Only a real id rebinds the player; a null or text would turn the player into id 0.
            std::optional<int> id = json::AsInteger<int>(value);
            if (!id) {
                engine::log::Warn("绑定微信: oldPlayerid is not an id: {0}", LogText(json::Write(value)));
                continue;
            }
            // Without an oldPlayerid member the listener is not called at all; a plain binding
            // keeps the current player.
            if (IRqServerListener* l = listener()) l->OnBindWechat(*id);
        }
    }
}

// Each path makes at most one report: OnPlayerData with the data, or OnRequestFailed with the
// reason.
void RqServerManager::OnPlayerDataAnswer(const OrderedJson& answer) {
    const OrderedJson* code = json::Find(answer, "ec");
    std::optional<int> ec = code ? json::AsInteger<int>(*code) : std::nullopt;
    if (!ec) {
        ReportFailure("getPlayerData", "the answer has no result code");
        return;
    }
    if (*ec != 0) {
        engine::log::Warn("获取玩家信息-ec:{0}", *ec);
        ReportFailure("getPlayerData", "ec " + std::to_string(*ec));
        return;
    }
    const OrderedJson* data = json::Find(answer, "data");
    // A JSON null is treated like a missing member, whereas an empty object is passed on.
    if (!data || data->is_null()) {
        ReportFailure("getPlayerData", "the answer has no data");
        return;
    }
    if (IRqServerListener* l = listener()) l->OnPlayerData(*data);
}

void RqServerManager::OnWithdrawAnswer(const OrderedJson& answer) {
    const OrderedJson* code = json::Find(answer, "ec");
    std::optional<int> ec = code ? json::AsInteger<int>(*code) : std::nullopt;
    // Codes 0 and 1 both go on to the listener, which gets the server's own status; a missing code
    // or any other value becomes status -11.
    if (!ec || (*ec != 0 && *ec != 1)) {
        engine::log::Warn("提现申请ec:{0}", CodeText(code));
        if (IRqServerListener* l = listener()) l->OnWithdrawCash(kUnexpectedAnswerStatus, 0, 0, "");
        return;
    }
    const int status = json::Int(answer, "status");
    const int balance = json::Int(answer, "totalcash");
    const int totalPay = json::Int(answer, "totalpay");
    const std::string orderId = json::String(answer, "orderid");
    if (IRqServerListener* l = listener()) l->OnWithdrawCash(status, balance, totalPay, orderId);
}

void RqServerManager::ReportFailure(const std::string& action, const std::string& error) {
    if (IRqServerListener* l = listener()) l->OnRequestFailed(action, error);
}

RqServerManager::FailCallback RqServerManager::FailureOf(const char* action) {
    // Copies the name into the callback, which runs long after the caller's pointer was handed in.
    return [this, name = std::string(action)](const std::string& error) { ReportFailure(name, error); };
}

void RqServerManager::OnCustomDataAnswer(const OrderedJson& answer) {
    const RqServerSetup& config = setup();
    // A value that is not an integer is logged and the receiver is not called, so it never sees a
    // made-up 0.
    auto setInt = [&config](const char* hostKey, const OrderedJson& value) {
        std::optional<int> v = json::AsInteger<int>(value);
        if (!v) {
            engine::log::Warn("获取自定义数据: {0} is not an integer: {1}", hostKey,
                              LogText(json::Write(value)));
            return;
        }
        if (config.setCustomInt) config.setCustomInt(hostKey, *v);
    };
    for (const auto& [key, value] : answer.items()) {
        if (key == "ec") {
            std::optional<int> ec = json::AsInteger<int>(value);
            if (!ec || *ec != 0) engine::log::Warn("获取自定义数据-ec:{0}", LogText(json::Write(value)));
        } else if (key == "late") {
            setInt("kNativePress", value);
        } else if (key == "realname") {
            setInt("kRealName", value);
        } else if (key == "adid") {
            if (value.is_null()) continue;  // "null" is no advertising configuration
            // Written as JSON whatever its type, so a plain string arrives with its quotes.
            if (config.setCustomText) config.setCustomText("kAdConfig", json::Write(value));
        }
    }
}

// Goes through Finish, so the size limit, unscrambling and parsing apply as they do to a real
// exchange. No fail callback is set, so an unusable text is only logged.
void RqServerManager::HandleBuiltInAnswer(const std::string& action, const std::string& text) {
    Outgoing outgoing;
    outgoing.action = action;
    if (action == "login") {
        outgoing.responseCallback = [this](const OrderedJson& answer) { OnLoginAnswer(answer); };
    } else if (action == "bindWxOpenid") {
        outgoing.responseCallback = [this](const OrderedJson& answer) { OnBindWechatAnswer(answer); };
    } else if (action == "getPlayerData") {
        outgoing.responseCallback = [this](const OrderedJson& answer) { OnPlayerDataAnswer(answer); };
    } else if (action == "withdraw") {
        outgoing.responseCallback = [this](const OrderedJson& answer) { OnWithdrawAnswer(answer); };
    } else if (action == "getLate" || action == "getAdId") {
        outgoing.responseCallback = [this](const OrderedJson& answer) { OnCustomDataAnswer(answer); };
    } else {
        // Leaves before Finish, so an unknown action is not even logged.
        return;
    }
    // With this set, a text holding code -102 starts neither a resend nor a login.
    outgoing.retried = true;  // an answer fed in has no request to send again
    engine::HttpResponse response;
    response.ok = true;
    response.status = 200;
    response.body = text;
    Finish(outgoing, response);
}

// ---- scrambling and helpers -----------------------------------------------------------------------------

std::string RqServerManager::Encrypt(std::string_view jsonStr, bool isEncrypt) const {
    std::string bytes(jsonStr);
    if (!isEncrypt) return bytes;
    // Without a server entry the key is 0, but the bytes still change, because length and position
    // enter the key stream too.
    const int32_t key = _server ? _server->encryptKey : 0;
    const auto n = static_cast<int32_t>(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Example with key 5 and the text {}: n is 2, so the key bytes are 7 and 8, and 0x7B 0x7D
        // becomes 0x7C 0x75.
        const uint8_t k = KeyByte(n, key, static_cast<int32_t>(i));
        bytes[i] = static_cast<char>(static_cast<uint8_t>(bytes[i]) ^ k);
    }
    return bytes;
}

// Not the inverse of Encrypt: the input is an array of numbers and the length plays no part in the
// key stream. With key 5, [126,123] is combined with 5 and 6 and gives {}.
std::string RqServerManager::Decrypt(std::string_view str, bool isDecrypt) const {
    if (!isDecrypt) return std::string(str);
    std::optional<OrderedJson> parsed = json::Parse(str);
    if (!parsed || !parsed->is_array()) {
        engine::log::Warn("RqServerManager: scrambled answer is not an array of numbers");
        return {};
    }
    const int32_t key = _server ? _server->decryptKey : 0;
    std::string bytes;
    bytes.reserve(parsed->size());
    for (size_t j = 0; j < parsed->size(); ++j) {
        std::optional<int64_t> element = json::AsInteger<int64_t>((*parsed)[j]);
        if (!element) {
            engine::log::Warn("RqServerManager: scrambled answer holds a non-number at {0}", j);
            // One bad element discards the whole answer; a partly unscrambled text is never
            // returned.
            return {};
        }
        // Only the low byte counts, so signed and unsigned notation of a byte agree: -1 and 255
        // both give 0xFF.
        const auto b = static_cast<uint8_t>(static_cast<uint64_t>(*element) & 0xFFu);
        bytes.push_back(static_cast<char>(b ^ KeyByte(key, static_cast<int32_t>(j))));
    }
    return bytes;
}

int RqServerManager::VersionNumber(std::string_view versionName) {
    int64_t number = 0;
    bool anyDigit = false;
    for (char c : versionName) {
        if (c == '.') continue;
        if (c < '0' || c > '9') {
            engine::log::Error("RqServerManager: version {0} is not digits and dots", versionName);
            return 0;
        }
        anyDigit = true;
        number = number * 10 + (c - '0');
        // Tested after each digit, so the 64-bit number cannot overflow itself. 2147483647 passes,
        // 2147483648 gives 0.
        if (number > std::numeric_limits<int>::max()) {
            engine::log::Error("RqServerManager: version {0} is too long", versionName);
            return 0;
        }
    }
    // Covers an empty text and one of dots only; the result is then 0.
    if (!anyDigit) engine::log::Error("RqServerManager: version \"{0}\" has no digits", versionName);
    return static_cast<int>(number);
}

std::string RqServerManager::DefaultPlayerDataInfo() {
    OrderedJson keys = OrderedJson::array();
    for (const char* key : kDefaultPlayerDataKeys) keys.push_back(key);
    return json::Write(keys);
}

}  // namespace OrvoFramework
