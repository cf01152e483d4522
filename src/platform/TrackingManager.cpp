/*
 * Serialises each report to JSON and sends it at once, to the host's analytics class or, without a
 * host, to the log. Track, UserSet and UserAdd differ in the JSON they accept and the host method
 * they name; Send does the rest.
 */
#include "platform/TrackingManager.h"

#include "engine/Log.h"
#include "platform/AndroidHelper.h"
#include "platform/ConstantSetting.h"

#include <cassert>

const std::string& TrackingManager::ANDROID_CLASS() {
    return ConstantSetting::Instance().ANDROID_CLASS_TRACK;
}

void TrackingManager::Track(const std::string& eid, const std::optional<engine::OrderedJson>& eventObj) {
    engine::OrderedJson array = engine::OrderedJson::array();
    // The name comes first and the properties follow as one nested element: ["game_start"] without
    // them, ["guide",{"guide_step":3}] with them.
    array.push_back(eid);
    if (eventObj) array.push_back(*eventObj);
    Send("track", "Track:", array);
}

void TrackingManager::UserSet(const engine::OrderedJson& json) {
    // Checked in builds with assertions only; with NDEBUG defined, a value of another kind is sent
    // as it is.
    assert(json.is_object() && "user properties are a JSON object");
    Send("userSet", "UserSet:", json);
}

void TrackingManager::UserAdd(const engine::OrderedJson& json) {
    assert(json.is_object() && "user properties are a JSON object");
    Send("userAdd", "UserAdd:", json);
}

void TrackingManager::Send(const char* method, const char* logPrefix, const engine::OrderedJson& value) {
    std::string text = engine::json::Write(value);
    if (!AndroidHelper::HasHost()) {
        engine::log::Info("{0}{1}", logPrefix, text);
        return;
    }
    AndroidHelper::CallAndroidStatic(ANDROID_CLASS(), method, {HostValue{std::move(text)}});
}
