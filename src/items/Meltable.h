// Meltable: a block that melts gradually as the falling item sinks through it,
// driven every frame by that item; when it is melted through it explodes and
// announces it, which pays gold.
#pragma once

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "items/Block.h"

class Item;

class Meltable : public Block {
    ENGINE_COMPONENT(Meltable)

public:
    static inline engine::ClassEvent<Meltable&, Item&> OnMelted;

    // The visible body whose own material's "_ManualControl" shows the melt; a
    // MeshRenderer, held as its component.
    engine::Ref<engine::Component> meshRenderer;
    // x, y: input range of the melter's local height (below x it is melted
    // through); z, w: output range of the melt control value.
    engine::Vec4 melterRemapParams{0};
    // Added to the melter's local height before use.
    float melterParamsOffset = 0;
    // The item melting this block now, or none.
    engine::Ref<Item> melter;
    // Lowest melter height seen so far, kept across melters.
    float lastMelterLocalPositionY = 9999;

    void StartMelt(Item& newMelter);
    // The melt control for a melter height: remapped from [x, y] to [z, w]
    // and kept between z and w; x == y is a step at x.
    static float MeltControl(engine::Vec4 remapParams, float height);
    // One frame of melting; called by the melter every frame. Melted through,
    // it explodes and then raises OnMelted; its object goes at the end of the
    // frame, so handlers still see where it was.
    void UpdateMelt();

    template <class V>
    void Reflect(V& v) {
        Block::Reflect(v);
        v("meshRenderer", meshRenderer);
        v("melterRemapParams", melterRemapParams);
        v("melterParamsOffset", melterParamsOffset);
    }

protected:
    // Launches the shards and removes the meltable.
    void Explode() override;
};
