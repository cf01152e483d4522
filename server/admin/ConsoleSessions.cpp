/*
 * Keeps console sessions and failed sign-in counts in two in-memory maps, each behind its own
 * mutex. A session comes from Open, is renewed by a successful Find, and goes when it is closed,
 * found expired or pushed out of a full map. The throttle only computes a wait and blocks nobody
 * itself, so a caller has to ask WaitMs before an attempt and report the outcome with Failed or
 * Succeeded.
 */
#include "server/admin/ConsoleSessions.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace server::admin {

std::string RandomHex(size_t bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // The extra character holds the terminating NUL that sodium_bin2hex writes, and pop_back drops
    // it again: 32 bytes need 65 characters here and return 64 digits.
    std::string text(bytes * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), raw.data(), raw.size());
    text.pop_back();
    return text;
}

ConsoleSession ConsoleSessions::Open(const std::string& operatorName, const std::string& role,
                                     std::int64_t nowMs) {
    ConsoleSession session{RandomHex(32), RandomHex(32), operatorName, role, nowMs, nowMs};
    std::lock_guard lock(_mutex);
    // Expired sessions are not swept, so they count here until looked up or evicted. The one
    // evicted is the least recently seen, not the first created.
    if (_sessions.size() >= kMaxSessions) {
        auto oldest = std::min_element(_sessions.begin(), _sessions.end(), [](const auto& a, const auto& b) {
            return a.second.lastSeenMs < b.second.lastSeenMs;
        });
        _sessions.erase(oldest);
    }
    _sessions[session.token] = session;
    return session;
}

std::optional<ConsoleSession> ConsoleSessions::Find(const std::string& token, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    auto found = _sessions.find(token);
    if (found == _sessions.end()) return std::nullopt;
    ConsoleSession& session = found->second;
    // Activity moves lastSeenMs but not createdMs, so a busy session still ends after kLifeMs.
    if (nowMs - session.lastSeenMs > kIdleMs || nowMs - session.createdMs > kLifeMs) {
        _sessions.erase(found);
        return std::nullopt;
    }
    session.lastSeenMs = nowMs;
    return session;
}

void ConsoleSessions::Close(const std::string& token) {
    std::lock_guard lock(_mutex);
    _sessions.erase(token);
}

void ConsoleSessions::CloseAll(const std::string& operatorName) {
    std::lock_guard lock(_mutex);
    std::erase_if(_sessions, [&](const auto& entry) { return entry.second.operatorName == operatorName; });
}

std::int64_t SignInThrottle::WaitMs(const std::string& key, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    auto found = _entries.find(key);
    if (found == _entries.end()) return 0;
    Entry& e = found->second;
    if (e.lockedUntilMs > nowMs) return e.lockedUntilMs - nowMs;
    if (nowMs - e.lastMs > kWindowMs) {
        _entries.erase(found);
        return 0;
    }
    if (e.failures < kFreeFailures) return 0;
    // One second more for every failure past the free ones, up to a minute.
    const std::int64_t spacing = std::min<std::int64_t>(60'000, 1000LL * (e.failures - kFreeFailures + 1));
    return std::max<std::int64_t>(0, e.lastMs + spacing - nowMs);
}

void SignInThrottle::Failed(const std::string& key, std::int64_t nowMs) {
    std::lock_guard lock(_mutex);
    if (_entries.size() >= kMaxKeys && !_entries.contains(key)) {
        auto oldest = std::min_element(_entries.begin(), _entries.end(), [](const auto& a, const auto& b) {
            return a.second.lastMs < b.second.lastMs;
        });
        _entries.erase(oldest);
    }
    Entry& e = _entries[key];
    // The window runs from its first failure and restarts once that is too old. lockedUntilMs is
    // carried over so that a restart cannot shorten a lock.
    if (e.failures == 0 || nowMs - e.firstMs > kWindowMs) e = Entry{0, nowMs, nowMs, e.lockedUntilMs};
    ++e.failures;
    e.lastMs = nowMs;
    if (e.failures >= kLockFailures) {
        e.lockedUntilMs = nowMs + kLockMs;
        e.failures = 0;
        e.firstMs = nowMs;
    }
}

void SignInThrottle::Succeeded(const std::string& key) {
    std::lock_guard lock(_mutex);
    _entries.erase(key);
}

}  // namespace server::admin
