/*
 * Keeps developer lines in one static list from DrawLine until their time is up. Collect copies
 * them into the render queue and then drops the expired ones; with development views off, DrawLine
 * adds nothing and the list is empty.
 */
#include "engine/render/Debug.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/render/RenderQueue.h"

namespace engine {

namespace {
struct Pending {
    Vec3 from, to;
    Color color;
    float duration;
    bool depthTest;
    double expires = -1;  // set when first collected
};
struct State {
    bool on = false;
    std::vector<Pending> lines;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void Debug::DrawLine(Vec3 from, Vec3 to, Color color, float duration, bool depthTest) {
    if (!S().on) return;
    S().lines.push_back({from, to, color, std::max(0.0f, duration), depthTest});
}

bool Debug::developmentViews() { return S().on; }

void Debug::SetDevelopmentViews(bool on) {
    S().on = on;
    if (!on) S().lines.clear();
}

void Debug::Collect(RenderQueue& queue, double now) {
    auto& lines = S().lines;
    for (auto& l : lines) {
        // The clock starts at the first Collect, not in DrawLine, so a line of duration 0 gets
        // expires == now: it is queued once, then erased by the <= below.
        if (l.expires < 0) l.expires = now + l.duration;
        LineDraw d;
        d.points = {l.from, l.to};
        d.width = 0.02f;
        d.color = l.color;
        d.overlay = !l.depthTest;
        queue.lines.push_back(std::move(d));
    }
    // A line lives through the frame it was drawn in, then until it expires.
    std::erase_if(lines, [&](const Pending& l) { return l.expires <= now; });
}

std::size_t Debug::pendingCount() { return S().lines.size(); }

}  // namespace engine
