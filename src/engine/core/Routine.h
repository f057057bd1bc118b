// Routines: timed sequences written as C++20 coroutines and owned by a
// component.
//
//     engine::Routine Blink() {
//         co_await engine::WaitSeconds{0.5f};
//         co_await engine::NextFrame{};
//     }
//     StartRoutine(Blink());
//
// A routine runs at once up to its first wait, then the scene resumes it once
// per frame, after Update, when its wait is over. Seconds are compared with a
// small tolerance so a wait of k frames' worth of time never slips a frame.
// Stopping destroys the coroutine frame; so does the end of its owner.
// (g++ 12: put co_await only in plain statements or `if` bodies.)
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/Compat.h"

namespace engine {

struct RoutineWait {
    enum class Kind { None, NextFrame, ScaledSeconds, RealSeconds };
    Kind kind = Kind::None;
    double seconds = 0;  // requested duration
    double until = 0;    // deadline on the matching clock, set when suspending
    std::int64_t frame = 0;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() {
            return Routine(compat::coroutine_handle<promise_type>::from_promise(*this));
        }
        compat::suspend_always initial_suspend() noexcept { return {}; }
        compat::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = compat::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

namespace detail {
// The clocks a suspending routine reads; provided by the running scene.
double RoutineScaledNow();
double RoutineRealNow();
std::int64_t RoutineFrameNow();

template <RoutineWait::Kind K>
struct WaitAwaiter {
    double seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        RoutineWait& w = h.promise().wait;
        w.kind = K;
        w.seconds = seconds;
        w.frame = RoutineFrameNow();
        if constexpr (K == RoutineWait::Kind::ScaledSeconds) w.until = RoutineScaledNow() + seconds;
        if constexpr (K == RoutineWait::Kind::RealSeconds) w.until = RoutineRealNow() + seconds;
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits until the next frame's routine pass.
struct NextFrame : detail::WaitAwaiter<RoutineWait::Kind::NextFrame> {};
// Waits this many seconds of scaled game time (at least until the next frame).
struct WaitSeconds : detail::WaitAwaiter<RoutineWait::Kind::ScaledSeconds> {
    explicit WaitSeconds(float s) { seconds = s; }
};
// Waits this many seconds of real, unscaled time (at least until the next frame).
struct WaitRealSeconds : detail::WaitAwaiter<RoutineWait::Kind::RealSeconds> {
    explicit WaitRealSeconds(float s) { seconds = s; }
};

// Identifies a started routine; 0 is "none".
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace engine
