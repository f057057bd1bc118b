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
// Sink<Args...> is the subscribe-only face of an event: a class keeps its
// Event private (only it raises) and hands outsiders the Sink. Connect returns
// a Connection, a move-only handle that unsubscribes when it is destroyed or
// reset, for a component that listens for its own lifetime; a connection that
// outlives its event does nothing. Connections is a component's list of them.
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
#include <utility>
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

// The part of an event a connection reaches: it drops one token.
struct EventCore {
    virtual ~EventCore() = default;
    virtual void Drop(std::uint64_t token) = 0;
};
}  // namespace detail

// A subscription that ends when this handle is destroyed or reset.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(std::weak_ptr<detail::EventCore> core, std::uint64_t token)
        : core_(std::move(core)), token_(token) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Connection(Connection&& o) noexcept : core_(std::move(o.core_)), token_(std::exchange(o.token_, 0)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Reset();
            core_ = std::move(o.core_);
            token_ = std::exchange(o.token_, 0);
        }
        return *this;
    }
    ~Connection() { Reset(); }

    // Unsubscribes now (nothing when already done or the event is gone).
    void Reset() {
        if (auto core = core_.lock(); core && token_) core->Drop(token_);
        core_.reset();
        token_ = 0;
    }
    bool IsConnected() const { return token_ != 0 && !core_.expired(); }

private:
    std::weak_ptr<detail::EventCore> core_;
    std::uint64_t token_ = 0;
};

// The connections a component holds while it listens (OnEnable adds, OnDisable
// clears). A copy, as of a cloned component, starts with none: it listens
// once it is enabled itself.
class Connections {
public:
    Connections() = default;
    Connections(const Connections&) {}
    Connections& operator=(const Connections&) { return *this; }
    Connections(Connections&&) noexcept = default;
    Connections& operator=(Connections&&) noexcept = default;

    Connections& operator+=(Connection c) {
        list_.push_back(std::move(c));
        return *this;
    }
    // Ends every subscription held.
    void Clear() { list_.clear(); }
    bool empty() const { return list_.empty(); }

private:
    std::vector<Connection> list_;
};

template <class... Args>
class Sink {
public:
    using Handler = std::function<void(Args...)>;

    Sink() = default;
    // Subscribers belong to one instance: a copied object starts with none.
    Sink(const Sink&) : Sink() {}
    Sink& operator=(const Sink&) { return *this; }
    virtual ~Sink() = default;

    EventToken Subscribe(Handler handler) { return {core_->Add(Entry{}, std::move(handler))}; }

    template <class T, class R, class... P>
    void Subscribe(T* object, R (T::*fn)(P...)) {
        core_->Add(MemberEntry(object, fn), [object, fn](Args... a) { (object->*fn)(a...); });
    }

    // The same subscriptions, ended by the returned connection.
    Connection Connect(Handler handler) { return {core_, Subscribe(std::move(handler)).id}; }
    template <class T, class R, class... P>
    Connection Connect(T* object, R (T::*fn)(P...)) {
        return {core_, core_->Add(MemberEntry(object, fn), [object, fn](Args... a) { (object->*fn)(a...); })};
    }

    // Removes the latest subscription of this object and member, if any.
    template <class T, class R, class... P>
    void Unsubscribe(T* object, R (T::*fn)(P...)) {
        const detail::MemberIdentity id = MemberEntry(object, fn).member;
        auto& entries = core_->entries;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->member.object && it->member == id) {
                entries.erase(std::next(it).base());
                return;
            }
        }
    }

    void Unsubscribe(EventToken token) { core_->Drop(token.id); }

    bool HasSubscribers() const { return !core_->entries.empty(); }
    std::size_t SubscriberCount() const { return core_->entries.size(); }

protected:
    struct Entry {
        std::uint64_t token = 0;
        detail::MemberIdentity member;
        std::shared_ptr<detail::Liveness> owner;
        std::shared_ptr<Handler> handler;
    };
    struct Core : detail::EventCore {
        std::vector<Entry> entries;
        std::uint64_t lastToken = 0;
        std::uint64_t Add(Entry e, Handler handler) {
            e.token = ++lastToken;
            e.handler = std::make_shared<Handler>(std::move(handler));
            entries.push_back(std::move(e));
            return lastToken;
        }
        void Drop(std::uint64_t token) override {
            std::erase_if(entries, [&](const Entry& e) { return e.token == token; });
        }
    };

    template <class T, class R, class... P>
    static Entry MemberEntry(T* object, R (T::*fn)(P...)) {
        static_assert(sizeof(fn) <= sizeof(detail::MemberIdentity::fn));
        Entry e;
        e.member.object = object;
        std::memcpy(e.member.fn, &fn, sizeof fn);
        if constexpr (std::is_base_of_v<Object, T>) {
            e.owner = static_cast<const Object*>(object)->Liveness();
        }
        return e;
    }

    std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

template <class... Args>
class Event : public Sink<Args...> {
    using Base = Sink<Args...>;

public:
    void RemoveAll() { this->core_->entries.clear(); }

    void Raise(Args... args) {
        // The core stays alive through the raise even if a handler frees the owner.
        std::shared_ptr<typename Base::Core> core = this->core_;
        auto& entries = core->entries;
        std::erase_if(entries, [](const auto& e) { return e.owner && !e.owner->object; });
        if (entries.empty()) return;
        std::vector<std::shared_ptr<typename Base::Handler>> snapshot;
        std::vector<std::shared_ptr<detail::Liveness>> owners;
        snapshot.reserve(entries.size());
        owners.reserve(entries.size());
        for (const auto& e : entries) {
            snapshot.push_back(e.handler);
            owners.push_back(e.owner);
        }
        for (std::size_t i = 0; i < snapshot.size(); ++i) {
            if (owners[i] && !owners[i]->object) continue;  // freed by an earlier handler
            (*snapshot[i])(args...);
        }
    }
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
