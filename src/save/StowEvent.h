// StowEvent: the facade's class-wide event. It is an engine event whose raise
// guards each subscriber: one that throws is logged and the later ones still
// run, so one faulty listener cannot keep the others from their saved values.
// SubscribeLast puts a member handler behind every plain one, however late
// those subscribe: for the listener that starts the game once all the others
// have read their values.
// The scene clears it with the other class-wide events when it is torn down.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"

namespace Brindlex::StowVault {

class StowEvent {
public:
    StowEvent();
    ~StowEvent();
    StowEvent(const StowEvent&) = delete;
    StowEvent& operator=(const StowEvent&) = delete;

    engine::EventToken Subscribe(std::function<void()> handler) { return inner_.Subscribe(Guard(std::move(handler))); }
    // A member handler of a scene object is skipped once that object is freed.
    template <class T, class R>
    void Subscribe(T* object, R (T::*fn)()) {
        Add(inner_, object, fn, false);
    }
    template <class T, class R>
    void SubscribeLast(T* object, R (T::*fn)()) {
        Add(last_, object, fn, true);
    }
    // Removes the latest subscription of this object and member, if any.
    template <class T, class R>
    void Unsubscribe(T* object, R (T::*fn)()) {
        auto id = Identity(object, fn);
        for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
            if (it->id == id) {
                (it->last ? last_ : inner_).Unsubscribe(it->token);
                members_.erase(std::next(it).base());
                return;
            }
        }
    }
    void Unsubscribe(engine::EventToken token) { inner_.Unsubscribe(token); }
    void RemoveAll() {
        inner_.RemoveAll();
        last_.RemoveAll();
        members_.clear();
    }
    bool HasSubscribers() const { return inner_.HasSubscribers() || last_.HasSubscribers(); }
    std::size_t SubscriberCount() const { return inner_.SubscriberCount() + last_.SubscriberCount(); }

    void Raise();

private:
    struct Member {
        engine::detail::MemberIdentity id;
        engine::EventToken token;
        bool last = false;
    };
    template <class T, class R>
    void Add(engine::Event<>& list, T* object, R (T::*fn)(), bool last) {
        std::shared_ptr<engine::detail::Liveness> live;
        if constexpr (std::is_base_of_v<engine::Object, T>) live = static_cast<const engine::Object*>(object)->Liveness();
        auto token = list.Subscribe(Guard([object, fn, live] {
            if (live && !live->object) return;
            (object->*fn)();
        }));
        members_.push_back({Identity(object, fn), token, last});
    }
    template <class T, class F>
    static engine::detail::MemberIdentity Identity(T* object, F fn) {
        static_assert(sizeof(fn) <= sizeof(engine::detail::MemberIdentity::fn));
        engine::detail::MemberIdentity id;
        id.object = object;
        std::memcpy(id.fn, &fn, sizeof fn);
        return id;
    }
    static std::function<void()> Guard(std::function<void()> handler);
    engine::Event<> inner_;
    engine::Event<> last_;
    std::vector<Member> members_;
};

}  // namespace Brindlex::StowVault
