#pragma once
// The holder of the player record, and the values several screens derive from it: logged in or not, the
// online red envelope's daily cap and cool-down, the refresh-item video allowance, the tier flags.
//
// Everything reads and changes the live record in place; nothing here saves (the holder saves at pause and
// quit, and whenever an owner calls Save()). Day counters restart on the first read of a new network day
// (TimeManager::Today); cool-downs count against TimeManager::Now. The limits come from the red-envelope
// configuration asset (RedEnvelopeConfigService). Main thread only.

#include "engine/time/DateTime.h"
#include "framework/DataSingleton.h"
#include "framework/RunLocal.h"
#include "puzzle/server/UserGameData.h"

class UserGameDataManager : public OrvoFramework::DataSingleton<UserGameDataManager, UserGameData> {
public:
    /// Set true once the server's player data has been applied in this run; the in-game screen waits for it.
    static bool& isGetPlayerData();

    /// The player has bound WeChat: the open id is present and not empty.
    bool IsLogin() const;

    int RefreshItemCount() const { return data.refreshItemCount; }
    void SetRefreshItemCount(int count) { data.refreshItemCount = count; }

    /// Online red envelopes credited today (network day); 0 on a new day.
    int OnlineRedPackCount();
    /// Sets today's count (restamping the counter to today first, so the write is not lost to a reset).
    void SetOnlineRedPackCount(int count);
    /// Today's count has reached the configured daily cap.
    bool OnlineMax();
    /// Whole seconds until the online red envelope's cool-down ends, 0 to the configured cool-down.
    int OnlineLeftTime() const;
    /// The online red envelope can be opened now: not at the cap and not cooling down.
    bool OnlineValid();

    /// Refresh items still to be had for videos today; the configured default on a new day.
    int RefreshVideoLimit();
    /// Stores today's allowance, clamped to 0 to the configured maximum.
    void SetRefreshVideoLimit(int limit);
    /// Whole seconds until the next refresh-item video may be watched, 0 to the configured interval.
    int VideoForRefreshLeftTime() const;
    bool VideoForRefreshValid() const { return VideoForRefreshLeftTime() <= 0; }

    /// The date-time fields as DateTime (local time).
    engine::DateTime OnlineRedPackTimeEnd() const;
    void SetOnlineRedPackTimeEnd(engine::DateTime end);
    engine::DateTime VideoForRefreshTimeEnd() const;
    void SetVideoForRefreshTimeEnd(engine::DateTime end);

    /// Tier `index` has been withdrawn. False for an index outside the tiers.
    bool GetWithdrawRecord(int index) const;

    /// Largest balance or withdrawn total in fen a record may hold (10,000 yuan, far above any tier).
    static constexpr int kMaxFen = 1'000'000;
    /// Largest count of videos, scores and days a record may hold.
    static constexpr int kMaxCount = 1'000'000'000;
    /// Brings every amount and count of `record` into its range (a damaged or edited save), logging what
    /// changed: money into 0..kMaxFen, the unconfirmed parts into 0..their totals, counts to 0 or more.
    static void Bound(UserGameData& record);

protected:
    UserGameData Default() override { return UserGameData{}; }
    void OnAwake() override { Bound(data); }

private:
    static inline OrvoFramework::RunLocal<bool> s_isGetPlayerData;
};
