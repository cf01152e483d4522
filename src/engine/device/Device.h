#pragma once
// What the game asks of the device: its language and culture, and an identifier that stays the same
// across runs. The identifier lives in its own file in the data folder (<dataDir>/device-id), apart
// from the preference store, so that deleting every preference (a log-off) keeps the device's identity.

#include <string>
#include <string_view>

namespace engine {

/// The languages the game tells apart; anything else is Other.
enum class SystemLanguage {
    Unknown,
    ChineseSimplified,
    ChineseTraditional,
    English,
    Japanese,
    Korean,
    French,
    German,
    Spanish,
    Portuguese,
    Russian,
    Other,
};

/// A locale read from the system: lower-case language ("zh"), optional script ("Hant") and upper-case
/// country ("CN"); all empty when the system names none (the "C" locale).
struct LocaleName {
    std::string language;
    std::string script;
    std::string country;
    /// "zh-CN", "zh-Hant-TW", "en"; empty when there is no language.
    std::string ToString() const;
};

class Device {
public:
    /// Reads the identifier from <dataDir>/device-id, or creates one (128 random bits from the OS random
    /// device, 32 lower-case hex digits) and writes it there. A file that is empty or does not hold such an
    /// identifier is replaced, and the event is logged. When the folder cannot be written the new
    /// identifier still serves this run (logged). Creates the folder when missing.
    explicit Device(std::string dataDir);

    const std::string& deviceId() const { return _deviceId; }
    const std::string& idFilePath() const { return _idPath; }
    static constexpr std::string_view kIdFileName = "device-id";

    /// The user's first preferred locale: SDL's preferred-locale list, or, when that names nothing, the
    /// environment (LC_ALL, LC_MESSAGES, LANG in that order, the first that is set and not empty).
    static LocaleName PreferredLocale();
    /// Reads "zh_CN.UTF-8", "zh-Hans-CN", "en-US", "pt_BR@euro" and the like. "C" and "POSIX" give an
    /// empty locale.
    static LocaleName ParseLocale(std::string_view text);
    /// Traditional Chinese for script Hant or the countries TW, HK and MO; Simplified for other Chinese.
    static SystemLanguage LanguageOf(const LocaleName& locale);
    /// LanguageOf(PreferredLocale()).
    static SystemLanguage Language();
    /// The culture name used for number formats: PreferredLocale() as "zh-CN", or "en-US" when the system
    /// names no language.
    static std::string CultureName();

private:
    static std::string NewIdentifier();
    static bool IsIdentifier(std::string_view text);

    std::string _dataDir;
    std::string _idPath;
    std::string _deviceId;
};

}  // namespace engine
