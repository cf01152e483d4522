#pragma once
// Localised terms: each term maps language codes to its text, loaded from a JSON asset shaped like
//   {"SwitchOn": {"zh": "开", "en": "On"}, "SwitchOff": {"zh": "关", "en": "Off"}}
// The language is "zh" on any Chinese system (simplified or traditional) and "en" on every other.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/device/Device.h"

namespace engine {

class Localization {
public:
    explicit Localization(std::string language = "en");

    /// The table that texts showing a term read, in the system's language until SetLanguage. Main thread.
    static Localization& Current();
    /// "zh" for both Chinese languages, "en" for everything else.
    static std::string LanguageFor(SystemLanguage language);

    /// Adds the terms of a JSON file (later loads replace terms of the same name). Returns false and logs
    /// when the file cannot be read or is not an object of objects; entries that are not strings are
    /// skipped with a log line.
    bool LoadFile(const std::string& path);
    /// As LoadFile, from JSON text.
    bool LoadJson(std::string_view text, std::string_view origin = "<text>");

    void SetLanguage(std::string language) { _language = std::move(language); }
    const std::string& language() const { return _language; }

    /// The term in the current language; else its English text; else the term itself. A term with no
    /// text in the current language is logged the first time it is asked for.
    std::string Get(std::string_view term) const;
    bool Has(std::string_view term) const { return _terms.count(std::string(term)) > 0; }

private:
    std::string _language;
    std::map<std::string, std::map<std::string, std::string>, std::less<>> _terms;
    mutable std::set<std::string, std::less<>> _reported;  // terms already logged as missing
};

}  // namespace engine
