// Format("text {0} and {1}", a, b): composite formatting with indexed
// placeholders, as the game's log lines and labels are written. Floats print
// in their shortest round-trip form, booleans as True/False; "{{" and "}}"
// print braces. A placeholder whose index has no argument prints as written.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

std::string ToString(float v);
std::string ToString(double v);
inline std::string ToString(bool v) { return v ? "True" : "False"; }
inline std::string ToString(std::string_view v) { return std::string(v); }
inline std::string ToString(const std::string& v) { return v; }
inline std::string ToString(const char* v) { return v ? v : ""; }
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::string ToString(T v) {
    return std::to_string(v);
}
template <class T>
    requires std::is_enum_v<T>
std::string ToString(T v) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(v));
}

std::string FormatIndexed(std::string_view pattern, const std::vector<std::string>& args);

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return FormatIndexed(pattern, std::vector<std::string>{ToString(args)...});
}

}  // namespace engine
