#pragma once
// Fixed names shared by the game and its host: the host classes, the host activity, and the keys of the
// values handed to the host or read from its custom data.

#include <string_view>

struct Constants {
    static constexpr std::string_view ANDROID_ACTIVITY_MAIN = "currentActivity";
    /// The host app's player class; its static field ANDROID_ACTIVITY_MAIN is the host activity.
    static constexpr std::string_view ANDROID_CLASS_PLAYER = "org.libsdl.app.SDLActivity";
    static constexpr std::string_view ANDROID_CLASS_PLUGIN = "com.orvo.plugin.OrvoPlugin";
    static constexpr std::string_view ANDROID_CLASS_ADMANAGER = "com.orvo.plugin.ad.AdManager";
    static constexpr std::string_view ANDROID_CLASS_TRACK = "com.orvo.plugin.track.ThinkingAnalytics";
    static constexpr std::string_view KEY_REAL_NAME = "kRealName";
    static constexpr std::string_view KEY_NATIVE_PRESS = "kNativePress";
    static constexpr std::string_view KEY_AD_CONFIG = "kAdConfig";
    static constexpr std::string_view KEY_NICK_NAME = "kNickName";
    static constexpr std::string_view KEY_AVATAR_URL = "kAvatarUrl";
};
