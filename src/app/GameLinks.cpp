/*
 * Fills the function slots that the item, trail, economy and settings code calls through, so those
 * modules need not include each other. InstallGameLinks runs the link functions in order, and each
 * assigns lambdas that capture nothing. They look their target up when called, by casting the
 * component they get or by reading a controller's Instance, so they can be installed before a
 * scene exists.
 */
#include "app/GameLinks.h"

#include <memory>

#include "economy/CurrencyController.h"
#include "effects/FeedbackHooks.h"
#include "effects/SoundController.h"
#include "effects/VibrationController.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "flow/FlowHooks.h"
#include "grid/DrawnPath.h"
#include "grid/PlayerController.h"
#include "items/LevelLink.h"
#include "items/RenderLink.h"
#include "ui/SettingsWindow.h"

namespace forgefall {
namespace {

void LinkRendering() {
    using engine::Component;
    using engine::Material;
    using engine::MeshRenderer;
    // The slots take a plain Component, so each one casts; a component of another type gives null
    // or is left as it was.
    RenderLink::instanceMaterial = [](Component& c) -> Material* {
        auto* r = dynamic_cast<MeshRenderer*>(&c);
        return r ? &r->material() : nullptr;
    };
    // Unlike instanceMaterial, this asks HasMaterialInstance first and calls material() only on a
    // renderer that already has an instance.
    RenderLink::sharedMaterial = [](Component& c) -> Material* {
        auto* r = dynamic_cast<MeshRenderer*>(&c);
        if (!r) return nullptr;
        return r->HasMaterialInstance() ? &r->material() : &r->sharedMaterial();
    };
    // The shared material is recognised by its address. For any other, the shared_ptr is built
    // from an empty one and owns nothing: it never deletes `m`, which must therefore live as long
    // as the renderer uses it.
    RenderLink::setMaterial = [](Component& c, Material* m) {
        auto* r = dynamic_cast<MeshRenderer*>(&c);
        if (!r || !m) return;
        // Putting the shared material back drops the instance; any other
        // material is one the scene's catalog or an item keeps alive.
        if (m == &r->sharedMaterial())
            r->SetMaterial(nullptr);
        else
            r->SetMaterial(std::shared_ptr<Material>(std::shared_ptr<Material>(), m));
    };
    RenderLink::getColor = [](Material& m, std::string_view p) { return m.GetColor(p); };
    RenderLink::setColor = [](Material& m, std::string_view p, engine::Color c) { m.SetColor(p, c); };
    RenderLink::setFloat = [](Material& m, std::string_view p, float v) { m.SetFloat(p, v); };
    RenderLink::setText = [](Component& c, const std::string& text) {
        if (auto* label = dynamic_cast<engine::TextMesh*>(&c)) label->text = text;
    };
    RenderLink::meshRendererOf = [](engine::GameObject& go) -> Component* {
        return go.GetComponent<MeshRenderer>();
    };
    DrawnPath::setLinePoints = [](Component& c, const std::vector<engine::Vec3>& points) {
        if (auto* line = dynamic_cast<engine::LineRenderer*>(&c)) line->positions = points;
    };
}

void LinkEconomy() {
    // With no CurrencyController alive the amount is dropped, not kept for later.
    LevelLink::increaseGold = [](std::uint64_t amount) {
        if (CurrencyController::Instance) CurrencyController::Instance->IncreaseGold(amount);
    };
    LevelLink::showScoreText = [](engine::Vec3 position, engine::Color color, const std::string& text) {
        FlowHooks::Call(FlowHooks::showScoreText, position, color, text);
    };
}

// The settings window shows the sound and vibration switches their
// controllers keep.
void LinkSettings() {
    // Instance is read on each call, so a window that is created later or replaced is still found.
    SoundController::settingsWindow.DisplaySoundsOn = [] {
        if (SettingsWindow::Instance) SettingsWindow::Instance->DisplaySoundsOn();
    };
    SoundController::settingsWindow.DisplaySoundsOff = [] {
        if (SettingsWindow::Instance) SettingsWindow::Instance->DisplaySoundsOff();
    };
    VibrationController::settingsWindow.DisplayVibroOn = [] {
        if (SettingsWindow::Instance) SettingsWindow::Instance->DisplayVibroOn();
    };
    VibrationController::settingsWindow.DisplayVibroOff = [] {
        if (SettingsWindow::Instance) SettingsWindow::Instance->DisplayVibroOff();
    };
}

}  // namespace

void InstallGameLinks() {
    PlayerController::UseGameLinks();
    InstallFeedbackHooks();  // haptics and themes; after the merge queue's links
    LinkRendering();
    LinkEconomy();
    LinkSettings();
}

}  // namespace forgefall
