/*
 * Checks the connection settings, works out which client a request comes from and keeps count of
 * open connections. Addresses from text and from sockets take the same 16-byte form, so ranges,
 * counts and forwarding headers all compare bytes. A connection passes Admit(), is registered by
 * Opened(), has its deadline restarted by Answered() and is uncounted and freed by Closed(), while
 * CloseOverdue() walks the list of registered ones. One mutex guards the counts and that list; the
 * deadline fields are atomics, so Answered() needs no lock.
 */
#include "server/Connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <cstring>

namespace server {

namespace {

using json::ReadInt;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A range of addresses kept without more than a handful of ranges: refuses configurations that would
// make every accept walk a long list.
constexpr size_t kMaxTrustedRanges = 64;
// Forwarding headers longer than this are not read (the peer then stands for the client).
constexpr size_t kMaxForwardedLength = 1024;
// Addresses refused over their share that are told apart for the log between two reports.
constexpr size_t kMaxRefusedKeys = 1024;

}  // namespace

bool ReadConnectionSettings(const Json& document, ConnectionSettings& out, std::string& error) {
    // All reading goes into a copy that replaces `out` only at the end, so a bad value leaves the
    // caller's settings as they were.
    ConnectionSettings settings = out;
    if (!ReadInt(document, "maxConnections", 1, 1'000'000, settings.maxConnections, error) ||
        !ReadInt(document, "connectionsPerAddress", 1, 1'000'000, settings.connectionsPerAddress, error) ||
        !ReadInt(document, "requestTimeoutSeconds", 1, 3'600, settings.requestTimeoutSeconds, error) ||
        !ReadInt(document, "idleTimeoutSeconds", 1, 3'600, settings.idleTimeoutSeconds, error) ||
        !ReadInt(document, "eventThreads", 0, 256, settings.eventThreads, error) ||
        !ReadInt(document, "handlerThreads", 1, 1'024, settings.handlerThreads, error)) {
        return false;
    }
    // Without this key the ranges already in `out` stay; an empty array clears them.
    if (const Json* proxies = json::Find(document, "trustedProxies")) {
        std::vector<std::string> items;
        if (proxies->is_array()) {
            for (const Json& item : *proxies) {
                // Stopping at a non-text item leaves `items` shorter than the array, which the
                // size comparison below reports as an error.
                if (!item.is_string()) break;
                items.push_back(item.get<std::string>());
            }
        }
        if (!proxies->is_array() || items.size() != proxies->size()) {
            error = "\"trustedProxies\" must be an array of addresses or ranges as text";
            return false;
        }
        std::string why;
        // Parsed only to check it: the ranges are dropped and the text is what the settings keep.
        if (!AddressRanges::Parse(items, why)) {
            error = "\"trustedProxies\": " + why;
            return false;
        }
        settings.trustedProxies = std::move(items);
    }
    out = std::move(settings);
    return true;
}

std::optional<IpAddress> IpAddress::FromText(std::string_view text) {
    // inet_pton needs a terminated string, which a string_view does not promise. Refusing texts
    // that would fill the buffer leaves at least one zero byte after the copy.
    if (text.empty() || text.size() >= INET6_ADDRSTRLEN) return std::nullopt;
    char buffer[INET6_ADDRSTRLEN] = {};
    std::memcpy(buffer, text.data(), text.size());
    IpAddress address;
    in_addr v4{};
    if (inet_pton(AF_INET, buffer, &v4) == 1) {
        address.bytes[10] = address.bytes[11] = 0xFF;
        std::memcpy(address.bytes.data() + 12, &v4, 4);
        return address;
    }
    if (inet_pton(AF_INET6, buffer, address.bytes.data()) == 1) return address;
    return std::nullopt;
}

std::optional<IpAddress> IpAddress::FromSocket(const sockaddr* socketAddress) {
    if (socketAddress == nullptr) return std::nullopt;
    IpAddress address;
    if (socketAddress->sa_family == AF_INET) {
        address.bytes[10] = address.bytes[11] = 0xFF;
        std::memcpy(address.bytes.data() + 12, &reinterpret_cast<const sockaddr_in*>(socketAddress)->sin_addr,
                    4);
        return address;
    }
    // A socket serving both families reports an IPv4 client in mapped form already, so these bytes
    // equal those the branch above builds.
    if (socketAddress->sa_family == AF_INET6) {
        std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(socketAddress)->sin6_addr,
                    16);
        return address;
    }
    return std::nullopt;
}

bool IpAddress::IsV4() const {
    for (int i = 0; i < 10; ++i) {
        if (bytes[i] != 0) return false;
    }
    return bytes[10] == 0xFF && bytes[11] == 0xFF;
}

std::string IpAddress::Text() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (IsV4()) {
        inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
    } else {
        inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
    }
    return text;
}

std::optional<AddressRanges> AddressRanges::Parse(const std::vector<std::string>& items, std::string& error) {
    if (items.size() > kMaxTrustedRanges) {
        error = "at most " + std::to_string(kMaxTrustedRanges) + " ranges";
        return std::nullopt;
    }
    AddressRanges ranges;
    for (const std::string& item : items) {
        const std::string_view text = item;
        const size_t slash = text.find('/');
        // With no slash, `slash` is npos and substr takes the whole text; the prefix then stays
        // 128, a single address.
        auto base = IpAddress::FromText(text.substr(0, slash));
        Range range;
        bool ok = base.has_value();
        if (ok) {
            range.base = *base;
            if (slash != std::string_view::npos) {
                const std::string_view digits = text.substr(slash + 1);
                int prefix = -1;
                auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), prefix);
                const int widest = base->IsV4() ? 32 : 128;
                // The number must use up all the digits: "8x", an empty prefix and "/33" on an
                // IPv4 address are refused.
                ok = ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() &&
                     prefix >= 0 && prefix <= widest;
                range.prefix = base->IsV4() ? 96 + prefix : prefix;
            }
        }
        if (!ok) {
            error = "\"" + item + "\" is no address or address/prefix";
            return std::nullopt;
        }
        ranges._ranges.push_back(range);
    }
    return ranges;
}

bool AddressRanges::Contains(const IpAddress& address) const {
    for (const Range& range : _ranges) {
        // Whole bytes are compared first, then the leftover bits under a mask. An IPv4 /12 is kept
        // as 108: 13 whole bytes and 4 bits, mask 0xF0. For prefix 128 `rest` is 0, which also
        // keeps the code from reading a byte past the sixteenth.
        const int whole = range.prefix / 8, rest = range.prefix % 8;
        if (std::memcmp(range.base.bytes.data(), address.bytes.data(), static_cast<size_t>(whole)) != 0)
            continue;
        if (rest != 0) {
            const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
            if ((range.base.bytes[static_cast<size_t>(whole)] & mask) !=
                (address.bytes[static_cast<size_t>(whole)] & mask)) {
                continue;
            }
        }
        return true;
    }
    return false;
}

std::string ClientAddress(const IpAddress& peer, const AddressRanges& trusted, const char* forwardedFor,
                          const char* realIp) {
    // Any client can send forwarding headers, so they count only when the peer itself is a trusted
    // proxy.
    if (!trusted.Contains(peer)) return peer.Text();
    if (forwardedFor != nullptr) {
        // Each proxy appends the address it was reached from: read from the right, the first address no
        // trusted proxy holds is the client's; whatever lies left of it the client wrote itself.
        std::string_view list = forwardedFor;
        if (list.size() > kMaxForwardedLength) return peer.Text();
        std::optional<IpAddress> leftmost;
        while (!list.empty()) {
            const size_t comma = list.rfind(',');
            const std::string_view item =
                Trim(comma == std::string_view::npos ? list : list.substr(comma + 1));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(0, comma);
            auto address = IpAddress::FromText(item);
            // One unreadable item, such as the empty one after a trailing comma, ends the walk
            // with the peer, since nothing further left can be tied to a proxy.
            if (!address) return peer.Text();
            if (!trusted.Contains(*address)) return address->Text();
            leftmost = address;
        }
        // Reached when each address in the list is trusted, so the request began at the leftmost
        // one, or when the header is empty. An empty header still keeps `realIp` from being read.
        return leftmost ? leftmost->Text() : peer.Text();
    }
    if (realIp != nullptr) {
        auto address = IpAddress::FromText(Trim(realIp));
        return address ? address->Text() : peer.Text();
    }
    return peer.Text();
}

size_t ConnectionGuard::KeyHash::operator()(const std::array<std::uint8_t, 16>& key) const {
    std::uint64_t high = 0, low = 0;
    std::memcpy(&high, key.data(), 8);
    std::memcpy(&low, key.data() + 8, 8);
    // IPv4 keys differ only in their last four bytes, which a little-endian machine loads into the
    // upper half of `low`; the shift folds them into the low bits. IPv6 keys have a zero `low` and
    // rest on the multiplied half.
    return static_cast<size_t>((high * 0x9E3779B97F4A7C15ULL) ^ low ^ (low >> 29));
}

std::array<std::uint8_t, 16> ConnectionGuard::KeyOf(const IpAddress& address) {
    std::array<std::uint8_t, 16> key = address.bytes;
    // An IPv4 address must stay whole: it sits in the second half, and clearing that would give
    // all IPv4 clients one key.
    if (!address.IsV4()) std::fill(key.begin() + 8, key.end(), std::uint8_t{0});  // one /64, one client
    return key;
}

ConnectionGuard::ConnectionGuard(const ConnectionSettings& settings, AddressRanges trusted)
    : _max(settings.maxConnections),
      _perAddress(settings.connectionsPerAddress),
      _deadlineMs(settings.requestTimeoutSeconds * 1000),
      _trusted(std::move(trusted)) {}

ConnectionGuard::~ConnectionGuard() = default;

bool ConnectionGuard::OverLimit(const std::array<std::uint8_t, 16>& key, bool trusted) {
    // Asks about one connection more, so reaching the limit already refuses. The cap comes before
    // the trusted test and holds for proxies too.
    if (static_cast<std::int64_t>(_open) >= _max) {
        ++_refusedAtCap;
        return true;
    }
    if (trusted) return false;
    if (auto found = _perKey.find(key); found == _perKey.end() || found->second < _perAddress) return false;
    ++_refusedOverShare;
    // Once the table is full, a new address is missing from the breakdown but still counts in
    // _refusedOverShare, so a flood of addresses cannot grow the map without bound.
    if (auto counted = _refusedPerKey.find(key); counted != _refusedPerKey.end()) {
        ++counted->second;
    } else if (_refusedPerKey.size() < kMaxRefusedKeys) {
        _refusedPerKey.emplace(key, 1);
    }
    return true;
}

bool ConnectionGuard::Admit(const sockaddr* socketAddress) {
    auto address = IpAddress::FromSocket(socketAddress);
    // A socket without an IP address is let in here; Opened() still holds it to the limits.
    if (!address) return true;
    std::lock_guard lock(_mutex);
    // Only refusals are counted at this point; the open count changes in Opened().
    return !OverLimit(KeyOf(*address), _trusted.Contains(*address));
}

ConnectionGuard::Connection* ConnectionGuard::Opened(int fd, const sockaddr* socketAddress,
                                                     std::int64_t nowMs) {
    // The caller must hand the result to Closed() even when it was refused, as that is where it is
    // deleted.
    auto* connection = new Connection;
    connection->fd = fd;
    if (auto address = IpAddress::FromSocket(socketAddress)) {
        connection->peer = *address;
        connection->peerText = address->Text();
        connection->trusted = _trusted.Contains(*address);
    }
    connection->key = KeyOf(connection->peer);
    connection->sinceMs.store(nowMs, std::memory_order_relaxed);
    std::lock_guard lock(_mutex);
    // Admit() looked without counting, so two threads may both have let one in over the limit: the
    // count under this lock decides, and one over it is shut down at once.
    if (OverLimit(connection->key, connection->trusted)) {
        if (fd >= 0) shutdown(fd, SHUT_RDWR);
        // Left uncounted and off the list, so Closed() frees it without lowering counts it never
        // raised.
        connection->shutDown = true;
        return connection;
    }
    connection->counted = true;
    ++_open;
    // Trusted connections add to _open but have no entry here; Closed() makes the same
    // distinction.
    if (!connection->trusted) ++_perKey[connection->key];
    connection->next = _first;
    if (_first != nullptr) _first->previous = connection;
    _first = connection;
    return connection;
}

void ConnectionGuard::Closed(Connection* connection) {
    if (connection == nullptr) return;
    // Set in Opened() before the connection is returned and not changed later, so it can be read
    // without the lock.
    if (connection->counted) {
        std::lock_guard lock(_mutex);
        --_open;
        if (!connection->trusted) {
            // Erasing at zero keeps the map to addresses that hold a connection now.
            if (auto found = _perKey.find(connection->key); found != _perKey.end() && --found->second <= 0)
                _perKey.erase(found);
        }
        if (connection->previous != nullptr) connection->previous->next = connection->next;
        if (connection->next != nullptr) connection->next->previous = connection->previous;
        if (_first == connection) _first = connection->next;
    }
    // The lock is released, but nothing in the list points here any more, so CloseOverdue() cannot
    // reach it.
    delete connection;
}

void ConnectionGuard::Answered(Connection& connection, std::int64_t nowMs) {
    // The new time goes in before `answering` is cleared with release order. CloseOverdue() loads
    // the flag with acquire, so once it sees false it also sees this time; the other way round it
    // could measure from the old request and cut a healthy connection.
    connection.sinceMs.store(nowMs, std::memory_order_relaxed);
    connection.answering.store(false, std::memory_order_release);
}

size_t ConnectionGuard::CloseOverdue(std::int64_t nowMs) {
    size_t closed = 0;
    std::lock_guard lock(_mutex);
    // The socket stays open until Closed() has taken it off this list (under the same lock), so `fd`
    // is still this connection's.
    for (Connection* c = _first; c != nullptr; c = c->next) {
        if (c->shutDown || c->answering.load(std::memory_order_acquire)) continue;
        // A request exactly at the deadline is spared: with 60 seconds, 60,000 ms passes and
        // 60,001 does not.
        if (nowMs - c->sinceMs.load(std::memory_order_relaxed) <= _deadlineMs) continue;
        shutdown(c->fd, SHUT_RDWR);
        // The connection stays listed until Closed(), so this flag keeps later passes from
        // shutting it down and counting it again.
        c->shutDown = true;
        ++closed;
    }
    return closed;
}

ConnectionGuard::Refusals ConnectionGuard::TakeRefusals() {
    Refusals refusals;
    std::lock_guard lock(_mutex);
    refusals.atCap = _refusedAtCap;
    refusals.overShare = _refusedOverShare;
    refusals.open = _open;
    for (const auto& [key, count] : _refusedPerKey) {
        // The strict comparison keeps the first address met on a tie; with no refusals over a
        // share, `busiest` stays empty.
        if (count > refusals.busiestCount) {
            IpAddress address;
            address.bytes = key;
            // An IPv6 key has lost its lower half, so it is shown as the /64 it stands for.
            refusals.busiest = address.Text() + (address.IsV4() ? "" : "/64");
            refusals.busiestCount = count;
        }
    }
    // Reset under the same lock as the reading, so a refusal lands in exactly one report; _open is
    // a live count and stays.
    _refusedAtCap = _refusedOverShare = 0;
    _refusedPerKey.clear();
    return refusals;
}

size_t ConnectionGuard::open() const {
    std::lock_guard lock(_mutex);
    return _open;
}

}  // namespace server
