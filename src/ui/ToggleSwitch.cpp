/*
 * Sets the whole look from one flag: with the default offsets, on puts the knob at +44 and the
 * label at -30; off mirrors both.
 */
#include "ui/ToggleSwitch.h"

#include "engine/core/GameObject.h"

void ToggleSwitch::Show(bool on) {
    on_ = on;
    if (track) track->color = on ? onColor : offColor;
    if (knob) knob->anchoredPosition = {on ? knobOffset : -knobOffset, 0};
    if (label) {
        label->SetText(on ? "ON" : "OFF");
        if (auto* rect = label->gameObject().GetComponent<engine::RectTransform>())
            rect->anchoredPosition = {on ? -labelOffset : labelOffset, 0};
    }
}
