#include "server/actions/ActionContext.h"

#include <limits>

namespace server {

Json Answer(int code) {
    Json answer = Json::object();
    answer["ec"] = code;
    return answer;
}

Json Refused(int code, const std::string& reason) {
    Json answer = Answer(code);
    answer["reason"] = reason;
    return answer;
}

void WriteContext::Remember(Boards& boards, const PlayerRow& player) {
    BoardRow row;
    row.id = player.id;
    row.nickName = player.nickName;
    row.avatarUrl = player.avatarUrl;
    row.bound = player.openId.has_value();
    // A banned player's row stays on the boards without values, so it ranks nowhere.
    row.bestScore = player.banned ? 0 : player.bestScore.value_or(0);
    row.weeklyBest = player.banned ? 0 : player.weeklyBest.value_or(0);
    row.weeklyWeek = player.weeklyWeek.value_or(std::numeric_limits<std::int64_t>::min());
    row.totalPay = player.banned ? 0 : player.totalPay;
    row.revision = player.revision;
    // Collected rather than sent one by one (ApplyBoardRows): a request undone drops its afterCommit
    // entries, and with them its rows.
    afterCommit.push_back([this, row] { boardRows.push_back(row); });
    // Noted with the change itself: should this process end between the commit and the put, whoever
    // reads the log next puts the row.
    if (boards.shared()) store.NoteBoardChange(row.id, row.revision);
}

bool WriteContext::ApplyBoardRows(Boards& boards, std::vector<BoardRow>* handed) {
    if (boardRows.empty()) return true;
    const bool put = boards.PutAll(boardRows);
    if (put && handed != nullptr) handed->insert(handed->end(), boardRows.begin(), boardRows.end());
    boardRows.clear();
    return put;
}

}  // namespace server
