// Character: an animated runner. Its body is moved by the engine's character
// controller and turned toward where it goes; an animator plays idle, run and
// dance. The work is split between two nested plain objects stored in the
// component: Movement (speed, moving, turning, teleporting) and View (the
// animator's triggers and its "Speed" float).
//
// Moving and turning work only while running. Asking for the state it is in
// does nothing, so no trigger is set twice; setting one of the three triggers
// clears the other two, so a trigger left over from an earlier request never
// plays after a newer one. Touching a volume tagged "Finish", whatever its
// state, raises the class-wide OnFinish, on which the session controller
// completes the level (while one is being played; after it has ended the
// touch does nothing).
#pragma once

#include <cstdint>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/CharacterController.h"

class Character : public engine::Component {
    ENGINE_COMPONENT(Character)
public:
    enum class State : std::int32_t { Idle = 0, Run = 1, Dance = 2, Dead = 3 };

    static inline engine::ClassEvent<Character&> OnFinish;

    class Movement {
    public:
        float speed = 1;  // units per second
        bool rotate = true;
        float rotationSmoothness = 0.2f;
        Character* owner = nullptr;
        engine::Ref<engine::CharacterController> characterController;
        float initialSpeed = 1;

        template <class V>
        void Reflect(V& v) {
            v("speed", speed);
            v("rotate", rotate);
            v("rotationSmoothness", rotationSmoothness);
        }

        // Takes the owner's character controller and remembers the speed.
        void Initialize(Character& character);
        // One frame of the controller's simple move (gravity, y ignored).
        void Move(engine::Vec3 worldDirection);
        // A step of rotationSmoothness toward facing `direction`, the shorter
        // way round; nothing when rotate is off or the direction is zero.
        void LookAt(engine::Vec3 direction);
        void LookAtNow(engine::Vec3 direction);
        void Teleport(engine::Vec3 worldPosition);
        // The squared length of the controller's velocity.
        float Speed() const;
        void SetSpeed(float value) { speed = value; }
        void ResetSpeed() { speed = initialSpeed; }
        void EnableCharacterController();
        void DisableCharacterController();
    };

    class View {
    public:
        View();
        Character* owner = nullptr;
        engine::Ref<engine::Animator> animator;
        int idleHash, runHash, danceHash, speedHash;

        template <class V>
        void Reflect(V& v) {
            v("animator", animator);
        }

        void Initialize(Character& character) { owner = &character; }
        void PlayIdle() { Play(idleHash); }
        void PlayRun() { Play(runHash); }
        void PlayDance() { Play(danceHash); }
        void SetSpeed(float speedNormalized);
        void EnableAnimator();
        void DisableAnimator();

    private:
        void Play(int trigger);
    };

    Movement movement;
    View view;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("movement", movement);
        v("view", view);
    }

    State CurrentState() const { return currentState_; }

    void StartRun();
    void Stop();
    void Dance();
    void Move(engine::Vec3 direction);
    void Rotate(engine::Vec3 direction);
    void Teleport(engine::Vec3 position);
    // Back to the current level's spawn point, idle, facing its forward; with
    // no level or no spawn point it only stops.
    void Reset();

protected:
    void Awake() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    State currentState_ = State::Idle;
};
