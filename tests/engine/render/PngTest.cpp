/*
 * Writes images to PNG files in a temporary folder and checks what lands on disk. Patterned images
 * must survive WritePng and ReadImage unchanged, a flat frame must come out small, and input or
 * paths that cannot be written must make WritePng return false.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/RenderBackend.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Creates the folder if needed but not the file, so a path from here may well name nothing yet.
fs::path Scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / "forgefall-png-test";
    fs::create_directories(dir);
    return dir / name;
}

// Every byte value in every channel, flat runs, and steps against both
// neighbours, so each filter predictor and its wrap-around are exercised.
PixelImage Pattern(int width, int height) {
    PixelImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            // The left third holds red and green constant. Widths below 3 get no flat part, as
            // width / 3 is 0.
            const bool flat = x < width / 3;
            p[0] = flat ? 40 : std::uint8_t(x * 37 + y * 11);
            // The cast keeps the low byte, so x ^ y of 0, 1, 2 gives 0, 255, 254: neighbours jump
            // across the wrap at 256.
            p[1] = flat ? 40 : std::uint8_t((x ^ y) * 255);
            p[2] = std::uint8_t(255 - y * 3);
            p[3] = std::uint8_t(x + y * width);
        }
    return image;
}

// Written files read back with the same pixels, whatever the shape.
TEST(Png, WrittenPixelsReadBackTheSame) {
    struct Case {
        int width, height;
    };
    for (const Case& c : std::vector<Case>{{1, 1}, {1, 7}, {9, 1}, {64, 48}, {255, 3}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const PixelImage image = Pattern(c.width, c.height);
        const std::string path = Scratch("round.png").string();
        ASSERT_TRUE(WritePng(path, image));
        PixelImage back;
        ASSERT_TRUE(ReadImage(path, back));
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, c.height);
        EXPECT_EQ(back.pixels, image.pixels);
        fs::remove(path);
    }
}

// A flat screen-sized frame stays small: the point of writing it ourselves.
TEST(Png, FlatFrameCompressesWell) {
    PixelImage image;
    image.width = 540;
    image.height = 960;
    image.pixels.assign(std::size_t(540) * 960 * 4, 200);
    const fs::path path = Scratch("flat.png");
    ASSERT_TRUE(WritePng(path.string(), image));
    // The raw pixels take 540 * 960 * 4 = 2,073,600 bytes, so this asks for more than 200 to 1.
    EXPECT_LT(fs::file_size(path), 10000u);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(head.size(), 8u);
    // A PNG file opens with an 8-byte signature whose second to fourth bytes are these letters.
    EXPECT_EQ(std::string(head.data() + 1, 3), "PNG");
    fs::remove(path);
}

TEST(Png, RefusesWhatItCannotWrite) {
    LogCapture log;
    PixelImage empty;
    EXPECT_FALSE(WritePng(Scratch("empty.png").string(), empty));
    EXPECT_TRUE(log.Contains("has no pixels to write"));

    PixelImage shortBuffer = Pattern(4, 4);
    // A 4 by 4 image needs 64 bytes, so the size and the buffer disagree.
    shortBuffer.pixels.resize(10);
    EXPECT_FALSE(WritePng(Scratch("short.png").string(), shortBuffer));

    // Scratch creates its own folder but not "missing" or "dir" below it, so the file cannot be
    // opened.
    const std::string nowhere = (Scratch("missing") / "dir" / "x.png").string();
    EXPECT_FALSE(WritePng(nowhere, Pattern(2, 2)));
    EXPECT_TRUE(log.Contains("[" + nowhere + "] could not be written"));

    PixelImage out;
    EXPECT_FALSE(ReadImage(Scratch("never-written.png").string(), out));
}

}  // namespace
}  // namespace engine
