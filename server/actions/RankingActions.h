#pragma once
// The leaderboards as the game reads them ("rankGet"): answered from the boards, on any thread,
// without the store. The first look in a new week has the week settled first (through the writer).

#include "server/actions/ActionContext.h"

#include <functional>

namespace server {

class RankingActions {
public:
    /// `catchUp` brings the week up to date through a writer and answers its "ec".
    RankingActions(const ServiceContext& service, std::function<Json()> catchUp)
        : _s(service), _catchUp(std::move(catchUp)) {}

    Json RankGet(const Json& request) const;

    /// Most entries one page holds.
    static constexpr std::int64_t kMaxPage = 100;

private:
    const ServiceContext& _s;
    std::function<Json()> _catchUp;
};

}  // namespace server
