/*
 * Fills indexed placeholders in a pattern and turns floats into text. FormatIndexed copies the
 * pattern once from left to right and appends arguments that are already strings, so braces inside
 * an argument are never read as placeholders.
 */
#include "engine/core/Format.h"

#include <cmath>

#include "engine/core/Compat.h"

namespace engine {

template <class F>
static std::string Shortest(F v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto [end, ec] = compat::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

std::string ToString(float v) { return Shortest(v); }
std::string ToString(double v) { return Shortest(v); }

std::string FormatIndexed(std::string_view p, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(p.size() + 16);
    for (std::size_t i = 0; i < p.size(); ++i) {
        char c = p[i];
        if (c == '{' && i + 1 < p.size() && p[i + 1] == '{') {
            out += '{';
            ++i;
        } else if (c == '}' && i + 1 < p.size() && p[i + 1] == '}') {
            out += '}';
            ++i;
        } else if (c == '{') {
            std::size_t close = p.find('}', i);
            std::size_t index = 0;
            // An empty "{}" has close == i + 1 and fails here, as does a brace that is never
            // closed.
            bool digits = close != std::string_view::npos && close > i + 1;
            for (std::size_t k = i + 1; digits && k < close; ++k) {
                if (p[k] < '0' || p[k] > '9') digits = false;
                else index = index * 10 + static_cast<std::size_t>(p[k] - '0');
            }
            if (digits && index < args.size()) {
                out += args[index];
                // For "{12}" at i = 0, index goes 1, then 12, and i becomes 3, so the loop's ++i
                // resumes after the brace.
                i = close;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace engine
