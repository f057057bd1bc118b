// ColorsController: the scene singleton that owns the colour themes and the
// shared materials of the level's look (ground, ground background, backdrop),
// rewrites those materials from a theme, steps to the next theme after each
// completed level and keeps the current one in the save under
// "currentThemeIndex". The materials are named entries of the scene's
// MaterialLibrary, found when a theme is applied, so every renderer drawing
// with them changes at once. A name the library does not know is logged and
// that material is left as it is; an empty theme list applies nothing and
// says so.
#pragma once

#include <string>
#include <vector>

#include "effects/ColorTheme.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Material;
}

class ColorsController : public engine::Component {
    ENGINE_COMPONENT(ColorsController)

public:
    // Set in Awake, cleared in OnDestroy.
    static inline ColorsController* Instance = nullptr;

    // In play order.
    std::vector<ColorTheme> themes;
    // Names of the shared materials.
    std::string ground;
    std::string groundBg;
    // Held for the artists; no theme writes it.
    std::string props;
    std::string bg;
    // Name of the scenery's shared material, tinted by a theme's `scenery`;
    // empty for none.
    std::string scenery;
    int currentThemeIndex = 0;

    // themes[currentThemeIndex]; null when the index names no theme.
    const ColorTheme* CurrentTheme() const;
    void ApplyTheme(const ColorTheme& theme);
    // The index steps on, back to 0 past the last theme, and that theme is
    // applied; nothing without themes.
    void ApplyNextTheme();
    // The current theme again (the index stays).
    void ApplyRandomTheme();
    void SaveColorIndex();
    // The colour with its hue-saturation-value value scaled (results above 1
    // kept, below 0 cut to 0), alpha 1.
    static engine::Color MakeLowerVue(engine::Color color, float vueMultiplier);

    // Load step: the saved index, kept inside the theme list, and its theme.
    void Stow_OnDefaultSavePulled();

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("themes", themes);
        v("ground", ground);
        v("groundBg", groundBg);
        v("props", props);
        v("bg", bg);
        v("scenery", scenery);
        v("currentThemeIndex", currentThemeIndex);
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The shared material of that name, or null (logged with the field).
    engine::Material* SharedMaterial(const std::string& name, const char* field);
    void NoThemes() const;
    // The index inside [0, themes.size() - 1], 0 without themes.
    int Clamped(int index) const;
};
