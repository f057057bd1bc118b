/*
 * Runs an authored controller as a small state machine and writes the blended curve offsets into
 * the bones. Setters only change values_; Tick reads them when it looks for a transition, then
 * advances the clip times and hands over to WritePose. Prepare fills the values, bones and start
 * state on first use, so a parameter can be set or read before the first frame. previous_ doubles
 * as the fade flag: while it is not -1, two states share the pose and no transition is looked for.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

float PoseCurve::Evaluate(float time) const {
    float u = frequency * time + phase;
    float s = 0;
    switch (shape) {
        case Shape::Constant:
            s = 0;
            break;
        case Shape::Sine:
            s = std::sin(2 * math::kPi * u);
            break;
        case Shape::Bounce:
            s = std::abs(std::sin(math::kPi * u));
            break;
        case Shape::Pulse: {
            // A sine pushed towards a square: beats with soft edges.
            float w = std::sin(2 * math::kPi * u);
            // Dividing by tanh(4) stretches the result back to the full 0 to 1: at u = 0.25 w is 1
            // and s is 1, at u = 0.75 w is -1 and s is 0, and at u = 0 s is 0.5.
            s = 0.5f + 0.5f * std::tanh(4 * w) / std::tanh(4.0f);
            break;
        }
    }
    return offset + amplitude * s;
}

// prepared_ stays false, so the copy runs Prepare on its own transforms; taking over bones_ would
// make it move the original's.
Animator::Animator(const Animator& other)
    : Component(other), controller(other.controller), values_(other.values_) {}

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms, unlike std::hash.
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes above 127 from being sign-extended, which would make the id depend
        // on whether char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Runs once, at the first setter, getter or tick, and takes the bones' pose at that moment as
// their rest pose. The controller's states and curves must be complete by then: those added later
// have no entry in curveBones_, which WritePose indexes.
void Animator::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    for (const AnimatorParameter& p : controller.parameters) {
        int id = StringToHash(p.name);
        if (values_.count(id)) continue;  // a copy keeps the values it was given
        values_[id] =
            Value{p.type, p.defaultFloat, p.type == AnimatorParameter::Type::Bool && p.defaultBool};
    }
    curveBones_.clear();
    for (const AnimatorState& state : controller.states) {
        std::vector<int>& indices = curveBones_.emplace_back();
        for (const PoseCurve& curve : state.curves) {
            int found = -1;
            for (std::size_t i = 0; i < bones_.size(); ++i)
                if (bones_[i].path == curve.bone) found = static_cast<int>(i);
            // Curves of all states that name the same path share one bone, so their offsets add
            // up. A missing bone is stored too, with a null transform: the indices stay valid and
            // the warning comes once.
            if (found < 0) {
                Transform* t = curve.bone.empty() ? &transform() : transform().Find(curve.bone);
                if (!t)
                    Log::Warning("anim", "{0}: no bone \"{1}\" for state \"{2}\"",
                                 gameObject().name, curve.bone, state.name);
                Bone bone;
                bone.path = curve.bone;
                bone.transform = t;
                if (t) {
                    bone.restPosition = t->localPosition();
                    bone.restRotation = t->localRotation();
                }
                found = static_cast<int>(bones_.size());
                bones_.push_back(std::move(bone));
            }
            indices.push_back(found);
        }
    }
    current_ = controller.defaultState.empty() ? 0 : StateIndex(controller.defaultState);
    if (current_ < 0 && !controller.states.empty()) {
        Log::Warning("anim", "{0}: no default state \"{1}\"", gameObject().name,
                     controller.defaultState);
        current_ = 0;
    }
    // Replaces the 0 chosen above for an unnamed default; -1 tells Tick and currentState that
    // there is no state to index.
    if (controller.states.empty()) current_ = -1;
}

// A parameter of another type counts as missing, so SetBool on a trigger warns and changes
// nothing. The text in what only names the caller in the log.
Animator::Value* Animator::Find(int id, AnimatorParameter::Type type, const char* what) {
    Prepare();
    auto it = values_.find(id);
    if (it == values_.end() || it->second.type != type) {
        Log::Warning("anim", "{0}: {1} of a parameter it does not have ({2})", gameObject().name,
                     what, id);
        return nullptr;
    }
    return &it->second;
}

// The cast is needed because a getter may be the first call and must fill the values. A miss is
// not logged here; the getters turn it into false or 0.
const Animator::Value* Animator::Find(int id, AnimatorParameter::Type type) const {
    const_cast<Animator*>(this)->Prepare();
    auto it = values_.find(id);
    return it == values_.end() || it->second.type != type ? nullptr : &it->second;
}

// A trigger is a flag, not a count: two calls before a transition takes it fire it once.
void Animator::SetTrigger(int id) {
    if (Value* v = Find(id, AnimatorParameter::Type::Trigger, "SetTrigger")) v->b = true;
}
void Animator::ResetTrigger(int id) {
    if (Value* v = Find(id, AnimatorParameter::Type::Trigger, "ResetTrigger")) v->b = false;
}
bool Animator::GetTrigger(int id) const {
    const Value* v = Find(id, AnimatorParameter::Type::Trigger);
    return v && v->b;
}
void Animator::SetBool(int id, bool value) {
    if (Value* v = Find(id, AnimatorParameter::Type::Bool, "SetBool")) v->b = value;
}
bool Animator::GetBool(int id) const {
    const Value* v = Find(id, AnimatorParameter::Type::Bool);
    return v && v->b;
}
void Animator::SetFloat(int id, float value) {
    if (Value* v = Find(id, AnimatorParameter::Type::Float, "SetFloat")) v->f = value;
}
float Animator::GetFloat(int id) const {
    const Value* v = Find(id, AnimatorParameter::Type::Float);
    return v ? v->f : 0.0f;
}

const std::string& Animator::currentState() const {
    static const std::string none;
    const_cast<Animator*>(this)->Prepare();
    return current_ >= 0 ? controller.states[static_cast<std::size_t>(current_)].name : none;
}

// With a fade of 0.2 s that is 0.05 s old, the current state gives 0.25 and the previous one 0.75.
// An unknown name gives 0.
float Animator::StateWeight(std::string_view state) const {
    const_cast<Animator*>(this)->Prepare();
    int index = StateIndex(state);
    if (index < 0) return 0;
    float w = fadeDuration_ > 0 ? math::Clamp01(fadeElapsed_ / fadeDuration_) : 1.0f;
    if (index == current_) return previous_ >= 0 ? w : 1.0f;
    if (index == previous_) return 1.0f - w;
    return 0;
}

int Animator::StateIndex(std::string_view name) const {
    for (std::size_t i = 0; i < controller.states.size(); ++i)
        if (controller.states[i].name == name) return static_cast<int>(i);
    return -1;
}

// An empty condition list holds at once, and a condition on an undeclared parameter never does.
// Greater and Less are strict, so a value equal to the threshold meets neither.
bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
    for (const AnimatorCondition& c : transition.conditions) {
        auto it = values_.find(StringToHash(c.parameter));
        if (it == values_.end()) return false;
        const Value& v = it->second;
        bool holds = false;
        switch (c.mode) {
            case AnimatorCondition::Mode::If:
                holds = v.type != AnimatorParameter::Type::Float && v.b;
                break;
            case AnimatorCondition::Mode::IfNot:
                holds = v.type == AnimatorParameter::Type::Bool && !v.b;
                break;
            case AnimatorCondition::Mode::Greater:
                holds = v.type == AnimatorParameter::Type::Float && v.f > c.threshold;
                break;
            case AnimatorCondition::Mode::Less:
                holds = v.type == AnimatorParameter::Type::Float && v.f < c.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

// Takes at most one transition. Tick calls it only with a valid current_ and no fade running,
// since previous_ and the fade times are overwritten here.
void Animator::TakeTransition() {
    const std::string& here = controller.states[static_cast<std::size_t>(current_)].name;
    for (const AnimatorTransition& t : controller.transitions) {
        // An any-state transition skips its own target; otherwise a bool that stays true would
        // restart the clip every frame. A deliberate restart has to name the state in from.
        bool fromHere = t.from.empty() ? t.to != here : t.from == here;
        if (!fromHere || !ConditionsHold(t)) continue;
        int to = StateIndex(t.to);
        // Skipped before the triggers are consumed, so a transition to an unknown state does not
        // use them up.
        if (to < 0) continue;
        for (const AnimatorCondition& c : t.conditions) {
            // The lookup cannot miss: ConditionsHold has just found every one of these parameters.
            auto it = values_.find(StringToHash(c.parameter));
            if (it->second.type == AnimatorParameter::Type::Trigger) it->second.b = false;
        }
        if (to == current_) {  // a self-transition restarts the clip
            currentTime_ = 0;
            return;
        }
        previous_ = current_;
        // The outgoing clip keeps its time and goes on moving while it fades, instead of jumping
        // to its start.
        previousTime_ = currentTime_;
        current_ = to;
        currentTime_ = 0;
        fadeElapsed_ = 0;
        fadeDuration_ = t.duration;
        // A zero or negative duration is a cut: nothing fades out, and the next tick may take
        // another transition.
        if (fadeDuration_ <= 0) previous_ = -1;
        return;
    }
}

// A missing or non-float parameter leaves the authored speed alone. Speed 1.5 with a parameter of
// 0.5 runs at 0.75, and a parameter of 0 freezes the clip.
float Animator::StateSpeed(const AnimatorState& state) const {
    float speed = state.speed;
    if (!state.speedParameter.empty()) {
        auto it = values_.find(StringToHash(state.speedParameter));
        if (it != values_.end() && it->second.type == AnimatorParameter::Type::Float)
            speed *= it->second.f;
    }
    return speed;
}

void Animator::Tick(float deltaTime) {
    Prepare();
    if (current_ < 0) return;
    if (previous_ >= 0) {
        fadeElapsed_ += deltaTime;
        // Ended before transitions are looked for, so a trigger that waited for the fade can act
        // in this same tick.
        if (fadeElapsed_ >= fadeDuration_) previous_ = -1;
    }
    if (previous_ < 0) TakeTransition();
    currentTime_ += deltaTime * StateSpeed(controller.states[static_cast<std::size_t>(current_)]);
    if (previous_ >= 0)
        previousTime_ +=
            deltaTime * StateSpeed(controller.states[static_cast<std::size_t>(previous_)]);
    WritePose();
}

void Animator::WritePose() {
    // Offsets are gathered from zero and added to the rest pose, never to the last frame's pose,
    // so nothing drifts.
    for (Bone& b : bones_) b.position = b.rotation = Vec3(0);
    auto gather = [this](int state, float time, float weight) {
        const AnimatorState& s = controller.states[static_cast<std::size_t>(state)];
        const std::vector<int>& indices = curveBones_[static_cast<std::size_t>(state)];
        for (std::size_t i = 0; i < s.curves.size(); ++i) {
            const PoseCurve& c = s.curves[i];
            Bone& b = bones_[static_cast<std::size_t>(indices[i])];
            float v = weight * c.Evaluate(time);
            // The channel order carries the meaning: the first three are position, the next three
            // rotation. RotationY is 4, which gives axis 1 of the rotation.
            int axis = static_cast<int>(c.channel) % 3;
            if (static_cast<int>(c.channel) < 3)
                b.position[axis] += v;
            else
                b.rotation[axis] += v;
        }
    };
    float w = StateWeight(controller.states[static_cast<std::size_t>(current_)].name);
    gather(current_, currentTime_, w);
    if (previous_ >= 0) gather(previous_, previousTime_, 1 - w);
    // Every bone is written, not just those of the playing states, so a bone that only an ended
    // state moved returns to rest. Missing or destroyed transforms are skipped.
    for (Bone& b : bones_)
        if (Transform* t = b.transform.Get())
            t->SetLocalPositionAndRotation(b.restPosition + b.position,
                                           b.restRotation * math::Euler(b.rotation));
}

void Animator::LateUpdate() {
    Tick(Time::deltaTime());
}

}  // namespace engine
