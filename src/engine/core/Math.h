// Math types and the conventions of the engine's world.
//
// The world is left-handed with +y up and +z forward, and Euler angles are in
// degrees applied z, then x, then y (roll, pitch, yaw). The game's documents
// were written against those conventions, so positions and angles in data and
// code read the same as there. The renderer converts to GL's clip space.
#pragma once

#include <algorithm>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// An RGBA colour with components in [0, 1] (HDR values above 1 are allowed).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Vec4 ToVec4() const { return {r, g, b, a}; }
    static constexpr Color FromVec4(Vec4 v) { return {v.x, v.y, v.z, v.w}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;
    static Color Lerp(const Color& a, const Color& b, float t);
    static Color FromHex(unsigned rgba);  // 0xRRGGBBAA
};

// A half-line; direction is normalised by whoever builds it.
struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The plane of points p with dot(normal, p) + distance == 0.
struct Plane {
    Vec3 normal{0, 1, 0};
    float distance = 0;
    Plane() = default;
    Plane(Vec3 inNormal, Vec3 inPoint);
    // Distance along the ray to the plane. False when the ray is parallel to
    // it (enter 0) or points away from it (enter is then the negative distance).
    bool Raycast(const Ray& ray, float& enter) const;
    float GetDistanceToPoint(Vec3 p) const { return glm::dot(normal, p) + distance; }
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat Euler(Vec3 degrees);
// Euler angles in degrees (each in [0, 360)) of a rotation; inverse of Euler.
Vec3 ToEuler(const Quat& q);
// Rotation that looks along forward with the given up (left-handed).
Quat LookRotation(Vec3 forward, Vec3 up = kUp);

float Clamp01(float v);
float Lerp(float a, float b, float t);          // t clamped to [0, 1]
float LerpUnclamped(float a, float b, float t);
float InverseLerp(float a, float b, float v);   // 0 when a == b
// Shortest signed difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float from, float to);
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);
namespace detail {
// Whether a smoothing step went past the target: for a number, the step ends
// on the far side of (or on) the target from where it began; for a vector, it
// ends beyond the target along the way it went.
inline bool Overshot(float toTarget, float pastTarget) { return (toTarget > 0) == (pastTarget > 0); }
template <int N, class T, glm::qualifier Q>
bool Overshot(const glm::vec<N, T, Q>& toTarget, const glm::vec<N, T, Q>& pastTarget) {
    return glm::dot(toTarget, pastTarget) > 0;
}
}  // namespace detail

// Critically damped smoothing as game engines use it for cameras, for numbers
// and vectors alike; it never overshoots the target (it lands there and stops).
template <class V>
V SmoothDamp(V current, V target, V& velocity, float smoothTime, float deltaTime) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const V change = current - target;
    const V temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    V output = target + (change + temp) * decay;
    if (detail::Overshot(target - current, output - target)) {
        output = target;
        velocity = V(0);
    }
    return output;
}

// Translation, rotation and scale into one matrix (scale first).
Mat4 TRS(Vec3 position, const Quat& rotation, Vec3 scale);

}  // namespace math
}  // namespace engine
