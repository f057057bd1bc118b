// A small level for the merge queue: a 540×960 screen, the input controller,
// a main camera at the origin looking along +z, a 3×3 item grid facing +z at
// z = 10 (cells 1.5 apart, cell i at row i / 3 from the bottom and column
// i % 3 from the left; a fixture may ask for another size and distance), a
// column top at (3, 4, 10), a level object, and a two-step ladder: level 1
// makes a "Dagger", level 2 a "Blade". Items fly with real tweens. The level
// is a real Level made current on a real LevelsGenerator; the items and
// obstacles are small stand-ins behind the merge's faces (IMergeable,
// IObstacle), and the trail draws on a real LineRenderer. The pointer is
// driven by injected mouse or touch input at the screen points the camera
// sees world points at.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "camera/CameraAgent.h"
#include "camera/CameraController.h"
#include "effects/VibrationController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "flow/Level.h"
#include "flow/LevelsGenerator.h"
#include "grid/Cell.h"
#include "grid/DrawnPath.h"
#include "grid/Grid.h"
#include "grid/ICellItem.h"
#include "grid/IMergeable.h"
#include "grid/IObstacle.h"
#include "grid/MergeQueueData.h"
#include "grid/PlayerController.h"
#include "input/InputController.h"

namespace merge_test {

// A weapon item as the merge sees it: a level, a cell, a tweened flight and a
// pulse counter. `kind` names the ladder template it was copied from.
class TestItem : public engine::Component, public ICellItem, public IMergeable {
    ENGINE_COMPONENT(TestItem)

public:
    int level = 1;
    std::string kind;
    int popups = 0;
    bool falling = false;

    ::Cell* Cell() const override { return cell_; }
    void SetCell(::Cell* cell) override { cell_ = cell; }
    engine::Transform& Transform() override { return transform(); }
    int Level() const override { return level; }
    void SetLevel(int l) override { level = l; }
    void MoveTo(engine::Vec3 position, float duration, std::function<void()> onComplete) override {
        auto tween = engine::Tween::Move(transform(), position, duration);
        if (onComplete) tween.OnComplete(std::move(onComplete));
    }
    void Popup() override { ++popups; }
    void StartFused(int l) override {
        SetLevel(l);
        falling = true;
    }

private:
    ::Cell* cell_ = nullptr;
};

// A cell obstacle; what it turns out to be when the drag pops it.
class TestObstacle : public engine::Component, public ICellItem, public IObstacle {
    ENGINE_COMPONENT(TestObstacle)

public:
    PlayerController::ObstacleKind kind = PlayerController::ObstacleKind::Other;
    int popups = 0;

    ::Cell* Cell() const override { return cell_; }
    void SetCell(::Cell* cell) override { cell_ = cell; }
    engine::Transform& Transform() override { return transform(); }
    void Popup() override { ++popups; }
    bool DestroysDrag() const override { return kind == PlayerController::ObstacleKind::Dynamite; }
    bool IsGone() const override { return false; }

private:
    ::Cell* cell_ = nullptr;
};

class MergeFixture : public ::testing::Test {
public:
    static constexpr float kFrame = 1.0f / 60;
    static constexpr int kItemsLayer = 8;
    static constexpr engine::Vec3 kColumnPoint{3, 4, 10};

    // Cells 1.5 apart, centred on (0, 0, distance).
    struct GridShape {
        int columns;
        int rows;
        float distance;
    };
    static constexpr float kCellSpacing = 1.5f;

    MergeFixture() : MergeFixture(GridShape{3, 3, 10}) {}
    explicit MergeFixture(GridShape shape) : shape_(shape) {
        engine::Log::SetStderr(false);
        engine::Screen::SetSize(540, 960);

        // The input controller first: it updates before the player controller.
        canvasObject = &scene.CreateGameObject("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        scene.CreateGameObject("EventSystem").AddComponent<engine::EventSystem>();
        input = &scene.CreateGameObject("InputController").AddComponent<InputController>();
        engine::GameObject& cameraObject = scene.CreateGameObject("Main Camera");
        camera = &cameraObject.AddComponent<engine::Camera>();
        auto& agent = cameraObject.AddComponent<CameraAgent>();
        scene.CreateGameObject("CameraController")
            .AddComponent<CameraController>()
            .SetCamera(&agent);

        engine::platform::Haptics::Device().ClearPlayed();
        scene.CreateGameObject("Vibration").AddComponent<VibrationController>().delay = 0;
        levelObject = &scene.CreateGameObject("Level");
        engine::GameObject& gridObject =
            scene.CreateGameObject("GridItems", &levelObject->transform());
        gridObject.transform().SetPosition({0, 0, shape_.distance});
        {
            engine::AwakeBatch batch(scene);
            for (int i = 0; i < shape_.columns * shape_.rows; ++i) {
                engine::GameObject& go =
                    scene.CreateGameObject("Cell " + std::to_string(i), &gridObject.transform());
                go.transform().SetLocalPosition(CellOffset(i));
                go.AddComponent<Cell>();
            }
            grid = &gridObject.AddComponent<Grid>();
        }

        engine::GameObject& columnsObject =
            scene.CreateGameObject("GridColumns", &levelObject->transform());
        {
            engine::AwakeBatch batch(scene);
            scene.CreateGameObject("Column 0", &columnsObject.transform())
                .AddComponent<Cell>()
                .transform()
                .SetPosition(kColumnPoint);
            columns = &columnsObject.AddComponent<Grid>();
        }

        data = &scene.CreateGameObject("MergeData", &scene.Templates().transform())
                    .AddComponent<MergeQueueData>();
        data->ranges = {{{1, 1}, &Template("Dagger")}, {{2, 2}, &Template("Blade")}};
        liveLevel = &levelObject->AddComponent<Level>();
        liveLevel->SetMergeQueueData(data);
        liveLevel->SetGridItems(grid);
        liveLevel->SetGridColumns(columns);
        liveLevel->currentColumnIndex = 0;
        generator = &scene.CreateGameObject("Levels").AddComponent<LevelsGenerator>();
        generator->SetCurrentLevel(liveLevel);

        engine::GameObject& pathObject = scene.CreateGameObject("DrawnPath");
        path = &pathObject.AddComponent<DrawnPath>();
        line = &pathObject.AddComponent<engine::LineRenderer>();
        path->lineRenderer = line;
        engine::GameObject& playerObject = scene.CreateGameObject("PlayerController");
        player = &playerObject.AddComponent<PlayerController>();
        player->drawnPath = path;
        player->mergeablesLayer = 1u << kItemsLayer;

        PlayerController::MergeQueue::OnMerged.Subscribe(
            [this](IMergeable& fused) { merged.emplace_back(&fused.Transform().gameObject()); });
        Frames(10);  // the input controller's event system comes on after 0.1 s
    }
    ~MergeFixture() override { engine::Log::SetStderr(true); }

    engine::Vec3 CellOffset(int i) const {
        const float x =
            static_cast<float>(i % shape_.columns) - static_cast<float>(shape_.columns - 1) / 2;
        const float y =
            static_cast<float>(i / shape_.columns) - static_cast<float>(shape_.rows - 1) / 2;
        return {x * kCellSpacing, y * kCellSpacing, 0};
    }
    engine::Vec3 CellPoint(int i) const {
        return grid->Cells()[static_cast<std::size_t>(i)]->Position();
    }
    Cell& CellAt(int i) { return *grid->Cells()[static_cast<std::size_t>(i)]; }

    engine::GameObject& Template(const std::string& kind) {
        engine::GameObject& go = scene.CreateGameObject(kind, &scene.Templates().transform());
        go.AddComponent<TestItem>().kind = kind;
        return go;
    }

    // An item of `level` in cell i with a sphere collider on the items layer;
    // on a child object when `colliderOnChild` (as a model would carry it).
    TestItem& PlaceItem(int i, int level, bool colliderOnChild = false, int layer = kItemsLayer) {
        engine::GameObject& go = scene.CreateGameObject("Item " + std::to_string(i));
        auto& item = go.AddComponent<TestItem>();
        item.level = level;
        CellAt(i).Attach(item);
        engine::GameObject* body = &go;
        if (colliderOnChild) body = &scene.CreateGameObject("Model", &go.transform());
        body->layer = layer;
        body->AddComponent<engine::SphereCollider>().radius = 0.4f;
        return item;
    }

    // An obstacle in cell i whose collider, on a child, carries the "Obstacle" tag.
    TestObstacle& PlaceObstacle(int i, PlayerController::ObstacleKind kind) {
        engine::GameObject& go = scene.CreateGameObject("Obstacle " + std::to_string(i));
        auto& obstacle = go.AddComponent<TestObstacle>();
        obstacle.kind = kind;
        CellAt(i).Attach(obstacle);
        engine::GameObject& body = scene.CreateGameObject("Body", &go.transform());
        body.tag = "Obstacle";
        body.layer = kItemsLayer;
        body.AddComponent<engine::BoxCollider>().size = engine::Vec3(0.8f);
        return obstacle;
    }

    // An image over the screen rectangle centred on `screen`, `pixels` wide.
    engine::RectTransform& Panel(const std::string& name, engine::Vec2 screen, float pixels) {
        engine::GameObject& go = scene.CreateGameObject(name, &canvasObject->transform());
        auto& rt = go.AddComponent<engine::RectTransform>();
        // Canvas units are half pixels, from the screen's centre.
        rt.anchoredPosition = (screen - engine::Vec2(270, 480)) * 2.0f;
        rt.sizeDelta = engine::Vec2(pixels * 2);
        go.AddComponent<engine::Image>();
        return rt;
    }

    engine::Vec2 ScreenAt(engine::Vec3 world) const {
        const engine::Vec3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    engine::InputDevices& devices() { return scene.Service<engine::InputDevices>(); }
    void Frame() { scene.Step(kFrame); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    // The pointer, by mouse or by the first touch; each call is one frame.
    bool touch = false;
    void Press(engine::Vec2 at) { Pointer(at, engine::TouchPhase::Began, true); }
    void Hold(engine::Vec2 at) { Pointer(at, engine::TouchPhase::Moved, true); }
    void Release(engine::Vec2 at) { Pointer(at, engine::TouchPhase::Ended, false); }
    void Pointer(engine::Vec2 at, engine::TouchPhase phase, bool down) {
        if (touch)
            devices().InjectTouch(1, phase, at);
        else
            devices().InjectMouse(at, down);
        Frame();
    }
    // Presses at the first point, holds through the others (two frames each,
    // with a frame half way from the previous one), and keeps holding.
    void DragThrough(const std::vector<engine::Vec3>& worldPoints) {
        Press(ScreenAt(worldPoints.front()));
        Hold(ScreenAt(worldPoints.front()));
        for (std::size_t i = 1; i < worldPoints.size(); ++i) {
            Hold(ScreenAt((worldPoints[i - 1] + worldPoints[i]) * 0.5f));
            Hold(ScreenAt(worldPoints[i]));
            Hold(ScreenAt(worldPoints[i]));
        }
    }

    // How often the drag's feedback played this preset on the haptics device.
    static int Count(PlayerController::Haptic h) {
        using P = engine::platform::HapticPattern;
        const P pattern = h == PlayerController::Haptic::LightImpact    ? P::Light
                          : h == PlayerController::Haptic::MediumImpact ? P::Medium
                                                                        : P::Failure;
        int n = 0;
        for (const auto& e : engine::platform::Haptics::Device().played())
            n += e.pattern == pattern;
        return n;
    }

    GridShape shape_;
    engine::Scene scene;
    engine::GameObject* canvasObject = nullptr;
    InputController* input = nullptr;
    engine::Camera* camera = nullptr;
    engine::GameObject* levelObject = nullptr;
    Grid* grid = nullptr;
    MergeQueueData* data = nullptr;
    DrawnPath* path = nullptr;
    engine::LineRenderer* line = nullptr;
    Grid* columns = nullptr;
    Level* liveLevel = nullptr;
    LevelsGenerator* generator = nullptr;
    PlayerController* player = nullptr;
    std::vector<engine::Ref<engine::GameObject>> merged;
};

}  // namespace merge_test
