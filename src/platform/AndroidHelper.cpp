/*
 * Looks up the current host plug-in on every call and passes class, method and arguments to it,
 * then checks the type of the answer where one is expected. A missing host and an empty answer
 * give the same quiet default, while an answer of the wrong type is also logged.
 */
#include "platform/AndroidHelper.h"

#include "engine/Log.h"
#ifdef __ANDROID__
#include "platform/android/AndroidJniHost.h"
#endif

bool AndroidHelper::HasHost() {
    return HostPlugin::Current() != nullptr;
}

void AndroidHelper::CallAndroidStatic(const std::string& className, const std::string& method,
                                      const std::vector<HostValue>& args) {
    if (HostPlugin* host = HostPlugin::Current()) host->Call(className, method, args);
}

bool AndroidHelper::CallAndroidStaticBool(const std::string& className, const std::string& method,
                                          const std::vector<HostValue>& args) {
    HostPlugin* host = HostPlugin::Current();
    if (!host) return false;
    HostValue result = host->Call(className, method, args);
    // Only a real bool counts; nothing is converted, so the string "true" gives false and a
    // warning.
    if (const bool* b = std::get_if<bool>(&result)) return *b;
    // std::monostate stands for no value, which is accepted without a warning.
    if (!std::holds_alternative<std::monostate>(result))
        engine::log::Warn("host {0}.{1}: expected a boolean answer", className, method);
    return false;
}

std::optional<std::string> AndroidHelper::CallAndroidStaticString(const std::string& className,
                                                                  const std::string& method,
                                                                  const std::vector<HostValue>& args) {
    HostPlugin* host = HostPlugin::Current();
    if (!host) return std::nullopt;
    HostValue result = host->Call(className, method, args);
    // The text is moved out of the local result, which is not used again.
    if (std::string* s = std::get_if<std::string>(&result)) return std::move(*s);
    if (!std::holds_alternative<std::monostate>(result))
        engine::log::Warn("host {0}.{1}: expected a string answer", className, method);
    return std::nullopt;
}

void AndroidHelper::VelaCallAndroid(const std::string& method, const std::vector<HostValue>& args) {
#ifdef __ANDROID__
    // The cast gives nullptr both for no host and for a host other than the JNI bridge, so either
    // case does nothing.
    if (auto* jni = dynamic_cast<AndroidJniHost*>(HostPlugin::Current())) jni->CallActivity(method, args);
#else
    (void)method;
    (void)args;
#endif
}

void* AndroidHelper::ToJavaHashMap(const std::map<std::string, std::string>& map) {
#ifdef __ANDROID__
    // As a JNI global reference, the returned map stays alive until DeleteGlobalRef is called on
    // it.
    if (auto* jni = dynamic_cast<AndroidJniHost*>(HostPlugin::Current())) return jni->NewHashMap(map);
#else
    (void)map;
#endif
    return nullptr;
}
