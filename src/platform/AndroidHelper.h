#pragma once
// Carries every host call of the game to the host plug-in (HostPlugin): on a phone the Android bridge
// (JNI), on the desktop the simulated host or none. Without a host each call does nothing and the
// result forms return their empty value (false, absent).

#include "platform/HostPlugin.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class AndroidHelper {
public:
    /// Whether a host plug-in runs (always on Android; on the desktop when --host sim was chosen).
    static bool HasHost();

    /// Static method `method` of host class `className` with `args`; no result.
    static void CallAndroidStatic(const std::string& className, const std::string& method,
                                  const std::vector<HostValue>& args = {});
    /// The same with a boolean result: false without a host or when the host answers anything else.
    static bool CallAndroidStaticBool(const std::string& className, const std::string& method,
                                      const std::vector<HostValue>& args = {});
    /// The same with a string result: absent without a host, on a host null, or a non-string answer.
    static std::optional<std::string> CallAndroidStaticString(const std::string& className,
                                                              const std::string& method,
                                                              const std::vector<HostValue>& args = {});

    /// Instance method `method` of the host activity (Android only; the game does not use it).
    static void VelaCallAndroid(const std::string& method, const std::vector<HostValue>& args = {});
    /// A host-side java.util.HashMap filled with `map` (Android only; returns the JNI global reference
    /// as an opaque pointer, nullptr elsewhere). The game does not use it.
    static void* ToJavaHashMap(const std::map<std::string, std::string>& map);
};
