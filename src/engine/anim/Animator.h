// Animator: plays an AnimatorController on the transforms under its object.
//
// Game code talks to it through named parameters, as names or as the ids
// StringToHash gives: SetTrigger sets a trigger until a transition consumes
// it (or ResetTrigger clears it), SetBool and SetFloat hold their values.
// Once per frame, late (after Update, routines and tweens, so parameters set
// in this frame act in this frame), the animator
//   1. ends a finished cross-fade,
//   2. when not cross-fading, takes the first transition, in authored order,
//      whose conditions hold, consuming its triggers, and starts its fade,
//   3. advances the clip time of the playing states and writes the blended
//      pose into the bones.
// A transition does not interrupt a running cross-fade; its trigger waits.
// A disabled animator leaves the bones where they are and keeps its values.
//
// Bones are found by path the first time the pose is written, and their local
// pose at that moment is their rest pose; a missing bone is logged once and
// skipped. Setting a parameter the controller does not declare is logged and
// does nothing, like asking for one.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Animator : public Component {
    ENGINE_COMPONENT(Animator)
public:
    AnimatorController controller;

    template <class V>
    void Reflect(V& v) {
        v("controller", controller);
    }

    Animator() = default;
    // A copy keeps the controller and the parameter values; it finds its own
    // bones and starts in the default state.
    Animator(const Animator& other);

    // A stable id of a parameter name (the same on every run).
    static int StringToHash(std::string_view name);

    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void SetTrigger(int id);
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    void ResetTrigger(int id);
    bool GetTrigger(int id) const;
    bool GetTrigger(std::string_view name) const { return GetTrigger(StringToHash(name)); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetBool(int id, bool value);
    bool GetBool(int id) const;
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetFloat(int id, float value);
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }

    // The state playing, or the one fading in.
    const std::string& currentState() const;
    bool IsInTransition() const { return previous_ >= 0; }
    // The share of a state in the pose: 1 for the current one outside a fade,
    // 0 for states not playing.
    float StateWeight(std::string_view state) const;

    // One late-frame step of `deltaTime` seconds (the scene calls it with the
    // frame's delta; tests call it directly).
    void Tick(float deltaTime);

protected:
    void LateUpdate() override;

private:
    struct Value {
        AnimatorParameter::Type type;
        float f = 0;
        bool b = false;
    };
    struct Bone {
        std::string path;
        Ref<Transform> transform;
        Vec3 restPosition{0};
        Quat restRotation{1, 0, 0, 0};
        Vec3 position{0};  // offsets gathered for this frame
        Vec3 rotation{0};
    };

    void Prepare();
    Value* Find(int id, AnimatorParameter::Type type, const char* what);
    const Value* Find(int id, AnimatorParameter::Type type) const;
    int StateIndex(std::string_view name) const;
    bool ConditionsHold(const AnimatorTransition& transition) const;
    void TakeTransition();
    void WritePose();
    float StateSpeed(const AnimatorState& state) const;

    bool prepared_ = false;
    std::unordered_map<int, Value> values_;
    std::vector<Bone> bones_;
    std::vector<std::vector<int>> curveBones_;  // per state, per curve: index in bones_
    int current_ = -1;
    int previous_ = -1;  // the state fading out, or -1
    float currentTime_ = 0;
    float previousTime_ = 0;
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
};

}  // namespace engine
