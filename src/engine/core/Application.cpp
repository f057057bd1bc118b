/*
 * Keeps the process-wide settings in a single State object that the accessors reach through S().
 * It is plain storage: setters take values as given and notify nobody, so other code has to read a
 * setting to act on it.
 */
#include "engine/core/Application.h"

namespace engine {

namespace {
struct State {
    int targetFrameRate = -1;
    int vSyncCount = 1;
    RuntimePlatform platform = RuntimePlatform::Headless;
    std::string persistentDataPath = ".";
    bool persistentDataPathSet = false;
};
// Built on the first call, so static initialisers elsewhere can already use the settings.
State& S() {
    static State s;
    return s;
}
}  // namespace

int Application::targetFrameRate() { return S().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { S().targetFrameRate = fps; }
int Application::vSyncCount() { return S().vSyncCount; }
void Application::SetVSyncCount(int count) { S().vSyncCount = count; }
RuntimePlatform Application::platform() { return S().platform; }
void Application::SetPlatform(RuntimePlatform p) { S().platform = p; }
bool Application::isMobilePlatform() {
    return S().platform == RuntimePlatform::Android || S().platform == RuntimePlatform::IPhone;
}
const std::string& Application::persistentDataPath() { return S().persistentDataPath; }
void Application::SetPersistentDataPath(std::string path) {
    S().persistentDataPath = std::move(path);
    // Tells a path explicitly set to "." from the untouched default.
    S().persistentDataPathSet = true;
}
bool Application::hasPersistentDataPath() { return S().persistentDataPathSet; }

}  // namespace engine
