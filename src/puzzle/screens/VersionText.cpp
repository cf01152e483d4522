/*
 * Composes the app and configuration versions into one label, at start and again whenever the
 * configuration record changes. The change event reports every kind of record, so the listener
 * filters by address before redrawing.
 */
#include "puzzle/screens/VersionText.h"

#include "engine/ui/Text.h"
#include "framework/DataBase.h"
#include "platform/PlatformManager.h"
#include "puzzle/board/GameConfigManager.h"

// With no app version from the host and configuration "0.0.0" this gives "App v-  Res v0.0.0".
std::string VersionText::Compose(const std::string& appVersion, const std::string& configVersion) {
    return "App v" + appVersion + "  Res v" + configVersion;
}

void VersionText::Draw() {
    if (!label) return;
    label->text = Compose(PlatformManager::GetVersionName().value_or("-"), ConfigVersion());
}

void VersionText::Start() {
    Draw();
}

void VersionText::OnEnable() {
    _listener =
        OrvoFramework::DataBase::DataChangedEvent().AddListener([this](OrvoFramework::DataBase* record) {
            if (IsConfigRecord(record)) Draw();
        });
}

// The listener captures a plain `this`, so it must be removed before the component goes away. Ids
// from 0 up are valid; -1 means none is registered.
void VersionText::OnDisable() {
    if (_listener >= 0) OrvoFramework::DataBase::DataChangedEvent().RemoveListener(_listener);
    _listener = -1;
}

std::string VersionText::ConfigVersion() const {
    return Puzzle::GameConfigManager::Instance().data.version;
}

bool VersionText::IsConfigRecord(const OrvoFramework::DataBase* record) const {
    // A record that changed before the holder existed cannot be the holder's.
    return Puzzle::GameConfigManager::Exists() && record == &Puzzle::GameConfigManager::Instance().data;
}
