/*
 * Steps through the cash screens on a clock: a small component waits for the popup manager, writes
 * sample data into the live managers once, then opens one popup after another as real time passes
 * each mark. The samples go in before the first popup opens, and the records source is swapped in
 * that same step, so the records popup opened last asks the sample source.
 */
#include "app/CashGallery.h"

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "framework/PopupManager.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/cash/RedPacketBorderUI.h"
#include "puzzle/cash/RedPacketRecord.h"
#include "puzzle/cash/RedPacketRule.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/server/UserGameDataManager.h"

#include <vector>

namespace app {

namespace {

WithdrawConfig SampleTier(const char* id, int cash, int videos, int loginDays, int score) {
    WithdrawConfig tier;
    tier.id = id;
    tier.cash = cash;
    tier.videoNumLimit = videos;
    tier.loginDayLimit = loginDays;
    tier.totalScoreLimit = score;
    return tier;
}

void FillSamples() {
    // With the 22 videos, 2 login days and 8640 points set below, tier 2 (15, 2, 2000) has its
    // conditions met, while tier 3 (40, 3, 10000) fails all three. Changing either set of numbers
    // can move a tier to another state.
    RedPackManager::Instance().SetConfigs({SampleTier("1", 30, 3, 1, 0), SampleTier("2", 100, 15, 2, 2000),
                                           SampleTier("3", 300, 40, 3, 10000),
                                           SampleTier("4", 1000, 80, 7, 30000)});
    UserGameData& record = UserGameDataManager::Instance().data;
    record.videoNum = 22;
    record.loginDay = 2;
    record.totalScore = 8640;
    record.totalCash = 256;
    record.withdrawRecord = {};
    record.withdrawRecord[0] = 1;
    record.nickName = "微信用户";
    record.playerId = 10086;
    if (GameUIManager* screen = GameUIManager::inst()) screen->RefreshCash();

    auto tier = [](int cash, int status, const char* time) {
        WithdrawRecordData r;
        r.cash = cash;
        r.status = status;
        r.insertTime = time;
        return r;
    };
    auto weekly = [](int cash, int status, const char* time) {
        Puzzle::WeeklyWithdrawRecord r;
        r.cash = cash;
        r.status = status;
        r.insertTime = time;
        r.rankName = "weeklyBestScore";
        return r;
    };
    // Both functions answer at once, within the caller's own call, and leave the failure callback
    // unused. They outlive FillSamples, so they capture the helper lambdas by value; a reference
    // would dangle.
    RedPacketRecord::source() = {
        [tier](RedPacketRecord::TierAnswer answer, RedPacketRecord::Failure) {
            WithdrawRecordData rejected = tier(300, 2, "2026-12-22 17:20:30");
            rejected.reason = "视频观看记录异常，请正常游戏后再试";
            answer({tier(30, 4, "2026-12-18 20:15:42"), tier(100, 0, "2026-12-24 09:02:11"),
                    tier(100, 5, "2026-12-20 13:40:05"), rejected});
        },
        [weekly](RedPacketRecord::WeeklyAnswer answer, RedPacketRecord::Failure) {
            answer({weekly(500, 3, "2026-12-21 08:00:00")});
        }};
}

class CashGallery : public engine::Component {
protected:
    void Update() override {
        const double t = world().time().realtimeSinceStartup;
        auto* popups = OrvoFramework::PopupManager::TryInstance();
        if (!popups) return;
        // The step counter makes each branch run once and in order, at most one per frame. The
        // clock counts from program start, so if the popup manager first appears at 6 s, steps 0
        // to 2 run in three successive frames.
        if (_step == 0 && t >= 2.0) {
            FillSamples();
            popups->ShowDialog<RedPacketBorderUI>();
            engine::log::Info("cash gallery: withdraw panel");
            ++_step;
        } else if (_step == 1 && t >= 3.5) {
            if (auto* panel = popups->ShowDialog<RedPacketBorderUI>()) panel->ShowGetCashRig();
            ++_step;
        } else if (_step == 2 && t >= 5.0) {
            popups->ShowDialog<RedPacketRule>();
            engine::log::Info("cash gallery: rules");
            ++_step;
        } else if (_step == 3 && t >= 7.0) {
            popups->CloseDialog("RedPacketRule");
            popups->ShowDialog<RedPacketRecord>();
            engine::log::Info("cash gallery: records");
            ++_step;
        }
    }

private:
    int _step = 0;
};

}  // namespace

void AddCashGallery(engine::World& world) {
    engine::GameObject* gallery = world.CreateObject("CashGallery");
    gallery->AddComponent<CashGallery>();
    world.DontDestroyOnLoad(gallery);
}

}  // namespace app
