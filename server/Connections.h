#pragma once
// The bounds on the server's connections and where a request's client address comes from.
//
// ConnectionSettings are read from the configuration (server/README.md, "Serving"): how many
// connections may be open, how many of them one client address may hold, how long one request may take
// from its first byte to its last (header and body, however slowly they drip in), how long a connection
// may stay silent, how many event and handler threads serve them, and which peers are proxies whose
// forwarding headers name the client.
//
// ConnectionGuard keeps the count of open connections per client address, refuses those over the cap
// or over an address's share at accept, and closes connections whose request has run past its deadline.
// A trusted proxy (the cluster's balancer) carries many clients on its connections, so no per-address
// share applies to it; behind it, the client's address comes from its forwarding headers.

#include "server/Json.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sockaddr;

namespace server {

struct ConnectionSettings {
    /// Open connections at most; more are refused as they are accepted.
    std::int64_t maxConnections = 20'000;
    /// Open connections at most from one client address (an IPv6 client counts by its /64); trusted
    /// proxies have no limit.
    std::int64_t connectionsPerAddress = 256;
    /// Longest time from a request's first byte (or the end of the connection's last answer) until its
    /// header and body are in; the connection is closed past it. Sending the answer does not count.
    std::int64_t requestTimeoutSeconds = 60;
    /// A connection with nothing received or sent for this long is closed.
    std::int64_t idleTimeoutSeconds = 10;
    /// Event threads that read, parse and answer; 0: one for each core the process may run on (more
    /// over boards in Redis, GameServer::kEventThreadsPerCoreOverRedis).
    std::int64_t eventThreads = 0;
    /// Threads that run requests which wait for the store (the connection is suspended meanwhile, so
    /// no event thread waits). As many requests wait at once at most, so one commit serves up to this
    /// many.
    std::int64_t handlerThreads = 64;
    /// Peers whose X-Forwarded-For (else X-Real-IP) names the client: addresses or ranges
    /// ("10.0.0.0/8"). Empty: every peer is its own client, whatever headers it sends.
    std::vector<std::string> trustedProxies;
};

/// Reads the connection keys of `document` into `out`; false with `error` for a bad value.
bool ReadConnectionSettings(const Json& document, ConnectionSettings& out, std::string& error);

/// An IP address in 16 bytes; an IPv4 address as its IPv4-mapped IPv6 form.
struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};

    static std::optional<IpAddress> FromText(std::string_view text);
    static std::optional<IpAddress> FromSocket(const sockaddr* address);
    bool IsV4() const;
    /// "192.0.2.1" or "2001:db8::1".
    std::string Text() const;
    bool operator==(const IpAddress&) const = default;
};

/// A set of addresses and prefix ranges.
class AddressRanges {
public:
    /// Each item an address or address/prefix; nullopt with `error` naming a bad one.
    static std::optional<AddressRanges> Parse(const std::vector<std::string>& items, std::string& error);
    bool Contains(const IpAddress& address) const;
    bool empty() const { return _ranges.empty(); }

private:
    struct Range {
        IpAddress base;
        int prefix = 128;
    };
    std::vector<Range> _ranges;
};

/// The client a request comes from, as text. `peer` itself unless it is in `trusted`; then the last
/// address of `forwardedFor` (X-Forwarded-For, nullptr when absent) that is not in `trusted`, or the
/// first one when all are, or without that header `realIp` (X-Real-IP). A header that does not read as
/// addresses leaves the peer.
std::string ClientAddress(const IpAddress& peer, const AddressRanges& trusted, const char* forwardedFor,
                          const char* realIp);

class ConnectionGuard {
public:
    /// One open connection.
    struct Connection {
        int fd = -1;
        IpAddress peer;
        std::string peerText;
        bool trusted = false;  ///< a trusted proxy: no per-address share, forwarding headers are read
        /// Steady-clock ms from which the current request's deadline runs.
        std::atomic<std::int64_t> sinceMs{0};
        /// The request is in and being answered: the deadline does not run.
        std::atomic<bool> answering{false};

    private:
        friend class ConnectionGuard;
        std::array<std::uint8_t, 16> key{};
        bool shutDown = false;
        bool counted = false;  ///< in the counts and the list (not refused on opening)
        Connection* previous = nullptr;
        Connection* next = nullptr;
    };

    ConnectionGuard(const ConnectionSettings& settings, AddressRanges trusted);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    /// Whether a connection just accepted from `address` may stay: false (counted) at the cap or over
    /// its address's share.
    bool Admit(const sockaddr* address);
    /// Registers a connection that is open on `fd`, and counts it; one that turns out over a limit
    /// after all is refused (counted) and its socket shut down. Closed() ends either.
    Connection* Opened(int fd, const sockaddr* address, std::int64_t nowMs);
    void Closed(Connection* connection);
    /// A request of `connection` has been answered; the next one's deadline runs from `nowMs`.
    static void Answered(Connection& connection, std::int64_t nowMs);
    /// Shuts down the sockets of connections whose request is past the deadline at `nowMs` (the event
    /// threads then close them); how many.
    size_t CloseOverdue(std::int64_t nowMs);

    /// Connections refused since the last call, for the log.
    struct Refusals {
        std::uint64_t atCap = 0;
        std::uint64_t overShare = 0;
        std::string busiest;  ///< the address refused most often over its share
        std::uint64_t busiestCount = 0;
        size_t open = 0;
    };
    Refusals TakeRefusals();
    size_t open() const;

    const AddressRanges& trusted() const { return _trusted; }

private:
    struct KeyHash {
        size_t operator()(const std::array<std::uint8_t, 16>& key) const;
    };
    /// The per-address share's key: the address, an IPv6 one cut to its /64.
    static std::array<std::uint8_t, 16> KeyOf(const IpAddress& address);
    /// Whether one more connection of `key` goes over the cap or its share, counting the refusal;
    /// under _mutex.
    bool OverLimit(const std::array<std::uint8_t, 16>& key, bool trusted);

    const std::int64_t _max;
    const std::int64_t _perAddress;
    const std::int64_t _deadlineMs;
    const AddressRanges _trusted;

    mutable std::mutex _mutex;
    size_t _open = 0;
    Connection* _first = nullptr;
    std::unordered_map<std::array<std::uint8_t, 16>, std::int64_t, KeyHash> _perKey;
    std::uint64_t _refusedAtCap = 0;
    std::uint64_t _refusedOverShare = 0;
    std::unordered_map<std::array<std::uint8_t, 16>, std::uint64_t, KeyHash> _refusedPerKey;
};

}  // namespace server
