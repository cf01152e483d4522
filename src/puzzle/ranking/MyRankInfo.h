#pragma once
// The player's own row under a leaderboard. It shows the own entry as any row does; on the weekly board
// a player without a bound WeChat account sees the login button instead (only the weekly board needs
// WeChat to take part). While active it binds a WeChat login reported by the host and, once the server
// confirms the binding, asks for the own entry again.

#include "puzzle/ranking/RankItem.h"

namespace Puzzle {

class MyRankInfo : public RankItem {
public:
    /// Name shown on the weekly board while the player has not bound WeChat.
    static constexpr const char* kNotLoggedIn = "尚未登录，未参与排名";

    engine::Ref<engine::GameObject> loginBtn;
    /// The row's content (position, value), hidden while the login button shows.
    engine::Ref<engine::GameObject> info;

    /// The row for the own entry `data` of board `t`. Without an entry (none received yet) the row still
    /// shows the player's login state and name.
    void Init(RankType t, const std::optional<RankData>& data) override;
    /// Starts the host's WeChat login.
    void OnClickLoginBtn();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnLogin(const std::string& openId);
    void OnBind();

    int _loginListener = -1;
    int _bindListener = -1;
};

}  // namespace Puzzle
