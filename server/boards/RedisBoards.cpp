/*
 * Writes the boards to Redis and answers queries from a copy held in this process. Changes go out
 * as Lua scripts that, in one atomic step, edit a player's hash and sorted sets, raise the version
 * and append the change to a log. A query reads the stamp (fill token, week, version) from Redis,
 * brings the copy up to it from the log, or from the players' hashes when the log cannot bridge
 * the gap, and ranks on the copy. A write that fails sets _missed, which makes NeedsRebuild() true
 * until a rebuild from the store begins. Connections are borrowed from a pool through Lease.
 */
#include "server/boards/RedisBoards.h"

#include <hiredis/hiredis.h>
#include <openssl/sha.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <random>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>

namespace server {
namespace {

// A row: the hash's fields, then the old members out and the new ones in, unless the hash holds a
// newer revision. A weekly member goes into the set of its own week, unless that week is over.
// ARGV: prefix, id, revision, has nickname, nickname, has avatar, avatar, bound, best, weekly best,
// its week, paid total, best member, weekly member, paid member, whether a rebuild sends it, the
// log's length.
constexpr const char* kPutScript = R"lua(
local p, id = ARGV[1], ARGV[2]
local h = p .. 'p:' .. id
local old = redis.call('HMGET', h, 'rev', 'mb', 'mw', 'ww', 'mp')
if old[1] and tonumber(old[1]) > tonumber(ARGV[3]) then return 0 end
if old[2] then redis.call('ZREM', p .. 'best', old[2]) end
if old[3] then redis.call('ZREM', p .. 'weekly:' .. old[4], old[3]) end
if old[5] then redis.call('ZREM', p .. 'pay', old[5]) end
redis.call('HSET', h, 'rev', ARGV[3], 'bound', ARGV[8], 'best', ARGV[9], 'wb', ARGV[10], 'ww', ARGV[11],
           'pay', ARGV[12])
local gone = {}
if ARGV[4] == '1' then
  redis.call('HSET', p .. 'names', id, ARGV[5])
  redis.call('HSET', h, 'nn', ARGV[5])
else
  redis.call('HDEL', p .. 'names', id)
  gone[#gone + 1] = 'nn'
end
if ARGV[6] == '1' then
  redis.call('HSET', p .. 'avatars', id, ARGV[7])
  redis.call('HSET', h, 'av', ARGV[7])
else
  redis.call('HDEL', p .. 'avatars', id)
  gone[#gone + 1] = 'av'
end
if ARGV[13] ~= '' then
  redis.call('ZADD', p .. 'best', '-' .. ARGV[9], ARGV[13])
  redis.call('HSET', h, 'mb', ARGV[13])
else
  gone[#gone + 1] = 'mb'
end
local week = tonumber(redis.call('GET', p .. 'week') or '0')
if ARGV[14] ~= '' and tonumber(ARGV[11]) >= week then
  redis.call('ZADD', p .. 'weekly:' .. ARGV[11], '-' .. ARGV[10], ARGV[14])
  redis.call('SADD', p .. 'weeks', ARGV[11])
  redis.call('HSET', h, 'mw', ARGV[14])
else
  gone[#gone + 1] = 'mw'
end
if ARGV[15] ~= '' then
  redis.call('ZADD', p .. 'pay', '-' .. ARGV[12], ARGV[15])
  redis.call('HSET', h, 'mp', ARGV[15])
else
  gone[#gone + 1] = 'mp'
end
if #gone > 0 then redis.call('HDEL', h, unpack(gone)) end
if ARGV[16] ~= '1' and redis.call('EXISTS', p .. 'rebuild') == 1 then redis.call('SADD', p .. 'touched', id) end
local v = redis.call('INCR', p .. 'version')
local change = {'v', v, 'k', 'r', 'id', id, 'rev', ARGV[3], 'b', ARGV[8], 'best', ARGV[9], 'wb', ARGV[10],
                'ww', ARGV[11], 'pay', ARGV[12]}
if ARGV[4] == '1' then change[#change + 1] = 'nn'; change[#change + 1] = ARGV[5] end
if ARGV[6] == '1' then change[#change + 1] = 'av'; change[#change + 1] = ARGV[7] end
redis.call('XADD', p .. 'log', 'MAXLEN', '~', ARGV[17], '*', unpack(change))
return 1
)lua";

// The stamp, the last change of the log and its id, at one moment: where a copy read whole starts
// following the log. ARGV: prefix. Answers {rebuild token or nil, week, version, log id}.
constexpr const char* kSnapshotScript = R"lua(
local p = ARGV[1]
local s = redis.call('MGET', p .. 'filled', p .. 'week', p .. 'version')
local last = redis.call('XREVRANGE', p .. 'log', '+', '-', 'COUNT', 1)
local id = '0-0'
if #last > 0 then id = last[1][1] end
return {s[1] or false, s[2] or '0', s[3] or '0', id}
)lua";

// Moves the week on (never back) and drops the sets of the weeks before it. ARGV: prefix, week, the
// log's length.
constexpr const char* kWeekScript = R"lua(
local p, w = ARGV[1], tonumber(ARGV[2])
if w <= tonumber(redis.call('GET', p .. 'week') or '0') then return 0 end
redis.call('SET', p .. 'week', ARGV[2])
local v = redis.call('INCR', p .. 'version')
redis.call('XADD', p .. 'log', 'MAXLEN', '~', ARGV[3], '*', 'v', v, 'k', 'w', 'week', ARGV[2])
for _, old in ipairs(redis.call('SMEMBERS', p .. 'weeks')) do
  if tonumber(old) < w then
    redis.call('UNLINK', p .. 'weekly:' .. old)
    redis.call('SREM', p .. 'weeks', old)
  end
end
return 1
)lua";

// Drops a player the store does not have, unless an instance sent a row of theirs during the rebuild.
// ARGV: prefix, id, the log's length.
constexpr const char* kDropScript = R"lua(
local p, id = ARGV[1], ARGV[2]
if redis.call('SISMEMBER', p .. 'touched', id) == 1 then return 0 end
local h = p .. 'p:' .. id
local old = redis.call('HMGET', h, 'mb', 'mw', 'ww', 'mp')
if old[1] then redis.call('ZREM', p .. 'best', old[1]) end
if old[2] then redis.call('ZREM', p .. 'weekly:' .. old[3], old[2]) end
if old[4] then redis.call('ZREM', p .. 'pay', old[4]) end
redis.call('HDEL', p .. 'names', id)
redis.call('HDEL', p .. 'avatars', id)
redis.call('DEL', h)
local v = redis.call('INCR', p .. 'version')
redis.call('XADD', p .. 'log', 'MAXLEN', '~', ARGV[3], '*', 'v', v, 'k', 'd', 'id', id)
return 1
)lua";

// Renews the rebuild lock if it is still this rebuild's. ARGV: prefix, token, lease in ms.
constexpr const char* kRenewScript = R"lua(
if redis.call('GET', ARGV[1] .. 'rebuild') ~= ARGV[2] then return 0 end
redis.call('PEXPIRE', ARGV[1] .. 'rebuild', ARGV[3])
return 1
)lua";

// Ends a rebuild: marks the boards filled with the rebuild's token, if the lock is still this
// rebuild's (a FLUSHALL meanwhile took it away with half the rows). ARGV: prefix, token.
constexpr const char* kFinishScript = R"lua(
local p = ARGV[1]
if redis.call('GET', p .. 'rebuild') ~= ARGV[2] then return 0 end
redis.call('SET', p .. 'filled', ARGV[2])
redis.call('DEL', p .. 'rebuild', p .. 'touched')
return 1
)lua";

// Releases the lock if it is still this rebuild's. ARGV: prefix, token.
constexpr const char* kReleaseScript = R"lua(
if redis.call('GET', ARGV[1] .. 'rebuild') == ARGV[2] then redis.call('DEL', ARGV[1] .. 'rebuild') end
return 1
)lua";

// A script's text with the SHA-1, in lowercase hex, by which EVALSHA names it. Computing it here
// means no answer from Redis is needed to know it. `body` is not owned and must outlive the
// Script, as the literals above do.
struct Script {
    const char* body;
    std::string sha;

    explicit Script(const char* text) : body(text) {
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(text), std::char_traits<char>::length(text), digest);
        static const char* hex = "0123456789abcdef";
        for (unsigned char byte : digest) {
            // High half first: the byte 0xA3 adds 'a', then '3'.
            sha += hex[byte >> 4];
            sha += hex[byte & 15];
        }
    }
};

// The hash is computed once, at the first call; C++ lets only one thread initialise a local static
// while others wait. The getters below work the same way.
const Script& PutScript() {
    static const Script script(kPutScript);
    return script;
}
const Script& SnapshotScript() {
    static const Script script(kSnapshotScript);
    return script;
}
const Script& WeekScript() {
    static const Script script(kWeekScript);
    return script;
}
const Script& DropScript() {
    static const Script script(kDropScript);
    return script;
}
const Script& RenewScript() {
    static const Script script(kRenewScript);
    return script;
}
const Script& FinishScript() {
    static const Script script(kFinishScript);
    return script;
}
const Script& ReleaseScript() {
    static const Script script(kReleaseScript);
    return script;
}

// Frees a reply with all its nested elements, so a pointer taken from element[] must not outlive
// the Reply it came from.
struct ReplyFree {
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

// Pads to 19 digits, the width of the largest int64, so that ids sort as text in their numeric
// order: 42 becomes seventeen zeros and 42. Players' hash keys end in this form, and ParseInt
// reads it back despite the zeros.
std::string Padded(std::int64_t id) {
    char text[24];
    std::snprintf(text, sizeof text, "%019lld", static_cast<long long>(id));
    return text;
}

// Takes the whole text or fails: an empty text, "12x" and a number too large for int64 all give
// false. For "12x" `value` has already become 12 by then, so it may be used only after true.
bool ParseInt(const char* text, size_t length, std::int64_t& value) {
    auto [end, error] = std::from_chars(text, text + length, value);
    return error == std::errc() && end == text + length;
}

// Redis sends counters from scripts as integers but stored values as text, so both forms are read.
// A nil, sent for a missing key or field, gives false and leaves `value` as it was.
bool IntOf(const redisReply* reply, std::int64_t& value) {
    if (reply->type == REDIS_REPLY_INTEGER) {
        value = reply->integer;
        return true;
    }
    return reply->type == REDIS_REPLY_STRING && ParseInt(reply->str, reply->len, value);
}

// Keeps a missing value (nil, so nullopt) apart from an empty text, which stays a present, empty
// string. Copying by length preserves zero bytes inside it.
std::optional<std::string> TextOf(const redisReply* reply) {
    if (reply->type != REDIS_REPLY_STRING) return std::nullopt;
    return std::string(reply->str, reply->len);
}

// Splits the time because tv_usec must stay below a million: 1500 ms becomes 1 s and 500000 µs.
timeval Millis(int ms) {
    return timeval{ms / 1000, static_cast<suseconds_t>((ms % 1000) * 1000)};
}

// 32 hex digits that name one rebuild. They are the value of its lock and, once it has finished,
// the fill token by which a copy tells one filling of the boards from another.
std::string RandomToken() {
    std::random_device random;
    char text[40];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x", random(), random(), random(), random());
    return text;
}

// SCAN's pattern for every player's hash under the prefix P, P's own glob characters escaped.
std::string PlayerKeyPattern(const std::string& p) {
    // The prefix `a*` gives the pattern `a\*p:*`. Unescaped, its star would also match keys of
    // other prefixes, such as `abp:1`.
    std::string pattern;
    for (char c : p + "p:") {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += '*';
    return pattern;
}

}  // namespace

void RedisBoards::ContextFree::operator()(redisContext* context) const {
    redisFree(context);
}

// A connection taken from the pool for one call; given back unless it failed.
class RedisBoards::Lease {
public:
    // Take() may give no connection; the lease is then false, and its commands answer null without
    // touching Redis.
    explicit Lease(const RedisBoards& owner) : _owner(owner), _context(owner.Take()) {}
    // The connection goes back with whatever is still queued on it, and the next borrower would
    // read those answers as its own. A pipeline therefore has to be read to its end, or dropped
    // with Discard(), before the lease ends.
    ~Lease() {
        if (_context) _owner.Give(std::move(_context));
    }
    explicit operator bool() const { return static_cast<bool>(_context); }

    /// The answer, or null when the connection failed (it is then dropped).
    Reply Command(const std::vector<std::string>& args) {
        if (!Append(args)) return nullptr;
        return Read();
    }

    /// Runs a script by its hash, sending its text when Redis does not have it.
    Reply Eval(const Script& script, const std::vector<std::string>& args) {
        // The EVAL fallback also leaves the script in Redis's cache, so the next call by hash
        // finds it. Other errors are returned as they are, for the caller to judge.
        Reply reply = Command(EvalArgs(script, args, true));
        if (reply && reply->type == REDIS_REPLY_ERROR &&
            std::string(reply->str, reply->len).rfind("NOSCRIPT", 0) == 0) {
            reply = Command(EvalArgs(script, args, false));
        }
        return reply;
    }

    // Builds for example EVALSHA, hash, 0, prefix and so on. The "0" declares no KEYS, so
    // everything in `args` arrives as ARGV, starting at ARGV[1]; the scripts build their key names
    // from the prefix there.
    static std::vector<std::string> EvalArgs(const Script& script, const std::vector<std::string>& args,
                                             bool bySha) {
        std::vector<std::string> all;
        all.reserve(args.size() + 3);
        all.push_back(bySha ? "EVALSHA" : "EVAL");
        all.push_back(bySha ? script.sha : script.body);
        all.push_back("0");
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    /// Queues a command without reading its answer (a pipeline); false when the connection failed.
    bool Append(const std::vector<std::string>& args) {
        if (!_context) return false;
        // hiredis takes parallel arrays of pointers and lengths. With explicit lengths a nickname
        // holding spaces or zero bytes remains one argument. The pointers lead into `args`, which
        // hiredis copies into its output buffer before this returns.
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        argv.reserve(args.size());
        lengths.reserve(args.size());
        for (const std::string& arg : args) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        if (redisAppendCommandArgv(_context.get(), static_cast<int>(argv.size()), argv.data(),
                                   lengths.data()) != REDIS_OK) {
            Broke();
            return false;
        }
        return true;
    }

    /// The next queued command's answer, or null when the connection failed.
    Reply Read() {
        if (!_context) return nullptr;
        void* raw = nullptr;
        // redisGetReply sends what is still queued, then waits for one answer, at most for the
        // command timeout. An error sent by Redis is not a failure of the connection: it comes
        // back as a reply of type REDIS_REPLY_ERROR.
        if (redisGetReply(_context.get(), &raw) != REDIS_OK || raw == nullptr) {
            Broke();
            return nullptr;
        }
        return Reply(static_cast<redisReply*>(raw));
    }

    /// Closes the connection without blaming Redis (answers are still queued on it).
    void Discard() { _context.reset(); }

private:
    // Needs a live context. The message is copied first because the reset frees the context
    // holding it. With the pointer empty, the destructor gives nothing back to the pool.
    void Broke() {
        std::string why = _context->errstr[0] != '\0' ? _context->errstr : "connection lost";
        _context.reset();
        _owner.Failed("redis: " + why);
    }

    const RedisBoards& _owner;
    Context _context;
};

std::optional<RedisBoards::Options> RedisBoards::ParseUrl(const std::string& url, std::string& error) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) {
        error = "a Redis address starts with redis://";
        return std::nullopt;
    }
    std::string rest = url.substr(scheme.size());
    Options options;
    if (auto slash = rest.find('/'); slash != std::string::npos) {
        std::string db = rest.substr(slash + 1);
        std::int64_t n = 0;
        if (!db.empty() && (!ParseInt(db.data(), db.size(), n) || n < 0 || n > 1000)) {
            error = "the Redis database number is not one: " + db;
            return std::nullopt;
        }
        options.db = static_cast<int>(n);
        rest.resize(slash);
    }
    if (rest.find('@') != std::string::npos) {
        error = "a Redis address carries no user or password";
        return std::nullopt;
    }
    auto colon = rest.rfind(':');
    if (colon != std::string::npos) {
        std::int64_t port = 0;
        std::string text = rest.substr(colon + 1);
        if (!ParseInt(text.data(), text.size(), port) || port < 1 || port > 65535) {
            error = "the Redis port is not one: " + text;
            return std::nullopt;
        }
        options.port = static_cast<int>(port);
        rest.resize(colon);
    }
    if (rest.empty()) {
        error = "the Redis address names no host";
        return std::nullopt;
    }
    options.host = rest;
    return options;
}

// With followMs at 0 or below no thread runs, and the copy moves on only when a query needs it to.
RedisBoards::RedisBoards(Options options) : _options(std::move(options)) {
    if (_options.followMs > 0) _follower = std::thread([this] { Follow(); });
}

RedisBoards::~RedisBoards() {
    {
        // Set under the mutex the follower waits with, so the change cannot fall between its test
        // of _stopping and its sleep. The join then waits for a catch-up under way, since that
        // thread uses this object's members.
        std::lock_guard lock(_followMutex);
        _stopping = true;
    }
    _followSignal.notify_all();
    if (_follower.joinable()) _follower.join();
}

// Brings the copy up to date every followMs, so that a query finds few changes left to read.
// wait_for returns true only when stopping, so a timeout is what runs the body. The mutex is
// released during the work on Redis, and a failed round is simply tried again at the next.
void RedisBoards::Follow() {
    std::unique_lock lock(_followMutex);
    while (!_followSignal.wait_for(lock, std::chrono::milliseconds(_options.followMs),
                                   [this] { return _stopping; })) {
        lock.unlock();
        bool held = false;
        {
            std::shared_lock copyLock(_copyMutex);
            held = static_cast<bool>(_copy);
        }
        // Only boards found filled or asked are followed: others cost Redis nothing.
        if (held || _wantCopy) {
            std::string token;
            std::int64_t version = 0, week = 0;
            bool read = false;
            {
                // The scope gives the connection back before CatchUp() takes one of its own, so a
                // round does not hold two at once.
                Lease lease(*this);
                const std::string& p = _options.prefix;
                Reply reply =
                    lease ? lease.Command({"MGET", p + "filled", p + "week", p + "version"}) : nullptr;
                read = reply && ReadStamp(reply.get(), token, version, week);
            }
            if (read && !Current(token, version, week)) CatchUp(token, version, week);
        }
        lock.lock();
    }
}

// Hands out the connection given back last, or opens one. After a failure nothing is opened until
// _retryAt: callers get null at once instead of each waiting out the connect timeout. That null
// leaves _lastError as the failure set it.
RedisBoards::Context RedisBoards::Take() const {
    {
        std::lock_guard lock(_mutex);
        if (!_idle.empty()) {
            Context context = std::move(_idle.back());
            _idle.pop_back();
            return context;
        }
        if (std::chrono::steady_clock::now() < _retryAt) return nullptr;
    }
    // Connecting is done without _mutex, so a slow connect does not hold up threads that could
    // take or return idle connections.
    Context context(
        redisConnectWithTimeout(_options.host.c_str(), _options.port, Millis(_options.connectTimeoutMs)));
    if (!context || context->err != 0) {
        Failed("redis: cannot connect to " + _options.host + ":" + std::to_string(_options.port) + ": " +
               (context ? context->errstr : "out of memory"));
        return nullptr;
    }
    redisSetTimeout(context.get(), Millis(_options.commandTimeoutMs));
    redisEnableKeepAlive(context.get());
    // The selected database belongs to the connection, so one SELECT here lasts for as long as it
    // is pooled.
    if (_options.db != 0) {
        std::string db = std::to_string(_options.db);
        const char* argv[] = {"SELECT", db.c_str()};
        const size_t lengths[] = {6, db.size()};
        Reply reply(static_cast<redisReply*>(redisCommandArgv(context.get(), 2, argv, lengths)));
        if (!reply || reply->type == REDIS_REPLY_ERROR) {
            Failed("redis: cannot select database " + db + ": " +
                   (reply ? std::string(reply->str, reply->len) : std::string(context->errstr)));
            return nullptr;
        }
    }
    return context;
}

void RedisBoards::Give(Context context) const {
    std::lock_guard lock(_mutex);
    // At most 64 connections stay idle. One beyond that is closed when the parameter is destroyed.
    if (_idle.size() < 64) _idle.push_back(std::move(context));
}

void RedisBoards::Failed(const std::string& why) const {
    // Declared before the lock and so destroyed after it: the sockets are closed once _mutex is
    // free again.
    std::vector<Context> dropped;
    std::lock_guard lock(_mutex);
    _lastError = why;
    // Starts the wait that Take() honours. An error answer passed to Failed() starts it as well,
    // not just a lost connection.
    _retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(_options.retryAfterMs);
    // The idle connections go to the same Redis: most likely dead too.
    dropped.swap(_idle);
}

std::string RedisBoards::lastError() const {
    std::lock_guard lock(_mutex);
    return _lastError;
}

// Makes the text order of members the order of the board. Taking the value from the largest int64
// puts higher values first, and the padded id puts lower ids first among equals: value 5 of player
// 7 gives 9223372036854775802:0000000000000000007. Sorted sets fall back to this order when scores
// are equal, which also covers large values that a score, being a double, cannot tell apart.
// `value` must not be negative, or the subtraction overflows.
std::string RedisBoards::Member(std::int64_t value, std::int64_t playerId) {
    char text[48];
    std::snprintf(text, sizeof text, "%019lld:%019lld",
                  static_cast<long long>(std::numeric_limits<std::int64_t>::max() - value),
                  static_cast<long long>(playerId));
    return text;
}

// An error answer counts as failure even though Redis was reached; its text then goes into `error`
// in place of lastError().
bool RedisBoards::Ping(std::string& error) {
    Lease lease(*this);
    Reply reply = lease ? lease.Command({"PING"}) : nullptr;
    if (reply && reply->type != REDIS_REPLY_ERROR) return true;
    error = reply ? std::string(reply->str, reply->len) : lastError();
    return false;
}

namespace {

// The put script reads these by position, so a value added anywhere but at the end shifts the ARGV
// numbers after it. The "1" or "0" before nickname and avatar keeps a missing one apart from an
// empty one. An empty member means not ranked: an unbound player with a weekly best of 300 still
// sends the 300, but no weekly member.
std::vector<std::string> PutArgs(const std::string& prefix, const BoardRow& row, bool rebuild,
                                 int logLength) {
    auto member = [&](std::int64_t value) {
        return value > 0 ? RedisBoards::Member(value, row.id) : std::string();
    };
    return {prefix,
            Padded(row.id),
            std::to_string(row.revision),
            row.nickName ? "1" : "0",
            row.nickName.value_or(""),
            row.avatarUrl ? "1" : "0",
            row.avatarUrl.value_or(""),
            row.bound ? "1" : "0",
            std::to_string(row.bestScore),
            std::to_string(row.weeklyBest),
            std::to_string(row.weeklyWeek),
            std::to_string(row.totalPay),
            member(row.bestScore),
            row.bound ? member(row.weeklyBest) : std::string(),
            member(row.totalPay),
            rebuild ? "1" : "0",
            std::to_string(logLength)};
}

// Looks only at whether the command ran, not at what it returned: a put script that answers 0,
// because Redis holds a newer revision, has succeeded.
bool Succeeded(const Reply& reply) {
    return reply && reply->type != REDIS_REPLY_ERROR;
}

// `otherwise` serves both for no reply at all and for a reply of an unexpected type.
std::string ErrorOf(const Reply& reply, const std::string& otherwise) {
    return reply && reply->type == REDIS_REPLY_ERROR ? "redis: " + std::string(reply->str, reply->len)
                                                     : otherwise;
}

}  // namespace

void RedisBoards::Put(const BoardRow& row) {
    PutRow(row);
}

bool RedisBoards::PutRow(const BoardRow& row) {
    // Such ids are never ranked: Query() answers them as unknown and Rebuild() passes over them
    // too. Reporting success keeps them from marking the boards as missed.
    if (row.id <= 0) return true;
    Lease lease(*this);
    Reply reply =
        lease ? lease.Eval(PutScript(), PutArgs(_options.prefix, row, false, _options.logLength)) : nullptr;
    if (Succeeded(reply)) return true;
    // With no reply there is nothing to report here: the lease has recorded the broken connection,
    // or Take() had none to give.
    if (reply) Failed(ErrorOf(reply, ""));
    _missed = true;
    return false;
}

// A single row goes through PutRow(), which costs one round trip and has Eval's fallback. Several
// rows take two steps: load the script, then send a pipeline. Rows apply one by one, so a false
// result may leave some of them on the boards; putting them again does no harm.
bool RedisBoards::PutAll(const std::vector<BoardRow>& rows) {
    if (rows.size() == 1) return PutRow(rows.front());
    if (rows.empty()) return true;
    Lease lease(*this);
    if (!lease) {
        _missed = true;
        return false;
    }
    // Redis may have lost its scripts (a restart): load it first on this connection, as a pipeline of
    // EVALSHA cannot fall back to EVAL one by one.
    Reply loaded = lease.Command({"SCRIPT", "LOAD", PutScript().body});
    if (!Succeeded(loaded)) {
        if (loaded) Failed(ErrorOf(loaded, ""));
        _missed = true;
        return false;
    }
    size_t queued = 0;
    for (const BoardRow& row : rows) {
        if (row.id <= 0) continue;
        if (!lease.Append(
                Lease::EvalArgs(PutScript(), PutArgs(_options.prefix, row, false, _options.logLength), true)))
            break;
        ++queued;
    }
    // Detects a loop that broke off early: three rows of which one has id 0 must have queued two.
    // After such a break the connection is gone, and the reads below answer null for what was
    // queued.
    bool ok = queued == static_cast<size_t>(std::count_if(rows.begin(), rows.end(),
                                                          [](const BoardRow& row) { return row.id > 0; }));
    for (; queued > 0; --queued) {
        Reply reply = lease.Read();
        // Reading goes on after an error, so that no answer stays behind on a connection about to
        // return to the pool.
        if (Succeeded(reply)) continue;
        if (reply) Failed(ErrorOf(reply, ""));
        ok = false;
    }
    if (!ok) _missed = true;
    return ok;
}

void RedisBoards::SetWeek(std::int64_t week) {
    // Raises _week and never lowers it. A failed exchange reloads `held`, so the loop ends as soon
    // as another thread has stored the same or a later week: from 10, callers with 11 and 12 leave
    // 12 in either order.
    std::int64_t held = _week.load();
    while (week > held && !_week.compare_exchange_weak(held, week)) {
    }
    Lease lease(*this);
    // Sends _week rather than `week`, so a caller that came late passes on the newest week known
    // here. The script ignores a week that is not later than the one Redis holds.
    Reply reply = lease ? lease.Eval(WeekScript(), {_options.prefix, std::to_string(_week.load()),
                                                    std::to_string(_options.logLength)})
                        : nullptr;
    if (Succeeded(reply)) return;
    if (reply) Failed(ErrorOf(reply, ""));
    _missed = true;
}

std::int64_t RedisBoards::week() const {
    return _week.load();
}

// Lets queries that run at once share one read of the stamp. At most kBatchesOut reads are out at
// a time; queries arriving meanwhile gather in _batch and go with the next. A query joins _batch
// before its batch is sent, so its stamp is never older than its question.
void RedisBoards::Ask(Asked& asked) const {
    std::unique_lock lock(_batchMutex);
    _batch.push_back(&asked);
    while (!asked.done) {
        if (_batchesOut >= kBatchesOut || _batch.empty()) {
            asked.woken.wait(lock);
            continue;
        }
        // Room for another batch: this thread sends every query waiting (its own among them, unless a
        // batch already out carries it).
        ++_batchesOut;
        std::vector<Asked*> batch;
        batch.swap(_batch);
        lock.unlock();
        RunBatch(batch);
        lock.lock();
        --_batchesOut;
        // Only the askers of this batch wake, and the first of those waiting since, to send theirs.
        for (Asked* each : batch) {
            // `done` and the wake-up both happen under the lock. An Asked lives on its asker's
            // stack, and that thread cannot return and destroy the condition variable before the
            // lock is released.
            each->done = true;
            if (each != &asked) each->woken.notify_one();
        }
        if (!_batch.empty()) _batch.front()->woken.notify_one();
    }
}

// Runs without _batchMutex; the askers read their replies only after Ask() has taken the lock
// again and set `done`. On a failure the replies stay null, which Query() turns into kFailed.
void RedisBoards::RunBatch(const std::vector<Asked*>& batch) const {
    Lease lease(*this);
    if (!lease) return;
    const std::string& p = _options.prefix;
    // The batch shares one reply, hence the move from unique to shared ownership: the last asker
    // to let go frees it.
    std::shared_ptr<redisReply> reply(
        lease.Command({"MGET", p + "filled", p + "week", p + "version"}).release(), ReplyFree());
    if (!reply) return;
    for (Asked* asked : batch) asked->reply = reply;
}

namespace {

// A player's hash or a change of the log as a row: `field(name)` gives a field's reply or null.
template <typename Field>
bool RowOf(std::int64_t id, const Field& field, BoardRow& row) {
    // The six numbers are required, nickname and avatar are not. On false the row may be half
    // filled and must be dropped.
    row = BoardRow{};
    row.id = id;
    auto number = [&](const char* name, std::int64_t& value) {
        const redisReply* reply = field(name);
        return reply != nullptr && IntOf(reply, value);
    };
    std::int64_t bound = 0;
    if (!number("rev", row.revision) || !number("b", bound) || !number("best", row.bestScore) ||
        !number("wb", row.weeklyBest) || !number("ww", row.weeklyWeek) || !number("pay", row.totalPay)) {
        return false;
    }
    row.bound = bound == 1;
    if (const redisReply* nn = field("nn")) row.nickName = TextOf(nn);
    if (const redisReply* av = field("av")) row.avatarUrl = TextOf(av);
    return true;
}

}  // namespace

// Whether the copy can answer for this stamp. Versions compare only under the same token, as they
// start over when Redis loses its keys. Being past the version is fine, since another thread may
// have moved the copy on. The week is tested apart because this process may know a later one than
// Redis does.
bool RedisBoards::Current(const std::string& token, std::int64_t version, std::int64_t week) const {
    std::shared_lock lock(_copyMutex);
    return _copy && _copyToken == token && _copyVersion >= version && _copy->week() >= week;
}

// Collects the changes after `logId`, moving `logId` and `version` along. False means Redis
// failed; true with `gap` set means the log cannot lead from here to `upTo`, and the hashes must
// be read instead. In both cases the outputs may be partly advanced, so callers pass locals and
// store them only after a full success.
bool RedisBoards::ReadLog(Lease& lease, std::string& logId, std::int64_t& version, std::int64_t upTo,
                          std::vector<Change>& changes, bool& gap) const {
    constexpr int kCount = 1000;
    gap = false;
    for (;;) {
        // The "(" leaves out the entry `logId` itself, which the copy already contains.
        Reply reply = lease.Command(
            {"XRANGE", _options.prefix + "log", "(" + logId, "+", "COUNT", std::to_string(kCount)});
        if (!Succeeded(reply) || reply->type != REDIS_REPLY_ARRAY) {
            if (reply) Failed(ErrorOf(reply, "redis: the log answered something else than entries"));
            return false;
        }
        for (size_t i = 0; i < reply->elements; ++i) {
            const redisReply* entry = reply->element[i];
            if (entry->type != REDIS_REPLY_ARRAY || entry->elements != 2 ||
                entry->element[1]->type != REDIS_REPLY_ARRAY) {
                gap = true;
                return true;
            }
            const redisReply* fields = entry->element[1];
            // An entry's fields come as one flat list of name, value, name, value, hence the steps
            // of two.
            auto field = [fields](const char* name) -> const redisReply* {
                for (size_t f = 0; f + 1 < fields->elements; f += 2) {
                    const redisReply* key = fields->element[f];
                    if (key->type == REDIS_REPLY_STRING && key->len == std::strlen(name) &&
                        std::memcmp(key->str, name, key->len) == 0) {
                        return fields->element[f + 1];
                    }
                }
                return nullptr;
            };
            // From version 41 the next entry has to carry 42; finding 44 means that 42 and 43 are
            // no longer in the log.
            std::int64_t v = 0, id = 0;
            const redisReply* kind = field("k");
            // Each change makes the next version: any other means the log was trimmed past `logId`.
            if (field("v") == nullptr || !IntOf(field("v"), v) || v != version + 1 || kind == nullptr ||
                kind->type != REDIS_REPLY_STRING || kind->len != 1) {
                gap = true;
                return true;
            }
            Change change;
            change.kind = kind->str[0];
            const redisReply* idField = field("id");
            if (change.kind == 'w') {
                if (field("week") == nullptr || !IntOf(field("week"), change.week)) gap = true;
            } else if (idField == nullptr || !IntOf(idField, id)) {
                gap = true;
            } else if (change.kind == 'r') {
                if (!RowOf(id, field, change.row)) gap = true;
            } else {
                // Only the id is kept for the remaining kinds. Apply() acts on 'd' and passes over
                // a kind it does not know.
                change.row.id = id;
            }
            if (gap) return true;
            changes.push_back(std::move(change));
            version = v;
            logId = TextOf(entry->element[0]).value_or(logId);
        }
        // A page that is not full was the last one.
        if (reply->elements < static_cast<size_t>(kCount)) break;
    }
    // Catches a log that ends too early, even an empty one. Reading beyond `upTo` is no gap: those
    // are changes made after the stamp was read.
    gap = version < upTo;
    return true;
}

namespace {

// Changes must be applied in log order: a drop followed by a put leaves the player ranked, the
// reverse does not. The copy must be locked alone or not yet shared. Rows older than the one held
// are ignored by Put().
template <typename Changes>
void Apply(RankBoards& copy, const Changes& changes) {
    for (const auto& change : changes) {
        if (change.kind == 'r') {
            copy.Put(change.row);
        } else if (change.kind == 'w') {
            copy.SetWeek(change.week);
        } else if (change.kind == 'd') {
            copy.Drop(change.row.id);
        }
    }
}

}  // namespace

// Builds a fresh copy beside the current one: snapshot, then the hashes, then the log from the
// snapshot on. The hashes are read at different moments while changes go on, and replaying the log
// afterwards brings them to one common version. The order matters, as a change made before the
// snapshot is in the hashes and a later one is in the log. The caller holds _catchUpMutex.
bool RedisBoards::Reload(Lease& lease, std::int64_t week) const {
    const std::string& p = _options.prefix;
    // The log may be trimmed past the snapshot while the hashes are read (a burst of changes): a few
    // tries, then the query fails.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Reply snapshot = lease.Eval(SnapshotScript(), {p});
        if (!Succeeded(snapshot) || snapshot->type != REDIS_REPLY_ARRAY || snapshot->elements != 4) {
            Failed(ErrorOf(snapshot, lastError()));
            return false;
        }
        std::optional<std::string> token = TextOf(snapshot->element[0]);
        std::optional<std::string> logId = TextOf(snapshot->element[3]);
        std::int64_t held = 0, version = 0;
        // Boards not filled are a state and no fault of Redis, so Failed() and its wait are left
        // out.
        if (!token) return false;  // not filled
        if (!logId || !IntOf(snapshot->element[1], held) || !IntOf(snapshot->element[2], version)) {
            Failed("redis: the snapshot answered something else than the stamp");
            return false;
        }
        auto copy = std::make_unique<RankBoards>();
        copy->SetWeek(std::max(held, week));
        // Every player's hash, a page of SCAN at a time read in one pipeline.
        const std::string pattern = PlayerKeyPattern(p);
        // Skips the prefix and "p:": for the prefix "rank:" the id starts at 7.
        const size_t idAt = p.size() + 2;
        // The answer to HMGET follows this order, and the lookup below finds a value by its name's
        // index here. A field added also changes the count of 8 tested and looped over below.
        static const char* const kFields[] = {"rev", "bound", "best", "wb", "ww", "pay", "nn", "av"};
        std::string cursor = "0";
        do {
            // COUNT is a hint: a page may be empty while the cursor is not "0", so only the cursor
            // ends the loop. SCAN may also return a key twice, which merely puts the same player
            // again.
            Reply scan = lease.Command({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"});
            if (!Succeeded(scan) || scan->type != REDIS_REPLY_ARRAY || scan->elements != 2 ||
                scan->element[1]->type != REDIS_REPLY_ARRAY) {
                if (scan) Failed(ErrorOf(scan, "redis: SCAN answered something else than keys"));
                return false;
            }
            cursor = TextOf(scan->element[0]).value_or("0");
            std::vector<std::int64_t> ids;
            for (size_t i = 0; i < scan->element[1]->elements; ++i) {
                std::optional<std::string> key = TextOf(scan->element[1]->element[i]);
                std::int64_t id = 0;
                if (!key || key->size() <= idAt || !ParseInt(key->data() + idAt, key->size() - idAt, id))
                    continue;
                std::vector<std::string> args = {"HMGET", *key};
                args.insert(args.end(), std::begin(kFields), std::end(kFields));
                if (!lease.Append(args)) return false;
                // Answers come back in the order of the commands, so `ids` is what ties each hash
                // to its player.
                ids.push_back(id);
            }
            for (std::int64_t id : ids) {
                Reply hash = lease.Read();
                if (!Succeeded(hash) || hash->type != REDIS_REPLY_ARRAY || hash->elements != 8) {
                    if (hash) Failed(ErrorOf(hash, "redis: a player's hash answered something else"));
                    return false;
                }
                auto field = [&hash](const char* name) -> const redisReply* {
                    // The hash names the binding `bound`, the log `b`.
                    const std::string_view wanted = std::string_view(name) == "b" ? "bound" : name;
                    for (size_t f = 0; f < 8; ++f) {
                        if (wanted == kFields[f]) {
                            const redisReply* value = hash->element[f];
                            return value->type == REDIS_REPLY_NIL ? nullptr : value;
                        }
                    }
                    return nullptr;
                };
                BoardRow row;
                if (RowOf(id, field, row)) copy->Put(row);  // a hash dropped meanwhile has no fields
            }
        } while (cursor != "0");
        // Then the changes made while the hashes were read: a row read already newer is kept.
        std::vector<Change> changes;
        bool gap = false;
        // Start and goal are the same version: changes made since the snapshot are taken, but none
        // has to exist.
        if (!ReadLog(lease, *logId, version, version, changes, gap)) return false;
        if (gap) continue;
        Apply(*copy, changes);
        if (copy->week() < week) copy->SetWeek(week);
        // Copy, token, version and log id change together under this lock. Query() holds it shared
        // while ranking, so no reader is left with the copy being replaced.
        std::unique_lock lock(_copyMutex);
        _copy = std::move(copy);
        _copyToken = std::move(*token);
        _copyVersion = version;
        _copyLogId = std::move(*logId);
        return true;
    }
    Failed("redis: the log moved faster than the boards could be read");
    return false;
}

// Brings the copy at least to the given stamp, one thread at a time. Threads that waited usually
// find the work done at the second Current() and need no connection. Without a copy, with another
// fill token or with a gap in the log, it ends in Reload().
bool RedisBoards::CatchUp(const std::string& token, std::int64_t version, std::int64_t week) const {
    std::lock_guard catchingUp(_catchUpMutex);
    // Another query may have caught the copy up while this one waited.
    if (Current(token, version, week)) return true;
    Lease lease(*this);
    if (!lease) return false;
    // Only this thread changes the copy's place, so it reads it without the lock.
    if (_copy && _copyToken == token) {
        // The place is worked on in locals, so a failed read leaves the copy and its recorded
        // place as they were.
        std::string logId = _copyLogId;
        std::int64_t at = _copyVersion;
        std::vector<Change> changes;
        bool gap = false;
        if (!ReadLog(lease, logId, at, version, changes, gap)) return false;
        if (!gap) {
            // Taken only now that the log is read: until here other queries could go on ranking on
            // the copy.
            std::unique_lock lock(_copyMutex);
            Apply(*_copy, changes);
            // A week known only to this process has no entry in the log, so it is applied by hand.
            if (_copy->week() < week) _copy->SetWeek(week);
            _copyVersion = at;
            _copyLogId = std::move(logId);
            return true;
        }
    }
    return Reload(lease, week);
}

bool RedisBoards::ReadStamp(const redisReply* reply, std::string& token, std::int64_t& version,
                            std::int64_t& week) const {
    if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 3) {
        Failed(reply->type == REDIS_REPLY_ERROR
                   ? "redis: " + std::string(reply->str, reply->len)
                   : "redis: the stamp answered something else than three values");
        return false;
    }
    std::optional<std::string> filled = TextOf(reply->element[0]);
    if (!filled) return false;  // not filled
    // Missing keys count as 0: filled boards may have had no week set yet.
    week = version = 0;
    if ((reply->element[1]->type != REDIS_REPLY_NIL && !IntOf(reply->element[1], week)) ||
        (reply->element[2]->type != REDIS_REPLY_NIL && !IntOf(reply->element[2], version))) {
        return false;
    }
    token = std::move(*filled);
    // This process may be ahead of Redis, for instance when its SetWeek() could not reach it.
    // Taking the later week keeps bests of a finished week off the weekly board.
    week = std::max(week, _week.load());
    return true;
}

// Asks Redis for the stamp, brings the copy up to it if needed, then ranks in memory. When Redis
// cannot be read the answer is kFailed, even if an older copy is at hand.
Boards::Found RedisBoards::Query(Board board, std::int64_t playerId, std::int64_t begin, std::int64_t length,
                                 Entry& mine, std::vector<Entry>* page, std::string* stamp) const {
    if (playerId <= 0) return Found::kUnknownPlayer;
    Asked asked;
    Ask(asked);
    const std::shared_ptr<redisReply> reply = std::move(asked.reply);
    if (!reply) return Found::kFailed;
    std::string token;
    std::int64_t week = 0, version = 0;
    if (!ReadStamp(reply.get(), token, version, week)) return Found::kFailed;
    if (!Current(token, version, week) && !CatchUp(token, version, week)) return Found::kFailed;

    // The copy is at the stamp read or past it (changes made since): as fresh as Redis.
    std::shared_lock lock(_copyMutex);
    // A length of 0 means the player's own entry alone, which is filled in any case.
    if (page == nullptr || begin < 1) length = 0;
    // Built from the copy, which may be past the stamp Redis gave. The token keeps a version that
    // started over from matching an old stamp, and the week is included because the copy's week
    // can move without a new version.
    if (stamp != nullptr) {
        std::string now =
            _copyToken + ":" + std::to_string(_copyVersion) + ":" + std::to_string(_copy->week());
        const bool held = *stamp == now;
        *stamp = std::move(now);
        if (held) length = 0;
    }
    // The inner stamp is left out: it counts the changes of one RankBoards object, and a reload
    // replaces that object.
    return _copy->Query(board, playerId, begin, length, mine, length > 0 ? page : nullptr, nullptr);
}

// Doubt counts as yes: an unreachable Redis or an odd answer asks for a rebuild just as a missing
// `filled` key does.
bool RedisBoards::NeedsRebuild() const {
    if (_missed) return true;
    Lease lease(*this);
    Reply reply = lease ? lease.Command({"EXISTS", _options.prefix + "filled"}) : nullptr;
    if (!reply || reply->type != REDIS_REPLY_INTEGER || reply->integer != 1) return true;
    // From now on the follower, if it runs, loads a copy at its next round, before a first query
    // has to wait for one.
    if (!_wantCopy.exchange(true)) _followSignal.notify_all();
    return false;
}

// Takes the lock, settles the week, puts the store's rows, drops players the store lacks and marks
// the boards filled with a new token. Nothing is emptied first: rows replace what is there unless
// Redis holds a newer revision, and an earlier `filled` stays, so queries can go on meanwhile. A
// step that fails leaves through fail().
bool RedisBoards::Rebuild(const std::function<void(const std::function<void(const BoardRow&)>&)>& source) {
    const std::string& p = _options.prefix;
    const std::string token = RandomToken();
    const std::string leaseMs = std::to_string(_options.lockLeaseMs);
    // A change that fails from here on is not in what the store is read for: it marks the boards again.
    _missed = false;
    // Sets _lastError itself instead of calling Failed(), which would drop the idle connections
    // and start a retry wait that blocks the release below. If such a wait is already running, the
    // lock is not released but runs out with its lease. _missed makes the next check try again.
    auto fail = [&](const std::string& why) {
        {
            std::lock_guard lock(_mutex);
            _lastError = why;
        }
        _missed = true;
        Lease release(*this);
        if (release) release.Eval(ReleaseScript(), {p, token});
        return false;
    };

    Lease lease(*this);
    if (!lease) return fail(lastError());
    // One rebuild at a time: wait for another instance's to end (or its lease to run out).
    const auto giveUpAt =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(_options.lockLeaseMs + 5000);
    // The wait is longer than a whole lease, so the lock of an instance that died expires before
    // this gives up. An instance that keeps renewing its lock can outlast the wait.
    for (;;) {
        Reply taken = lease.Command({"SET", p + "rebuild", token, "NX", "PX", leaseMs});
        if (!Succeeded(taken)) return fail(ErrorOf(taken, lastError()));
        // With NX, Redis answers the status OK when the lock was taken and nil when another holds
        // it.
        if (taken->type == REDIS_REPLY_STATUS) break;
        if (std::chrono::steady_clock::now() > giveUpAt) return fail("redis: another rebuild holds the lock");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Ids left by a rebuild that broke off would keep their players from being dropped. Clearing
    // them before the store is read loses nothing: a row committed and put before this point is in
    // what the store will return.
    Reply cleared = lease.Command({"DEL", p + "touched"});
    Reply week = lease.Command({"GET", p + "week"});
    if (!Succeeded(cleared) || !Succeeded(week)) return fail(ErrorOf(week, lastError()));
    std::int64_t held = 0;
    // Another instance may have moved the week on. Both week steps come before the rows, because
    // the put script ranks a weekly best only if its week is not before the one Redis holds.
    if (week->type == REDIS_REPLY_STRING && IntOf(week.get(), held) && held > _week.load()) SetWeek(held);
    Reply weekSet =
        lease.Eval(WeekScript(), {p, std::to_string(_week.load()), std::to_string(_options.logLength)});
    if (!Succeeded(weekSet)) return fail(ErrorOf(weekSet, lastError()));
    // Both are sent below as pipelines of EVALSHA, which do not have Eval's fallback.
    for (const Script* script : {&PutScript(), &DropScript()}) {
        Reply loaded = lease.Command({"SCRIPT", "LOAD", script->body});
        if (!Succeeded(loaded)) return fail(ErrorOf(loaded, lastError()));
    }

    // The rows go in batches: a pipeline of scripts, read back before the next batch is sent.
    constexpr size_t kBatch = 512;
    // The ids the store returned, kept so that the scan at the end can tell which players in Redis
    // it does not know.
    std::unordered_set<std::int64_t> visited;
    size_t queued = 0;
    bool ok = true;
    std::string why;
    // Reads what is queued to the end even after a failure, and keeps the first error as the
    // reason. Then it renews the lock, so the lease has to cover one batch and not the whole
    // rebuild.
    auto drain = [&]() {
        for (; queued > 0; --queued) {
            Reply reply = lease.Read();
            if (!Succeeded(reply) && ok) {
                ok = false;
                why = ErrorOf(reply, lastError());
            }
        }
        if (!ok) return;
        Reply renewed = lease.Eval(RenewScript(), {p, token, leaseMs});
        // A renewal that answers 0, the lock being lost, is not an error here; the finish script
        // refuses in that case.
        if (!Succeeded(renewed)) {
            ok = false;
            why = ErrorOf(renewed, lastError());
        }
    };
    try {
        source([&](const BoardRow& row) {
            // The callback has no way to stop `source`, so after a failure the remaining rows are
            // just passed over.
            if (!ok || row.id <= 0) return;
            visited.insert(row.id);
            if (!lease.Append(
                    Lease::EvalArgs(PutScript(), PutArgs(p, row, true, _options.logLength), true))) {
                ok = false;
                why = lastError();
                return;
            }
            // Of 1000 rows the first 512 are drained here and the other 488 after `source`
            // returns. The bound keeps unread answers from piling up on the connection.
            if (++queued == kBatch) drain();
        });
    } catch (const std::exception& error) {
        // The store failed mid-way: the connection still has answers coming, so it is not reused.
        lease.Discard();
        return fail(std::string("the store's rows could not be read: ") + error.what());
    }
    if (ok) drain();
    if (!ok) return fail(why);

    // Players Redis has and the store does not (another database's, say) leave the boards.
    std::string cursor = "0";
    const std::string pattern = PlayerKeyPattern(p);
    const size_t idAt = p.size() + 2;
    do {
        Reply scan = lease.Command({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"});
        if (!Succeeded(scan) || scan->type != REDIS_REPLY_ARRAY || scan->elements != 2 ||
            scan->element[1]->type != REDIS_REPLY_ARRAY) {
            return fail(ErrorOf(scan, lastError()));
        }
        cursor = TextOf(scan->element[0]).value_or("0");
        for (size_t i = 0; i < scan->element[1]->elements; ++i) {
            std::optional<std::string> key = TextOf(scan->element[1]->element[i]);
            std::int64_t id = 0;
            if (!key || key->size() <= idAt || !ParseInt(key->data() + idAt, key->size() - idAt, id))
                continue;
            // A player made after the store was read is missing from `visited` as well. Their put
            // has marked them as touched, and the drop script then leaves them alone.
            if (visited.count(id) != 0) continue;
            if (!lease.Append(Lease::EvalArgs(
                    DropScript(), {p, key->substr(idAt), std::to_string(_options.logLength)}, true)))
                return fail(lastError());
            ++queued;
        }
        // Runs for each page of the scan, also when nothing was queued, which renews the lock
        // during a long scan.
        drain();
        if (!ok) return fail(why);
    } while (cursor != "0");

    // Writes this rebuild's token into `filled`. Copies made under an earlier token stop being
    // current, and the next query or follower round reads the boards whole.
    Reply finished = lease.Eval(FinishScript(), {p, token});
    if (!Succeeded(finished) || finished->type != REDIS_REPLY_INTEGER || finished->integer != 1) {
        return fail(ErrorOf(finished, "redis: the boards were emptied during the rebuild"));
    }
    return true;
}

}  // namespace server
