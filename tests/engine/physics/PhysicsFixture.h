// Small scenes for the physics tests: objects with a collider at a pose, a
// component that records the contact messages it receives, and one that moves
// its object by its transform the way tweens and game code do.
#pragma once

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

using namespace engine;

// Every contact message, as "enter Other", "stay Other", "exit Other" or
// "collide Other", in the order received.
class Recorder : public Component {
    ENGINE_COMPONENT(Recorder)
public:
    std::vector<std::string> log;
    std::vector<std::string>* mirror = nullptr;  // outlives the object, for objects that get destroyed
    int Count(const std::string& line) const {
        int n = 0;
        for (auto& l : log) n += l == line;
        return n;
    }

protected:
    void OnTriggerEnter(Collider& other) override { Add("enter " + other.gameObject().name); }
    void OnTriggerStay(Collider& other) override { Add("stay " + other.gameObject().name); }
    void OnTriggerExit(Collider& other) override { Add("exit " + other.gameObject().name); }
    void OnCollisionEnter(const Collision& c) override { Add("collide " + c.gameObject().name); }

private:
    void Add(std::string line) {
        if (mirror) mirror->push_back(line);
        log.push_back(std::move(line));
    }
};

// Moves its object at a constant velocity every frame, through the transform.
class Mover : public Component {
    ENGINE_COMPONENT(Mover)
public:
    Vec3 velocity{0};

protected:
    void Update() override { transform().Translate(velocity * Time::deltaTime()); }
};

inline GameObject& Box(Scene& s, const std::string& name, Vec3 pos, Vec3 size, bool trigger = false,
                       int layer = 0) {
    GameObject& go = s.CreateGameObject(name);
    go.layer = layer;
    go.transform().SetPosition(pos);
    auto& c = go.AddComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    // Fields set after OnEnable take effect at the next step; queries before it
    // should see them too.
    s.Service<PhysicsWorld>().SyncTransforms();
    return go;
}

inline GameObject& Ball(Scene& s, const std::string& name, Vec3 pos, float radius, bool trigger = false) {
    GameObject& go = s.CreateGameObject(name);
    go.transform().SetPosition(pos);
    auto& c = go.AddComponent<SphereCollider>();
    c.radius = radius;
    c.isTrigger = trigger;
    s.Service<PhysicsWorld>().SyncTransforms();
    return go;
}

}  // namespace physics_test
