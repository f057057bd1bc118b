// DebugX: wire markers drawn through the engine's debug lines, which show only
// in development views (--dev), never in the player's picture. A point is a
// wire octahedron with its three axes (fifteen lines); a rectangle is its
// four edges. In release builds (NDEBUG) the calls compile to nothing, so
// markers left in play code cost nothing there.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

class DebugX {
public:
    DebugX() = delete;

    // Six points at `scale` from `pos` along the world axes, joined as the
    // three axis segments, the four lines from the up point and the four
    // from the down point to the side points, and the four around the middle;
    // each kept `duration` seconds.
    static void DrawPoint(engine::Vec3 pos, engine::Color col, float scale, float duration);
    // The outline of `rect` in the XY plane at z = 0, for one frame.
    static void DrawRect(const engine::Rect& rect, engine::Color col);
    // The outline of a scale.x × scale.y rectangle centred on `pos`, in the
    // plane z = pos.z + scale.z / 2: top, left, bottom, right, for one frame.
    static void DrawRect(engine::Vec3 pos, engine::Color col, engine::Vec3 scale);
};

#ifdef NDEBUG
inline void DebugX::DrawPoint(engine::Vec3, engine::Color, float, float) {}
inline void DebugX::DrawRect(const engine::Rect&, engine::Color) {}
inline void DebugX::DrawRect(engine::Vec3, engine::Color, engine::Vec3) {}
#endif
