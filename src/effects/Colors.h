// Colors: the game's table of named colours (8-bit channels) and the palette
// of ten bright ones. Constant from compile time, so no start-up order can
// see it half built.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/Math.h"

// A colour of four 8-bit channels.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr engine::Color ToColor() const {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

struct Colors {
    static constexpr Color32 bg{46, 24, 67, 255};
    static constexpr Color32 darkBlue{13, 37, 60, 255};
    static constexpr Color32 darkCyan{0, 48, 50, 255};
    static constexpr Color32 darkPink{60, 0, 67, 255};
    static constexpr Color32 darkSand{51, 34, 37, 255};
    static constexpr Color32 darkOrange{100, 57, 46, 255};
    static constexpr Color32 darkDark{22, 0, 36, 255};
    static constexpr Color32 darkDarker{11, 0, 18, 255};
    static constexpr Color32 darkVilet{66, 20, 100, 255};
    static constexpr Color32 darkIndigo{25, 13, 60, 255};
    static constexpr Color32 darkRedLight{100, 45, 45, 255};
    static constexpr Color32 darkRedPink{100, 26, 43, 255};
    static constexpr Color32 blue{33, 150, 243, 255};
    static constexpr Color32 indigo{85, 43, 200, 255};
    static constexpr Color32 cyan{12, 255, 225, 255};
    static constexpr Color32 pink{255, 33, 124, 255};
    static constexpr Color32 sand{254, 214, 131, 255};
    static constexpr Color32 orange{255, 147, 118, 255};
    static constexpr Color32 violet{169, 97, 224, 255};
    static constexpr Color32 violetSaturated{135, 43, 200, 255};
    static constexpr Color32 redLight{255, 118, 118, 255};
    static constexpr Color32 redPink{235, 60, 100, 255};

    static constexpr std::array<Color32, 10> palette{
        blue, indigo, cyan, pink, sand, orange, violet, violetSaturated, redLight, redPink};
};
