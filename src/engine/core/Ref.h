// Ref<T>: a reference to a scene object that knows when its object is gone.
//
// A Ref reads as null once its object has been freed at the end of the frame in
// which it was destroyed (the same moment the game's documents call an object
// "gone"). Until then it still reaches the object; ask `IsDestroyed()` on the
// object to see a pending destruction. Refs are what components store in their
// fields: Instantiate remaps Refs that point inside the copied tree.
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {  // NOLINT: implicit on purpose, like a pointer
        if (object) {
            liveness_ = static_cast<const Object*>(object)->Liveness();
            object_ = object;
        }
    }
    Ref(T& object) : Ref(&object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The object, or nullptr once it has been freed.
    T* Get() const { return liveness_ && liveness_->object ? object_ : nullptr; }
    T* operator->() const {
        T* p = Get();
        assert(p && "Ref: the object was destroyed; test the Ref before using it");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Live and not waiting for destruction at the end of this frame.
    bool IsAlive() const {
        T* p = Get();
        return p && !static_cast<const Object*>(p)->IsDestroyed();
    }
    void Reset() { *this = Ref(); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    std::shared_ptr<detail::Liveness> liveness_;
    T* object_ = nullptr;
};

}  // namespace engine
