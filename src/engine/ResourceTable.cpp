/*
 * Builds object trees from registered factories and reads configuration and sprites from the asset
 * folder. Both ways of loading configuration go through LoadConfigFile, which keeps one cache
 * keyed by the path below config/. The picture scale is cached separately and read by the first
 * sprite load that has a device. Both caches depend on the asset folder, so changing it empties
 * them, while templates are kept.
 */
#include "engine/ResourceTable.h"

#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"
#include "engine/Log.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace engine {

namespace fs = std::filesystem;

ResourceTable& ResourceTable::Instance() {
    static ResourceTable table;
    return table;
}

ResourceTable::ResourceTable() {
    const char* env = std::getenv("HONEYCOMB_ASSET_DIR");
    // A variable that is set but empty counts as unset.
    _assetDir = env && *env ? env : "assets";
}

// Templates ---------------------------------------------------------------------------------------

void ResourceTable::RegisterTemplate(std::string name, Factory factory) {
    assert(factory && "a template needs a factory");
    _templates[std::move(name)] = std::move(factory);
}

bool ResourceTable::HasTemplate(std::string_view name) const {
    return _templates.find(name) != _templates.end();
}

GameObject* ResourceTable::Instantiate(std::string_view name, Transform* parent) {
    auto it = _templates.find(name);
    // An empty factory can be stored when asserts are compiled out; it is treated like an unknown
    // name, since calling it would throw.
    if (it == _templates.end() || !it->second) {
        log::Error("no template named {0}", name);
        return nullptr;
    }
    // Copied: the factory may register templates, which would move the map's entry.
    Factory factory = it->second;
    GameObject* root = factory(parent);
    if (!root) {
        log::Error("template {0} built nothing", name);
        return nullptr;
    }
    root->SetName(std::string(name));
    // Covers a factory that ignored the parent it was given.
    if (root->transform().parent() != parent) root->transform().SetParent(parent, false);
    return root;
}

std::vector<std::string> ResourceTable::TemplateNames() const {
    std::vector<std::string> names;
    for (auto& [name, factory] : _templates) names.push_back(name);
    return names;
}

// Assets ------------------------------------------------------------------------------------------

void ResourceTable::SetAssetDir(std::string dir) {
    _assetDir = std::move(dir);
    ClearCaches();
}

std::string ResourceTable::AssetPath(std::string_view relative) const {
    return (fs::path(_assetDir) / fs::path(relative)).string();
}

void ResourceTable::ClearCaches() {
    _configs.clear();
    _pictureScale.reset();
}

const std::optional<nlohmann::ordered_json>& ResourceTable::LoadConfigFile(const std::string& relative) {
    if (auto it = _configs.find(relative); it != _configs.end()) return it->second;
    // The empty slot goes in before the file is opened, so a missing or malformed file is
    // remembered too and is not tried again until ClearCaches. Map nodes do not move, so the
    // returned reference survives later loads but not a cache clear.
    std::optional<nlohmann::ordered_json>& slot = _configs[relative];
    std::string path = AssetPath("config/" + relative);
    std::ifstream in(path, std::ios::binary);
    if (!in) return slot;
    try {
        slot = nlohmann::ordered_json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        log::Error("malformed configuration {0}: {1}", path, e.what());
        slot.reset();
    }
    return slot;
}

std::optional<nlohmann::ordered_json> ResourceTable::LoadConfig(std::string_view className) {
    return LoadConfigFile(std::string(className) + ".json");
}

std::vector<ConfigAsset> ResourceTable::LoadAllConfigs(std::string_view folder) {
    fs::path configDir = fs::path(_assetDir) / "config";
    fs::path asFolder = configDir / fs::path(folder);
    // The error_code overloads report a missing or unreadable directory without throwing; the loop
    // below then ends and the list stays short or empty.
    std::error_code ec;
    fs::path dir = asFolder;
    std::string prefix;
    if (!fs::is_directory(asFolder, ec)) {
        // "CrushEffect_" searches config/ with the prefix "CrushEffect_"; "sub/Foo_" searches
        // config/sub with the prefix "Foo_".
        dir = asFolder.parent_path();
        prefix = asFolder.filename().string();
    }
    std::vector<std::string> files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        std::string file = it->path().filename().string();
        // For a real folder the prefix is empty and matches every file.
        if (file.compare(0, prefix.size(), prefix) == 0) files.push_back(file);
    }
    // Directory iteration has no specified order, so sorting makes the result repeatable.
    std::sort(files.begin(), files.end());

    std::string relativeDir = fs::relative(dir, configDir, ec).generic_string();
    // Files directly in config/ must get the key "X.json", as LoadConfig uses, not "./X.json", or
    // the same file would be parsed and cached twice.
    if (relativeDir == ".") relativeDir.clear();
    std::vector<ConfigAsset> assets;
    for (const std::string& file : files) {
        std::string relative = relativeDir.empty() ? file : relativeDir + "/" + file;
        const auto& data = LoadConfigFile(relative);
        if (data) assets.push_back({fs::path(file).stem().string(), *data});
    }
    return assets;
}

Sprite ResourceTable::LoadSprite(std::string_view name, float pixelsPerUnit) {
    GraphicsDevice* device = GraphicsDevice::Current();
    if (!device) {
        log::Error("cannot load sprite {0}: no graphics device", name);
        return {};
    }
    std::string relative(name);
    if (fs::path(relative).extension() != ".png") relative += ".png";
    if (!_pictureScale) {
        // Set before reading, so an absent, unreadable or out-of-range scale leaves 1 and is not
        // read or logged again for each sprite.
        _pictureScale = 1.f;
        std::ifstream in(AssetPath("picture-scale.txt"));
        float scale = 0;
        if (in && in >> scale) {
            if (scale >= 1 && scale <= 8)
                _pictureScale = scale;
            else
                log::Error(
                    "picture-scale.txt: {0} is not a scale from 1 to 8; pictures load at their own size",
                    scale);
        }
    }
    auto texture = device->LoadTexture(AssetPath(relative), *_pictureScale);
    if (!texture) return {};
    Sprite sprite = Sprite::FromTexture(std::move(texture), pixelsPerUnit);
    sprite.name = std::string(name);
    return sprite;
}

}  // namespace engine
