#include "items/Meltable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "items/Item.h"

void Meltable::StartMelt(Item& newMelter) {
    melter = &newMelter;
}

float Meltable::MeltControl(engine::Vec4 remap, float height) {
    const float x = remap.x, y = remap.y, z = remap.z, w = remap.w;
    // An empty input range is a step: melted (z) once below x, whole (w) above.
    const float control = y == x ? (height < x ? z : w) : z + (height - x) / (y - x) * (w - z);
    return std::clamp(control, std::min(z, w), std::max(z, w));
}

void Meltable::UpdateMelt() {
    Item* item = melter.Get();
    if (!item || Block::IsDestroyed()) return;
    const float h =
        transform().InverseTransformPoint(item->transform().position()).y + melterParamsOffset;
    float m = lastMelterLocalPositionY;
    // The melt never goes back, and an item that has not risen loses its boost.
    if (h <= lastMelterLocalPositionY) {
        item->DisableSpeedUp();
        m = h;
    }
    if (auto* renderer = dynamic_cast<engine::MeshRenderer*>(meshRenderer.Get()))
        renderer->material().SetFloat("_ManualControl", MeltControl(melterRemapParams, m));
    lastMelterLocalPositionY = m;
    if (m < melterRemapParams.x) {
        Destroy();
        OnMelted.Raise(*this, *item);
    }
}

void Meltable::Explode() {
    Block::Explode();
    // Removed at the end of the frame, so melted handlers still read its position.
    scene().Destroy(gameObject());
}
