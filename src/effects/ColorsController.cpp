/*
 * Writes the colours and textures of a chosen theme into materials shared by name, and into the
 * main camera's background. Pulling the default save restores the stored index and applies its
 * theme; after that, ApplyNextTheme moves the index and SaveColorIndex stores it as a separate
 * step. The list can be empty and the index can be set from outside, so the methods that apply a
 * theme by index first clamp it and stop with a warning when there are no themes. MakeLowerVue
 * stands apart as a pure colour calculation.
 */
#include "effects/ColorsController.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "util/SavedValue.h"
#include "save/Stow.h"

using Brindlex::StowVault::Stow;

namespace {

constexpr const char* kSaveKey = "currentThemeIndex";

}  // namespace

void ColorsController::Awake() {
    if (Instance && Instance != this)
        engine::Log::Warning("effects",
                             "ColorsController on '{0}' replaces the one on '{1}' as Instance",
                             gameObject().name, Instance->gameObject().name);
    Instance = this;
    Stow::OnDefaultSavePulled.Subscribe(this, &ColorsController::Stow_OnDefaultSavePulled);
}

void ColorsController::OnDestroy() {
    // Pairs with the subscription in Awake, so the class-wide event does not call a destroyed
    // controller.
    Stow::OnDefaultSavePulled.Unsubscribe(this, &ColorsController::Stow_OnDefaultSavePulled);
    // A controller that has been replaced must not clear the pointer to its successor.
    if (Instance == this) Instance = nullptr;
}

int ColorsController::Clamped(int index) const {
    // The empty list is handled first because size - 1 would give -1 below. With 5 themes, index 9
    // becomes 4 and index -3 becomes 0.
    if (themes.empty() || index < 0) return 0;
    return std::min(index, static_cast<int>(themes.size()) - 1);
}

void ColorsController::Stow_OnDefaultSavePulled() {
    // Without themes the index stays 0: the last index would be -1.
    currentThemeIndex = Clamped(LoadSaved<int>(kSaveKey, 0));
    if (themes.empty()) return NoThemes();
    ApplyTheme(themes[static_cast<std::size_t>(currentThemeIndex)]);
}

const ColorTheme* ColorsController::CurrentTheme() const {
    // The index is a public field that scene data can also fill, so it is checked here rather than
    // trusted.
    if (currentThemeIndex < 0 || currentThemeIndex >= static_cast<int>(themes.size()))
        return nullptr;
    return &themes[static_cast<std::size_t>(currentThemeIndex)];
}

engine::Material* ColorsController::SharedMaterial(const std::string& name, const char* field) {
    // Looked up on each call; a scene without a library ends in the same warning as an unknown
    // name.
    engine::MaterialLibrary* library = scene().FindService<engine::MaterialLibrary>();
    std::shared_ptr<engine::Material> material = library ? library->Find(name) : nullptr;
    if (!material) {
        engine::Log::Warning(
            "effects", "ColorsController on '{0}': {1} material \"{2}\" not found; left unchanged",
            gameObject().name, field, name);
        return nullptr;
    }
    // The library keeps it alive as long as the scene.
    return material.get();
}

void ColorsController::ApplyTheme(const ColorTheme& theme) {
    if (engine::Material* m = SharedMaterial(ground, "ground")) {
        m->SetColor("_Color", theme.ground1);
        m->SetColor("_EmissionColor", theme.ground2);
    }
    if (engine::Material* m = SharedMaterial(groundBg, "groundBg"))
        m->SetColor("_Color", theme.groundBg1);
    if (engine::Material* m = SharedMaterial(bg, "bg")) {
        m->SetColor("_Color", theme.bgColor);
        m->SetColor("_EmissionColor", theme.bgColor);
        std::shared_ptr<const engine::Texture> texture;
        // With an empty path the texture stays null and is still set on both slots, so the
        // previous theme's picture does not linger.
        if (!theme.bgTexture.empty()) texture = engine::Texture::Shared(theme.bgTexture);
        m->SetTexture("_MainTex", texture);
        m->SetTexture("_EmissionMap", texture);
    }
    // The material is shared and keeps what was last written, so a theme with alpha 0 here shows
    // the tint of an earlier theme.
    if (theme.scenery.a > 0 && !scenery.empty())
        if (engine::Material* m = SharedMaterial(scenery, "scenery")) m->SetColor("_Color", theme.scenery);
    if (theme.sky.a > 0)
        if (engine::Camera* camera = engine::Camera::main()) camera->backgroundColor = theme.sky;
}

void ColorsController::NoThemes() const {
    engine::Log::Warning("effects",
                         "ColorsController on '{0}': no themes; the materials keep their colours",
                         gameObject().name);
}

void ColorsController::ApplyNextTheme() {
    if (themes.empty()) return NoThemes();
    // From a clamped index, so an index set out of range still lands on a theme.
    const int next = Clamped(currentThemeIndex) + 1;
    // With 3 themes the index runs 0, 1, 2, 0. A stray index of 7 is clamped to 2 first and so
    // also wraps to 0.
    currentThemeIndex = next >= static_cast<int>(themes.size()) ? 0 : next;
    ApplyTheme(themes[static_cast<std::size_t>(currentThemeIndex)]);
}

void ColorsController::ApplyRandomTheme() {
    if (themes.empty()) return NoThemes();
    // The corrected index is written back, so CurrentTheme() and SaveColorIndex() agree with the
    // theme on screen.
    currentThemeIndex = Clamped(currentThemeIndex);
    ApplyTheme(themes[static_cast<std::size_t>(currentThemeIndex)]);
}

void ColorsController::SaveColorIndex() {
    StoreSaved<int>(kSaveKey, currentThemeIndex);
}

engine::Color ColorsController::MakeLowerVue(engine::Color color, float vueMultiplier) {
    const float maxC = std::max({color.r, color.g, color.b});
    const float minC = std::min({color.r, color.g, color.b});
    const float chroma = maxC - minC;
    float hue = 0;  // in sixths of a turn, [0, 6)
    // A grey has no chroma; its hue stays 0, which avoids dividing by zero.
    if (chroma > 0) {
        // Adding 6 keeps hues on the blue side of red positive: (1, 0, 0.5) gives -0.5 + 6 = 5.5.
        if (maxC == color.r)
            hue = std::fmod((color.g - color.b) / chroma + 6.0f, 6.0f);
        else if (maxC == color.g)
            hue = (color.b - color.r) / chroma + 2.0f;
        else
            hue = (color.r - color.g) / chroma + 4.0f;
    }
    // Black has a maximum of 0 and would divide by zero.
    const float saturation = maxC > 0 ? chroma / maxC : 0;
    const float value = std::max(0.0f, maxC * vueMultiplier);

    // Back from hue, saturation and value without clamping the value.
    const float c = value * saturation;
    // The middle channel's height above the smallest. For (1, 0.5, 0) at multiplier 0.5, hue is
    // 0.5, c is 0.5, x is 0.25 and m is 0, giving (0.5, 0.25, 0).
    const float x = c * (1 - std::fabs(std::fmod(hue, 2.0f) - 1));
    const float m = value - c;
    float r = 0, g = 0, b = 0;
    // The whole part of the hue picks which channel is largest and which is in the middle; the one
    // left at 0 is the smallest. The default takes the last sixth, from 5 up to 6.
    switch (static_cast<int>(hue)) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    // Adding m lifts all three channels by the smallest one, which restores the grey part removed
    // with the chroma.
    return {r + m, g + m, b + m, 1};
}
