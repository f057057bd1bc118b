/*
 * Hands out the installed links, logging who asked when there are none.
 */
#include "ui/ScreenLinks.h"

#include "engine/core/Log.h"

ScreenLinks* ScreenLinks::Require(const char* who) {
    if (!current_) engine::Log::Warning("ui", "{0}: the screens are not linked to the game", who);
    return current_;
}
