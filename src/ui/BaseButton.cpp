/*
 * Three flags carry a press from pointer down to pointer up: a press arms the button, leaving it
 * or dragging disarms it, and the release ends in Up or FailedUp. Update works apart from this,
 * comparing isInteractive with the value last applied.
 */
#include "ui/BaseButton.h"

#include "effects/SoundController.h"
#include "engine/core/GameObject.h"

void BaseButton::OnPointerDown(engine::PointerEventData&) {
    if (!isInteractive) {
        RefusedDown();
        return;
    }
    isClicked = false;
    isHovered = true;
    isDragged = false;
    Down();
    onClickDown.Raise();
}

// Coming back onto the button does not re-arm it; only a new press sets isHovered.
void BaseButton::OnPointerExit(engine::PointerEventData&) {
    if (isInteractive) isHovered = false;
}

void BaseButton::OnPointerUp(engine::PointerEventData&) {
    if (!isInteractive) return;
    if (!isHovered || isDragged) {
        isHovered = false;
        FailedUp();
        return;
    }
    isHovered = false;
    Up();
    if (SoundController::Instance) SoundController::Instance->ButtonClicked();
    // Set before the event is raised, so subscribers already read IsClicked as true.
    isClicked = true;
    onClicked.Raise();
}

engine::ScrollRect* BaseButton::ActiveScrollRect() const {
    engine::ScrollRect* s = parentScrollRect.Get();
    return s && !s->IsDestroyed() && s->gameObject().activeInHierarchy() ? s : nullptr;
}

void BaseButton::OnBeginDrag(engine::PointerEventData& data) {
    if (dragCheck) isDragged = true;
    if (auto* s = ActiveScrollRect()) s->OnBeginDrag(data);
}

void BaseButton::OnDrag(engine::PointerEventData& data) {
    if (dragCheck) isDragged = true;
    if (auto* s = ActiveScrollRect()) s->OnDrag(data);
}

void BaseButton::OnEndDrag(engine::PointerEventData& data) {
    if (dragCheck) isDragged = true;
    if (auto* s = ActiveScrollRect()) s->OnEndDrag(data);
}

void BaseButton::Update() {
    if (isInteractive == isInteractiveChanged) return;
    // Starts as true, so a button loaded non-interactive gets ToNonInteractive on its first
    // Update.
    isInteractiveChanged = isInteractive;
    if (isInteractive)
        ToInteractive();
    else
        ToNonInteractive();
}
