// JoystickUI: the on-screen picture of the joystick, an outline ring shown
// where the press lands and a knob that moves inside it toward the
// joystick's axis: at full deflection the knob sits `radius` from the ring's
// centre, in the ring's orientation, reached a quarter of the remaining way
// per physics step.
//
// The ring and knob are images on the screen-space canvas. Their places are
// kept as points in the main camera's local space at depth `z`, as if they
// hung in front of the camera, and written to the images' rectangles through
// the camera's projection; so they stay on the screen where the press landed
// while the camera moves. Without a joystick the knob rests; without a camera
// the images show but do not move.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

class JoystickUI : public engine::Component {
    ENGINE_COMPONENT(JoystickUI)

public:
    engine::Ref<engine::Image> outline;
    engine::Ref<engine::Image> point;
    float radius = 1;  // the knob's largest distance from the ring's centre
    float z = 1;       // depth in front of the camera of the picture

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("outline", outline);
        v("point", point);
        v("radius", radius);
        v("z", z);
    }

    // Both images on, at the pointer.
    void Show();
    void Hide();

    // Where the ring and the knob hang, in the camera's local space.
    engine::Vec3 RingLocalPosition() const { return ringLocal; }
    engine::Vec3 KnobLocalPosition() const { return knobLocal; }

protected:
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;

private:
    // The pointer's world position at depth z in front of the main camera.
    engine::Vec3 TouchPosition() const;
    void Place(const engine::Ref<engine::Image>& image, engine::Vec3 local) const;
    // Moves a rectangle so that its pivot lands on a screen point.
    static void PlaceOnScreen(engine::RectTransform& rect, engine::Vec2 screen);

    engine::Vec3 ringLocal{0};
    engine::Vec3 knobLocal{0};
};
