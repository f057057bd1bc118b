// Canvas: the root of a screen-space UI overlay, scaled from a reference
// resolution (1080×1920 by default) to the screen.
//
// The scale factor blends the width and height ratios geometrically by
// `matchWidthOrHeight` (0: match the width, 1: match the height), so a taller
// or wider screen than the reference keeps the layout's proportions; with
// `screenMatchMode` Expand it is the smaller ratio, so the whole reference
// fits on any screen and the extra room falls to the longer side (Shrink: the
// larger ratio, the reference fills the screen and is cut). A canvas
// on an object under another canvas is part of that one; only root canvases
// draw and receive raycasts, in `sortingOrder` (higher on top), and within a
// canvas in hierarchy order (later siblings on top).
//
// Drawing is a call, not a frame hook: whoever owns the frame's draw list (the
// renderer, a screenshot, a test) calls `Canvas::BuildAll` after LateUpdate, so
// headless runs that draw nothing pay nothing and the UI never needs a graphics
// API. Text sizes come from a measuring function: the canvas's own `measure`,
// else the process default (`SetDefaultMeasure`; `UseFontMeasure()` in
// FontMeasure.h installs the font's), else a width estimate.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Font.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Graphic;
class Scene;

using TextMeasureFn = std::function<TextMetrics(std::string_view text, float pixelSize)>;

// What a graphic inherits from the objects above it, in one walk.
struct GraphicContext {
    RectLayout layout;
    float alpha = 1;             // product of the canvas groups above
    bool blocksRaycasts = true;  // every canvas group above lets raycasts through
    bool clipped = false;        // under a RectMask2D
    Rect clip;                   // screen rectangle (bottom-left origin) when clipped
    int order = 0;               // draw order within the canvas
};

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)
public:
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

    Vec2 referenceResolution{1080, 1920};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;
    TextMeasureFn measure;  // not serialized: a seam for tests and tools

    template <class V>
    void Reflect(V& v) {
        v("referenceResolution", referenceResolution);
        v("screenMatchMode", screenMatchMode);
        v("matchWidthOrHeight", matchWidthOrHeight);
        v("sortingOrder", sortingOrder);
    }

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas size in canvas units.
    Vec2 size() const;
    bool isRootCanvas() const;
    RectLayout RootLayout() const;
    // Screen point (bottom-left origin) into canvas units from the bottom-left.
    Vec2 ScreenToCanvas(Vec2 screen) const { return screen / scaleFactor(); }
    // Screen point (bottom-left origin) into draw-list pixels (top-left origin).
    static Vec2 ScreenToDraw(Vec2 screen);

    TextMetrics MeasureText(std::string_view text, float pixelSize) const;
    static void SetDefaultMeasure(TextMeasureFn fn);

    // Visits every active, enabled graphic of this canvas in draw order.
    void ForEachGraphic(const std::function<void(Graphic&, const GraphicContext&)>& fn) const;
    // Appends this canvas's items to the list, back to front.
    void Build(DrawList2D& list) const;
    // Every root canvas of the scene, lowest sortingOrder first.
    static std::vector<Canvas*> RootCanvases(const Scene& scene);
    static void BuildAll(const Scene& scene, DrawList2D& list);

    Canvas() = default;
    Canvas(const Canvas&) = default;
    ~Canvas() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Fades and gates a subtree: alpha multiplies down nested groups until one
// ignores its parents; raycasts and interaction stop at any group that says so.
class CanvasGroup : public Component {
    ENGINE_COMPONENT(CanvasGroup)
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    template <class V>
    void Reflect(V& v) {
        v("alpha", alpha);
        v("interactable", interactable);
        v("blocksRaycasts", blocksRaycasts);
        v("ignoreParentGroups", ignoreParentGroups);
    }

    float GetAlpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }

    // What the groups on `object` and above allow (enabled groups only).
    static float AlphaOf(const GameObject& object);
    static bool AllowsInteraction(const GameObject& object);
    static bool AllowsRaycasts(const GameObject& object);
};

// Clips the drawing and the raycasts of its descendants to its rectangle (the
// screen-aligned bounds of it, for rotated masks). Scroll views use it.
class RectMask2D : public Component {
    ENGINE_COMPONENT(RectMask2D)
public:
    template <class V>
    void Reflect(V&) {}
};

template <>
struct EnumNames<Canvas::ScreenMatchMode> {
    static constexpr EnumName<Canvas::ScreenMatchMode> values[] = {
        {Canvas::ScreenMatchMode::MatchWidthOrHeight, "MatchWidthOrHeight"},
        {Canvas::ScreenMatchMode::Expand, "Expand"},
        {Canvas::ScreenMatchMode::Shrink, "Shrink"}};
};

}  // namespace engine
