// Event<Args...>: a list of handlers raised in subscription order.
//
// The owner raises; others subscribe a callable (identified by the returned
// token) or an object and member function (identified by that pair, as a C#
// delegate is). Raising walks a snapshot of the list, so a handler may
// subscribe or unsubscribe anyone, itself included, while it runs; the change
// applies to the next raise. A member handler of a scene object is skipped and
// dropped once that object has been freed, so a destroyed subscriber leaves no
// dangling handler.
//
// ClassEvent is the same for class-wide (static) events; the scene clears all
// of them when it is torn down so each test and each run starts clean.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

struct EventToken {
    std::uint64_t id = 0;
};

namespace detail {
struct MemberIdentity {
    const void* object = nullptr;
    unsigned char fn[2 * sizeof(void*)] = {};
    bool operator==(const MemberIdentity& o) const {
        return object == o.object && std::memcmp(fn, o.fn, sizeof fn) == 0;
    }
};
}  // namespace detail

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // Subscribers belong to one instance: a copied object starts with none.
    Event(const Event&) {}
    Event& operator=(const Event&) { return *this; }
    virtual ~Event() = default;

    EventToken Subscribe(Handler handler) {
        Entry e;
        e.token = ++lastToken_;
        e.handler = std::make_shared<Handler>(std::move(handler));
        entries_.push_back(std::move(e));
        return {lastToken_};
    }

    template <class T, class R, class... P>
    void Subscribe(T* object, R (T::*fn)(P...)) {
        static_assert(sizeof(fn) <= sizeof(detail::MemberIdentity::fn));
        Entry e;
        e.token = ++lastToken_;
        e.member.object = object;
        std::memcpy(e.member.fn, &fn, sizeof fn);
        if constexpr (std::is_base_of_v<Object, T>) {
            e.owner = static_cast<const Object*>(object)->Liveness();
        }
        e.handler = std::make_shared<Handler>([object, fn](Args... a) { (object->*fn)(a...); });
        entries_.push_back(std::move(e));
    }

    // Removes the latest subscription of this object and member, if any.
    template <class T, class R, class... P>
    void Unsubscribe(T* object, R (T::*fn)(P...)) {
        detail::MemberIdentity id;
        id.object = object;
        std::memcpy(id.fn, &fn, sizeof fn);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->member.object && it->member == id) {
                entries_.erase(std::next(it).base());
                return;
            }
        }
    }

    void Unsubscribe(EventToken token) {
        std::erase_if(entries_, [&](const Entry& e) { return e.token == token.id; });
    }

    void RemoveAll() { entries_.clear(); }

    bool HasSubscribers() const { return !entries_.empty(); }
    std::size_t SubscriberCount() const { return entries_.size(); }

    void Raise(Args... args) {
        std::erase_if(entries_, [](const Entry& e) { return e.owner && !e.owner->object; });
        if (entries_.empty()) return;
        std::vector<std::shared_ptr<Handler>> snapshot;
        std::vector<std::shared_ptr<detail::Liveness>> owners;
        snapshot.reserve(entries_.size());
        for (const Entry& e : entries_) {
            snapshot.push_back(e.handler);
            owners.push_back(e.owner);
        }
        for (std::size_t i = 0; i < snapshot.size(); ++i) {
            if (owners[i] && !owners[i]->object) continue;  // freed by an earlier handler
            (*snapshot[i])(args...);
        }
    }

private:
    struct Entry {
        std::uint64_t token = 0;
        detail::MemberIdentity member;
        std::shared_ptr<detail::Liveness> owner;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> entries_;
    std::uint64_t lastToken_ = 0;
};

namespace detail {
void RegisterClassEvent(void* event, void (*clear)(void*));
void UnregisterClassEvent(void* event);
}  // namespace detail

template <class... Args>
class ClassEvent : public Event<Args...> {
public:
    ClassEvent() {
        detail::RegisterClassEvent(this, [](void* e) { static_cast<ClassEvent*>(e)->RemoveAll(); });
    }
    ClassEvent(const ClassEvent&) = delete;
    ~ClassEvent() override { detail::UnregisterClassEvent(this); }
};

// Removes every subscriber of every class-wide event.
void ClearClassEvents();

}  // namespace engine
