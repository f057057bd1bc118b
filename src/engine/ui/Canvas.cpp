#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

TextMeasureFn& DefaultMeasure() {
    static TextMeasureFn fn;
    return fn;
}

// Without a font: an average advance per code point, about that of a bold sans.
TextMetrics EstimateText(std::string_view text, float pixelSize) {
    float widest = 0, line = 0;
    int lines = 1;
    for (unsigned char ch : text) {
        if (ch == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        } else if ((ch & 0xC0) != 0x80) {
            line += 0.6f * pixelSize;
        }
    }
    widest = std::max(widest, line);
    TextMetrics m;
    m.lineHeight = 1.17f * pixelSize;
    m.size = {widest, m.lineHeight * static_cast<float>(lines)};
    return m;
}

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
    Vec2 hi = glm::max(lo, glm::min(a.max(), b.max()));
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void Walk(const GameObject& go, const RectLayout& parent, GraphicContext context, bool isRoot, int& order,
          const std::function<void(Graphic&, const GraphicContext&)>& fn) {
    if (!go.activeSelf() || go.IsDestroyed()) return;
    if (isRoot) {
        context.layout = parent;
    } else if (auto* rt = go.GetComponent<RectTransform>()) {
        context.layout = rt->Place(parent);
    } else {
        context.layout = parent;
    }
    for (CanvasGroup* g : go.GetComponents<CanvasGroup>()) {
        if (!g->enabled() || g->IsDestroyed()) continue;
        if (g->ignoreParentGroups) {
            context.alpha = g->alpha;
            context.blocksRaycasts = g->blocksRaycasts;
        } else {
            context.alpha *= g->alpha;
            context.blocksRaycasts = context.blocksRaycasts && g->blocksRaycasts;
        }
    }
    for (Graphic* g : go.GetComponents<Graphic>()) {
        if (!g->isActiveAndEnabled() || g->IsDestroyed()) continue;
        context.order = order++;
        fn(*g, context);
    }
    GraphicContext inner = context;
    for (RectMask2D* m : go.GetComponents<RectMask2D>()) {
        if (!m->enabled() || m->IsDestroyed()) continue;
        Rect bounds = ScreenBounds(context.layout);
        inner.clip = inner.clipped ? Intersect(inner.clip, bounds) : bounds;
        inner.clipped = true;
    }
    // Children may be created by the visitor; walk the ones there now.
    std::vector<Transform*> children = go.transform().children();
    for (Transform* child : children) Walk(child->gameObject(), inner.layout, inner, false, order, fn);
}

}  // namespace

// [SECTION] Canvas

float Canvas::scaleFactor() const {
    float w = static_cast<float>(std::max(1, Screen::width()));
    float h = static_cast<float>(std::max(1, Screen::height()));
    float rw = referenceResolution.x > 0 ? referenceResolution.x : 1080;
    float rh = referenceResolution.y > 0 ? referenceResolution.y : 1920;
    float match = math::Clamp01(matchWidthOrHeight);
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
    l.rect = {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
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
    if (!gameObject().activeInHierarchy()) return;
    int order = 0;
    Walk(gameObject(), RootLayout(), GraphicContext{}, true, order, fn);
}

void Canvas::Build(DrawList2D& list) const {
    ForEachGraphic([&](Graphic& g, const GraphicContext& c) { g.Populate(list, c, *this); });
}

std::vector<Canvas*> Canvas::RootCanvases(const Scene& scene) {
    std::vector<Canvas*> out;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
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
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::AlphaOf(const GameObject& object) {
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
