// FontMeasure: makes the game's font the measure of every canvas's texts.
//
// Kept apart from the canvas so that only programs that call it link the font
// code; tests give canvases a measuring function of their own.
#pragma once

namespace engine {

// Installs Font::Measure as the canvases' default text measure.
void UseFontMeasure();

}  // namespace engine
