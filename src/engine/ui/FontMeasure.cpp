/*
 * Hands Canvas a pointer to Font::Measure as its default text measure.
 */
#include "engine/ui/FontMeasure.h"

#include "engine/render/Font.h"
#include "engine/ui/Canvas.h"

namespace engine {

void UseFontMeasure() { Canvas::SetDefaultMeasure(&Font::Measure); }

}  // namespace engine
