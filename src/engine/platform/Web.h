// Web: the browser's side of the platform layer (the web build only). The
// page (web/shell.html) downloads the game, shows its progress and any fault;
// this side runs the frames and keeps the saves.
//
// - Frames: App's loop stays the same loop as on the desktop; where the
//   desktop sleeps to pace, the web build hands control back to the browser
//   (Asyncify) until the browser's frame callback (requestAnimationFrame) is
//   due a step. The game steps a fixed 1/60 s per frame, at most one step per
//   callback, so a 120 Hz screen does not run it twice as fast. Nothing
//   blocks: no sleep, no busy wait, no thread.
// - The canvas keeps the phone's aspect (the window's configured size) and
//   fits the browser window, its backing store at the device's pixel ratio.
// - Saves: the persistent folder is IndexedDB mounted through the file
//   system (storage.js loads it before main starts). A commit's fsync
//   stores the folder already (emscripten's fsync waits for IndexedDB under
//   Asyncify); Application::PersistentDataWritten, called after each commit
//   and removal, stores it once more, which covers removals (no fsync) and
//   any build without that fsync. One store runs at a time.
// - A lost WebGL context pauses the frames (the page sets contextLost and
//   says so) and the page reloads when the browser gives the context back:
//   the saves are stored already.
#pragma once

#include <string>

struct SDL_Window;

namespace engine::platform::web {

// The folder whose files outlive the page.
std::string PersistentFolder();
// Stores the persistent folder's files in IndexedDB (asynchronously).
void StorePersistentFiles();
// Returns on the browser's next frame callback that is due a step; the
// page's event loop runs meanwhile. Only App's frame loop calls it: the web
// build unwinds and rewinds just that call chain (see WebDependencies.cmake).
void WaitForFrame();
// Sizes the window (CSS pixels) to the largest `aspectW`:`aspectH` rectangle
// that fits the browser window; true when the size changed.
bool FitWindow(SDL_Window* window, int aspectW, int aspectH);

}  // namespace engine::platform::web
