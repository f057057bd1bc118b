/*
 * Colour, angle, rotation, easing and plane arithmetic. Angles come in and go out in degrees and
 * are radians only around the trigonometry. Euler and ToEuler depend on the same product order, so
 * they must change together.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Color Color::FromHex(unsigned rgba) {
    auto c = [&](int shift) { return static_cast<float>((rgba >> shift) & 0xFFu) / 255.0f; };
    return {c(24), c(16), c(8), c(0)};
}

namespace math {

Quat Euler(Vec3 d) {
    Vec3 r = d * kDeg2Rad;
    Quat qx = glm::angleAxis(r.x, Vec3{1, 0, 0});
    Quat qy = glm::angleAxis(r.y, Vec3{0, 1, 0});
    Quat qz = glm::angleAxis(r.z, Vec3{0, 0, 1});
    return qy * qx * qz;
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself; snapping to 0 keeps the result below
    // 360.
    if (a >= 360.0f - 1e-4f) a = 0;
    return a;
}

Vec3 ToEuler(const Quat& q) {
    // Matrix of R = Ry * Rx * Rz; m[col][row] in glm.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float sx = -m[2][1];  // row 1, col 2
    // Rounding can push the sine just past 1, where asin gives NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = 90 or -90 the atan2 inputs below shrink to zero and only a mix of y and z is
    // defined: (90, 50, 20) comes back as (90, 30, 0).
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold z into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    if (glm::length(forward) < 1e-6f) return Quat{1, 0, 0, 0};
    Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    // An up parallel to forward gives a zero cross product, so +z stands in for it; if forward
    // lies along z too, +x becomes the right axis.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3{0, 0, 1}, f);
    if (glm::length(r) < 1e-6f) r = Vec3{1, 0, 0};
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }

float DeltaAngle(float from, float to) {
    // fmod keeps the sign: from 350 to 10 gives -340, which the last step turns into 20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float len = glm::length(d);
    // The zero test matters when maxDelta is negative, as the division below would then be 0 / 0.
    if (len <= maxDelta || len == 0) return target;
    return current + d / len * maxDelta;
}

Mat4 TRS(Vec3 position, const Quat& rotation, Vec3 scale) {
    Mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns equals rotation * scale, so scale acts along the object's own axes.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1);
    return m;
}

}  // namespace math
Plane::Plane(Vec3 inNormal, Vec3 inPoint) : normal(glm::normalize(inNormal)), distance(-glm::dot(normal, inPoint)) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = glm::dot(ray.direction, normal);
    // Solves dot(normal, origin + t * direction) + distance = 0 for t. From height 5 straight down
    // to the floor, -5 / -1 gives 5.
    const float dist = -glm::dot(ray.origin, normal) - distance;
    if (std::abs(along) < 1e-6f) {
        enter = 0;
        return false;
    }
    enter = dist / along;
    return enter > 0;
}

}  // namespace engine
