// ToggleSwitch: the on/off look of a settings toggle, the same for sound and
// vibration. On: a green track with the knob to the right and "ON" on its
// left; off: a grey track with the knob to the left and "OFF" on its right.
// The settings window shows a state through it (Show); it has no input of
// its own, the button around it takes the click.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class ToggleSwitch : public engine::Component {
    ENGINE_COMPONENT(ToggleSwitch)

public:
    engine::Ref<engine::Image> track;
    engine::Ref<engine::RectTransform> knob;
    engine::Ref<engine::Text> label;
    engine::Color onColor{0.3f, 0.8f, 0.36f, 1};
    engine::Color offColor{0.45f, 0.48f, 0.55f, 1};
    // How far the knob and the label sit from the track's centre, in canvas units.
    float knobOffset = 44;
    float labelOffset = 30;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("track", track);
        v("knob", knob);
        v("label", label);
        v("onColor", onColor);
        v("offColor", offColor);
        v("knobOffset", knobOffset);
        v("labelOffset", labelOffset);
    }

    void Show(bool on);
    // The state shown last (on until shown otherwise).
    bool IsOn() const { return on_; }

private:
    bool on_ = true;
};
