// Text: a label drawn in its object's rectangle with the game's font.
//
// The font size is in canvas units; alignment places the text's block in the
// rectangle. With best fit the size is the largest whole size between
// `minSize` and `maxSize` at which the text (lines broken only at '\n') fits the
// rectangle, `minSize` when none does; the result is remembered until the text,
// the bounds or the scale change. Texts catch raycasts like images, so a label
// on a button routes the press to the button.
#pragma once

#include <string>

#include "engine/core/EnumNames.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

class Text : public Graphic {
    ENGINE_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 32;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float outlineWidth = 0;  // canvas units
    Color outlineColor{0, 0, 0, 1};
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;

    template <class V>
    void Reflect(V& v) {
        Graphic::Reflect(v);
        v("text", text);
        v("fontSize", fontSize);
        v("alignment", alignment);
        v("outlineWidth", outlineWidth);
        v("outlineColor", outlineColor);
        v("bestFit", bestFit);
        v("minSize", minSize);
        v("maxSize", maxSize);
    }

    const std::string& GetText() const { return text; }
    void SetText(std::string value) { text = std::move(value); }

    // The size in canvas units used for drawing a rectangle of `rectPixels`
    // with `pixelsPerUnit`: fontSize, or the best fit.
    int ResolvedFontSize(const Canvas& canvas, Vec2 rectPixels, float pixelsPerUnit) const;

    void Populate(DrawList2D& list, const GraphicContext& context, const Canvas& canvas) const override;

private:
    struct FitCache {
        std::string text;
        Vec2 rect{-1};
        float pixelsPerUnit = -1;
        int minSize = -1, maxSize = -1;
        int size = 0;
    };
    mutable FitCache fit_;
};

template <>
struct EnumNames<TextAnchor> {
    static constexpr EnumName<TextAnchor> values[] = {
        {TextAnchor::UpperLeft, "UpperLeft"},     {TextAnchor::UpperCenter, "UpperCenter"},
        {TextAnchor::UpperRight, "UpperRight"},   {TextAnchor::MiddleLeft, "MiddleLeft"},
        {TextAnchor::MiddleCenter, "MiddleCenter"}, {TextAnchor::MiddleRight, "MiddleRight"},
        {TextAnchor::LowerLeft, "LowerLeft"},     {TextAnchor::LowerCenter, "LowerCenter"},
        {TextAnchor::LowerRight, "LowerRight"}};
};

}  // namespace engine
