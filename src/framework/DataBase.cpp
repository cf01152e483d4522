/*
 * Keeps one change event per run; a changed record passes itself along, so listeners can tell
 * which one it was.
 */
#include "framework/DataBase.h"

#include "framework/RunLocal.h"

namespace OrvoFramework {

namespace {
struct ChangedEvent {
    engine::UiEvent<DataBase*> event;
    ChangedEvent() {
        event.AddListener([](DataBase*) {});
    }
};
RunLocal<ChangedEvent> g_dataChanged;
}  // namespace

engine::UiEvent<DataBase*>& DataBase::DataChangedEvent() {
    return g_dataChanged.Get().event;
}

void DataBase::DataChanged() {
    DataChangedEvent().Invoke(this);
}

}  // namespace OrvoFramework
