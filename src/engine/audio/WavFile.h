// WavFile: 16-bit PCM RIFF/WAVE files, the form every sound of the game is
// kept in. Reading accepts any chunk order and skips chunks it does not know;
// anything but 16-bit PCM is refused with a reason.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct WavFile {
    int sampleRate = 22050;
    int channels = 1;
    std::vector<std::int16_t> samples;  // interleaved

    double seconds() const {
        return channels > 0 && sampleRate > 0 ? double(samples.size()) / channels / sampleRate : 0;
    }

    // False with `error` set ("not a RIFF/WAVE file", ...) when the file
    // cannot be read. With `headerOnly` the samples are left empty and only
    // `frames` is filled (lengths without decoding).
    static bool Read(const std::filesystem::path& path, WavFile& out, std::string& error, bool headerOnly = false,
                     std::int64_t* frames = nullptr);
    bool Write(const std::filesystem::path& path, std::string& error) const;
};

}  // namespace engine
