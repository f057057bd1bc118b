// ItemView: what a weapon shows of itself, on the item's own object. In the
// grid its "LEVEL n" label is shown only while the player can drag, so labels
// do not pile up over items flying to the column nor crowd the top bar while
// a weapon falls; the falling weapon shows its health under its level,
// counting down block by block with a jolt at each loss; and when its health
// runs out it breaks: its shards (a world-space burst left behind under the
// level) fly where it was, instead of the weapon just shrinking away. It
// reads the item each frame and changes nothing of its play.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

class Item;

class ItemView : public engine::Component {
    ENGINE_COMPONENT(ItemView)

public:
    // The item's "LEVEL n" label (the item writes its text).
    engine::Ref<engine::GameObject> levelLabel;
    // "♥ h" while falling, empty otherwise.
    engine::Ref<engine::TextMesh> healthLabel;
    // The break's burst: a child played once, left behind under the level.
    engine::Ref<engine::ParticleSystem> shards;
    // How long the burst outlives the item, seconds.
    float shardsLifetime = 1.5f;

    // The health the label shows now; -1 while it shows none.
    int ShownHealth() const { return shownHealth_; }
    bool IsBroken() const { return broken_; }

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("levelLabel", levelLabel);
        v("healthLabel", healthLabel);
        v("shards", shards);
        v("shardsLifetime", shardsLifetime);
    }

protected:
    void LateUpdate() override;

private:
    void ShowHealth(const Item& item);
    void Break();

    int shownHealth_ = -1;
    bool broken_ = false;
};
