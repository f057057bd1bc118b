// Loads tests/ui/fixtures/interface.json, the five screens laid out on the
// 1080×1920 reference, with the components it uses, as the game loads its scene.
#pragma once

#include "engine/core/Scene.h"
#include "engine/data/Loader.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/CompletedWindow.h"
#include "ui/CurrencyViewController.h"
#include "ui/GameOverWindow.h"
#include "ui/HUD.h"
#include "ui/HyperCasualButton.h"
#include "ui/MainMenu.h"
#include "ui/SettingsWindow.h"
#include "ui/TutorialView.h"
#include "ui/UI.h"
#include "ui/UpgradeButton.h"

namespace uitest {

// Registers each component type the scene data may name, then loads the data into the given scene.
// A component newly used in the data also needs a line here. The registry and the loader are local
// and end with the call, while the loaded objects stay in the scene. Callers set the screen size
// first and run a frame afterwards.
inline void LoadInterfaceFixture(engine::Scene& scene) {
    engine::ComponentRegistry registry;
    registry.Add<engine::RectTransform>();
    registry.Add<engine::Canvas>();
    registry.Add<engine::CanvasGroup>();
    registry.Add<engine::EventSystem>();
    registry.Add<engine::Image>();
    registry.Add<engine::Text>();
    registry.Add<UI>();
    registry.Add<HyperCasualButton>();
    registry.Add<UpgradeButton>();
    registry.Add<CurrencyViewController>();
    registry.Add<HUD>();
    registry.Add<MainMenu>();
    registry.Add<CompletedWindow>();
    registry.Add<GameOverWindow>();
    registry.Add<SettingsWindow>();
    registry.Add<TutorialView>();
    engine::DataLoader loader(scene, registry);
    // The path is relative, so the tests have to run from the directory that contains tests/.
    loader.AddSceneFile("tests/ui/fixtures/interface.json");
    loader.Load();
}

// A tap on the centre of `c`'s rectangle: pressed for one frame of `step`
// seconds, released the next.
inline void TapCentre(engine::Scene& scene, const engine::Component& c, float step) {
    auto corners = c.gameObject().GetComponent<engine::RectTransform>()->GetWorldCorners();
    const engine::Vec2 p((corners[0] + corners[2]) * 0.5f);
    auto& input = scene.Service<engine::InputDevices>();
    input.InjectMouse(p, true);
    scene.Step(step);
    input.InjectMouse(p, false);
    scene.Step(step);
}

}  // namespace uitest
