/*
 * Wraps handlers so that their exceptions end in the log, and raises the plain list before the
 * last one. The constructor registers a callback that clears both lists.
 */
#include "save/StowEvent.h"

#include <exception>

#include "engine/core/Log.h"

namespace Brindlex::StowVault {

StowEvent::StowEvent() {
    engine::detail::RegisterClassEvent(this, [](void* e) { static_cast<StowEvent*>(e)->RemoveAll(); });
}

// Withdraws the pointer the constructor registered, which would otherwise outlive the event.
StowEvent::~StowEvent() { engine::detail::UnregisterClassEvent(this); }

void StowEvent::Raise() {
    inner_.Raise();
    last_.Raise();
}

std::function<void()> StowEvent::Guard(std::function<void()> handler) {
    return [h = std::move(handler)] {
        try {
            h();
        } catch (const std::exception& e) {
            engine::Log::Error("save", "Stow - OnDefaultSavePulled subscriber failed: {0}", e.what());
        } catch (...) {
            engine::Log::Error("save", "Stow - OnDefaultSavePulled subscriber failed");
        }
    };
}

}  // namespace Brindlex::StowVault
