#include "engine/render/RenderBackend.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include <stb_image.h>
#include <zlib.h>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Debug.h"

namespace engine {

Color PixelImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    std::size_t i = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return {pixels[i] / 255.0f, pixels[i + 1] / 255.0f, pixels[i + 2] / 255.0f, pixels[i + 3] / 255.0f};
}

const Camera* RenderBackend::Gather(Scene& scene, const DrawList2D* ui) {
    queue_.Clear();
    camera_ = Camera::main();
    stats_ = {};
    stats_.frame = scene.clock().frameCount;
    if (camera_) {
        for (Renderer* r : scene.FindObjectsOfType<Renderer>())
            if (r->enabled()) r->Submit(queue_, *camera_);
    }
    if (Debug::developmentViews()) Debug::Collect(queue_, scene.clock().realtime);
    stats_.meshes = int(queue_.meshes.size());
    stats_.billboards = int(queue_.billboards.size());
    stats_.lines = int(queue_.lines.size());
    stats_.texts = int(queue_.texts.size());
    stats_.uiItems = ui ? int(ui->items.size()) : 0;
    return camera_;
}

namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// One chunk: length, type, data, then the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    PutBigEndian(out, std::uint32_t(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + typeAt, uInt(size + 4));
    PutBigEndian(out, std::uint32_t(crc));
}

std::uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Every row gets the Paeth filter: rendered frames are mostly flat or smooth
// colour, so the residuals are long runs of zeros that run-length deflate
// packs smaller than per-row filter guessing plus full deflate, at a fraction
// of the time.
std::vector<std::uint8_t> FilterRows(const PixelImage& image) {
    const std::size_t stride = std::size_t(image.width) * 4;
    std::vector<std::uint8_t> out((stride + 1) * std::size_t(image.height));
    const std::uint8_t* px = image.pixels.data();
    const std::vector<std::uint8_t> zeros(stride, 0);  // the row above the first
    for (std::size_t y = 0; y < std::size_t(image.height); ++y) {
        const std::uint8_t* row = px + y * stride;
        const std::uint8_t* up = y > 0 ? row - stride : zeros.data();
        std::uint8_t* dst = out.data() + y * (stride + 1);
        *dst++ = 4;
        // Left of the first pixel is zero, where Paeth picks the byte above.
        for (std::size_t i = 0; i < 4; ++i) dst[i] = std::uint8_t(row[i] - up[i]);
        for (std::size_t i = 4; i < stride; ++i) dst[i] = std::uint8_t(row[i] - Paeth(row[i - 4], up[i], up[i - 4]));
    }
    return out;
}

bool Deflate(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out) {
    // One call moves at most uInt bytes in and out (the output a little
    // more than the input); no screen comes near that.
    if (in.size() > std::numeric_limits<uInt>::max() / 2) return false;
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
    out.resize(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END;
}

}  // namespace

bool WritePng(const std::string& path, const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < std::size_t(image.width) * std::size_t(image.height) * 4) {
        Log::Error("render", "SCREENSHOT: [{0}] has no pixels to write", path);
        return false;
    }
    std::vector<std::uint8_t> compressed;
    if (!Deflate(FilterRows(image), compressed)) {
        Log::Error("render", "SCREENSHOT: [{0}] could not be compressed", path);
        return false;
    }
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, std::uint32_t(image.width));
    PutBigEndian(header, std::uint32_t(image.height));
    // 8 bits per channel, RGBA, deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(file, "IHDR", header.data(), header.size());
    PutChunk(file, "IDAT", compressed.data(), compressed.size());
    PutChunk(file, "IEND", nullptr, 0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool written = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
        // A cut-off file would pass for a screenshot until something reads it.
        if (f) std::remove(path.c_str());
        Log::Error("render", "SCREENSHOT: [{0}] could not be written", path);
        return false;
    }
    return true;
}

bool ReadImage(const std::string& path, PixelImage& out) {
    int w = 0, h = 0, n = 0;
    stbi_set_flip_vertically_on_load(0);
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace engine
