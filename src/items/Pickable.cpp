/*
 * Shrinks the object to nothing over 0.3 s, then removes it; a repeated call kills the earlier
 * tween and starts another.
 */
#include "items/Pickable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

void Pickable::Pick() {
    engine::Transform& t = transform();
    const int id = static_cast<int>(t.GetInstanceID());
    engine::Tween::Kill(id);
    engine::Tween::Scale(t, 0.0f, 0.3f).SetId(id).OnComplete([this] {
        scene().Destroy(gameObject());
    });
}
