// ProgressBarElements: a segmented bar built at run time from templates: a
// number at each end and a row of segments between them, each drawn completed
// or not. Rebuilding destroys the old children; their destruction takes
// effect at the end of the frame, so two builds in one frame leave only the
// second once the frame ends.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "ui/ProgressBarElement.h"
#include "ui/ProgressBarNumber.h"

class ProgressBarElements : public engine::Component {
    ENGINE_COMPONENT(ProgressBarElements)

public:
    engine::Ref<ProgressBarNumber> progressBarNumberPrefab;
    engine::Ref<ProgressBarElement> progressBarElementPrefab;
    // The segments created, in order.
    std::vector<engine::Ref<ProgressBarElement>> progressBarElements;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("progressBarNumberPrefab", progressBarNumberPrefab, engine::kRequired);
        v("progressBarElementPrefab", progressBarElementPrefab, engine::kRequired);
    }

    // Children in order: a number showing firstsNumber, count segments, a
    // number showing lastNumber.
    void CreateBars(int count, int firstsNumber, int lastNumber);
    // Destroys every child and forgets the segments.
    void RemoveBars();
    // Segments 0 to lastCompletedElementBarIndex show completed, the rest not;
    // -1 shows none completed.
    void UpdateBarElements(int lastCompletedElementBarIndex);
};
