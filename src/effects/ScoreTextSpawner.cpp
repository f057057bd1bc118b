#include "effects/ScoreTextSpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

ScoreTextSpawner* ScoreTextSpawner::Instance = nullptr;

void ScoreTextSpawner::Awake() {
    Instance = this;
}

void ScoreTextSpawner::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void ScoreTextSpawner::ShowText(engine::Vec3 worldPosition, engine::Color color,
                                const std::string& value) {
    if (!scoreTextPrefab) {
        engine::Log::Error("ui", "ScoreTextSpawner: no score text template");
        return;
    }
    const ScoreText& prefab = *scoreTextPrefab;
    ScoreText& copy = scene().Instantiate(prefab, worldPosition, prefab.transform().rotation());
    copy.transform().SetRotation(engine::Quat(1, 0, 0, 0));
    copy.SetTextAndPlay(worldPosition, color, value);
}
