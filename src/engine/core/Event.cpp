/*
 * Lists the live class-wide events, each with a function that empties it, so events of different
 * types can be cleared through plain pointers.
 */
#include "engine/core/Event.h"

#include <utility>
#include <vector>

namespace engine {
namespace detail {

// Built on first use, so static events can register in any initialisation order.
static std::vector<std::pair<void*, void (*)(void*)>>& ClassEvents() {
    static std::vector<std::pair<void*, void (*)(void*)>> events;
    return events;
}

void RegisterClassEvent(void* event, void (*clear)(void*)) { ClassEvents().emplace_back(event, clear); }

void UnregisterClassEvent(void* event) {
    std::erase_if(ClassEvents(), [&](const auto& e) { return e.first == event; });
}

}  // namespace detail

void ClearClassEvents() {
    for (auto& [event, clear] : detail::ClassEvents()) clear(event);
}

}  // namespace engine
