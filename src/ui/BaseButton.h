// BaseButton: turns the interface's pointer and drag events into a press
// event (OnClickDown) and a click event (OnClickUp), and decides whether a
// release is a click: only when the pointer went down on the button, never
// left it, and (with dragCheck) did not drag. Drags are passed on to an
// enclosing scroll view so buttons inside a scrolling list still scroll it.
//
// Each frame a change of isInteractive (from data or code) is applied to the
// visuals through ToInteractive / ToNonInteractive.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"

class BaseButton : public engine::Component,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler,
                   public engine::IPointerExitHandler,
                   public engine::IBeginDragHandler,
                   public engine::IDragHandler,
                   public engine::IEndDragHandler {
public:
    engine::Ref<engine::ScrollRect> parentScrollRect;
    bool isInteractive = true;
    // A drag over the button cancels the click.
    bool dragCheck = true;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("parentScrollRect", parentScrollRect);
        v("isInteractive", isInteractive);
        v("dragCheck", dragCheck);
    }

    // Raised on a click (a valid release).
    engine::Event<>& OnClickUp() { return onClicked; }
    // Raised on each press.
    engine::Event<>& OnClickDown() { return onClickDown; }
    // False at each press, true after a click.
    bool IsClicked() const { return isClicked; }

    void SetScrollRect(engine::ScrollRect* scrollRect) { parentScrollRect = scrollRect; }

    void OnPointerDown(engine::PointerEventData& data) final;
    void OnPointerUp(engine::PointerEventData& data) final;
    void OnPointerExit(engine::PointerEventData& data) final;
    void OnBeginDrag(engine::PointerEventData& data) final;
    void OnDrag(engine::PointerEventData& data) final;
    void OnEndDrag(engine::PointerEventData& data) final;

protected:
    void Update() override;

    virtual void Down() = 0;
    virtual void Up() = 0;
    virtual void FailedUp() = 0;
    virtual void ToInteractive() = 0;
    virtual void ToNonInteractive() = 0;
    // A press on the button while it cannot be used; nothing by default.
    virtual void RefusedDown() {}

    // The pointer is down on the button and has not left it since.
    bool IsHovered() const { return isHovered; }
    void ForgetPress() { isHovered = false; }

private:
    engine::ScrollRect* ActiveScrollRect() const;

    engine::Event<> onClicked;
    engine::Event<> onClickDown;
    bool isInteractiveChanged = true;
    bool isHovered = false;
    bool isDragged = false;
    bool isClicked = false;
};
