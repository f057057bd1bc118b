/*
 * Checks that a WAV file written to disk reads back unchanged, and that files the reader cannot
 * use are refused with a precise reason. Both tests go through real files in the temporary folder
 * and remove them at the end.
 */
#include "engine/audio/WavFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(WavFile, WritesAndReadsBackSamplesAndFormat) {
    fs::path path = fs::temp_directory_path() / "wavfile-roundtrip.wav";
    WavFile wav;
    wav.sampleRate = 44100;
    wav.channels = 2;
    wav.samples = {0, 1, -1, 32767, -32768, 1234};
    std::string error;
    ASSERT_TRUE(wav.Write(path, error)) << error;
    // The header takes 44 bytes and six 16-bit samples take 12.
    EXPECT_EQ(fs::file_size(path), 44u + 12u);
    WavFile back;
    ASSERT_TRUE(WavFile::Read(path, back, error)) << error;
    EXPECT_EQ(back.sampleRate, 44100);
    EXPECT_EQ(back.channels, 2);
    EXPECT_EQ(back.samples, wav.samples);
    // Six samples on two channels are three frames, and the length counts frames.
    EXPECT_DOUBLE_EQ(back.seconds(), 3.0 / 44100);
    WavFile header;
    std::int64_t frames = 0;
    // With the flag set, the reader reports the frame count but leaves the samples unread.
    ASSERT_TRUE(WavFile::Read(path, header, error, true, &frames));
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(header.samples.empty());
    fs::remove(path);
}

TEST(WavFile, RefusesWhatIsNotSixteenBitPcmWithAReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // A 44-byte-style header with the given format tag and sample size.
    auto header = [](int format, int bits) {
        // The explicit lengths matter: without them the string would end at its first zero byte.
        std::string s("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20);
        s += char(format);
        s += std::string("\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0", 13);
        s += char(bits);
        s += '\0';
        return s;
    };
    const std::string noSamples("data\0\0\0\0", 8);
    const Case cases[] = {
        {"text", "hello", "not a RIFF/WAVE file"},
        {"float samples", header(3, 32) + noSamples, "not PCM (format 3)"},
        {"8-bit samples", header(1, 8) + noSamples, "not 16-bit PCM"},
        {"no data", header(1, 16), "no data chunk"},
        {"cut short", header(1, 16) + std::string("data\x10\0\0\0\0\0", 10), "data chunk is cut short"},
    };
    fs::path path = fs::temp_directory_path() / "wavfile-bad.wav";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Read opens the file. Opening it also discards the previous case.
        std::ofstream(path, std::ios::binary) << c.bytes;
        WavFile wav;
        std::string error;
        EXPECT_FALSE(WavFile::Read(path, wav, error));
        EXPECT_EQ(error, c.error);
    }
    fs::remove(path);
}

}  // namespace
}  // namespace engine
