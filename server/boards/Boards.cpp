/*
 * Maps a request's board name, matched exactly and case-sensitively, to its enum value.
 */
#include "server/boards/Boards.h"

namespace server {

std::optional<Boards::Board> Boards::FromName(const std::string& name) {
    if (name == "weeklyBestScore") return kWeekly;
    if (name == "bestScore") return kBest;
    if (name == "totalPay") return kPay;
    return std::nullopt;
}

}  // namespace server
