// UIWindow: the base of every screen. A window is a panel of the interface
// canvas that opens and closes either at once or with a short fade-and-scale
// animation; it subscribes its button listeners when it opens (SignEvents)
// and withdraws them when it closes (RemoveEvents).
//
// Opening any window closes, animated, every other open window: all windows
// listen to the one class-wide OnOpen event. A window is never closed by its
// own open, and opening an already open window does not close it.
//
// The menu animation is a routine stepped with unscaled time, so windows
// animate at the same speed whatever the game's time scale. Its eased value is
// clamped at 1, so the back ease's overshoot never shows: the end values are
// reached after about 37 % of animTime and held; a closing window is
// deactivated only after the full animTime. With animTime of 0 or less the
// animated open and close take their end values at once.
//
// A closing window no longer takes taps (its canvas group stops blocking
// raycasts), so the window opening in its place answers at once. A destroyed
// window withdraws its listeners and also leaves OnOpen.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

class UIWindow : public engine::Component {
    ENGINE_COMPONENT(UIWindow)

public:
    // Raised with the window that is opening, before its SignEvents.
    static engine::ClassEvent<UIWindow*> OnOpen;

    // Duration of the animated open and close, in seconds.
    float animTime = 0.3f;
    // Closes at once before the first frame; otherwise opens at once.
    bool closeOnStart = false;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("animTime", animTime);
        v("closeOnStart", closeOnStart);
    }

    // True from the moment an open starts until a close starts.
    bool IsOpen() const { return isOpen; }

    virtual void OpenNow();
    virtual void OpenAnimated();
    virtual void CloseNow();
    virtual void CloseAnimated();

    engine::CanvasGroup* CanvasGroupOf() const { return canvasGroup.Get(); }
    engine::RectTransform* BaseRect() const { return baseRect.Get(); }
    // A menu animation routine is running.
    bool IsAnimating() const { return static_cast<bool>(menuAnimation); }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Runs last in every open.
    virtual void Open() {}
    // Runs last in every close.
    virtual void Close() {}
    // Runs on every open, after OnOpen was raised: subscribes the listeners.
    virtual void SignEvents() {}
    // Runs on every close and on destruction: withdraws the listeners.
    virtual void RemoveEvents() {}

private:
    void OnAnyWindowOpen(UIWindow* window);
    void StartMenuAnimation(float endAlpha, engine::Vec3 endScale);
    void StopMenuAnimation();
    engine::Routine MenuAnimation(float endAlpha, engine::Vec3 endScale);
    float Alpha() const;
    void SetAlpha(float alpha);
    engine::Vec3 Scale() const;
    void SetScale(engine::Vec3 scale);
    // A closing window lets taps through to what opens in its place.
    void SetTakesTaps(bool on);
    // The end values at once, as an animation that has run its course would leave them.
    void Settle(float endAlpha, engine::Vec3 endScale);

    bool isOpen = false;
    engine::Ref<engine::CanvasGroup> canvasGroup;
    engine::Ref<engine::RectTransform> baseRect;
    engine::RoutineHandle menuAnimation;
};
