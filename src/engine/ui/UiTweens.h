// Tweens of UI targets: colours and alphas of graphics (images, texts), canvas
// group alphas, anchored positions and fill amounts. Each is a thin accessor
// tween with its component as the liveness target, so a destroyed widget
// kills its tweens.
#pragma once

#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

inline Tween DoColor(Graphic& g, Color to, float duration) {
    return Tween::To<Color>(g, [&g] { return g.GetColor(); }, [&g](Color c) { g.SetColor(c); }, to, duration);
}

inline Tween DoFade(Graphic& g, float alpha, float duration) {
    return Tween::To<float>(g, [&g] { return g.GetAlpha(); }, [&g](float a) { g.SetAlpha(a); }, alpha, duration);
}

inline Tween DoFade(CanvasGroup& group, float alpha, float duration) {
    return Tween::To<float>(group, [&group] { return group.GetAlpha(); }, [&group](float a) { group.SetAlpha(a); },
                            alpha, duration);
}

inline Tween DoAnchorPos(RectTransform& rt, Vec2 to, float duration) {
    return Tween::To<Vec2>(rt, [&rt] { return rt.GetAnchoredPosition(); },
                           [&rt](Vec2 p) { rt.SetAnchoredPosition(p); }, to, duration);
}

inline Tween DoFillAmount(Image& image, float to, float duration) {
    return Tween::To<float>(image, [&image] { return image.GetFillAmount(); },
                            [&image](float f) { image.SetFillAmount(f); }, to, duration);
}

}  // namespace engine::ui
