// CameraBrain: sits on the object of the real Camera and hands it the pose
// and field of view of the live virtual camera (see VirtualCamera.h).
//
// When the live camera changes, the brain blends from what the camera shows
// at that moment to the new one, with the blend found for the pair by the
// names of their objects (else `defaultBlend`). While the outgoing camera
// stays enabled the blend starts from its moving pose; a switch in the middle
// of a blend starts from the mid-blend pose, so the view never jumps. The
// first live camera, and any Cut or blend of time 0 or less, is taken at once.
// With no enabled virtual camera the camera is left where it is.
//
// Frame order: the brain runs in LateUpdate, after Update, routines, tweens
// and physics have moved the targets this frame; it updates every enabled
// virtual camera, then picks the live one, then advances the blend (the
// frame of the switch already shows one step of it) and writes the Camera.
// A target moved in another LateUpdate is seen this frame only if that
// component was created before the brain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Ref.h"
#include "engine/render/VirtualCamera.h"

namespace engine {

class Camera;

enum class CameraBlendStyle { Cut, Linear, EaseInOut };

struct CameraBlendDefinition {
    CameraBlendStyle style = CameraBlendStyle::EaseInOut;
    float time = 2;  // seconds

    // Weight of the destination at progress t in [0, 1].
    float Weight(float t) const;

    template <class V>
    void Reflect(V& v) {
        v("style", style);
        v("time", time);
    }
};

// The blend from the camera named `from` to the one named `to`; "*" on
// either side stands for any camera.
struct CameraCustomBlend {
    std::string from;
    std::string to;
    CameraBlendStyle style = CameraBlendStyle::EaseInOut;
    float time = 2;

    template <class V>
    void Reflect(V& v) {
        v("from", from);
        v("to", to);
        v("style", style);
        v("time", time);
    }
};

class CameraBrain : public Component {
    ENGINE_COMPONENT(CameraBrain)
public:
    CameraBlendDefinition defaultBlend;
    std::vector<CameraCustomBlend> customBlends;
    bool ignoreTimeScale = false;  // blend and damp on unscaled time

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("defaultBlend", defaultBlend);
        v("customBlends", customBlends);
        v("ignoreTimeScale", ignoreTimeScale);
    }

    // The live virtual camera (during a blend, the one blended to); null if none.
    VirtualCamera* ActiveVirtualCamera() const { return live_.Get(); }
    bool IsBlending() const { return blending_; }
    // The blend for a switch between cameras of these object names: the exact
    // pair first, then "*" to `to`, then `from` to "*", else the default.
    CameraBlendDefinition BlendFor(std::string_view from, std::string_view to) const;

protected:
    void LateUpdate() override;

private:
    Camera* Target();

    Ref<VirtualCamera> live_;
    std::string liveName_;
    Ref<VirtualCamera> blendFrom_;  // the outgoing camera while it stays enabled
    CameraState fromPose_;          // its last pose, or the pose shown at the switch
    CameraBlendDefinition blend_;
    float elapsed_ = 0;
    bool blending_ = false;
    bool driven_ = false;  // the camera has been given a pose before
    bool warnedNoCamera_ = false;
};

template <>
struct EnumNames<CameraBlendStyle> {
    static constexpr EnumName<CameraBlendStyle> values[] = {
        {CameraBlendStyle::Cut, "Cut"},
        {CameraBlendStyle::Linear, "Linear"},
        {CameraBlendStyle::EaseInOut, "EaseInOut"}};
};

}  // namespace engine
