/*
 * Holds a table of term → language → text, filled by merging JSON and read through a chain of
 * fallbacks. LoadFile hands its text to LoadJson, which skips bad entries one by one; Get then
 * looks up the current language, English and finally the term itself. Load before the first Get,
 * or terms are reported as missing.
 */
#include "engine/device/Localization.h"

#include <fstream>
#include <sstream>

#include "engine/Log.h"
#include "engine/json/Json.h"

namespace engine {

Localization::Localization(std::string language) : _language(std::move(language)) {}

// Built on the first call, which is the one time the system language is read; a later change needs
// SetLanguage.
Localization& Localization::Current() {
    static Localization table(LanguageFor(Device::Language()));
    return table;
}

std::string Localization::LanguageFor(SystemLanguage language) {
    bool chinese =
        language == SystemLanguage::ChineseSimplified || language == SystemLanguage::ChineseTraditional;
    return chinese ? "zh" : "en";
}

bool Localization::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log::Error("cannot read localisation file {0}", path);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadJson(text.str(), path);
}

bool Localization::LoadJson(std::string_view text, std::string_view origin) {
    std::optional<OrderedJson> root = json::Parse(text);
    if (!root || !root->is_object()) {
        log::Error("localisation {0} is not a JSON object", origin);
        return false;
    }
    for (auto& [term, texts] : root->items()) {
        if (!texts.is_object()) {
            log::Warn("localisation {0}: term {1} is not an object of texts; skipped", origin, term);
            continue;
        }
        // Merges language by language: loading {"On": {"en": "On"}} over an existing "On" keeps
        // its "zh" text. The entry is created before its texts are checked, so Has is true even
        // for a term with no usable text.
        auto& entry = _terms[term];
        for (auto& [language, value] : texts.items()) {
            if (const std::string* s = json::AsString(value))
                entry[language] = *s;
            else
                log::Warn("localisation {0}: {1}.{2} is not a string; skipped", origin, term, language);
        }
    }
    return true;
}

std::string Localization::Get(std::string_view term) const {
    auto found = _terms.find(term);
    if (found != _terms.end()) {
        if (auto it = found->second.find(_language); it != found->second.end()) return it->second;
    }
    // insert reports true only for a term not seen before, which limits the warning to once per
    // term. SetLanguage does not clear the set, so a term reported in one language stays quiet in
    // the next.
    if (_reported.insert(std::string(term)).second)
        log::Warn("localisation term \"{0}\" has no {1} text", term, _language);
    if (found != _terms.end()) {
        if (auto it = found->second.find("en"); it != found->second.end()) return it->second;
    }
    return std::string(term);
}

}  // namespace engine
