// ProgressBar: a horizontal fill bar that fills from the left or from the
// right, either by stretching a sliced image between its anchors or by a
// filled image's fill amount, with a short pop and highlight of its area
// whenever its value changes through UpdateFillAnimated.
//
// The bar keeps no number of its own: its value lives in the fill's anchors
// or fill amount. A nearly empty sliced fill (0.07 or less) is squashed in y,
// down to half height at 0, so its rounded ends do not look broken. The
// layout is applied by SetType and SetDirection, not at creation.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class ProgressBar : public engine::Component {
    ENGINE_COMPONENT(ProgressBar)

public:
    enum class Type { Sliced = 0, Filled = 1 };
    enum class Direction { LeftToRight = 0, RightToLeft = 1 };

    // The filled part; it sits inside a parent rect, the bar's area.
    engine::Ref<engine::Image> fill;
    float fillDuration = 1;
    engine::Color highlightColor{1, 0, 1, 1};
    engine::Ref<engine::Text> text;
    Type type = Type::Sliced;
    Direction direction = Direction::LeftToRight;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("fill", fill, engine::kRequired);
        v("fillDuration", fillDuration);
        v("highlightColor", highlightColor);
        v("text", text);
        v("barType", type);
        v("direction", direction);
    }

    engine::Text* Text() const { return text.Get(); }
    void SetText(engine::Text* label) { text = label; }
    Type CurrentType() const { return type; }
    Direction CurrentDirection() const { return direction; }

    void SetType(Type newType);
    void SetDirection(Direction newDirection);
    // normalizedValue in [0, 1].
    void UpdateFillNow(float normalizedValue);
    void UpdateFillAnimated(float normalizedValue);
    void ShowProgressBarNow();
    void HideProgressBarNow();

protected:
    void Awake() override;

private:
    void Initialize();
    void Pop();
    void FixScale(float value);

    engine::Ref<engine::RectTransform> fillRect;
    engine::Ref<engine::RectTransform> fillArea;
    engine::Color initialColor;
};

template <>
struct engine::EnumNames<ProgressBar::Type> {
    static constexpr EnumName<ProgressBar::Type> values[] = {{ProgressBar::Type::Sliced, "Sliced"},
                                                             {ProgressBar::Type::Filled, "Filled"}};
};
template <>
struct engine::EnumNames<ProgressBar::Direction> {
    static constexpr EnumName<ProgressBar::Direction> values[] = {
        {ProgressBar::Direction::LeftToRight, "LeftToRight"},
        {ProgressBar::Direction::RightToLeft, "RightToLeft"}};
};
