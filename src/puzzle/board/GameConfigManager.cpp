#include "puzzle/board/GameConfigManager.h"

#include <cstdint>

#include "engine/Log.h"
#include "engine/device/Random.h"
#include "engine/json/Json.h"
#include "framework/ResManager.h"
#include "platform/TrackingManager.h"
#include "puzzle/board/GameConfigDefault.h"
#include "puzzle/board/HexGroupConfig.h"

#include <set>

namespace Puzzle {

namespace {
// Reads one scalar member into `field`. A missing member reads as the reader's blank value; a member
// of the wrong type is a failed read (false), leaving `field` as it was.
bool ReadInt(const engine::OrderedJson& doc, const char* key, int& field) {
    const engine::OrderedJson* member = engine::json::Find(doc, key);
    if (!member || member->is_null()) {
        field = 0;
        return true;
    }
    auto value = engine::json::AsInteger<int>(*member);
    if (!value) return false;
    field = *value;
    return true;
}

bool ReadBool(const engine::OrderedJson& doc, const char* key, bool& field) {
    const engine::OrderedJson* member = engine::json::Find(doc, key);
    if (!member || member->is_null()) {
        field = false;
        return true;
    }
    auto value = engine::json::AsBool(*member);
    if (!value) return false;
    field = *value;
    return true;
}
}  // namespace

void GameConfigManager::OnReceiveRemoteConfig(const std::string& jsonText) {
    auto parsed = engine::json::Parse(jsonText);
    if (!parsed || !parsed->is_object()) {
        engine::log::Warn("GameConfig: the configuration document is not a JSON object; nothing applied");
        return;
    }
    const engine::OrderedJson& doc = *parsed;
    std::string version = engine::json::String(doc, "version");
    if (version == data.version) return;
    // Weights are per shape number; a document that weighs a shape the game does not have would leave
    // slots empty and end every game at once, so it is refused whole and the current values stay.
    if (std::optional<int> unknown = UnknownWeightedShape(doc)) {
        engine::log::Warn("GameConfig: version {0} weighs shape {1}, which does not exist; refused whole",
                          version, *unknown);
        return;
    }

    engine::OrderedJson property = engine::OrderedJson::object();
    property["config_version"] = version;
    TrackingManager::UserSet(property);
    data.version = version;

    // The scalars are read in order; the first that cannot be read ends this part, not the update.
    bool ok = ReadInt(doc, "videoForItemNum", data.videoForItemNum);
    if (ok) ok = ReadInt(doc, "useItemLimitPerGame", data.useItemLimitPerGame);
    if (ok) ok = ReadBool(doc, "enableGamingAd", data.enableGamingAd);
    if (ok) ok = ReadInt(doc, "gamingAdStepLimit", data.gamingAdStepLimit);
    if (!ok) engine::log::Warn("GameConfig: a value of {0} has the wrong type; later values kept", version);

    data.diffCtrl.clear();
    for (const engine::OrderedJson& row : engine::json::Array(doc, "diffCtrl")) {
        BlockTypeData entry;
        entry.maxScore = engine::json::Int(row, "score");
        entry.ratio = engine::json::String(row, "weight");
        if (!BlockTypeData::ParseRatio(entry.ratio)) {
            engine::log::Warn("GameConfig: difficulty row up to {0} has unreadable weights \"{1}\"; skipped",
                              entry.maxScore, entry.ratio);
            continue;
        }
        data.diffCtrl.push_back(std::move(entry));
    }
    engine::log::Info("GameConfig: version {0} applied, {1} difficulty rows", version, data.diffCtrl.size());
    data.DataChanged();
}

std::optional<int> GameConfigManager::UnknownWeightedShape(const engine::OrderedJson& document) {
    std::set<int> known;
    for (const HexGroupConfig* shape : OrvoFramework::ResManager::Instance().LoadAll<HexGroupConfig>())
        known.insert(shape->id);
    if (known.empty()) return std::nullopt;  // no shapes loaded (no assets): nothing to check against
    for (const engine::OrderedJson& row : engine::json::Array(document, "diffCtrl")) {
        std::optional<std::vector<int>> weights =
            BlockTypeData::ParseRatio(engine::json::String(row, "weight"));
        if (!weights) continue;  // unreadable rows are skipped when applied
        for (size_t k = 0; k < weights->size(); ++k) {
            const int id = int(k) + 1;
            if ((*weights)[k] > 0 && !known.count(id)) return id;
        }
    }
    return std::nullopt;
}

std::vector<int> GameConfigManager::GetWeights(int score) {
    for (const BlockTypeData& row : data.diffCtrl) {
        if (row.maxScore < score) continue;
        if (auto weights = BlockTypeData::ParseRatio(row.ratio)) return *weights;
        if (_reportedRatios.insert(row.ratio).second)
            engine::log::Warn("GameConfig: difficulty row up to {0} has unreadable weights \"{1}\"; skipped",
                              row.maxScore, row.ratio);
    }
    return {};
}

int GameConfigManager::GetRandomGroupId(int score) {
    rules::Stream stream = rules::Stream::FromSeed((uint64_t(engine::Random().NextUInt()) << 32) |
                                                   uint64_t(engine::Random().NextUInt()));
    return rules::Supply::DrawWeighted(SupplyConfig(), score, stream);
}

rules::SupplyConfig GameConfigManager::SupplyConfig() const {
    rules::SupplyConfig supply;
    supply.version = data.version;
    supply.refreshLimit = data.useItemLimitPerGame;
    // Rows whose weights cannot be read are passed over, as GetWeights passes over them.
    for (const BlockTypeData& row : data.diffCtrl) {
        rules::DifficultyRow entry;
        entry.maxScore = row.maxScore;
        if (rules::ParseWeights(row.ratio, entry.weights)) supply.rows.push_back(std::move(entry));
    }
    return supply;
}

int GameConfigManager::GetGroupWeight(int id, int score) {
    std::vector<int> weights = GetWeights(score);
    if (id < 1 || id > int(weights.size())) return 0;
    return weights[size_t(id - 1)];
}

GameConfig GameConfigManager::Default() {
    return GameConfigDefault::Instance().data;
}

}  // namespace Puzzle
