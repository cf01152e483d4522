#include "server/actions/RankingActions.h"

#include <algorithm>

namespace server {

Json RankingActions::RankGet(const Json& request) const {
    auto rankName = json::String(request, "rankName");
    auto playerId = json::Int(request, "playerid");
    auto info = json::String(request, "info");
    if (!rankName || !playerId || !info) return Answer(ec::kMissing);
    auto beginIndex = json::Int(request, "beginIndex");
    auto length = json::Int(request, "length");
    const bool wantsPage =
        json::Find(request, "beginIndex") != nullptr || json::Find(request, "length") != nullptr;
    if (wantsPage && (!beginIndex || !length || *beginIndex < 1 || *length < 0)) return Answer(ec::kMissing);
    bool withNickName = false, withAvatar = false;
    if (!info->empty()) {
        auto keys = json::Parse(*info);
        if (!keys || !keys->is_array()) return Answer(ec::kMissing);
        for (const Json& key : *keys) {
            if (key == "nickname") withNickName = true;
            if (key == "avatarurl") withAvatar = true;
        }
    }
    auto board = Boards::FromName(*rankName);
    if (!board) return Answer(ec::kNoTier);
    // The first look at a new week settles the last one, through the writer, before answering.
    if (_s.boards.week() != _s.calendar.WeekOf(_s.clock.NowMs())) {
        Json caughtUp = _catchUp();
        if (caughtUp["ec"] != ec::kOk) return caughtUp;
    }

    Boards::Entry mine;
    std::vector<Boards::Entry> entries;
    switch (_s.boards.Query(*board, *playerId, wantsPage ? *beginIndex : 0,
                            wantsPage ? std::min(*length, kMaxPage) : 0, mine,
                            wantsPage ? &entries : nullptr)) {
        case Boards::Found::kYes:
            break;
        case Boards::Found::kUnknownPlayer:
            return Answer(ec::kNoPlayer);
        default:
            return Answer(ec::kServerError);
    }
    auto entry = [&](const Boards::Entry& e) {
        Json item = Json::object();
        item["playerid"] = e.playerId;
        if (withNickName) item["nickname"] = e.nickName ? Json(*e.nickName) : Json(nullptr);
        if (withAvatar) item["avatarurl"] = e.avatarUrl ? Json(*e.avatarUrl) : Json(nullptr);
        item["rankIndex"] = e.index;
        item["value"] = e.value;
        return item;
    };
    Json answer = Answer(ec::kOk);
    answer["mine"] = entry(mine);
    if (!wantsPage) return answer;
    Json page = Json::array();
    for (const Boards::Entry& e : entries) page.push_back(entry(e));
    answer["data"] = std::move(page);
    return answer;
}

}  // namespace server
