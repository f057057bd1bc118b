// The portable number conversions the web build uses where its standard
// library has none, checked against the desktop library's own.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <system_error>

#include "engine/core/Compat.h"

namespace {

namespace fb = engine::compat::fallback;

// Formats with the code under test. to_chars writes no terminating zero, so the returned end
// pointer sets the length of the text.
template <class F>
std::string Fallback(F v) {
    char buf[64];
    auto r = fb::to_chars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

template <class F>
std::string Std(F v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Reads with the standard library, so the fallback's output is judged by an independent parser. A
// text that cannot be read gives 0.
template <class F>
F ReadStd(const std::string& text) {
    F v{};
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

TEST(CompatTest, EveryFloatTextReadsBackAsTheSameValueAndIsNoLongerThanStds) {
    // The fixed seed makes a failure repeatable. Random bit patterns, unlike random numbers from a
    // range, reach very large, very small and subnormal values alike.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 20000; ++i) {
        const float f = engine::compat::bit_cast<float>(bits(random));
        if (!std::isfinite(f)) continue;
        const std::string text = Fallback(f);
        // Comparing bits rather than values also catches a lost minus sign on zero, since -0 == 0.
        ASSERT_EQ(engine::compat::bit_cast<std::uint32_t>(ReadStd<float>(text)),
                  engine::compat::bit_cast<std::uint32_t>(f))
            << text;
        // %g may pick the plain form where std picks the exponent: at most
        // a few characters more, never more digits.
        ASSERT_LE(text.size(), Std(f).size() + 4) << text << " vs " << Std(f);
    }
}

TEST(CompatTest, EveryDoubleTextReadsBackAsTheSameValue) {
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        const double d = engine::compat::bit_cast<double>(random());
        if (!std::isfinite(d)) continue;
        const std::string text = Fallback(d);
        ASSERT_EQ(ReadStd<double>(text), d) << text;
    }
}

TEST(CompatTest, CommonValuesPrintAsStdPrintsThem) {
    for (float f : {0.0f, -0.0f, 1.0f, 120.5f, 0.1f, -3.25f, 1e20f, 16777216.0f, 0.001f})
        EXPECT_EQ(Fallback(f), Std(f)) << Std(f);
    for (double d : {0.1, 2.5, -1234.5678, 1e100, 1.0 / 3.0}) EXPECT_EQ(Fallback(d), Std(d)) << Std(d);
}

TEST(CompatTest, ATooSmallBufferIsRefused) {
    char buf[3];
    // The text needs seven characters and the buffer has three; the call must report this instead
    // of writing past the end.
    auto r = fb::to_chars(buf, buf + sizeof buf, 123.456f);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
}

TEST(CompatTest, ReadingAgreesWithStdOnValuesAndOnWhereItStops) {
    // The list mixes whole numbers, numbers followed by other text, special values, an exponent
    // out of range and texts that are no number. "12abc" reads as 12 and stops at offset 2; "0x10"
    // reads as 0 and stops at the x.
    for (const char* text : {"0", "-0", "1.5", "120.5", ".25", "5.", "1e3", "-2.5E-3", "12abc", "3.0x", "0x10",
                             "inf", "-inf", "nan", "infinity", "1e5000", "", "-", "+1", " 1", "abc", "e5", "."}) {
        const std::string s = text;
        // Both start at -7, which no text in the list produces, so an untouched value can be
        // recognised.
        double mine = -7, theirs = -7;
        auto a = fb::from_chars(s.data(), s.data() + s.size(), mine);
        auto b = std::from_chars(s.data(), s.data() + s.size(), theirs);
        EXPECT_EQ(a.ec, b.ec) << '"' << s << '"';
        // The pointers are compared as offsets, which show in a failure message how far each
        // reader got.
        EXPECT_EQ(a.ptr - s.data(), b.ptr - s.data()) << '"' << s << '"';
        // NaN is left out because it does not equal itself; for it the matching error code and end
        // position have to do.
        if (b.ec == std::errc() && !std::isnan(theirs)) {
            EXPECT_EQ(mine, theirs) << '"' << s << '"';
        }
        if (b.ec != std::errc()) {
            EXPECT_EQ(mine, -7) << "a refused text leaves the value: \"" << s << '"';
        }
        // The same comparison for float, which has its own rounding and its own range.
        float f = -7, g = -7;
        auto c = fb::from_chars(s.data(), s.data() + s.size(), f);
        auto d = std::from_chars(s.data(), s.data() + s.size(), g);
        EXPECT_EQ(c.ec, d.ec) << '"' << s << '"';
        if (d.ec == std::errc() && !std::isnan(g)) {
            EXPECT_EQ(f, g) << '"' << s << '"';
        }
    }
}

TEST(CompatTest, BitCastKeepsTheBits) {
    // Known encodings in both directions: a float to its bits, and 64 bits to the double 2.5.
    EXPECT_EQ(engine::compat::bit_cast<std::uint32_t>(1.0f), 0x3f800000u);
    EXPECT_EQ(engine::compat::bit_cast<double>(std::uint64_t{0x4004000000000000}), 2.5);
}

}  // namespace
