/*
 * Adds the component types of the engine, the save package and the game to one registry, with one
 * call for each type. The runner fills an empty registry this way before it starts the worker that
 * reads the data folder, so the list is complete when LoadScene uses it on that other thread. In a
 * --dev run the same registry is also handed to DataReload. The physics world and the input
 * devices are not in the list, because the runner gets them from the scene as services.
 */
#include "app/Registry.h"

#include "engine/anim/Animator.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBrain.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/VirtualCamera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "analytics/AnalyticsBridge.h"
#include "analytics/SocialSdkManager.h"
#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "camera/LookAsCamera.h"
#include "camera/LookAtCamera.h"
#include "effects/AttractableParticleSystem.h"
#include "effects/ColorsController.h"
#include "effects/Fireworks.h"
#include "effects/ParticlesController.h"
#include "effects/SoundController.h"
#include "effects/VibrationController.h"
#include "effects/VisualEffect.h"
#include "economy/CurrencyController.h"
#include "flow/FinishRunner.h"
#include "flow/Column.h"
#include "flow/GameManager.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelsGenerator.h"
#include "grid/Cell.h"
#include "grid/DrawnPath.h"
#include "grid/PlayerController.h"
#include "save/StowInitializer.h"
#include "save/StowPuller.h"
#include "grid/Grid.h"
#include "grid/LayoutRect.h"
#include "grid/MergeQueueData.h"
#include "input/InputController.h"
#include "items/Axe.h"
#include "items/Character.h"
#include "items/Dynamite.h"
#include "items/Meltable.h"
#include "items/MetalBlock.h"
#include "items/Obstacle.h"
#include "items/Pickable.h"
#include "items/Stem.h"
#include "items/Sword.h"
#include "input/InputJoyStick.h"
#include "input/InputSlider.h"
#include "input/JoystickUI.h"
#include "ui/ArrowView.h"
#include "ui/CompletedWindow.h"
#include "ui/CurrencyViewController.h"
#include "ui/GameOverWindow.h"
#include "ui/HUD.h"
#include "ui/HyperCasualButton.h"
#include "ui/InvertedMaskUI.h"
#include "ui/ItemView.h"
#include "ui/MainMenu.h"
#include "ui/ProgressBar.h"
#include "ui/ProgressBarElement.h"
#include "ui/ProgressBarElements.h"
#include "ui/ProgressBarNumber.h"
#include "effects/ScoreText.h"
#include "effects/ScoreTextSpawner.h"
#include "ui/SettingsWindow.h"
#include "ui/ToggleSwitch.h"
#include "ui/TutorialView.h"
#include "ui/UI.h"
#include "ui/UIWindow.h"
#include "ui/UpgradeButton.h"
#include "util/DeveloperMenu.h"
#include "effects/WorldSpaceText.h"

namespace forgefall {

// A new component that data should name needs its header above and its own Add line here. One that
// is made only in code needs neither: the runner creates SaveNotice with AddComponent, and it has
// no line.
void RegisterComponents(engine::ComponentRegistry& registry) {
    // Engine
    registry.Add<engine::BoxCollider>();
    registry.Add<engine::SphereCollider>();
    registry.Add<engine::CapsuleCollider>();
    registry.Add<engine::MeshBoundsCollider>();
    registry.Add<engine::Rigidbody>();
    registry.Add<engine::CharacterController>();
    registry.Add<engine::Animator>();
    registry.Add<engine::Camera>();
    registry.Add<engine::CameraBrain>();
    registry.Add<engine::MaterialCatalog>();
    // Once the data is loaded and checked, the runner's PrepareMeshes goes through the objects of
    // this type and builds their meshes, still on the loading thread.
    registry.Add<engine::MeshRenderer>();
    // The trail's points reach this type, and label texts reach TextMesh, through the casts in
    // GameLinks.cpp.
    registry.Add<engine::LineRenderer>();
    registry.Add<engine::TextMesh>();
    registry.Add<engine::Light>();
    registry.Add<engine::RenderSettings>();
    registry.Add<engine::VirtualCamera>();
    registry.Add<engine::ParticleSystem>();
    registry.Add<engine::Canvas>();
    registry.Add<engine::CanvasGroup>();
    registry.Add<engine::RectMask2D>();
    registry.Add<engine::EventSystem>();
    registry.Add<engine::Image>();
    registry.Add<engine::RectTransform>();
    registry.Add<engine::ScrollRect>();
    registry.Add<engine::Text>();
    // Save package bootstrap
    registry.Add<Brindlex::StowVault::StowInitializer>();
    // CheckData counts the StowPuller and StowInitializer components after loading and refuses the
    // scene unless there is exactly one of each. The same holds for GameManager, LevelController,
    // LevelsGenerator, PlayerController and InputController, so registering these types is not
    // enough: the data must also place each of them once.
    registry.Add<Brindlex::StowVault::StowPuller>();
    // Game: grid and merging
    registry.Add<Cell>();
    registry.Add<Grid>();
    registry.Add<LayoutRect>();
    registry.Add<MergeQueueData>();
    // Game: merge queue
    registry.Add<PlayerController>();
    registry.Add<DrawnPath>();
    // Game: items and obstacles
    registry.Add<Axe>();
    registry.Add<Sword>();
    registry.Add<Meltable>();
    registry.Add<Stem>();
    registry.Add<Obstacle>();
    registry.Add<Dynamite>();
    registry.Add<MetalBlock>();
    registry.Add<Pickable>();
    registry.Add<Character>();
    registry.Add<FinishRunner>();
    // A --dev run also gets a menu from AddDeveloperMenu, apart from what the data names.
    registry.Add<DeveloperMenu>();
    // Game: input and camera
    registry.Add<InputController>();
    registry.Add<InputJoyStick>();
    registry.Add<InputSlider>();
    registry.Add<JoystickUI>();
    registry.Add<CameraAgent>();
    registry.Add<CameraController>();
    registry.Add<LookAsCamera>();
    registry.Add<LookAtCamera>();
    // Game: effects
    registry.Add<VisualEffect>();
    registry.Add<ParticlesController>();
    // CheckData runs Validate on the loaded objects of this type and of AttractableParticleSystem;
    // the first problem found ends the start with exit code 2.
    registry.Add<Fireworks>();
    registry.Add<AttractableParticleSystem>();
    registry.Add<VibrationController>();
    registry.Add<SoundController>();
    registry.Add<ColorsController>();
    // Game: flow and economy
    registry.Add<LevelController>();
    // Its starting and random lists refer to Level objects, and CheckData validates those levels
    // before the generator itself.
    registry.Add<LevelsGenerator>();
    // This one is validated but not counted, so a scene without it still starts; the gold link in
    // GameLinks.cpp tests Instance for that case.
    registry.Add<CurrencyController>();
    registry.Add<GameManager>();
    registry.Add<Level>();
    registry.Add<Column>();
    // Game: analytics and the social SDK
    registry.Add<AnalyticsBridge>();
    registry.Add<SocialSdkManager>();
    // Game: user interface
    registry.Add<UIWindow>();
    registry.Add<UI>();
    registry.Add<HyperCasualButton>();
    registry.Add<ProgressBar>();
    registry.Add<ProgressBarElement>();
    registry.Add<ProgressBarNumber>();
    registry.Add<ProgressBarElements>();
    registry.Add<ScoreText>();
    registry.Add<ScoreTextSpawner>();
    registry.Add<WorldSpaceText>();
    registry.Add<UpgradeButton>();
    registry.Add<CurrencyViewController>();
    registry.Add<HUD>();
    registry.Add<MainMenu>();
    registry.Add<CompletedWindow>();
    registry.Add<GameOverWindow>();
    // The sound and vibration controllers reach this window through its Instance, and their
    // display calls do nothing while there is none.
    registry.Add<SettingsWindow>();
    registry.Add<ToggleSwitch>();
    registry.Add<TutorialView>();
    registry.Add<InvertedMaskUI>();
    registry.Add<ArrowView>();
    registry.Add<ItemView>();
}

}  // namespace forgefall
