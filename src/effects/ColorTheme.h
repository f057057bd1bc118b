// ColorTheme: the look of one level, authored in data as an entry of the
// colours controller's theme list. Only the ground, ground background and
// backdrop values are applied; the props and fog colours are kept for the
// artists. `bgTexture` is a path under the data folder, empty for none.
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
    }
};
