// Compat: the C++20 library pieces that one of our toolchains lacks, under
// one name that means the same everywhere. The web build's standard library
// (libc++ 13 in emscripten 3.1.6) has no std::bit_cast and no floating-point
// to_chars/from_chars; where the library has them these are std's own, so
// desktop behaviour is unchanged.
//
// Shared code uses engine::compat::bit_cast, to_chars and from_chars (the
// integer overloads are std's on both), and compat::coroutine_handle,
// suspend_always and suspend_never: that library has coroutines only under
// std::experimental, which its compiler still accepts. Also missing there and not offered
// here, so shared code does without them: ranges algorithms and views
// (write the loop or use <algorithm>), std::source_location, std::jthread,
// std::atomic_ref and make_shared<T[]>.
#pragma once

#include <charconv>
#include <cstring>
#include <type_traits>
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#define ENGINE_COMPAT_CORO std
#else
#include <experimental/coroutine>
#define ENGINE_COMPAT_CORO std::experimental
// Its compiler warns that this form is going; it is the only one there.
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif

namespace engine::compat {

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
             std::is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
#endif

using ENGINE_COMPAT_CORO::coroutine_handle;
using ENGINE_COMPAT_CORO::suspend_always;
using ENGINE_COMPAT_CORO::suspend_never;
#undef ENGINE_COMPAT_CORO

using std::from_chars;
using std::to_chars;

// The portable forms, built on every target so the desktop's tests check
// them against std's. to_chars gives the shortest text that reads back as
// the same value (std::to_chars without a format), in %g's choice of plain
// or exponent form; from_chars reads the general format: an optional '-',
// digits with an optional point and exponent, or inf/nan; no leading '+',
// space or hex prefix, as std::from_chars.
namespace fallback {
std::to_chars_result to_chars(char* first, char* last, float value);
std::to_chars_result to_chars(char* first, char* last, double value);
std::from_chars_result from_chars(const char* first, const char* last, float& value);
std::from_chars_result from_chars(const char* first, const char* last, double& value);
}  // namespace fallback

#if !defined(__cpp_lib_to_chars) || __cpp_lib_to_chars < 201611L
using fallback::from_chars;
using fallback::to_chars;
#endif

}  // namespace engine::compat
