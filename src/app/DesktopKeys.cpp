/*
 * Wires two keyboard keys into a run: Delete through the save bootstrap's deleteKeyPressed
 * callback, Escape through a hook in the animation phase. Both capture this object, so the
 * destructor replaces the callback and removes the hook.
 */
#include "app/DesktopKeys.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "save/StowInitializer.h"
#include "ui/HUD.h"
#include "ui/SettingsWindow.h"

namespace forgefall {

using Brindlex::StowVault::StowInitializer;

DesktopKeys::DesktopKeys(engine::Scene& scene, bool dev, DeveloperMenu* devMenu)
    : scene_(scene), devMenu_(devMenu) {
    StowInitializer::deleteKeyPressed = [this, dev] {
        // DeleteConfirmed must come last: calling it arms the confirmation, so it may run only on
        // a real press.
        return dev && engine::Input::GetKeyDown(engine::KeyCode::Delete) &&
               DeleteConfirmed(engine::Time::unscaledTime());
    };
    hook_ = scene_.AddHook(engine::Phase::Animation, [this] {
        if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) Escape();
    });
}

DesktopKeys::~DesktopKeys() {
    StowInitializer::deleteKeyPressed = [] { return false; };
    scene_.RemoveHook(hook_);
}

bool DesktopKeys::DeleteConfirmed(float now) {
    // After a press at 10.0 one at 11.5 confirms; one at 12.5 is too late and arms afresh.
    if (armedAt_ && now - *armedAt_ <= kConfirmSeconds) {
        armedAt_.reset();
        return true;
    }
    armedAt_ = now;
    engine::Log::Warning("app", "Delete: press it again within {0} s to clear the saves",
                         kConfirmSeconds);
    return false;
}

void DesktopKeys::Escape() {
    if (SettingsWindow* settings = SettingsWindow::Instance; settings && settings->IsOpen()) {
        // As its close button does: back to the HUD, which closes the others.
        if (HUD::Instance) HUD::Instance->OpenAnimated();
        return;
    }
    if (devMenu_.IsAlive()) devMenu_->isVisible = false;
}

}  // namespace forgefall
