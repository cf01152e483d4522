#pragma once
// The holder of the starter-packet ledger (record "RedPackData"). A new or empty ledger starts with three
// packets of balance 1, each held back until 3 ads and 10 points. No flow of the game reads it yet; the
// operations below are offered for one.

#include "framework/DataSingleton.h"
#include "puzzle/cash/RedPack.h"
#include "puzzle/cash/RedPackData.h"

#include <optional>
#include <vector>

class RedPackDataManager : public OrvoFramework::DataSingleton<RedPackDataManager, RedPackData> {
public:
    /// Appends a packet with the next 1-based id, `balance`, and the starter limits (3 ads, 0 login days,
    /// 10 points), not taken.
    void AddItem(float balance);
    /// adCount += n.
    void AddAdCount(int n);
    /// Marks the ledger's packet at position `packet.id` as taken; an id outside the ledger is logged.
    void SetIsOver(const RedPack& packet);
    /// The ledger's packets, in order.
    const std::vector<RedPack>& GetData() const { return data.redPacks; }
    /// The untaken packets whose adCountLimit is below n; absent when there are none.
    std::optional<std::vector<RedPack>> CheckAdCountLimit(int n) const;
    /// The untaken packets whose loginDayLimit is below n; absent when there are none.
    std::optional<std::vector<RedPack>> CheckLoginDayLimit(int n) const;

protected:
    RedPackData Default() override { return RedPackData{}; }
    void OnAwake() override;
};
