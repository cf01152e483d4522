/*
 * Resolves a stored term to text and writes it to the sibling Text, both when the term is set and
 * at each enable, loading the term asset before the first lookup.
 */
#include "puzzle/screens/LocalizedText.h"
#include "framework/ResManager.h"

#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/device/Localization.h"
#include "engine/ui/Text.h"

namespace {

// The asset is read once per process, into the table every text reads.
void EnsureGameTerms() {
    static bool loaded = false;
    if (loaded) return;
    // Set before loading, so later lookups never repeat the load, whatever its outcome.
    loaded = true;
    engine::Localization::Current().LoadFile(
        OrvoFramework::ResManager::Instance().table().AssetPath("config/Localization.json"));
}

}  // namespace

std::string LocalizedText::Lookup(const std::string& term) {
    EnsureGameTerms();
    return engine::Localization::Current().Get(term);
}

void LocalizedText::SetTerm(const std::string& term) {
    _term = term;
    Apply();
}

void LocalizedText::OnEnable() {
    Apply();
}

void LocalizedText::Apply() {
    // Enabled before SetTerm, the Text keeps its existing content.
    if (_term.empty()) return;
    if (auto* text = GetComponent<engine::Text>()) text->text = Lookup(_term);
}
