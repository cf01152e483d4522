/*
 * Keeps the list of starter packets and answers which untaken ones fall under a given limit.
 * Packets are only appended and never removed, so an id stays equal to its index plus one, which
 * SetIsOver relies on.
 */
#include "puzzle/cash/RedPackDataManager.h"

#include "engine/Log.h"

namespace {
constexpr int kStarterPackets = 3;
constexpr int kStarterAdCountLimit = 3;
constexpr int kStarterScoreLimit = 10;

// Returns copies, so changing a result does not touch the ledger; pass it to SetIsOver to mark the
// stored packet. An empty match becomes nullopt, never an empty vector.
template <class Held>
std::optional<std::vector<RedPack>> Untaken(const std::vector<RedPack>& packets, Held held) {
    std::vector<RedPack> found;
    for (const RedPack& packet : packets)
        if (!packet.isTake && held(packet)) found.push_back(packet);
    if (found.empty()) return std::nullopt;
    return found;
}
}  // namespace

void RedPackDataManager::OnAwake() {
    // A ledger that already has packets is left alone, so starters are not added twice.
    if (!data.redPacks.empty()) return;
    for (int i = 0; i < kStarterPackets; ++i) AddItem(1.0f);
}

void RedPackDataManager::AddItem(float balance) {
    RedPack packet;
    packet.id = int(data.redPacks.size()) + 1;
    packet.balance = balance;
    packet.adCountLimit = kStarterAdCountLimit;
    packet.loginDayLimit = 0;
    packet.scoreLimit = kStarterScoreLimit;
    data.redPacks.push_back(packet);
}

void RedPackDataManager::AddAdCount(int n) {
    data.adCount += n;
}

void RedPackDataManager::SetIsOver(const RedPack& packet) {
    if (packet.id < 1 || packet.id > int(data.redPacks.size())) {
        engine::log::Warn("RedPackData: no packet {0} among {1}", packet.id, data.redPacks.size());
        return;
    }
    // Only the id of the argument is used: id 1 marks index 0.
    data.redPacks[packet.id - 1].isTake = true;
}

std::optional<std::vector<RedPack>> RedPackDataManager::CheckAdCountLimit(int n) const {
    return Untaken(data.redPacks, [n](const RedPack& p) { return p.adCountLimit < n; });
}

std::optional<std::vector<RedPack>> RedPackDataManager::CheckLoginDayLimit(int n) const {
    // The comparison is strict: a limit of 0 passes from n = 1, not at n = 0.
    return Untaken(data.redPacks, [n](const RedPack& p) { return p.loginDayLimit < n; });
}
