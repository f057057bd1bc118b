// AnimatorController: the authored part of an animation: named parameters,
// states that each play a procedural clip, and the transitions between them.
// It is plain data (read from a template through Reflect) and shared by copy;
// the Animator holds the running values.
//
// A clip is a set of pose curves on a rig of transforms: each curve drives one
// channel of one bone (a child transform found by path under the animator's
// object) as an offset from that bone's rest pose, so bob, lean, arm swing and
// a dance loop are a few numbers each. A curve's value at clip time t is
//     offset + amplitude × shape(frequency × t + phase)
// with the shapes below taking one cycle per unit.
//
// A transition fires from its `from` state (or from any state when `from` is
// empty) when all its conditions hold; a trigger condition consumes the
// trigger. The new state fades in over `duration` seconds while the old one
// fades out (a linear cross-fade of the two poses).
#pragma once

#include <string>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"

namespace engine {

struct AnimatorParameter {
    enum class Type { Trigger, Bool, Float };
    std::string name;
    Type type = Type::Trigger;
    float defaultFloat = 0;
    bool defaultBool = false;

    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("type", type);
        v("defaultFloat", defaultFloat);
        v("defaultBool", defaultBool);
    }
};

struct PoseCurve {
    // Which part of the bone's local pose the value offsets: position in
    // units, rotation as Euler degrees.
    enum class Channel { PositionX, PositionY, PositionZ, RotationX, RotationY, RotationZ };
    // Sine: sin(2πu). Bounce: |sin(πu)|, two hops a cycle spent above 0 (a
    // bob). Square-ish steps make a dance read as beats: Pulse is 1 for the
    // first half of each cycle and 0 for the second, smoothed at the edges.
    enum class Shape { Constant, Sine, Bounce, Pulse };
    std::string bone;  // path under the animator's object; empty: that object
    Channel channel = Channel::RotationX;
    Shape shape = Shape::Sine;
    float offset = 0;
    float amplitude = 0;
    float frequency = 1;  // cycles per second of clip time
    float phase = 0;      // in cycles

    float Evaluate(float time) const;

    template <class V>
    void Reflect(V& v) {
        v("bone", bone);
        v("channel", channel);
        v("shape", shape);
        v("offset", offset);
        v("amplitude", amplitude);
        v("frequency", frequency);
        v("phase", phase);
    }
};

struct AnimatorState {
    std::string name;
    std::vector<PoseCurve> curves;
    float speed = 1;
    // When set, the clip's time runs at speed × this float parameter, so a
    // run cycle slows down with the runner.
    std::string speedParameter;

    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("curves", curves);
        v("speed", speed);
        v("speedParameter", speedParameter);
    }
};

struct AnimatorCondition {
    // If: the trigger is set or the bool is true; IfNot: the bool is false;
    // Greater / Less: the float compares with `threshold`.
    enum class Mode { If, IfNot, Greater, Less };
    std::string parameter;
    Mode mode = Mode::If;
    float threshold = 0;

    template <class V>
    void Reflect(V& v) {
        v("parameter", parameter);
        v("mode", mode);
        v("threshold", threshold);
    }
};

struct AnimatorTransition {
    std::string from;  // empty: from any state other than `to`
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float duration = 0.2f;  // seconds of cross-fade

    template <class V>
    void Reflect(V& v) {
        v("from", from);
        v("to", to);
        v("conditions", conditions);
        v("duration", duration);
    }
};

struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state

    template <class V>
    void Reflect(V& v) {
        v("parameters", parameters);
        v("states", states);
        v("transitions", transitions);
        v("defaultState", defaultState);
    }
};

template <>
struct EnumNames<AnimatorParameter::Type> {
    static constexpr EnumName<AnimatorParameter::Type> values[] = {
        {AnimatorParameter::Type::Trigger, "Trigger"},
        {AnimatorParameter::Type::Bool, "Bool"},
        {AnimatorParameter::Type::Float, "Float"}};
};
template <>
struct EnumNames<PoseCurve::Channel> {
    static constexpr EnumName<PoseCurve::Channel> values[] = {
        {PoseCurve::Channel::PositionX, "PositionX"}, {PoseCurve::Channel::PositionY, "PositionY"},
        {PoseCurve::Channel::PositionZ, "PositionZ"}, {PoseCurve::Channel::RotationX, "RotationX"},
        {PoseCurve::Channel::RotationY, "RotationY"}, {PoseCurve::Channel::RotationZ, "RotationZ"}};
};
template <>
struct EnumNames<PoseCurve::Shape> {
    static constexpr EnumName<PoseCurve::Shape> values[] = {
        {PoseCurve::Shape::Constant, "Constant"},
        {PoseCurve::Shape::Sine, "Sine"},
        {PoseCurve::Shape::Bounce, "Bounce"},
        {PoseCurve::Shape::Pulse, "Pulse"}};
};
template <>
struct EnumNames<AnimatorCondition::Mode> {
    static constexpr EnumName<AnimatorCondition::Mode> values[] = {
        {AnimatorCondition::Mode::If, "If"},
        {AnimatorCondition::Mode::IfNot, "IfNot"},
        {AnimatorCondition::Mode::Greater, "Greater"},
        {AnimatorCondition::Mode::Less, "Less"}};
};

}  // namespace engine
