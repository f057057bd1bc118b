/*
 * Drives the opening and closing of a window: fade, scale, taps, listeners and the rule that one
 * open window closes the others. Each open raises OnOpen before its own SignEvents and Open, so
 * other windows are told to close before the new one does its setup. The animated variants change
 * isOpen and run these steps at once; only alpha, scale and the final deactivation are spread over
 * time.
 */
#include "ui/UIWindow.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

engine::ClassEvent<UIWindow*> UIWindow::OnOpen;

namespace {

constexpr float kClosedScale = 0.9f;
constexpr float kBackOvershoot = 1.70158f;

// Runs from 0 at x = 0 to 1 at x = 1 and rises above 1 on the way. With s = 1.70158 and x = 0.5, t
// is -0.5 and the result is 0.25 * 0.35079 + 1, about 1.088.
float EaseOutBack(float x, float s) {
    float t = x - 1;
    return t * t * ((s + 1) * t + s) + 1;
}

}  // namespace

void UIWindow::Awake() {
    canvasGroup = gameObject().GetComponent<engine::CanvasGroup>();
    baseRect = gameObject().GetComponent<engine::RectTransform>();
    if (!canvasGroup)
        engine::Log::Warning("ui", "{0}: no CanvasGroup on the window's object", gameObject().name);
    // Unsubscribing first keeps a repeated Awake from adding a second subscription.
    OnOpen.Unsubscribe(this, &UIWindow::OnAnyWindowOpen);
    OnOpen.Subscribe(this, &UIWindow::OnAnyWindowOpen);
}

void UIWindow::Start() {
    if (closeOnStart)
        CloseNow();
    else
        OpenNow();
}

void UIWindow::OnDestroy() {
    RemoveEvents();
    OnOpen.Unsubscribe(this, &UIWindow::OnAnyWindowOpen);
}

void UIWindow::OnAnyWindowOpen(UIWindow* window) {
    // The opener has already set isOpen when the event is raised, so the sender check is what
    // keeps it from closing itself.
    if (window != this && isOpen) CloseAnimated();
}

void UIWindow::OpenNow() {
    gameObject().SetActive(true);
    StopMenuAnimation();
    SetAlpha(1);
    SetScale(engine::Vec3(1));
    SetTakesTaps(true);
    isOpen = true;
    OnOpen.Raise(this);
    SignEvents();
    Open();
}

void UIWindow::OpenAnimated() {
    // Must come before StartMenuAnimation, which on an inactive object would jump to the end
    // values instead of animating.
    gameObject().SetActive(true);
    StartMenuAnimation(1, engine::Vec3(1));
    SetTakesTaps(true);
    isOpen = true;
    OnOpen.Raise(this);
    SignEvents();
    Open();
}

void UIWindow::CloseNow() {
    StopMenuAnimation();
    SetAlpha(0);
    SetScale(engine::Vec3(kClosedScale));
    gameObject().SetActive(false);
    SetTakesTaps(false);
    isOpen = false;
    RemoveEvents();
    Close();
}

void UIWindow::CloseAnimated() {
    StartMenuAnimation(0, engine::Vec3(kClosedScale));
    SetTakesTaps(false);
    isOpen = false;
    RemoveEvents();
    Close();
}

void UIWindow::StartMenuAnimation(float endAlpha, engine::Vec3 endScale) {
    StopMenuAnimation();
    // A routine needs an active owner; a window that is already hidden has
    // nothing to show, so it takes the end values at once.
    if (animTime <= 0 || !isActiveAndEnabled()) {
        Settle(endAlpha, endScale);
        return;
    }
    menuAnimation = StartRoutine(MenuAnimation(endAlpha, endScale));
}

void UIWindow::StopMenuAnimation() {
    if (menuAnimation) StopRoutine(menuAnimation);
    menuAnimation = {};
}

engine::Routine UIWindow::MenuAnimation(float endAlpha, engine::Vec3 endScale) {
    float elapsed = 0;
    // Starting from the present values lets a close that interrupts a half-finished open carry on
    // from there without a jump.
    const float startAlpha = Alpha();
    const engine::Vec3 startScale = Scale();
    while (elapsed < animTime) {
        // Time is added before the values are set, so the last pass has x at 1 or more. The ease
        // is then at least 1, and the clamp lands exactly on the end values.
        elapsed += engine::Time::unscaledDeltaTime();
        float x = elapsed / animTime;
        float e = std::clamp(EaseOutBack(x, kBackOvershoot), 0.0f, 1.0f);
        SetAlpha(startAlpha + e * (endAlpha - startAlpha));
        SetScale(startScale + e * (endScale - startScale));
        co_await engine::NextFrame{};
    }
    // The routine is about to end by itself; clearing the handle makes IsAnimating false and
    // leaves StopMenuAnimation nothing to stop.
    menuAnimation = {};
    if (Alpha() <= 0) gameObject().SetActive(false);
}

void UIWindow::Settle(float endAlpha, engine::Vec3 endScale) {
    SetAlpha(endAlpha);
    SetScale(endScale);
    if (endAlpha <= 0) gameObject().SetActive(false);
}

void UIWindow::SetTakesTaps(bool on) {
    if (canvasGroup) canvasGroup->blocksRaycasts = on;
}

float UIWindow::Alpha() const {
    return canvasGroup ? canvasGroup->alpha : 1.0f;
}

void UIWindow::SetAlpha(float alpha) {
    if (canvasGroup) canvasGroup->alpha = alpha;
}

engine::Vec3 UIWindow::Scale() const {
    return transform().localScale();
}

void UIWindow::SetScale(engine::Vec3 scale) {
    transform().SetLocalScale(scale);
}
