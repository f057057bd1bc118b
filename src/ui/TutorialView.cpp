/*
 * Moves a finger around a looping list of points while playing, and hides the view when it is
 * pressed. Each Update takes one step toward the current point, then uses the distance measured
 * before that step to decide whether the next point becomes the target.
 */
#include "ui/TutorialView.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"

void TutorialView::Start() {
    isPlaying = true;
}

void TutorialView::Show() {
    gameObject().SetActive(true);
}

void TutorialView::Hide() {
    gameObject().SetActive(false);
}

void TutorialView::OnPointerDown(engine::PointerEventData&) {
    Hide();
    engine::Log::Info("ui", "{0} Was Clicked.", gameObject().name);
}

// Interface objects give their anchored position with z set to 0. Update subtracts these values
// without converting them, so finger and points are expected to share a parent space.
engine::Vec3 TutorialView::LocalPosition(const engine::Transform& t) {
    if (auto* rt = t.gameObject().GetComponent<engine::RectTransform>())
        return {rt->anchoredPosition, 0};
    return t.localPosition();
}

void TutorialView::SetLocalPosition(engine::Transform& t, engine::Vec3 p) {
    if (auto* rt = t.gameObject().GetComponent<engine::RectTransform>())
        rt->anchoredPosition = engine::Vec2(p);
    else
        t.SetLocalPosition(p);
}

void TutorialView::Update() {
    if (!isPlaying || !finger || path.empty()) return;
    // The index is a reflected field and the path is public, so either may leave it out of range;
    // it then restarts at the first point.
    if (currentPointIndex < 0 || currentPointIndex >= static_cast<int>(path.size()))
        currentPointIndex = 0;
    engine::Transform* target = path[static_cast<std::size_t>(currentPointIndex)].Get();
    // A missing point is skipped, and the finger rests for this frame.
    if (!target) {
        currentPointIndex = (currentPointIndex + 1) % static_cast<int>(path.size());
        return;
    }
    const engine::Vec3 from = LocalPosition(*finger);
    const engine::Vec3 d = LocalPosition(*target) - from;
    // Squared distance: the default threshold of 100 is met when the finger began the frame less
    // than 10 units away.
    const float q = glm::dot(d, d);
    SetLocalPosition(*finger,
                     engine::math::MoveTowards(from, from + d, speed * engine::Time::deltaTime()));
    if (q < minDistanceToPoint)
        currentPointIndex = (currentPointIndex + 1) % static_cast<int>(path.size());
}
