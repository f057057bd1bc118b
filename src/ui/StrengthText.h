// How a weapon's strength reads on screen, shared by the arrow's fuse preview
// and the falling weapon's label: the health text and the pop of a label
// whose number changed.
#pragma once

#include <string>

#include "engine/core/Format.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"

namespace strength {

// "♥ 23"
inline std::string HealthText(int health) { return engine::Format("\u2665 {0}", health); }

// A short punch of the label's scale, replacing the one still running.
inline void Pop(engine::Transform& label, float strength, float seconds) {
    engine::Tween::Kill(engine::TweenId(&label));
    label.SetLocalScale(engine::Vec3(1));
    engine::Tween::PunchScale(label, engine::Vec3(strength), seconds).SetId(engine::TweenId(&label));
}

}  // namespace strength
