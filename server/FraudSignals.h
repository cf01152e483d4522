#pragma once
// What looks scripted, as the console's fraud page groups it: many accounts made from one network prefix
// on one server day, runs of rewarded videos each at the shortest interval the server counts for hours,
// recordings that verification refused, and withdrawals asked for right after the video that opened
// their tier. The actions note the raw signals in the store (PlayerSignals); Clusters() groups them.

#include "server/store/Store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace server::signals {

/// Accounts from one prefix on one day that make a cluster.
constexpr std::int64_t kAccountsPerPrefixDay = 5;
/// A run of quick videos that lasts this long makes its player suspect.
constexpr std::int64_t kQuickRunMs = 3'600'000;
/// Refused recordings that make a player suspect.
constexpr std::int64_t kVerifyFailures = 3;
/// A withdrawal this soon after the video that opened its tier counts as made the moment it opened.
constexpr std::int64_t kQuickWithdrawalMs = 60'000;
/// How many days back the accounts per prefix are looked at.
constexpr std::int64_t kAccountDays = 7;

/// A video counted less than this after the one before is at the shortest interval: the interval and a
/// slack of a quarter of it, at least 5 s (the time a script needs to send the next event).
std::int64_t QuickVideoBelowMs(std::int64_t minIntervalMs);

/// The prefix whose accounts are counted together: an IPv4 address's /24, an IPv6 address's /64 (an
/// IPv4 address mapped into IPv6 as IPv4); other text as it is.
std::string ClusterPrefix(const std::string& peer);

/// One group of players that look scripted alike.
struct Cluster {
    std::string kind;   ///< "prefix", "videos", "verify" or "withdraw"
    std::string key;    ///< names the cluster among those of its kind
    std::string title;  ///< what they share, for the page
    std::vector<PlayerSignals> players;
    std::int64_t banned() const;
};

/// The clusters among `rows`: each prefix and server day (`dayOf`) with at least kAccountsPerPrefixDay
/// accounts, then the players of each other signal. Largest first within a kind.
std::vector<Cluster> Clusters(const std::vector<PlayerSignals>& rows,
                              const std::function<std::int64_t(std::int64_t)>& dayOf);

}  // namespace server::signals
