#pragma once
// The request transport to the game server. Every request is one JSON object posted as compact UTF-8
// text to the URL of the chosen server entry, with the single header
// "Content-Type: application/json;charset=utf-8" and a bound of 10 s on the whole exchange; the answer is
// read as one JSON object and handed to the caller's callback. Each request runs in its own routine on
// the service object, so any number may be in flight, they survive scene changes, and their callbacks run
// on the main thread in the order in which the exchanges finish.
//
// Sessions: the token of the last login (or of a binding that switched to an earlier player) goes with
// every request as "Authorization: Bearer <token>", the one header besides the content type. An answer
// whose "ec" is kSessionRequired means "log in again": the transport sends one fresh login as the request's
// player (the listener hears it as any login) and then the request once more with the new token; a
// second refusal reaches the fail callback. One fresh login per login of the game: never a loop. The token is
// handed to the setup's storeSession to keep, and is never logged.
//
// Bounds: an answer larger than kMaxAnswerBytes or nested deeper than engine::json::kMaxDepth is
// not read (the request fails), and an answer is logged cut to kLogAnswerChars characters, with bytes
// that are not UTF-8 written as hex codes.
//
// Every request ends exactly once: its answer callback gets a JSON object, or its fail callback gets the
// error text of a failed exchange (no connection, time-out, HTTP status 4xx/5xx) or of an answer that
// cannot be used (not a JSON object, too large, unscrambling failed), logged once with the action's name.
// The transport never repeats a request, but for the one fresh login below.
//
// The built-in account actions (login, WeChat binding, player data, uploads, the video event, cash
// withdrawal, custom data) build their bodies in a fixed member order and report to the one
// IRqServerListener given to Init; a built-in action that ends without its result reports that through
// IRqServerListener::OnRequestFailed (the withdrawal through OnWithdrawCash with a failure status).
//
// The framework sits below the platform layer, so what the transport needs from it (the servers list,
// the running package, version and channel, and where the custom values go) is handed in through
// Configure by the game layer before Init.

#include "engine/Routine.h"
#include "engine/json/Json.h"
#include "engine/net/HttpClient.h"
#include "framework/IRqServerListener.h"
#include "framework/RqServer.h"
#include "framework/RunLocal.h"
#include "framework/VelaSingleton.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OrvoFramework {

/// What the transport takes from the layers above it.
struct RqServerSetup {
    /// Candidate server entries (ConstantSetting's `servers`); Init picks one.
    std::vector<RqServer> servers;
    /// Application id of the running app; selects the server entry and is sent as "packagename".
    std::string packageName;
    /// App version, digits and dots ("1.0.5"); sent as the number with the dots removed (105).
    std::string versionName;
    /// Distribution channel; "default" when the host gives none.
    std::string channel = "default";
    /// Receives the integer custom values of "getLate"/"getAdId" ("kNativePress", "kRealName").
    std::function<void(const std::string& key, int value)> setCustomInt;
    /// Receives the text custom values of "getLate"/"getAdId" ("kAdConfig": compact JSON text).
    std::function<void(const std::string& key, const std::string& value)> setCustomText;
    /// The session token kept from an earlier run; empty for none.
    std::string session;
    /// Keeps a new session token (outside the player record, which is uploaded).
    std::function<void(const std::string& token)> storeSession;
};

class RqServerManager : public VelaSingleton<RqServerManager> {
public:
    /// Takes the answer object.
    using ResponseCallback = std::function<void(const engine::OrderedJson& answer)>;
    /// Takes the transport's error text.
    using FailCallback = std::function<void(const std::string& error)>;

    static constexpr double kTimeoutSeconds = 10;
    static constexpr const char* kContentTypeHeader = "Content-Type";
    static constexpr const char* kContentType = "application/json;charset=utf-8";
    /// OnWithdrawCash status of a withdrawal whose exchange failed.
    static constexpr int kTransportFailureStatus = -10;
    /// OnWithdrawCash status of a withdrawal answer whose "ec" is neither 0 nor 1 (or missing).
    static constexpr int kUnexpectedAnswerStatus = -11;
    /// The server's "ec" for a request without the player's valid session: log in again.
    static constexpr int kSessionRequired = -102;
    /// Answers longer than this are not read: the request fails.
    static constexpr size_t kMaxAnswerBytes = 1u << 20;
    /// Longest answer text written to the log; the rest is cut.
    static constexpr size_t kLogAnswerChars = 300;
    /// Longest session token taken from an answer.
    static constexpr size_t kMaxSessionLength = 128;

    /// Hands in the platform's values; takes effect at the next Init (servers, package) or request
    /// (version, channel, custom-value receivers). Kept for the current run (World): call it once the
    /// World exists, and before Init.
    static void Configure(RqServerSetup setup);
    /// The values last given to Configure.
    static const RqServerSetup& setup();
    /// The session token sent with every request; empty before the first login of a new player.
    static const std::string& session();
    /// `text` cut for the log to at most `limit` bytes on a UTF-8 boundary, with session tokens hidden.
    static std::string LogText(std::string_view text, size_t limit = kLogAnswerChars);
    /// How much of each answer the log keeps (kLogAnswerChars unless a launch flag asks for more, so that
    /// a test run can read whole answers back); tokens stay hidden either way.
    static void SetLogAnswerChars(size_t chars);

    using VelaSingleton<RqServerManager>::Init;
    /// Stores the listener and chooses the server entry: the first whose `package` equals the
    /// configured package name, else the first of the list (logged). With an empty list no server is
    /// chosen and every request fails. Runs before any request; a later call replaces both.
    /// A listener that is also an engine::Object is not called after it has been deleted.
    void Init(IRqServerListener* listener);

    /// Sends `request` (a JSON object holding "action") and returns at once. `responseCallback` gets the
    /// answer when it is a JSON object; `failCallback` the error text otherwise (exactly one of them runs).
    /// Either may be empty. Without a chosen server the fail callback gets an error text in a later frame.
    void Request(engine::OrderedJson request, ResponseCallback responseCallback = {},
                 FailCallback failCallback = {});

    // Built-in actions; each returns at once and reports to the listener.
    void RequestLogin(int playerId);
    /// `proof`: the host's proof of the WeChat login, sent as "wxcode" when not empty.
    void RequestBindWechat(int playerId, const std::string& openId, const std::string& proof = {});
    /// `info`: JSON array text of the wanted keys; empty asks for the default key list.
    void RequestPlayerData(int playerId, const std::string& info);
    /// `jsonData`: JSON object text of keys and new values, sent under "rankInfo" when `isRank`, else
    /// under "info".
    void RequestUploadPlayerData(int playerId, const std::string& jsonData, bool isRank);
    /// Counts one watched video on the server.
    void RequestUploadVideoEvent(int playerId);
    /// Withdraws the tier `id`; a failed exchange reports kTransportFailureStatus.
    void RequestWithdrawCash(int playerId, const std::string& openId, int id);
    /// Sends "getLate" and "getAdId" together; their values go to the setup's custom-value receivers.
    void RequestCustomData();

    /// Hands the answer text of a built-in action (`action` as sent: "login", "bindWxOpenid",
    /// "getPlayerData", "withdraw", "getLate", "getAdId"; any other is ignored) to its answer handling,
    /// as if it had arrived from the server. The fuzz target feeds outside answers through this.
    void HandleBuiltInAnswer(const std::string& action, const std::string& text);

    /// Request body bytes of `jsonStr`: its UTF-8 bytes, scrambled with the entry's encryptKey when
    /// `isEncrypt` (byte i XOR (n + key + i) mod 256, n the byte count).
    std::string Encrypt(std::string_view jsonStr, bool isEncrypt) const;
    /// Answer text of `str`: `str` itself, or, when `isDecrypt`, the bytes of the JSON array of numbers
    /// `str` unscrambled with the entry's decryptKey (byte j XOR (key + j) mod 256). Input that is not
    /// such an array gives "" (logged).
    std::string Decrypt(std::string_view str, bool isDecrypt) const;

    /// Whether requests and answers are scrambled on the wire; off unless a server demands it.
    void SetScrambled(bool scrambled) { _scrambled = scrambled; }
    bool scrambled() const { return _scrambled; }
    /// Bound on one exchange in seconds (kTimeoutSeconds unless changed; tests shorten it).
    void SetTimeoutSeconds(double seconds) { _timeoutSeconds = seconds; }
    double timeoutSeconds() const { return _timeoutSeconds; }

    /// The chosen entry; absent before Init or when the list was empty.
    const std::optional<RqServer>& server() const { return _server; }
    /// The listener given to the last Init, or nullptr.
    IRqServerListener* listener() const;

    /// The version text as the decimal number the server expects ("1.0.5" gives 105); 0 and a logged
    /// error for text that is not digits and dots or does not fit an int.
    static int VersionNumber(std::string_view versionName);
    /// The keys "getPlayerData" asks for when given no list, as JSON array text.
    static std::string DefaultPlayerDataInfo();

protected:
    void OnAwake() override;

private:
    // One request as sent, kept while it waits for a fresh login to be sent once more.
    struct Outgoing {
        std::string action;
        std::string body;
        int playerId = 0;
        ResponseCallback responseCallback;
        FailCallback failCallback;
        bool retried = false;  // already sent again after a fresh login
        std::string sentWith;  // the session it was sent with
    };
    engine::Routine Send(Outgoing outgoing);
    void Finish(Outgoing& outgoing, const engine::HttpResponse& response);
    /// Queues `outgoing` behind one fresh login, started unless one is in flight.
    void LogInAgain(Outgoing outgoing);
    void OnFreshLogin(bool succeeded);
    void StoreSession(const engine::OrderedJson& answer);
    engine::OrderedJson CommonAppMembers(const char* action) const;

    /// True for a successful login.
    bool OnLoginAnswer(const engine::OrderedJson& answer);
    /// Tells the listener that built-in `action` ended without its result.
    void ReportFailure(const std::string& action, const std::string& error);
    /// The fail callback of built-in `action`.
    FailCallback FailureOf(const char* action);
    void OnBindWechatAnswer(const engine::OrderedJson& answer);
    void OnPlayerDataAnswer(const engine::OrderedJson& answer);
    void OnWithdrawAnswer(const engine::OrderedJson& answer);
    void OnCustomDataAnswer(const engine::OrderedJson& answer);

    struct State {
        RqServerSetup setup;
        std::string session;
    };
    static inline RunLocal<State> s_state;

    std::unique_ptr<engine::HttpClient> _http;
    std::optional<RqServer> _server;
    IRqServerListener* _listener = nullptr;
    engine::Ref<engine::Object> _listenerObject;  // set when the listener is an Object, to see it go
    bool _listenerIsObject = false;
    bool _scrambled = false;
    bool _freshLoginInFlight = false;
    bool _freshLoginSpent = false;  // a fresh login ran since the game's last own login
    std::vector<Outgoing> _awaitingLogin;
    double _timeoutSeconds = kTimeoutSeconds;
};

}  // namespace OrvoFramework
