/*
 * Builds the markers out of single debug lines, in builds without NDEBUG only; with NDEBUG the
 * header supplies empty inline bodies, and compiling these too would define the methods twice.
 */
#include "util/DebugX.h"

#ifndef NDEBUG

#include "engine/render/Debug.h"

using engine::Debug;
using engine::Vec3;

void DebugX::DrawPoint(Vec3 pos, engine::Color col, float scale, float duration) {
    const Vec3 up = pos + engine::math::kUp * scale, down = pos - engine::math::kUp * scale;
    const Vec3 right = pos + engine::math::kRight * scale,
               left = pos - engine::math::kRight * scale;
    const Vec3 forward = pos + engine::math::kForward * scale,
               back = pos - engine::math::kForward * scale;
    auto line = [&](Vec3 a, Vec3 b) { Debug::DrawLine(a, b, col, duration); };
    line(up, down);
    line(right, left);
    line(forward, back);
    // Each tip joins the four side points, giving eight edges; with the three axes above and the
    // four middle edges below, that makes fifteen lines.
    for (Vec3 tip : {up, down}) {
        line(tip, right);
        line(tip, left);
        line(tip, forward);
        line(tip, back);
    }
    line(forward, right);
    line(forward, left);
    line(back, right);
    line(back, left);
}

void DebugX::DrawRect(const engine::Rect& rect, engine::Color col) {
    engine::Vec2 c = rect.center();
    DrawRect(Vec3(c, 0), col, Vec3(rect.width, rect.height, 0));
}

void DebugX::DrawRect(Vec3 pos, engine::Color col, Vec3 scale) {
    // Half of scale.z shifts the plane: pos.z 1 with scale.z 2 draws at z = 2. A pos of (2, 1)
    // with scale (4, 2) spans x 0 to 4 and y 0 to 2.
    const float z = pos.z + scale.z / 2;
    const float l = pos.x - scale.x / 2, r = pos.x + scale.x / 2;
    const float b = pos.y - scale.y / 2, t = pos.y + scale.y / 2;
    Debug::DrawLine({l, t, z}, {r, t, z}, col);  // top
    Debug::DrawLine({l, t, z}, {l, b, z}, col);  // left
    Debug::DrawLine({l, b, z}, {r, b, z}, col);  // bottom
    Debug::DrawLine({r, t, z}, {r, b, z}, col);  // right
}

#endif
