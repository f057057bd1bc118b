/*
 * Builds floating-point to_chars and from_chars out of snprintf, strtof and strtod. Shortest and
 * Read hold the logic once for both types, and the public overloads only forward to them. Writing
 * parses its own output back to find the shortest text that keeps the value.
 */
#include "engine/core/Compat.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace engine::compat::fallback {
namespace {

// The unnamed last argument only picks the overload, so float text is rounded once, not by way of
// double.
float Parse(const char* text, char** end, float) { return std::strtof(text, end); }
double Parse(const char* text, char** end, double) { return std::strtod(text, end); }

template <class F>
std::to_chars_result Shortest(char* first, char* last, F value) {
    // 9 significant digits always round-trip a float, 17 a double.
    constexpr int kMost = sizeof(F) == 4 ? 9 : 17;
    char buf[64];
    int n = 0;
    for (int digits = 1; digits <= kMost; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        // 0.25 fails at one digit ("0.2") and stops at two. NaN never equals itself, so it runs to
        // kMost and keeps the last text.
        if (Parse(buf, nullptr, F{}) == value) break;
    }
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, std::size_t(n));
    return {first + n, std::errc()};
}

template <class F>
std::from_chars_result Read(const char* first, const char* last, F& value) {
    // strtod takes more than from_chars: leading space, '+', hex.
    const char* p = first;
    if (p != last && *p == '-') ++p;
    bool ok = p != last && (*p == '.' || (*p >= '0' && *p <= '9') || *p == 'i' || *p == 'I' || *p == 'n' ||
                            *p == 'N');
    // Cuts "0x1F" down to "0", so the result is zero and the stop pointer lands on the x.
    if (ok && p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) last = p + 1;
    if (!ok) return {first, std::errc::invalid_argument};
    // strtod needs a terminating null, which the caller's range may not have; the offset found in
    // this copy is mapped back below.
    std::string text(first, last);
    char* end = nullptr;
    // strtod leaves errno alone on success, so an old ERANGE would look like a new one.
    errno = 0;
    F parsed = Parse(text.c_str(), &end, F{});
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

}  // namespace

std::to_chars_result to_chars(char* first, char* last, float value) { return Shortest(first, last, value); }
std::to_chars_result to_chars(char* first, char* last, double value) { return Shortest(first, last, value); }
std::from_chars_result from_chars(const char* first, const char* last, float& value) {
    return Read(first, last, value);
}
std::from_chars_result from_chars(const char* first, const char* last, double& value) {
    return Read(first, last, value);
}

}  // namespace engine::compat::fallback
