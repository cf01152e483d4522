#pragma once
// The phone's host plug-in reached over JNI (Android builds only). Each call finds the host class, makes
// one static call and releases the class; a Java exception is logged, cleared and gives an empty result.
// The host answers through the native method com.orvo.plugin.GameBridge.sendMessage(object, method,
// argument), which queues the message on the world (delivered on the main thread at the next frame).
//
// JNI needs the result type of each method: booleans for "IsVideoReady", "IsBannerReady" and
// "IsRedPackVersion", strings for the identity getters ("GetVersionName", "GetChannel", "GetPid",
// "getNickName", "getAvatarUrl"), nothing for the rest. "SetCustomValue" passes its value as a
// java.lang.Object (a boxed Integer or a String).

#ifdef __ANDROID__

#include "platform/HostPlugin.h"

#include <map>
#include <string>
#include <vector>

class AndroidJniHost : public HostPlugin {
public:
    HostValue Call(const std::string& className, const std::string& method,
                   const std::vector<HostValue>& args) override;
    /// Instance method `method` of the host activity, without a result.
    void CallActivity(const std::string& method, const std::vector<HostValue>& args);
    /// A new java.util.HashMap holding `map` (a JNI global reference; the caller deletes it).
    void* NewHashMap(const std::map<std::string, std::string>& map);
};

#endif  // __ANDROID__
