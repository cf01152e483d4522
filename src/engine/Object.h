#pragma once
// Base of scene objects and components: a liveness token that checked references watch.

#include <cassert>
#include <memory>

namespace engine {

/// Something the scene owns and may destroy. Others refer to it through `Ref<T>`.
class Object {
public:
    Object() : _life(std::make_shared<bool>(true)) {}
    virtual ~Object() { *_life = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// True from creation until the object is actually deleted at the end of a frame.
    bool IsAlive() const { return *_life; }
    /// True once Destroy was requested for this object (or an ancestor); it still exists this frame.
    bool IsDestroying() const { return _destroying; }

    std::weak_ptr<bool> LifeToken() const { return _life; }

protected:
    friend class World;
    bool _destroying = false;

private:
    std::shared_ptr<bool> _life;
};

/// A non-owning reference that turns empty when its object is deleted, so a stale pointer is never used.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : _ptr(object) {
        if (object) _life = object->LifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    /// The object, or nullptr once it has been deleted.
    T* Get() const {
        auto life = _life.lock();
        return (life && *life) ? _ptr : nullptr;
    }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing a Ref whose object is gone");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() { *this = Ref(); }

private:
    T* _ptr = nullptr;
    std::weak_ptr<bool> _life;
};

}  // namespace engine
