// ArrowView: the arrow over the active column, where the player looks while
// dragging. While a drag collects items it shows what the fuse will be (the
// summed level and the health that level has with the upgrades bought so far)
// and pops each time the count goes up. A HEALTH upgrade shows there at once:
// for a while the labels read "HEALTH UP" and what the fuse of every item on
// the grid had and now has. While nothing can be dragged (items
// in the air, a weapon falling) the arrow is hidden, so it never covers the
// falling weapon. It reads the player's queue and the level's merge data each
// frame and changes nothing of them.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"

class ArrowView : public engine::Component {
    ENGINE_COMPONENT(ArrowView)

public:
    // The arrow's visible parts, hidden while input is off.
    engine::Ref<engine::GameObject> body;
    // "LEVEL n" and the health of that level, shown during a drag.
    engine::Ref<engine::TextMesh> levelLabel;
    engine::Ref<engine::TextMesh> healthLabel;

    // How long a HEALTH upgrade's news stays, seconds.
    float upgradeNewsSeconds = 1.6f;

    // The level the labels show; 0 when no drag is on.
    int ShownLevel() const { return shownLevel_; }
    // A HEALTH upgrade's news is on the labels.
    bool ShowsUpgrade() const { return newsLeft_ > 0; }

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("body", body);
        v("levelLabel", levelLabel);
        v("healthLabel", healthLabel);
        v("upgradeNewsSeconds", upgradeNewsSeconds);
    }

protected:
    void LateUpdate() override;

private:
    void Pop();
    // Shows a rise of the health step, when there was one since the last frame.
    void WatchHealthStep();

    int shownLevel_ = 0;
    float newsLeft_ = 0;
    // The health step seen last frame and on which merge data; -1: none yet.
    float lastStep_ = -1;
    const void* lastData_ = nullptr;
};
