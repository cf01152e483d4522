#pragma once
// The thin sender of analytics: events and user properties go as compact JSON text to the host's analytics
// class ("track", "userSet", "userAdd"). Without a host (the development desktop) each report is written
// to the log instead, as "Track:", "UserSet:" or "UserAdd:" followed by the text. Nothing is queued or
// retried. Main thread only.

#include "engine/json/Json.h"

#include <optional>
#include <string>

class TrackingManager {
public:
    /// The host analytics class name, from ConstantSetting.
    static const std::string& ANDROID_CLASS();

    /// Sends event `eid`, with the property object `eventObj` when present, as the array [eid, eventObj].
    static void Track(const std::string& eid,
                      const std::optional<engine::OrderedJson>& eventObj = std::nullopt);
    /// Sets the user properties in the object `json`, replacing earlier values.
    static void UserSet(const engine::OrderedJson& json);
    /// Adds the numbers in the object `json` to the user properties of the same names.
    static void UserAdd(const engine::OrderedJson& json);

private:
    static void Send(const char* method, const char* logPrefix, const engine::OrderedJson& value);
};
