/*
 * Keeps a persistent device identifier and works out the user's language. The constructor settles
 * the identifier: a valid stored one is used as it is, otherwise a fresh one is generated and
 * written through a temporary file. The locale half is static and needs no Device: PreferredLocale
 * takes candidate names from SDL or the environment, ParseLocale brings each into one canonical
 * letter case, and LanguageOf and ToString rely on that case to pick an enum value or write a
 * culture name.
 */
#include "engine/device/Device.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Converts ASCII letters only, so the result does not depend on the C locale; other bytes pass
// through unchanged.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Empty text fails, which is how ParseLocale turns away "" and "_CN", where the language piece is
// missing.
bool IsAlphaText(std::string_view s) {
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return !s.empty();
}

bool IsDigitText(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Writes through a temporary file and a rename, so a crash leaves the old file or the new one.
bool WriteWhole(const fs::path& path, const std::string& text, std::string& error) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot create " + temporary.string();
            return false;
        }
        out << text << '\n';
        // Flushing before the check brings buffered write errors to light while the old file is
        // still in place. The enclosing block then closes the stream ahead of the rename.
        out.flush();
        if (!out) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        // The message is taken first because the remove call below overwrites ec.
        error = ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace

std::string LocaleName::ToString() const {
    if (language.empty()) return {};
    std::string out = language;
    if (!script.empty()) out += "-" + script;
    if (!country.empty()) out += "-" + country;
    return out;
}

Device::Device(std::string dataDir) : _dataDir(std::move(dataDir)) {
    fs::path folder(_dataDir);
    _idPath = (folder / kIdFileName).string();
    std::error_code ec;
    fs::create_directories(folder, ec);

    std::string stored;
    // The error_code overloads report failure without throwing, so an unreadable folder counts as
    // "no file" and start-up goes on.
    bool exists = fs::exists(_idPath, ec);
    if (exists) {
        std::ifstream in(_idPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        stored = text.str();
        // WriteWhole ends the file with a newline, so a stored identifier reads back as 33 bytes
        // and must be trimmed to 32 before the check.
        while (!stored.empty() && (stored.back() == '\n' || stored.back() == '\r' || stored.back() == ' '))
            stored.pop_back();
    }
    if (IsIdentifier(stored)) {
        _deviceId = stored;
        return;
    }
    _deviceId = NewIdentifier();
    if (exists)
        log::Warn("device id file {0} holds no valid id ({1} bytes); replaced by a new id", _idPath,
                  stored.size());
    else
        log::Info("new device id written to {0}", _idPath);
    std::string error;
    if (!WriteWhole(_idPath, _deviceId, error))
        log::Error("cannot keep the device id in {0}: {1}; the id serves this run only", _idPath, error);
}

// Draws straight from the OS device, not from the game's seedable source, so a fixed seed does not
// repeat identifiers. Four 32-bit words give eight digits each, highest nibble first with leading
// zeros kept: 0x2a becomes "0000002a".
std::string Device::NewIdentifier() {
    std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (int word = 0; word < 4; ++word) {
        uint32_t bits = device();
        for (int nibble = 7; nibble >= 0; --nibble) id += kHex[(bits >> (nibble * 4)) & 0xF];
    }
    return id;
}

// Accepts just the form NewIdentifier produces; upper-case hex digits fail and lead to a new
// identifier.
bool Device::IsIdentifier(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

LocaleName Device::ParseLocale(std::string_view text) {
    // Drop the encoding and modifier: "zh_CN.UTF-8@pinyin" → "zh_CN".
    text = text.substr(0, text.find_first_of(".@"));
    LocaleName out;
    size_t start = 0;
    int part = 0;
    // The test is <= so that empty text still makes one pass and is rejected as a language. A
    // trailing separator, as in "zh_", adds one empty piece that matches no branch.
    while (start <= text.size()) {
        size_t end = text.find_first_of("-_", start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (part == 0) {
            if (!IsAlphaText(piece) || piece.size() > 3) return {};
            out.language = Lower(piece);
        } else if (piece.size() == 4 && IsAlphaText(piece) && out.script.empty() && out.country.empty()) {
            out.script = Upper(piece.substr(0, 1)) + Lower(piece.substr(1));
        } else if ((piece.size() == 2 && IsAlphaText(piece)) || (piece.size() == 3 && IsDigitText(piece))) {
            if (out.country.empty()) out.country = Upper(piece);
        }
        ++part;
        start = end + 1;
    }
    if (out.language == "c" || out.language == "posix") return {};
    return out;
}

SystemLanguage Device::LanguageOf(const LocaleName& locale) {
    const std::string& l = locale.language;
    if (l.empty()) return SystemLanguage::Unknown;
    if (l == "zh") {
        // An explicit script outranks the country: zh-Hans-TW is Simplified, while zh-TW without a
        // script is Traditional.
        bool traditional = locale.script == "Hant" ||
                           (locale.script.empty() &&
                            (locale.country == "TW" || locale.country == "HK" || locale.country == "MO"));
        return traditional ? SystemLanguage::ChineseTraditional : SystemLanguage::ChineseSimplified;
    }
    if (l == "en") return SystemLanguage::English;
    if (l == "ja") return SystemLanguage::Japanese;
    if (l == "ko") return SystemLanguage::Korean;
    if (l == "fr") return SystemLanguage::French;
    if (l == "de") return SystemLanguage::German;
    if (l == "es") return SystemLanguage::Spanish;
    if (l == "pt") return SystemLanguage::Portuguese;
    if (l == "ru") return SystemLanguage::Russian;
    return SystemLanguage::Other;
}

LocaleName Device::PreferredLocale() {
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        LocaleName found;
        // The SDL list ends with an entry whose language is null. Entries that parse to nothing
        // are passed over, and the text is copied before the list is freed.
        for (SDL_Locale* l = locales; l->language && found.language.empty(); ++l) {
            std::string text = l->language;
            if (l->country) text += std::string("_") + l->country;
            found = ParseLocale(text);
        }
        SDL_free(locales);
        if (!found.language.empty()) return found;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first non-empty variable decides even if it parses to nothing: LC_ALL=C with
        // LANG=zh_CN yields an empty locale, so Language() gives Unknown and CultureName()
        // "en-US".
        if (value && *value) return ParseLocale(value);
    }
    return {};
}

SystemLanguage Device::Language() {
    return LanguageOf(PreferredLocale());
}

std::string Device::CultureName() {
    std::string name = PreferredLocale().ToString();
    return name.empty() ? "en-US" : name;
}

}  // namespace engine
