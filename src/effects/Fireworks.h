// Fireworks: fires one particle system again and again at random places,
// either on screen (a point of the camera's viewport at a fixed depth; the
// first bursts may each get a rectangle of their own) or in the world (inside
// a sphere around where the component started). Driven from the scene, not by
// game code.
//
// The on-screen show is the routine `fireworksCor`; the world show is a second
// routine standing for the sequence keyed by the instance id of `fireworksPS`.
// Starting one show does not stop the other; StopFireworks ends both. Both fire
// their first burst at once and then wait `delay` after each burst; `count` 0
// runs until stopped, a negative count fires nothing. A delay of 0 fires once
// per frame rather than hanging the frame.
#pragma once

#include <string>
#include <vector>

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"

class Fireworks : public engine::Component {
    ENGINE_COMPONENT(Fireworks)

public:
    // A rectangle of the viewport (0 to 1 across the screen) for one burst.
    struct Vector2Random {
        float xMin = 0;
        float xMax = 1;
        float yMin = 0;
        float yMax = 1;

        template <class V>
        void Reflect(V& v) {
            v("xMin", xMin);
            v("xMax", xMax);
            v("yMin", yMin);
            v("yMax", yMax);
        }
    };

    // Seconds between two bursts.
    float delay = 0.5f;
    // Places on-screen bursts; unset: the main camera.
    engine::Ref<engine::Camera> camera;
    // Depth of on-screen bursts in front of the camera, world units.
    float distanceFromCamera = 10;
    // Rectangle for burst i, for the first bursts.
    std::vector<Vector2Random> optinalRules;
    // Bursts per show; 0: without end.
    int count = 5;
    // Size and corner of the viewport area of random on-screen bursts.
    engine::Vec2 viewportScale{1, 1};
    engine::Vec2 viewportOffset{0, 0};
    // Radius of the sphere of world bursts.
    float worldRadius = 2;
    // The running on-screen show; none when 0.
    engine::RoutineHandle fireworksCor;
    // The system of the same object unless the data name another.
    engine::Ref<engine::ParticleSystem> fireworksPS;
    // Where the component was when it woke; the centre of world shows.
    engine::Vec3 initialPosition{0};

    // Raised once each time a world show starts.
    engine::Sink<>& OnPlay() { return onPlay_; }

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("delay", delay);
        v("camera", camera);
        v("distanceFromCamera", distanceFromCamera);
        v("optinalRules", optinalRules);
        v("count", count);
        v("viewportScale", viewportScale);
        v("viewportOffset", viewportOffset);
        v("worldRadius", worldRadius);
        v("fireworksPS", fireworksPS);
    }

    // Restarts the on-screen show with `count` bursts.
    void StartFireworks();
    // Restarts the world show with `count` bursts and raises OnPlay.
    void StartFireworksWorld();
    // Ends both shows; particles already out live on.
    void StopFireworks();
    // Ends both shows and clears the particles of the system and its children.
    void StopFireworksNow();
    // One burst at a random point of the rectangle.
    void PlayAtViewportPosition(const Vector2Random& viewportPosition);
    // One burst at a random point of the viewport area.
    void PlayRandom();

    // Whether the on-screen or the world show is still going.
    bool IsOnScreenShowRunning() const { return onScreenRunning_; }
    // What is wrong with the fireworks as authored ("camera: ..."); empty when
    // they are fit. For the program's data check, which refuses such a scene.
    std::vector<std::string> Validate() const;
    bool IsWorldShowRunning() const { return worldRunning_; }

protected:
    void Awake() override;
    void OnDisable() override;

private:
    engine::Event<> onPlay_;
    engine::Routine OnScreenShow(int bursts);
    engine::Routine WorldShow(int bursts);
    void PlayAtViewport(float x, float y);
    void Burst();
    bool CheckCount() const;

    // Stands for the sequence keyed by the system's instance id.
    engine::RoutineHandle worldShow_;
    bool onScreenRunning_ = false;
    bool worldRunning_ = false;
    bool warnedNoCamera_ = false;
};
