// ColorTheme: the look of one level, authored in data as an entry of the
// colours controller's theme list. The ground, ground background and backdrop
// values are applied, and, where a theme gives them, the sky and the scenery's
// tint, so a theme reads as another place; the props and fog colours are kept
// for the artists. `bgTexture` is a path under the data folder, empty for none.
#pragma once

#include <string>

#include "engine/core/Math.h"

struct ColorTheme {
    // Ground material: "_Color" and "_EmissionColor".
    engine::Color ground1;
    engine::Color ground2;
    // Ground background material: "_Color".
    engine::Color groundBg1;
    engine::Color props1;
    engine::Color props2;
    // Backdrop material: "_Color" and "_EmissionColor".
    engine::Color bgColor;
    // Backdrop material: "_MainTex" and "_EmissionMap".
    std::string bgTexture;
    engine::Color fogColor;
    // The main camera's background (and so the fog's colour); alpha 0 leaves it.
    engine::Color sky{0, 0, 0, 0};
    // Scenery material: "_Color" (trees, bushes, flowers); alpha 0 leaves it.
    engine::Color scenery{0, 0, 0, 0};

    template <class V>
    void Reflect(V& v) {
        v("ground1", ground1);
        v("ground2", ground2);
        v("groundBg1", groundBg1);
        v("props1", props1);
        v("props2", props2);
        v("bgColor", bgColor);
        v("bgTexture", bgTexture);
        v("fogColor", fogColor);
        v("sky", sky);
        v("scenery", scenery);
    }
};
