// Utilities: small stateless helpers shared by the game code: value mapping,
// geometry, colours, weighted choice, formatting, network time, scroll
// snapping and a few scene helpers. Only FindClosest and Remap are on the
// road of play; the rest is a toolbox.
//
// Every helper that could divide by zero or index an empty collection gives a
// defined value instead (each says which), so a caller never gets NaN.
// Randomness comes from the game's shared seeded engine::Random, in the order
// written next to each helper, so seeded runs replay.
//
// Section index:
//   [SECTION] Value mapping
//   [SECTION] Geometry
//   [SECTION] Colour
//   [SECTION] Random choice and containers
//   [SECTION] Formatting and dates
//   [SECTION] Network time
//   [SECTION] Serialization
//   [SECTION] Scene and UI helpers
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Format.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tween.h"
#include "save/SaveDictionary.h"
#include "save/nrbf/Codec.h"
#include "util/IRandom.h"

namespace engine {
class Camera;
class ParticleSystem;
class ScrollRect;
class Texture;
class Material;
}  // namespace engine

// The engine's physics is 3D only; these carry what the 2D helpers read.
struct Rigidbody2D {
    float rotation = 0;  // degrees about the view axis
};
struct CircleCollider2D {
    float radius = 0.5f;
    engine::Vec3 localScale{1};  // the collider's object's local scale
};

// What FindClosest and ReturnRandom accept as entries: object pointers or Refs.
template <class Range>
concept UtilitiesObjectRange = requires(const Range& r) {
    std::begin(r);
    requires std::is_pointer_v<std::remove_cvref_t<decltype(*std::begin(r))>> || requires {
        (*std::begin(r)).Get();
    };
};

// A colour with 8-bit channels, as colours are compared.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

class Utilities {
public:
    Utilities() = delete;

    // A point in time, universal time with 100 ns resolution when formatted.
    using DateTime = std::chrono::system_clock::time_point;

    // The property id of "_MainTex": a stable hash of the name, the same on
    // every run and platform.
    static const int hashMainTex;

    // [SECTION] Value mapping
    // An empty input range (min == max) maps every input to rangeOutputMin.
    // The clamp keeps the result between the two output bounds whichever is
    // larger.
    static float Remap(float inputValue, float rangeInputMin, float rangeInputMax,
                       float rangeOutputMin, float rangeOutputMax, bool clamp);
    // 0 (1 when inverse) for an empty range (min == max).
    static float Normalize(float currentValue, float min, float max, bool inverse, bool clamp);
    static float Denormalize(float currentValue, float max, float min);
    // Halves go to the even neighbour.
    static float RoundToDecimalPlaces(float value, int digits);
    // 0 for zero and NaN.
    static std::int8_t RoundToOne(float data);
    // 0 for an empty array.
    static float GetMin(std::span<const float> values);
    static float PingPongSmooth(float t, float length);
    static int RandomInvert();

    // [SECTION] Geometry
    // FindClosest over components (any type with transform()) or transforms,
    // held as pointers or Refs: the one nearest to the target, the earlier one
    // on a tie; null for an empty collection. Null entries are skipped.
    template <UtilitiesObjectRange Range>
    static auto FindClosest(const Range& objects, engine::Vec3 target);
    template <UtilitiesObjectRange Range>
    static auto FindClosest(const Range& objects, const engine::Component& target) {
        return FindClosest(objects, target.transform().position());
    }
    template <UtilitiesObjectRange Range>
    static auto FindClosest(const Range& objects, const engine::Transform& target) {
        return FindClosest(objects, target.position());
    }
    // The closest point itself; the zero vector for an empty array.
    static engine::Vec3 FindClosest(std::span<const engine::Vec3> points, engine::Vec3 target);
    static engine::Vec3 FindClosest(const std::vector<engine::Vec3>& points, engine::Vec3 target) {
        return FindClosest(std::span<const engine::Vec3>(points), target);
    }

    static float GetAngle(engine::Vec2 direction, float correction);
    static float GetAngle(engine::Vec3 direction, float correction);
    static float GetAngleYPlane(engine::Vec3 direction, float correction);
    static float GetAngleXPlane(engine::Vec3 direction, float correction);
    // In [0, 360).
    static float GetAngleCorrect(engine::Vec2 direction, float correction);
    static float GetAngleCorrect(engine::Vec3 direction, float correction);
    // Turn the body a share (smoothing × 50 × frame delta, at most all) of the
    // shortest way towards the direction's angle.
    static void RotateTowardsDirection(Rigidbody2D& rigidbody2d, engine::Vec2 direction,
                                       float smoothing, float angleCorrection);
    static void RotateTowardsDirectionCorrect(Rigidbody2D& rigidbody2d, engine::Vec2 direction,
                                              float smoothing, float angleCorrection);
    static float FindInWhichSideVectorIs(engine::Vec2 baseVector, engine::Vec2 targetVector);
    static float FindInWhichSideVectorIs(engine::Vec3 baseVector, engine::Vec3 targetVector);
    static engine::Vec2 GetPerpendicular(engine::Vec2 from, engine::Vec2 to, float side);
    static engine::Vec2 DefineRectanglePoint(engine::Vec2 from, engine::Vec2 to, float magnitude,
                                             float fromMargin);
    static engine::Vec2 GetBezierPoint(engine::Vec2 p0, engine::Vec2 p1, engine::Vec2 p2,
                                       engine::Vec2 p3, float t);
    // In (-1, 3); 0 for the zero vector.
    static float GetPseudoAngle(engine::Vec2 position);
    static engine::Vec2 GetRandomPointOnCircle(engine::Vec2 center, float radius, float angle);
    // In the XY plane; the centre's z is kept.
    static engine::Vec3 GetRandomPointOnCircle(engine::Vec3 center, float radius, float angle);
    // Draws the angle, then the distance.
    static engine::Vec3 RandomAround(engine::Vec3 center, float minDist, float maxDist);
    static float GetRadius(const CircleCollider2D& collider);
    // (width, height) of the view rectangle at world z = depth.
    static engine::Vec2 GetCameraPlane(const engine::Camera& camera, float depth);
    static float CameraWidthInWorldSpace(const engine::Camera& camera, float cameraPositionZ);
    static bool FindIfVisibleInMainCamera(const engine::Camera& camera, engine::Vec3 point);
    static engine::Transform& GetRootTransform(engine::Transform& transform);

    // [SECTION] Colour
    // Anything with an engine::Color `color` field (images, sprite renderers)
    // or a colour itself.
    static void ChangeAlpha(engine::Color& color, float targetAlpha) { color.a = targetAlpha; }
    static void ChangeAlpha(engine::Color& color, float targetAlpha, float t);
    template <class Graphic>
    requires std::same_as<std::remove_cvref_t<decltype(std::declval<Graphic&>().color)>,
                          engine::Color>
    static void ChangeAlpha(Graphic& graphic, float targetAlpha) {
        ChangeAlpha(graphic.color, targetAlpha);
    }
    template <class Graphic>
    requires std::same_as<std::remove_cvref_t<decltype(std::declval<Graphic&>().color)>,
                          engine::Color>
    static void ChangeAlpha(Graphic& graphic, float targetAlpha, float t) {
        ChangeAlpha(graphic.color, targetAlpha, t);
    }
    // Channels clamped to [0, 1], then rounded to the nearest of 0..255.
    static Color32 ToColor32(const engine::Color& color);
    static bool IsColorsEqual(Color32 a, Color32 b) { return a == b; }
    static bool IsColorsEqual(const engine::Color& a, const engine::Color& b) {
        return IsColorsEqual(ToColor32(a), ToColor32(b));
    }
    // Each channel differs by less than `approx`.
    static bool IsColorsApproximatelyEqual(Color32 a, Color32 b, std::uint8_t approx);
    static bool IsColorsApproximatelyEqual(const engine::Color& a, const engine::Color& b,
                                           std::uint8_t approx) {
        return IsColorsApproximatelyEqual(ToColor32(a), ToColor32(b), approx);
    }

    // [SECTION] Random choice and containers
    // Weighted choice over IRandom entries held by pointer: null for an empty
    // list; the last entry when rounding leaves the draw unclaimed. Draws one
    // value from the shared Random.
    template <UtilitiesObjectRange Range>
    static auto ReturnRandom(const Range& items);
    // A uniform value in [0, 1) from the shared Random.
    static float RandomBelowOne();

    template <class Range>
    static bool ContainsDuplicates(const Range& list) {
        for (auto i = std::begin(list); i != std::end(list); ++i)
            for (auto j = std::next(i); j != std::end(list); ++j)
                if (*i == *j) return true;
        return false;
    }
    template <class Map>
    static std::vector<int> Keys(const Map& dictionary) {
        std::vector<int> out;
        for (const auto& [key, value] : dictionary) out.push_back(key);
        return out;
    }
    template <class Map>
    static auto Values(const Map& dictionary) {
        std::vector<std::remove_cvref_t<decltype(std::begin(dictionary)->second)>> out;
        for (const auto& [key, value] : dictionary) out.push_back(value);
        return out;
    }
    // Every entry of every dictionary in order; a later key overwrites.
    template <class Map>
    static Map Merge(std::span<const Map> dictionaries) {
        Map out;
        for (const Map& d : dictionaries)
            for (const auto& [key, value] : d) out.insert_or_assign(key, value);
        return out;
    }
    template <class Map>
    static Map Merge(const std::vector<Map>& dictionaries) {
        return Merge(std::span<const Map>(dictionaries));
    }
    template <class Map, class... More>
    requires(std::same_as<Map, More>&&...) static Map Merge(const Map& first, const More&... more) {
        Map out;
        for (const Map* d : {&first, &more...})
            for (const auto& [key, value] : *d) out.insert_or_assign(key, value);
        return out;
    }
    // Each element's text followed by the separator (a new line when it is
    // null or empty), the last one too.
    template <class Range>
    static std::string ListToString(const Range& list, std::string_view separator);
    template <class Range>
    static std::string ListToString(const Range& list, const char* separator) {
        return ListToString(list, std::string_view(separator ? separator : ""));
    }

    // [SECTION] Formatting and dates
    // Negative times read as "-" and the text of their absolute value.
    static std::string SecondsIntToTimeString(int secs);
    // In integer arithmetic, so no digit is lost to rounding; thousands of
    // trillions stay in "t" ("1000t").
    static std::string GetTranslatedValueWithAbreviation(std::uint64_t value);
    // "2026-12-22T23:05:00.1234567Z": the round-trip form, always universal time.
    static std::string InvariantStringFromDateTime(DateTime dateTime);
    // Reads that form back ("Z", a "+hh:mm" offset or no zone, the latter read
    // as universal time). No value for an empty text; a text of another form
    // is logged and gives no value.
    static std::optional<DateTime> DateTimeFromInvariantString(std::string_view text);
    static std::optional<DateTime> DateTimeFromInvariantString(const char* text) {
        return text ? DateTimeFromInvariantString(std::string_view(text)) : std::nullopt;
    }
    // A "date" header, "Tue, 22 Dec 2026 23:05:00 GMT", read exactly; the day
    // name must match the date. No value when it does not.
    static std::optional<DateTime> ParseHttpDate(std::string_view text);

    // [SECTION] Network time
    // The time server is a setting: the URL given, or else the environment
    // variable FORGEFALL_TIME_URL; https://, or plain http:// to loopback only.
    // The request is a HEAD that takes at most kNetworkConnectTimeoutMs to
    // connect and kNetworkTimeoutMs in all; the "date" header (any case, at
    // most 64 bytes, an IMF-fixdate) is the time. A failure (no server set,
    // no answer, an HTTP error status, a missing or malformed date) gives the
    // local clock's time, or false and the default DateTime from the Try
    // forms; the first failure of a streak is one warning. Errors never leave
    // these helpers. The plain forms block: call them off the main thread.
    static DateTime GetDateTimeFromGoogle();
    static DateTime GetDateTimeFromGoogle(std::string_view url);
    static bool TryToGetDateTimeFromGoogle(DateTime& datetime);
    static bool TryToGetDateTimeFromGoogle(std::string_view url, DateTime& datetime);
    // The same on a thread of their own, so a frame can poll the future
    // (wait_for zero) and never waits on the network.
    static std::future<DateTime> GetDateTimeFromGoogleAsync();
    static std::future<std::pair<bool, DateTime>> TryToGetDateTimeFromGoogleAsync();
    static constexpr long kNetworkConnectTimeoutMs = 3000;
    // How long one request may take in all.
    static constexpr long kNetworkTimeoutMs = 5000;

    // [SECTION] Serialization
    // Bytes become values only through the save file's codec: the one object
    // graph it knows (a dictionary of string keys and plain values) in the
    // binary remoting format, decoded under its limits on records, string
    // lengths and nesting. There is no general object-graph reader: a type
    // named in the bytes is never loaded or built. Malformed bytes raise the
    // codec's DecodeError (offset and record) to the caller.
    static std::vector<std::uint8_t> ObjectToByteArray(
        const Brindlex::StowVault::SaveDictionary& obj);
    static Brindlex::StowVault::SaveDictionary ByteArrayToObject(
        std::span<const std::uint8_t> bytes,
        const Brindlex::StowVault::nrbf::DecodeLimits& limits = {});

    // [SECTION] Scene and UI helpers
    // Scroll snapping moves the content's anchored position so that `target`
    // lines up with the scroll view's origin: content position minus target
    // position, both in the scroll view's local space. Each form first kills
    // a running snap of that view (its tweens have the view as id), changes
    // only its own axes and clamps them into the range the content can
    // scroll (an axis whose content fits the view does not move). The
    // animated forms tween that axis over `duration` on unscaled time and
    // stop when the view's normalized position leaves [0, 1].
    static void SnapNow(engine::ScrollRect& scrollView, const engine::Transform& target);
    static void SnapVerticallyNow(engine::ScrollRect& scrollView, const engine::Transform& target);
    static void SnapHorizontallyNow(engine::ScrollRect& scrollView,
                                    const engine::Transform& target);
    static engine::Sequence SnapVerticallyAnimated(engine::ScrollRect& scrollView,
                                                   const engine::Transform& target, float duration,
                                                   engine::Ease easing);
    static engine::Sequence SnapHorizontallyAnimated(engine::ScrollRect& scrollView,
                                                     const engine::Transform& target,
                                                     float duration, engine::Ease easing);
    // Where a snap to `target` puts the content (both axes, clamped).
    static engine::Vec2 SnapPosition(engine::ScrollRect& scrollView,
                                     const engine::Transform& target);
    // Every shared material slot of the renderer becomes `material`.
    template <class MeshRenderer, class Material>
    static void SetMaterial(MeshRenderer& meshRenderer, Material* material) {
        for (auto& slot : meshRenderer.sharedMaterials) slot = material;
    }
    // Moves the system to the point, then plays it.
    static void Play(engine::ParticleSystem& particleSystem, engine::Vec3 worldPosition);
    // One full-target quad into `dest` with `source` as the effect's
    // "_MainTex", through pass `passNr` of the renderer's blit (GlBlit.h);
    // false, dest untouched, without a GL context or for an unknown pass.
    static bool CustomGraphicsBlit(const engine::Texture& source, engine::Texture& dest,
                                   const engine::Material& fxMaterial, int passNr);

private:
    template <class P>
    static auto* Pointer(const P& p) {
        if constexpr (std::is_pointer_v<P>)
            return p;
        else
            return p.Get();
    }
    template <class T>
    static engine::Vec3 PositionOf(const T& object) {
        if constexpr (std::is_base_of_v<engine::Transform, T>)
            return object.position();
        else
            return object.transform().position();
    }
    template <class T>
    static std::string TextOf(const T& value) {
        if constexpr (requires { engine::ToString(value); }) {
            return engine::ToString(value);
        } else {
            std::ostringstream out;
            out << value;
            return out.str();
        }
    }
    static std::optional<DateTime> FetchDate(std::string_view url, bool logSteps);
};

template <UtilitiesObjectRange Range>
auto Utilities::FindClosest(const Range& objects, engine::Vec3 target) {
    using Ptr = decltype(Pointer(*std::begin(objects)));
    Ptr best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const auto& entry : objects) {
        Ptr object = Pointer(entry);
        if (!object) continue;
        engine::Vec3 d = PositionOf(*object) - target;
        float distance = glm::dot(d, d);
        // Strictly smaller keeps the earlier one on a tie; the first live one
        // wins even at an infinite distance.
        if (!best || distance < bestDistance) {
            best = object;
            bestDistance = distance;
        }
    }
    return best;
}

template <UtilitiesObjectRange Range>
auto Utilities::ReturnRandom(const Range& items) {
    using Ptr = decltype(Pointer(*std::begin(items)));
    static_assert(std::is_convertible_v<Ptr, const IRandom*>,
                  "ReturnRandom chooses among IRandom entries");
    Ptr last = nullptr;
    float sum = 0;
    for (const auto& entry : items)
        if (Ptr item = Pointer(entry)) {
            sum += item->Probability();
            last = item;
        }
    if (!last) return last;
    float r = sum * RandomBelowOne();
    for (const auto& entry : items) {
        Ptr item = Pointer(entry);
        if (!item) continue;
        float weight = item->Probability();
        if (weight > r) return item;
        r -= weight;
    }
    return last;
}

template <class Range>
std::string Utilities::ListToString(const Range& list, std::string_view separator) {
    if (separator.empty()) separator = "\n";
    std::string out;
    for (const auto& element : list) {
        out += TextOf(element);
        out += separator;
    }
    return out;
}
