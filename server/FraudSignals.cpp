/*
 * Turns raw per-player signals into the groups shown for suspected scripting. ClusterPrefix
 * reduces a peer address to its network, and QuickVideoBelowMs gives the limit for a quick video.
 * Clusters works on finished rows: it groups them by address digest and day, then collects one
 * group for each of the three other signals. A player can appear in several groups.
 */
#include "server/FraudSignals.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <map>
#include <utility>

namespace server::signals {

std::int64_t QuickVideoBelowMs(std::int64_t minIntervalMs) {
    // An interval of 40,000 ms gives 50,000; one of 10,000 gives 15,000, as a quarter of it would
    // be below the 5 s minimum.
    return minIntervalMs + std::max<std::int64_t>(minIntervalMs / 4, 5'000);
}

std::string ClusterPrefix(const std::string& peer) {
    in_addr v4{};
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, peer.c_str(), &v4) == 1) {
        // The mask works on host byte order, hence the conversion both ways. A last octet of 77
        // becomes 0.
        v4.s_addr = htonl(ntohl(v4.s_addr) & 0xffffff00u);
        inet_ntop(AF_INET, &v4, text, sizeof text);
        return std::string(text) + "/24";
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, peer.c_str(), &v6) != 1) return peer;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
        // Recurses once at most: the text is now a dotted IPv4 address, which the first branch
        // takes.
        return ClusterPrefix(text);
    }
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, std::uint8_t{0});
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

std::int64_t Cluster::banned() const {
    return std::count_if(players.begin(), players.end(), [](const PlayerSignals& p) { return p.banned; });
}

std::vector<Cluster> Clusters(const std::vector<PlayerSignals>& rows,
                              const std::function<std::int64_t(std::int64_t)>& dayOf) {
    std::vector<Cluster> out;
    std::map<std::pair<std::string, std::int64_t>, std::vector<PlayerSignals>> byPrefixDay;
    for (const PlayerSignals& row : rows)
        if (row.address) byPrefixDay[{*row.address, dayOf(row.createdMs)}].push_back(row);
    std::vector<Cluster> prefixes;
    for (auto& [key, players] : byPrefixDay) {
        if (std::int64_t(players.size()) < kAccountsPerPrefixDay) continue;
        // The digest's first digits tell prefixes apart on the page; the address itself is not kept.
        const std::string shortDigest = key.first.substr(0, 12);
        // Braced initialisers run left to right, so the size is read before `players` is moved
        // away.
        prefixes.push_back(
            {"prefix", shortDigest + "-" + std::to_string(key.second),
             std::to_string(players.size()) + " 个账号来自同一网段（" + shortDigest + "…），同一天注册",
             std::move(players)});
    }
    // Stable, so groups of equal size keep the map's order by digest and day.
    std::stable_sort(prefixes.begin(), prefixes.end(),
                     [](const Cluster& a, const Cluster& b) { return a.players.size() > b.players.size(); });
    out = std::move(prefixes);
    Cluster videos{"videos", "videos", "视频事件连续以最短间隔上报超过 1 小时", {}};
    Cluster verify{
        "verify", "verify", "成绩录像被校验拒绝 " + std::to_string(kVerifyFailures) + " 次以上", {}};
    Cluster withdraw{"withdraw", "withdraw", "档位一开放（开放它的视频后 1 分钟内）就提现", {}};
    for (const PlayerSignals& row : rows) {
        if (row.quickRunMs >= kQuickRunMs) videos.players.push_back(row);
        if (row.verifyFailures >= kVerifyFailures) verify.players.push_back(row);
        if (row.quickWithdrawals > 0) withdraw.players.push_back(row);
    }
    for (Cluster* c : {&videos, &verify, &withdraw})
        if (!c->players.empty()) out.push_back(std::move(*c));
    return out;
}

}  // namespace server::signals
