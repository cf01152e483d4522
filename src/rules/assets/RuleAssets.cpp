/*
 * Turns a folder of JSON assets into a RuleSet, and a configuration document into a SupplyConfig.
 * LoadRuleAssets reads the layout, the shapes, the default configuration and then the settings,
 * and stops at the first file it cannot read or parse. The board is built between the shapes and
 * the defaults, so a board that fails is reported before the defaults are opened. Inside a parsed
 * file the helpers are lenient: a missing number or text gives a fallback, not an error. Both
 * entry points build their difficulty table through Rows, each with its own key names.
 */
#include "rules/assets/RuleAssets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rules {

namespace {

std::optional<nlohmann::json> ReadJson(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off: malformed text, an empty file included, comes back
    // as a discarded value and is reported through error like an unreadable file.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) {
        if (error) *error = path.string() + " is not JSON";
        return std::nullopt;
    }
    return doc;
}

int IntOr(const nlohmann::json& object, const char* key, int fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    // Only integer values count. Both 4.0 and the text "4" give the fallback, with no rounding or
    // conversion.
    if (it == object.end() || !it->is_number_integer()) return fallback;
    return it->get<int>();
}

std::string StringOr(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Cube CubeOf(const nlohmann::json& j) {
    return {IntOr(j, "x", 0), IntOr(j, "y", 0), IntOr(j, "z", 0)};
}

std::vector<DifficultyRow> Rows(const nlohmann::json& rows, const char* scoreKey, const char* weightKey) {
    std::vector<DifficultyRow> out;
    if (!rows.is_array()) return out;
    for (const nlohmann::json& row : rows) {
        DifficultyRow entry;
        // A row without a usable score stays in the table with maxScore 0; it is the weights alone
        // that can drop a row. The order of the file is kept.
        entry.maxScore = IntOr(row, scoreKey, 0);
        if (!ParseWeights(StringOr(row, weightKey), entry.weights)) continue;
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace

std::optional<RuleSet> LoadRuleAssets(const std::string& configDir, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path dir(configDir);
    auto layout = ReadJson(dir / "BoardLayout.json", error);
    if (!layout) return std::nullopt;
    std::vector<Cube> cells;
    if (layout->contains("cells") && (*layout)["cells"].is_array())
        for (const nlohmann::json& cell : (*layout)["cells"])
            cells.push_back(CubeOf(cell.value("pos", nlohmann::json())));
    std::vector<std::vector<int>> lines;
    if (layout->contains("lines") && (*layout)["lines"].is_array())
        for (const nlohmann::json& line : (*layout)["lines"]) {
            // An entry that is not an integer becomes -1 instead of being dropped, so the others
            // keep their positions: [3, "a", 5] gives 3, -1, 5. A line that is not an array
            // becomes an empty one.
            std::vector<int> ids;
            if (line.is_array())
                for (const nlohmann::json& id : line)
                    ids.push_back(id.is_number_integer() ? id.get<int>() : -1);
            lines.push_back(std::move(ids));
        }
    // Only the number of slots matters here; what each entry holds is not looked at.
    const int slots =
        layout->contains("slots") && (*layout)["slots"].is_array() ? int((*layout)["slots"].size()) : 0;

    std::vector<fs::path> shapeFiles;
    // With ec, a folder that cannot be opened sets the code instead of throwing, and the loop
    // simply runs zero times. That is why the code is checked after the loop.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir / "HexGroupConfig", ec))
        if (entry.path().extension() == ".json") shapeFiles.push_back(entry.path());
    if (ec) {
        if (error) *error = "cannot list " + (dir / "HexGroupConfig").string();
        return std::nullopt;
    }
    // A directory is listed in no particular order, so without the sort the shapes could come out
    // differently from one machine to the next. Names compare as text: 10.json comes before
    // 2.json.
    std::sort(shapeFiles.begin(), shapeFiles.end());
    std::vector<Shape> shapes;
    for (const fs::path& file : shapeFiles) {
        auto doc = ReadJson(file, error);
        if (!doc) return std::nullopt;
        Shape shape;
        shape.id = IntOr(*doc, "id", 0);
        if (doc->contains("deltaPos") && (*doc)["deltaPos"].is_array())
            for (const nlohmann::json& d : (*doc)["deltaPos"]) shape.offsets.push_back(CubeOf(d));
        shapes.push_back(std::move(shape));
    }
    auto board = Board::Build(std::move(cells), std::move(lines), std::move(shapes), error);
    if (!board) return std::nullopt;

    auto defaults = ReadJson(dir / "GameConfigDefault.json", error);
    if (!defaults) return std::nullopt;
    const nlohmann::json data = defaults->value("data", nlohmann::json::object());
    SupplyConfig supply;
    supply.version = data.contains("version") ? StringOr(data, "version") : "0.0.0";
    // A missing limit means 4 here but 0 in SupplyFromDocument.
    supply.refreshLimit = IntOr(data, "useItemLimitPerGame", 4);
    supply.rows = Rows(data.value("diffCtrl", nlohmann::json::array()), "maxScore", "ratio");
    RuleSet set{std::move(*board), slots, std::move(supply)};
    // The revival's least score (GameSettings.json, reliveLimit.score); the game's own default when the
    // file or the member is missing, as the game reads it.
    if (std::filesystem::exists(dir / "GameSettings.json")) {
        // Only absence is forgiven: a settings file that exists but does not parse fails the whole
        // load.
        auto settings = ReadJson(dir / "GameSettings.json", error);
        if (!settings) return std::nullopt;
        set.revivalScore =
            IntOr(settings->value("reliveLimit", nlohmann::json::object()), "score", set.revivalScore);
    }
    return set;
}

SupplyConfig SupplyFromDocument(const nlohmann::json& document, const SupplyConfig& defaults) {
    const std::string version = StringOr(document, "version");
    // A document without a version reads as empty text, which differs from "0.0.0". Against such
    // defaults it therefore counts as a new version and gives a limit of 0 and no rows if it holds
    // nothing else.
    if (version == defaults.version) return defaults;
    SupplyConfig supply;
    supply.version = version;
    supply.refreshLimit = IntOr(document, "useItemLimitPerGame", 0);
    // value() throws on anything but an object, so another kind of document is passed on as null,
    // which Rows turns into an empty table.
    supply.rows =
        Rows(document.is_object() ? document.value("diffCtrl", nlohmann::json::array()) : nlohmann::json(),
             "score", "weight");
    return supply;
}

}  // namespace rules
