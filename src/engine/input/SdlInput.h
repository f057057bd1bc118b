// SdlInput: translates the platform's SDL events into device input.
//
// The only place SDL meets the input module. Mouse coordinates (window
// points, top-left origin) become screen pixels with a bottom-left origin;
// touch coordinates (normalised 0..1, top-left origin) are scaled by the
// screen size. SDL's synthetic events (a mouse made from a touch, a touch made
// from the mouse) are switched off by the hints and dropped here as well, so a
// mouse counts as a mouse and a finger as a finger.
#pragma once

#include <SDL_events.h>

#include "engine/input/Input.h"

namespace engine {

// Call before SDL_Init: turns off the synthetic mouse and touch events.
void ConfigureSdlInputHints();

// Queues the input carried by `event`; false when the event is not input.
bool HandleSdlEvent(InputDevices& devices, const SDL_Event& event);

// The key the game sees for an SDL key symbol; KeyCode::None if it has none.
KeyCode KeyFromSdl(SDL_Keycode sym);

}  // namespace engine
