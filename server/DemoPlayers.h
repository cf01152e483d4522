#pragma once
// Demo players for a lively server: fills a database that holds no players yet with a few hundred made-up
// players, so that a new player sees full leaderboards. Each demo player has a nickname, an avatar
// address served by this server (DemoAvatar; about one in ten has none, and a few have no nickname), a
// best score, a weekly best of the current week, and is bound to WeChat; many have withdrawn a tier or
// two. The week before the current one is played and then settled by the server's own rules, so its
// final places, "historyRankIndex" and weekly rewards exist as after a real week.
//
// The same count and seed give the same players. Used by honeycomb-server's --demo-players.

#include "server/Clock.h"
#include "server/ServerConfig.h"

#include <cstdint>
#include <string>

namespace server {

class DemoPlayers {
public:
    /// Most demo players one seeding makes.
    static constexpr int kMaxCount = 100'000;

    struct Options {
        int count = 300;
        std::uint64_t seed = 1;
        /// Prefix of the avatar addresses, e.g. "http://127.0.0.1:8765" (the picture path follows).
        std::string avatarBase;
    };

    /// Seeds the database at `dbPath` (made when missing) at the moment `clock` tells. Returns the number
    /// of players made: 0 when the database already holds players (then only the demo players' picture
    /// addresses are moved to `avatarBase`), -1 on a failure, with `error` set.
    static int Seed(const std::string& dbPath, const ServerConfig& config, const Clock& clock,
                    const Options& options, std::string& error);

    /// The nickname of demo player number `n` (from 0) of seed `seed`.
    static std::string Nickname(std::uint64_t seed, int n);
};

}  // namespace server
