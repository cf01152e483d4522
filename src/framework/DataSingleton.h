#pragma once
// Record holders: the one service that owns a persisted record D, loads it once from the save store
// (under D's simple class name) or builds it with Default(), and writes it back at pause and quit.

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/TypeName.h"
#include "engine/World.h"
#include "engine/store/SaveStore.h"
#include "framework/DataBase.h"
#include "framework/DataRoot.h"
#include "framework/RunLocal.h"
#include "framework/SaveStoreService.h"

#include <string>
#include <type_traits>

namespace OrvoFramework {

/// T is the holder class itself, D its record. Holders are made only through Instance(): an object
/// named after T with T attached, placed under DataRoot. At creation (Awake) the record is loaded (a
/// stored row that cannot be decoded gives Default(); the store keeps the bad row aside and refuses to
/// save over a row it could not read), then OnAwake runs; OnStart runs at the next frame.
///
/// The holder owns `data`; others read and change its fields in place. The stored copy changes only at
/// pause, at quit and at Save(). Each run (World) has its own holder and ClearAll flag.
template <class T, class D>
class DataSingleton : public engine::Component {
    static_assert(std::is_base_of_v<DataBase, D>, "records derive from DataBase");

public:
    /// The live record.
    D data{};

    /// The holder, created on first use. Two calls in a frame give the same holder; the store is read
    /// once.
    static T& Instance() { return *TryInstance(); }
    /// The same holder as a pointer (never null: a holder is made when there is none).
    static T* TryInstance() {
        State& s = s_state.Get();
        if (s.inst) return s.inst.Get();
        engine::GameObject* object = engine::World::Current().CreateObject(engine::SimpleTypeName<T>());
        T* holder = object->AddComponent<T>();
        s.inst = holder;
        return holder;
    }
    /// True when the holder exists now, without creating it.
    static bool Exists() { return bool(s_state->inst); }

    /// The store key: the record class's simple name ("AudioDB").
    static const std::string& Key() { return engine::SimpleTypeName<D>(); }

    /// OnPreSave, then stores `data` under Key(). False (logged) when the store refused or failed.
    /// Saves made during play may pass Deferred: they survive a crash of the app at once and a power cut
    /// from the next synced save on (every pause and quit save is synced).
    bool Save(engine::Durability durability = engine::Durability::Synced) {
        OnPreSave();
        bool saved = SaveStoreService::Store().SaveRecord(Key(), data, durability);
        if (!saved) engine::log::Warn("{0}: the record was not saved", Key());
        return saved;
    }
    /// Deletes the stored row; `data` is left as it is.
    void Clear() { SaveStoreService::Store().Delete(Key()); }
    /// `data` := Default(). Nothing is written until the next save.
    void ResetData() { data = Default(); }

    /// From now on until the run ends, pause and quit delete this holder's row instead of saving it.
    static void ClearAll() { s_state->isClearAll = true; }
    static bool isClearAll() { return s_state->isClearAll; }

    /// How the record was found at creation (anything but Loaded means `data` started from Default()).
    engine::LoadResult loadResult() const { return _loadResult; }

protected:
    virtual void OnAwake() {}
    virtual void OnStart() {}
    /// Runs at the start of every Save().
    virtual void OnPreSave() {}
    /// A new record for a first launch, a reset or a row that could not be decoded.
    virtual D Default() = 0;

    void Awake() override {
        State& s = s_state.Get();
        if (!s.inst) s.inst = static_cast<T*>(this);  // OnAwake may already reach Instance()
        _loadResult = SaveStoreService::Store().LoadRecord(Key(), data);
        if (_loadResult != engine::LoadResult::Loaded) data = Default();
        if (DataRoot* root = DataRoot::TryInstance()) {
            root->AddData(&gameObject());
        } else {
            engine::log::Warn("{0}: DataRoot is gone; the holder survives scene changes on its own", Key());
            world().DontDestroyOnLoad(&gameObject());
        }
        OnAwake();
    }
    void Start() override { OnStart(); }
    void OnApplicationPause(bool paused) override {
        if (paused) Persist();
    }
    void OnApplicationQuit() override { Persist(); }

private:
    void Persist() {
        if (isClearAll())
            Clear();
        else
            Save();
    }

    struct State {
        engine::Ref<T> inst;  // empties itself when the holder is deleted
        bool isClearAll = false;
    };
    static inline RunLocal<State> s_state;

    engine::LoadResult _loadResult = engine::LoadResult::Missing;
};

}  // namespace OrvoFramework
