// A component that writes every lifecycle hook it receives into a shared
// journal, so tests can compare the order of calls across objects.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine::testing {

using Journal = std::vector<std::string>;

class Recorder : public Component {
    ENGINE_COMPONENT(Recorder)
public:
    Recorder() = default;
    Recorder(Journal& j, std::string l) : journal(&j), label(std::move(l)) {}

    Journal* journal = nullptr;
    std::string label;
    std::function<void(Recorder&)> onUpdate;  // optional extra work in Update

    void Note(const char* hook) {
        if (journal) journal->push_back(label + "." + hook);
    }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

inline Recorder& AddRecorder(GameObject& go, Journal& journal, std::string label) {
    return go.AddComponent<Recorder>(journal, std::move(label));
}

}  // namespace engine::testing
