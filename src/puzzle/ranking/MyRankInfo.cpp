#include "puzzle/ranking/MyRankInfo.h"

#include "engine/ui/Text.h"
#include "platform/PlatformManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"

namespace Puzzle {

void MyRankInfo::Init(RankType t, const std::optional<RankData>& data) {
    type = t;
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    if (data) {
        RankItem::Init(t, data);
    } else {
        // No entry (yet, or the board could not be read): the row shows who the player is, unranked, with
        // the value the game knows.
        RankData own;
        own.playerId = user->data.playerId;
        own.nickName = user->data.nickName.value_or("");
        own.avatarUrl = user->data.avatarUrl.value_or("");
        own.value = t == RankType::WEEKLY       ? user->data.weeklyBest
                    : t == RankType::BEST_SCORE ? user->data.bestScore
                                                : user->data.totalPay;
        RankItem::Init(t, own);
    }
    // Being bound to WeChat decides; a bound player may well have no picture address.
    const bool loggedIn = user->IsLogin();
    const bool needsLogin = t == RankType::WEEKLY && !loggedIn;
    if (loginBtn) loginBtn->SetActive(needsLogin);
    if (info) info->SetActive(!needsLogin);
    if (needsLogin && playerNameLabel) playerNameLabel->text = kNotLoggedIn;
}

void MyRankInfo::OnClickLoginBtn() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    if (PlatformManager* platform = PlatformManager::TryInstance()) platform->Login();
}

void MyRankInfo::OnEnable() {
    _loginListener =
        PlatformManager::LoginEvent().AddListener([this](const std::string& id) { OnLogin(id); });
    _bindListener = RqServerHelper::bindWechatEvent().AddListener([this] { OnBind(); });
    RankItem::OnEnable();
}

void MyRankInfo::OnDisable() {
    if (_loginListener >= 0) PlatformManager::LoginEvent().RemoveListener(_loginListener);
    if (_bindListener >= 0) RqServerHelper::bindWechatEvent().RemoveListener(_bindListener);
    _loginListener = _bindListener = -1;
    RankItem::OnDisable();
}

void MyRankInfo::OnLogin(const std::string& openId) {
    if (openId.empty()) return;
    std::optional<std::string>& stored = UserGameDataManager::Instance().data.openId;
    // The start screen beneath may have taken this login already (it listens too): one binding is enough.
    if (stored && *stored == openId) return;
    stored = openId;
    RqServerHelper::BindWechat();
}

void MyRankInfo::OnBind() {
    // The event follows a binding the server confirmed; a record still without an open id (a log-off
    // raced it) is no success to report.
    if (!UserGameDataManager::Instance().IsLogin()) return;
    TrackHelper::Track(TrackHelper::kRankBundle);
    engine::Ref<MyRankInfo> self(this);
    const RankType boardType = type;
    RqServerHelper::GetMyRank(RankManager::GetRankName(boardType),
                              [self, boardType](const std::optional<RankData>& mine) {
                                  if (MyRankInfo* row = self.Get()) row->Init(boardType, mine);
                              });
}

}  // namespace Puzzle
