/*
 * Scales a UI tree to the screen and hands its graphics to a visitor in draw order. A canvas
 * derives a scale and a root rectangle from the screen size, then one recursive walk carries
 * layout, alpha, raycast blocking and clip downwards by value, so a branch cannot affect its
 * siblings; only the draw counter is shared. Building the draw list and raycasting both go through
 * that walk. Enabled canvases sit in a process-wide list from which a scene's roots are picked and
 * sorted. The static group queries climb from an object instead of walking down.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

// Canvases between OnEnable and OnDisable, in the order they were enabled;
// raycasts run every frame, so they do not search the scene.
std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

TextMeasureFn& DefaultMeasure() {
    static TextMeasureFn fn;
    return fn;
}

// Without a font: an average advance per code point, about that of a bold sans.
TextMetrics EstimateText(std::string_view text, float pixelSize) {
    // Keeps the widest line and counts the breaks: "Ab\nc" at 10 px is 12 wide and 2 × 11.7 = 23.4
    // high. Empty text is 0 wide but one line high.
    float widest = 0, line = 0;
    int lines = 1;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        } else if ((ch & 0xC0) != 0x80) {
            // UTF-8 continuation bytes (10xxxxxx) add nothing, so a two-byte "é" counts once.
            line += 0.6f * pixelSize;
        }
    }
    // The last line has no break after it to record its width.
    widest = std::max(widest, line);
    TextMetrics m;
    m.lineHeight = 1.17f * pixelSize;
    m.size = {widest, m.lineHeight * static_cast<float>(lines)};
    return m;
}

// Under rotation any corner can be the extreme one, so all four are transformed. A 100 × 100
// square turned by 45° gives a box about 141 wide.
Rect ScreenBounds(const RectLayout& l) {
    Vec2 lo = l.rect.min(), hi = l.rect.max();
    Vec2 corners[4] = {{lo.x, lo.y}, {lo.x, hi.y}, {hi.x, hi.y}, {hi.x, lo.y}};
    Vec2 mn(INFINITY), mx(-INFINITY);
    for (Vec2 c : corners) {
        Vec2 s(l.toScreen * Vec4(c, 0, 1));
        mn = glm::min(mn, s);
        mx = glm::max(mx, s);
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

Rect Intersect(const Rect& a, const Rect& b) {
    Vec2 lo = glm::max(a.min(), b.min());
    // Keeps the size from going negative: for x ranges 0..10 and 20..30, lo is 20 and hi is raised
    // to 20, an empty clip.
    Vec2 hi = glm::max(lo, glm::min(a.max(), b.max()));
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// One pass over the tree; no allocations, as it runs for every raycast.
void Walk(const GameObject& go, const RectLayout& parent, GraphicContext context, bool isRoot, int& order,
          const std::function<void(Graphic&, const GraphicContext&)>& fn) {
    // Ends the whole branch, not just this object.
    if (!go.activeSelf() || go.IsDestroyed()) return;
    // Exact types by typeid (cheap); the open Graphic family by a cast.
    const RectTransform* rt = nullptr;
    // Groups and the rectangle are gathered before any graphic is visited, so the order of
    // components on the object does not matter.
    for (const auto& c : go.components()) {
        Component* comp = c.get();
        if (comp->IsDestroyed()) continue;
        const std::type_info& type = typeid(*comp);
        if (type == typeid(RectTransform)) {
            if (!rt) rt = static_cast<const RectTransform*>(comp);
        } else if (type == typeid(CanvasGroup)) {
            auto* g = static_cast<const CanvasGroup*>(comp);
            // A disabled group has no effect, its `ignoreParentGroups` included.
            if (!g->enabled()) continue;
            if (g->ignoreParentGroups) {
                context.alpha = g->alpha;
                context.blocksRaycasts = g->blocksRaycasts;
            } else {
                // Two nested groups at 0.5 give 0.25; if the inner one ignores its parents, the
                // result is 0.5.
                context.alpha *= g->alpha;
                context.blocksRaycasts = context.blocksRaycasts && g->blocksRaycasts;
            }
        }
    }
    // The root keeps the layout made from the screen, and an object without a RectTransform passes
    // its parent's on.
    context.layout = isRoot || !rt ? parent : rt->Place(parent);
    bool masks = false;
    for (const auto& c : go.components()) {
        Component* comp = c.get();
        if (comp->IsDestroyed() || !comp->enabled()) continue;
        const std::type_info& type = typeid(*comp);
        if (type == typeid(RectTransform) || type == typeid(CanvasGroup)) continue;
        if (type == typeid(RectMask2D)) {
            masks = true;
        } else if (auto* g = dynamic_cast<Graphic*>(comp)) {
            // The walk stays under an active canvas, so enabled is enough.
            context.order = order++;
            fn(*g, context);
        }
    }
    // Applied after the object's own graphics, so a mask clips its descendants but not the object
    // it sits on. Nested masks narrow the clip to their overlap.
    if (masks) {
        Rect bounds = ScreenBounds(context.layout);
        context.clip = context.clipped ? Intersect(context.clip, bounds) : bounds;
        context.clipped = true;
    }
    // By index: a visitor may add children (they are walked too) but not remove any.
    const auto& children = go.transform().children();
    for (std::size_t i = 0; i < children.size(); ++i)
        Walk(children[i]->gameObject(), context.layout, context, false, order, fn);
}

}  // namespace

// [SECTION] Canvas

Canvas::~Canvas() { std::erase(EnabledCanvases(), this); }
void Canvas::OnEnable() { EnabledCanvases().push_back(this); }
// Erasing a canvas that is not listed does nothing, so the destructor can repeat it.
void Canvas::OnDisable() { std::erase(EnabledCanvases(), this); }

// For the 1080×1920 reference on a 1440×1920 screen the ratios are 1.333 and 1: Expand gives 1,
// Shrink 1.333 and an even match about 1.155. Sizes are held to at least 1 so that the ratios stay
// positive and the logarithms finite.
float Canvas::scaleFactor() const {
    float w = static_cast<float>(std::max(1, Screen::width()));
    float h = static_cast<float>(std::max(1, Screen::height()));
    float rw = referenceResolution.x > 0 ? referenceResolution.x : 1080;
    float rh = referenceResolution.y > 0 ? referenceResolution.y : 1920;
    if (screenMatchMode == ScreenMatchMode::Expand) return std::min(w / rw, h / rh);
    if (screenMatchMode == ScreenMatchMode::Shrink) return std::max(w / rw, h / rh);
    float match = math::Clamp01(matchWidthOrHeight);
    // In logarithms, ratios of 2 and 0.5 cancel out to 1 at an even match; a plain average would
    // give 1.25.
    float logScale = math::LerpUnclamped(std::log2(w / rw), std::log2(h / rh), match);
    return std::exp2(logScale);
}

Vec2 Canvas::size() const {
    return Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) / scaleFactor();
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

RectLayout Canvas::RootLayout() const {
    // The root's pivot is its RectTransform's (the centre without one); the
    // rest of its RectTransform is driven by the screen.
    Vec2 pivot(0.5f);
    if (auto* rt = GetComponent<RectTransform>()) pivot = rt->pivot;
    Vec2 s = size();
    float k = scaleFactor();
    RectLayout l;
    // Puts the pivot at the local origin: 1080×1920 with a centred pivot starts at (-540, -960).
    l.rect = {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
    // Applied right to left: the shift by (540, 960) in canvas units brings the bottom-left corner
    // to (0, 0), then the scale turns units into pixels.
    l.toScreen = glm::scale(Mat4(1), Vec3(k, k, 1)) * glm::translate(Mat4(1), Vec3(pivot * s, 0));
    l.canvas = this;
    return l;
}

Vec2 Canvas::ScreenToDraw(Vec2 screen) { return {screen.x, static_cast<float>(Screen::height()) - screen.y}; }

TextMetrics Canvas::MeasureText(std::string_view text, float pixelSize) const {
    if (measure) return measure(text, pixelSize);
    if (DefaultMeasure()) return DefaultMeasure()(text, pixelSize);
    return EstimateText(text, pixelSize);
}

void Canvas::SetDefaultMeasure(TextMeasureFn fn) { DefaultMeasure() = std::move(fn); }

void Canvas::ForEachGraphic(const std::function<void(Graphic&, const GraphicContext&)>& fn) const {
    // Walk checks each object's own flag from here down, so inactive parents above the canvas have
    // to be caught here.
    if (!gameObject().activeInHierarchy()) return;
    int order = 0;
    Walk(gameObject(), RootLayout(), GraphicContext{}, true, order, fn);
}

void Canvas::Build(DrawList2D& list) const {
    ForEachGraphic([&](Graphic& g, const GraphicContext& c) { g.Populate(list, c, *this); });
}

std::vector<Canvas*> Canvas::RootCanvases(const Scene& scene) {
    std::vector<Canvas*> out;
    for (Canvas* c : EnabledCanvases())
        if (&c->scene() == &scene && !c->IsDestroyed() && c->isRootCanvas()) out.push_back(c);
    // Stable, so canvases with equal `sortingOrder` stay in the order they were enabled and the
    // later one draws on top.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void Canvas::BuildAll(const Scene& scene, DrawList2D& list) {
    for (Canvas* c : RootCanvases(scene)) c->Build(list);
}

// [SECTION] CanvasGroup

namespace {
template <class F>
void ForGroupsUp(const GameObject& object, F&& fn) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            fn(*g);
            // Takes effect only after all groups on this object were visited, so a group that
            // ignores its parents still combines with its neighbours.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::AlphaOf(const GameObject& object) {
    // Without any enabled group the result is fully opaque.
    float a = 1;
    ForGroupsUp(object, [&](const CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
    bool ok = true;
    ForGroupsUp(object, [&](const CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& object) {
    bool ok = true;
    ForGroupsUp(object, [&](const CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

}  // namespace engine
