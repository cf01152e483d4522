#pragma once
// The leaderboards as the game reads them ("rankGet"): answered from the boards, on any thread,
// without the store. The first look in a new week has the week settled first (through the writer).
//
// A page's text is kept with the boards' stamp it was written at; while the boards answer that stamp
// the page is not fetched or written again, so an unchanged page costs a copy of its text.

#include "server/actions/ActionContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <tuple>

namespace server {

class RankingActions {
public:
    /// `catchUp` brings the week up to date through a writer and answers its "ec".
    RankingActions(const ServiceContext& service, std::function<Json()> catchUp)
        : _s(service), _catchUp(std::move(catchUp)) {}

    /// The answer, written out (as json::Write would write it), and its "ec".
    struct Written {
        std::string text;
        int ec = 0;
    };
    Written RankGetWritten(const Json& request) const;
    /// The same answer as JSON.
    Json RankGet(const Json& request) const;

    /// Most entries one page holds.
    static constexpr std::int64_t kMaxPage = 100;

private:
    // A page's "data" array as text, with the boards' stamp it was written at.
    struct Page {
        std::string stamp;
        std::string text;
    };
    using PageKey = std::tuple<int, std::int64_t, std::int64_t, int>;  // board, begin, length, members
    static constexpr size_t kHeldPages = 512;

    const ServiceContext& _s;
    std::function<Json()> _catchUp;
    mutable std::shared_mutex _pagesMutex;
    mutable std::map<PageKey, std::shared_ptr<const Page>> _pages;
};

}  // namespace server
