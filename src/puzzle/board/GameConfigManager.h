#pragma once
// Holder of the game configuration record: applies configuration documents from the game server and
// answers the difficulty table's questions (weights at a score, the weighted shape draw).

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/json/Json.h"
#include "framework/DataSingleton.h"
#include "puzzle/board/GameConfig.h"
#include "rules/Supply.h"

namespace Puzzle {

class GameConfigManager : public OrvoFramework::DataSingleton<GameConfigManager, GameConfig> {
public:
    /// Applies a configuration document (JSON object text). Nothing changes when its "version" equals the
    /// stored one or the text is not an object. A scalar member of the wrong type is logged and the
    /// scalars after it keep their values; the table is applied in any case, rows whose weight text
    /// cannot be read left out (logged). A document whose weights give a shape that does not exist a
    /// weight above 0 is refused whole (logged): nothing of it is applied or saved. Raises DataChanged;
    /// the record is stored at the next save.
    void OnReceiveRemoteConfig(const std::string& jsonText);
    /// The first shape number that `document`'s "diffCtrl" weighs above 0 and no shape asset has; none
    /// when every weighted shape exists (or no shapes are loaded to check against).
    static std::optional<int> UnknownWeightedShape(const engine::OrderedJson& document);

    /// Weights of the first row whose maxScore is at least `score` (rows whose weights cannot be read
    /// are skipped, logged once); empty when there is none.
    std::vector<int> GetWeights(int score);
    /// A shape number drawn by the weights at `score` (uniform r in 0..T over the running sums, so shape 1
    /// wins r = 0 even at weight 0); -1 without weights. The rule core's draw, from the run's random
    /// source; a game's own supply draws from its stream instead (HexField).
    int GetRandomGroupId(int score);
    /// The configuration as the rule core's supply reads it: version, table, refresh limit.
    rules::SupplyConfig SupplyConfig() const;
    /// Weight of shape `id` (from 1) at `score`; 0 outside the row.
    int GetGroupWeight(int id, int score);

protected:
    /// A copy of the GameConfigDefault asset's record.
    GameConfig Default() override;

private:
    std::set<std::string> _reportedRatios;
};

}  // namespace Puzzle
