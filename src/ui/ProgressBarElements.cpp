/*
 * Builds a row of number, segments and number as children of this object, then marks segments by
 * index. CreateBars must run before UpdateBarElements has anything to mark.
 */
#include "ui/ProgressBarElements.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

void ProgressBarElements::CreateBars(int count, int firstsNumber, int lastNumber) {
    // Runs before the template check, so a missing template leaves the bar empty rather than
    // showing the old one.
    RemoveBars();
    if (!progressBarNumberPrefab || !progressBarElementPrefab) {
        engine::Log::Error("ui", "{0}: ProgressBarElements has no number or segment template",
                           gameObject().name);
        return;
    }
    engine::Scene& s = scene();
    s.Instantiate(*progressBarNumberPrefab, &transform()).SetNumber(firstsNumber);
    for (int i = 0; i < count; ++i)
        progressBarElements.emplace_back(&s.Instantiate(*progressBarElementPrefab, &transform()));
    s.Instantiate(*progressBarNumberPrefab, &transform()).SetNumber(lastNumber);
}

void ProgressBarElements::RemoveBars() {
    // A copy, so that destroying children cannot disturb the list being walked.
    std::vector<engine::Transform*> children = transform().children();
    for (engine::Transform* child : children) scene().Destroy(child->gameObject());
    progressBarElements.clear();
}

void ProgressBarElements::UpdateBarElements(int lastCompletedElementBarIndex) {
    for (std::size_t i = 0; i < progressBarElements.size(); ++i) {
        ProgressBarElement* element = progressBarElements[i].Get();
        if (!element) continue;
        // The cast keeps the comparison signed: as an unsigned value, -1 would be huge and mark
        // every segment completed.
        if (static_cast<int>(i) > lastCompletedElementBarIndex)
            element->SetNotComleted();
        else
            element->SetComleted();
    }
}
