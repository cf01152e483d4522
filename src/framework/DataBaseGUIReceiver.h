#pragma once
// A display component bound to one field of a record, refreshed when the record raises DataChanged.

#include "engine/Component.h"
#include "engine/Log.h"
#include "engine/TypeName.h"
#include "engine/store/Record.h"
#include "framework/DataBase.h"

#include <optional>
#include <string>
#include <type_traits>

namespace OrvoFramework {

/// T is the record class. The bound field is resolved once, at creation (Awake), by name among T's
/// declared fields: set `dataFieldName` before the object first becomes active. A name that matches no
/// field is logged as an error and leaves the component unbound (GetValue is then absent).
///
/// While active the receiver listens to DataBase::DataChangedEvent; a change of the very record
/// GetData() returns calls OnValueChanged() when `autoChange` is set. Becoming active refreshes once.
template <class T>
class DataBaseGUIReceiver : public engine::Component {
    static_assert(std::is_base_of_v<DataBase, T>, "receivers watch records derived from DataBase");

public:
    /// Name of the bound field.
    std::string dataFieldName;
    /// Whether change events refresh the display.
    bool autoChange = true;

    /// The record to watch (nullptr: nothing to show).
    virtual T* GetData() = 0;

    /// The bound field's current value as JSON; absent when unbound or without a record.
    std::optional<engine::OrderedJson> GetValue() {
        T* record = GetData();
        if (!_bound || !record) return std::nullopt;
        return engine::record::GetField(*record, dataFieldName);
    }
    /// The bound field's value as TD; absent when GetValue() is, and absent (logged as an error) when
    /// the field holds another type.
    template <class TD>
    std::optional<TD> GetValue() {
        auto json = GetValue();
        if (!json) return std::nullopt;
        TD value{};
        engine::record::Issues issues;
        if (!engine::record::Decode(*json, value, &issues) || !issues.empty()) {
            engine::log::Error("{0}.{1} is not of the asked type", engine::SimpleTypeName<T>(),
                               dataFieldName);
            return std::nullopt;
        }
        return value;
    }
    /// Whether `dataFieldName` named a field at creation.
    bool isBound() const { return _bound; }

protected:
    virtual void OnAwake() {}
    virtual void OnEnableProc() {}
    virtual void OnDisableProc() {}
    /// The refresh hook.
    virtual void OnValueChanged() {}

    void Awake() override {
        for (const std::string& name : engine::record::FieldNames<T>()) {
            if (name == dataFieldName) {
                _bound = true;
                break;
            }
        }
        if (!_bound)
            engine::log::Error("{0} has no field \"{1}\"; the receiver stays unbound",
                               engine::SimpleTypeName<T>(), dataFieldName);
        OnAwake();
    }
    void OnEnable() override {
        _listener =
            DataBase::DataChangedEvent().AddListener([this](DataBase* record) { HandleDataChanged(record); });
        OnValueChanged();
        OnEnableProc();
    }
    void OnDisable() override {
        DataBase::DataChangedEvent().RemoveListener(_listener);
        _listener = 0;
        OnDisableProc();
    }

private:
    void HandleDataChanged(DataBase* record) {
        T* watched = GetData();
        if (autoChange && watched && record == static_cast<DataBase*>(watched)) OnValueChanged();
    }

    bool _bound = false;
    int _listener = 0;
};

}  // namespace OrvoFramework
