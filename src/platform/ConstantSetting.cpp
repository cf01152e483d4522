/*
 * Gives access to the shared configuration asset and looks up its extra constants, keeping a
 * missing key distinct from an empty value.
 */
#include "platform/ConstantSetting.h"

#include "framework/ScriptableSingleton.h"

ConstantSetting& ConstantSetting::Instance() {
    return OrvoFramework::ScriptableSingleton<ConstantSetting>::Instance();
}

std::optional<std::string> ConstantSetting::GetConstant(const std::string& key) const {
    auto it = constants.find(key);
    if (it == constants.end()) return std::nullopt;
    return it->second;
}
