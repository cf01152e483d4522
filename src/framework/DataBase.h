#pragma once
// The base of every persisted record. A record is plain data: public fields named once with
// HONEYCOMB_RECORD (engine/store/Record.h), stored by its holder (DataSingleton) under its class name.

#include "engine/ui/UiEvent.h"

#include <type_traits>

namespace OrvoFramework {

class DataBase {
public:
    /// Callback list taking the changed record. Each run starts it with one no-op listener, so raising
    /// it needs no presence test. Subscribe with AddListener (keep the id), unsubscribe with RemoveListener.
    static engine::UiEvent<DataBase*>& DataChangedEvent();

    /// Raises DataChangedEvent with this record.
    void DataChanged();

    /// A new D with every field copied from this record (which must be a D). Fields are values, so the
    /// copy's lists and nested records are its own: changing them leaves this record as it is.
    template <class D>
    D Clone() const {
        static_assert(std::is_base_of_v<DataBase, D>, "Clone makes records derived from DataBase");
        return D(static_cast<const D&>(*this));
    }
};

}  // namespace OrvoFramework
