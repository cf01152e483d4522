#pragma once
// Who is signed in to the operators' console, and who may try to sign in. Sessions live in the memory of
// the instance whose console they signed in to (the console is one instance's own listener): a random
// token in a cookie, a random CSRF token for the forms of that session, an idle time-out and a longest
// life. Sign-in attempts are counted per account and per client address: past a few failures each next
// attempt must wait longer, and past many the key is locked for a while, whatever the password.
// Safe across threads. Time is passed in.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace server::admin {

struct ConsoleSession {
    std::string token, csrf, operatorName, role;
    std::int64_t createdMs = 0, lastSeenMs = 0;
    bool reviewer() const { return role == "reviewer"; }
};

class ConsoleSessions {
public:
    /// A session idle this long ends.
    static constexpr std::int64_t kIdleMs = 30 * 60 * 1000;
    /// A session ends this long after sign-in whatever it does.
    static constexpr std::int64_t kLifeMs = 8 * 60 * 60 * 1000;
    /// Sessions kept at most; the oldest is dropped for a new one.
    static constexpr size_t kMaxSessions = 256;

    /// A new session for the operator; its token.
    ConsoleSession Open(const std::string& operatorName, const std::string& role, std::int64_t nowMs);
    /// The live session of `token` (its idle time renewed), or nullopt.
    std::optional<ConsoleSession> Find(const std::string& token, std::int64_t nowMs);
    void Close(const std::string& token);
    /// Ends every session of the operator (removed, or its role changed).
    void CloseAll(const std::string& operatorName);

private:
    std::mutex _mutex;
    std::map<std::string, ConsoleSession> _sessions;
};

class SignInThrottle {
public:
    /// Failures before attempts are slowed.
    static constexpr int kFreeFailures = 3;
    /// Failures within kWindowMs that lock the key for kLockMs.
    static constexpr int kLockFailures = 10;
    static constexpr std::int64_t kWindowMs = 15 * 60 * 1000;
    static constexpr std::int64_t kLockMs = 15 * 60 * 1000;
    /// Keys remembered at most (the oldest entries are forgotten first).
    static constexpr size_t kMaxKeys = 10'000;

    /// 0 when `key` may try now, else how many milliseconds it must wait.
    std::int64_t WaitMs(const std::string& key, std::int64_t nowMs);
    void Failed(const std::string& key, std::int64_t nowMs);
    void Succeeded(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        std::int64_t firstMs = 0, lastMs = 0, lockedUntilMs = 0;
    };
    std::mutex _mutex;
    std::map<std::string, Entry> _entries;
};

/// `bytes` random bytes from the kernel, as lower-case hex.
std::string RandomHex(size_t bytes);

}  // namespace server::admin
