#pragma once
// Everything the game loads by name: templates (factories that build an object tree), configuration
// assets (JSON files named after their class) and sprites (PNG files under the asset folder).

#include "engine/Texture.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;

/// A configuration asset found by `ResourceTable::LoadAllConfigs`.
struct ConfigAsset {
    std::string name;  ///< the file name without ".json"
    nlohmann::ordered_json data;
};

/// The engine-wide table is `Instance()`; tests may make their own. Main thread only.
///
/// Configuration assets live in `<assetDir>/config/<ClassName>.json`. A file that is missing or not
/// valid JSON is absent (a malformed one is logged with its path), never an error that stops the game.
/// What was read (and what was found missing) is cached until the asset folder changes or ClearCaches.
class ResourceTable {
public:
    /// Builds a template's object tree under `parent` (nullptr: a root of the current scene) and returns
    /// its root, or nullptr when it cannot.
    using Factory = std::function<GameObject*(Transform* parent)>;

    /// Art is sized at twice the 720 × 1280 design resolution, 200 picture pixels to the world unit (the
    /// build may store it smaller: see LoadSprite).
    static constexpr float kDefaultPixelsPerUnit = 200;

    static ResourceTable& Instance();
    /// The asset folder starts as $HONEYCOMB_ASSET_DIR when set, else "assets".
    ResourceTable();

    // Templates ----------------------------------------------------------------------------------
    /// Registers (or replaces) the template `name`.
    void RegisterTemplate(std::string name, Factory factory);
    bool HasTemplate(std::string_view name) const;
    /// Builds the template `name` under `parent` and names its root `name`. An unknown name, or a
    /// factory that builds nothing, is logged and gives nullptr.
    GameObject* Instantiate(std::string_view name, Transform* parent = nullptr);
    /// Every registered template name, in name order.
    std::vector<std::string> TemplateNames() const;

    // Assets -------------------------------------------------------------------------------------
    /// Changes the asset folder and empties the caches.
    void SetAssetDir(std::string dir);
    const std::string& assetDir() const { return _assetDir; }
    /// `relative` (with '/' separators) inside the asset folder.
    std::string AssetPath(std::string_view relative) const;

    /// `<assetDir>/config/<className>.json`, or nullopt when missing or malformed.
    std::optional<nlohmann::ordered_json> LoadConfig(std::string_view className);
    /// Every valid asset of a list, in file-name order: with `folder` naming a folder under config/ (as
    /// "HexGroupConfig"), each `*.json` in it; otherwise each `config/<folder>*.json` (a name prefix, as
    /// "CrushEffect_"). Malformed files are logged and left out.
    std::vector<ConfigAsset> LoadAllConfigs(std::string_view folder);

    /// The sprite of `<assetDir>/<name>.png` ("art/hex_blue"), the whole picture, its pivot centred.
    /// An invalid sprite (logged) when the file cannot be loaded or no graphics device exists.
    /// Its size is the picture's drawn size: when the build prepared the PNGs at a reduced size it says
    /// how many drawn pixels one stored pixel stands for in `<assetDir>/picture-scale.txt` (one number,
    /// 1 to 8; absent: 1), and the sprite keeps the size the art source gives.
    Sprite LoadSprite(std::string_view name, float pixelsPerUnit = kDefaultPixelsPerUnit);

    void ClearCaches();

private:
    // Parses a file under config/, given relative to it with its extension; cached, including absence.
    const std::optional<nlohmann::ordered_json>& LoadConfigFile(const std::string& relative);

    std::map<std::string, Factory, std::less<>> _templates;
    std::string _assetDir;
    std::map<std::string, std::optional<nlohmann::ordered_json>> _configs;
    std::optional<float> _pictureScale;  // read from the asset folder on first need
};

}  // namespace engine
