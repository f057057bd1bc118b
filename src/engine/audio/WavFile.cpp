/*
 * Converts between 16-bit sample vectors and RIFF/WAVE files, putting numbers together byte by
 * byte so the host's byte order does not matter. Reading walks the chunks in file order and
 * finishes at the data chunk, whose frame count needs the channels from an earlier fmt chunk.
 * Writing builds the whole file in memory before it opens the target.
 */
#include "engine/audio/WavFile.h"

#include <cstring>
#include <fstream>

namespace engine {
namespace {

std::uint32_t U32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, std::uint16_t v) {
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}

}  // namespace

bool WavFile::Read(const std::filesystem::path& path, WavFile& out, std::string& error, bool headerOnly,
                   std::int64_t* frames) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open";
        return false;
    }
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    bool haveFormat = false;
    int bits = 0;
    unsigned char head[8];
    // Also ends at end of file or on a cut-off chunk header; the message after the loop then
    // depends on whether a fmt chunk was accepted.
    while (in.read(reinterpret_cast<char*>(head), 8)) {
        std::uint32_t size = U32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char f[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(f), 16)) break;
            if (U16(f) != 1) {
                error = "not PCM (format " + std::to_string(U16(f)) + ")";
                return false;
            }
            out.channels = U16(f + 2);
            out.sampleRate = int(U32(f + 4));
            bits = U16(f + 14);
            if (bits != 16 || out.channels < 1 || out.sampleRate <= 0) {
                error = "not 16-bit PCM";
                return false;
            }
            haveFormat = true;
            // Skips what is left after the 16 bytes read, plus the pad byte RIFF puts after an
            // odd-sized chunk: size 18 skips 2, size 17 skips 1 + 1.
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The channel count is not known before fmt, so data that comes first is refused.
            if (!haveFormat) break;
            // Counts samples over all channels: 400 bytes of stereo are 200 samples and 100
            // frames.
            std::int64_t count = size / 2;
            if (frames) *frames = count / out.channels;
            out.samples.clear();
            if (headerOnly) return true;
            out.samples.resize(std::size_t(count));
            std::vector<unsigned char> bytes(std::size_t(count) * 2);
            if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
                error = "data chunk is cut short";
                return false;
            }
            for (std::size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = std::int16_t(U16(&bytes[2 * i]));
            return true;
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);
        }
    }
    error = haveFormat ? "no data chunk" : "no fmt chunk before the data";
    return false;
}

bool WavFile::Write(const std::filesystem::path& path, std::string& error) const {
    std::string s;
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    s.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    Put32(s, 36 + dataBytes);
    s.append("WAVEfmt ");
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, std::uint16_t(channels));
    Put32(s, std::uint32_t(sampleRate));
    Put32(s, std::uint32_t(sampleRate * channels * 2));
    Put16(s, std::uint16_t(channels * 2));
    Put16(s, 16);
    s.append("data");
    // Two bytes per sample keep this size even, so no pad byte has to follow the data.
    Put32(s, dataBytes);
    for (std::int16_t v : samples) Put16(s, std::uint16_t(v));
    std::ofstream outFile(path, std::ios::binary | std::ios::trunc);
    if (!outFile || !outFile.write(s.data(), std::streamsize(s.size()))) {
        error = "cannot write";
        return false;
    }
    return true;
}

}  // namespace engine
