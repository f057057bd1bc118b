/*
 * Turns plain inputs into results for game code: mapped numbers, angles and points, colour bytes,
 * time and date texts, and scroll positions. Most helpers depend on their arguments alone; the
 * exceptions read the engine clock, draw from the shared random generator or act on the scene
 * object passed in. Steps that several helpers need sit in unnamed namespaces ahead of their
 * users. Both date parsers read numbers through Digits and build the time through Compose. Scroll
 * snaps go from SnapOffset through ClampSnap to SnapPosition, and the immediate and animated forms
 * then apply the axes they were asked for.
 */
#include "util/Utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/GlBlit.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

using engine::Vec2;
using engine::Vec3;

namespace {

// The constants the helpers are written with, so results match them exactly.
constexpr float kRad2Deg = 57.29578f;
constexpr float kDeg2Rad = 0.017453292f;

// 32-bit FNV-1a: each byte is mixed in with xor before the multiplication, and the unsigned
// product wraps by design. The result may be negative once cast to int.
int Fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        // The cast to an unsigned byte gives the same hash whether the platform's char is signed
        // or not.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

// Sorted bounds, so a reversed range clamps too (std::clamp needs lo <= hi).
float ClampBetween(float v, float a, float b) {
    return std::clamp(v, std::min(a, b), std::max(a, b));
}

// Scaled to `max` only when longer; a zero vector stays zero.
Vec2 ClampMagnitude(Vec2 v, float max) {
    float length = glm::length(v);
    return length > max && length > 0 ? v * (max / length) : v;
}

// Wraps an angle in degrees into [0, 360).
float WrapCeil(float a) {
    // Taking away the ceiling leaves a value in (-360, 0], so one added turn is enough: 370
    // becomes -350 and then 10, while 360 becomes 0 and stays there.
    a -= std::ceil(a / 360.0f) * 360.0f;
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;  // -tiny + 360 rounds up to 360 in float
    return a;
}

// The body's rotation is changed by a relative step and is not wrapped, so it may grow past 360 or
// fall below 0 over many turns. The wrapped difference keeps that harmless.
void RotateTowardsAngle(Rigidbody2D& body, float targetAngle, float smoothing) {
    float delta = targetAngle - body.rotation;
    // Wraps the difference into one positive turn before the shorter way is chosen. From 350 to 10
    // the difference is -340, which becomes 20; from 10 to 350 it is 340, which becomes -20 below.
    // Exactly 180 stays positive.
    delta -= std::floor(delta / 360.0f) * 360.0f;
    delta = std::clamp(delta, 0.0f, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    // At a frame delta of 0.02 the factor 50 cancels out, so smoothing is then the share turned
    // per frame. The clamp to one prevents a long frame from overshooting the target.
    body.rotation += engine::math::Clamp01(smoothing * 50.0f * engine::Time::deltaTime()) * delta;
}

// "D2": at least two digits, the sign in front.
std::string D2(long long v) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

// Holds up to e = 19 in 64 bits; the callers here ask for at most 12.
std::uint64_t Pow10(int e) {
    std::uint64_t p = 1;
    for (int i = 0; i < e; ++i) p *= 10;
    return p;
}

}  // namespace

// Set by an ordinary function call during static initialization, so the initializer of a static in
// another source file cannot count on it being ready.
const int Utilities::hashMainTex = Fnv1a("_MainTex");

// [SECTION] Value mapping

float Utilities::Remap(float inputValue, float rangeInputMin, float rangeInputMax,
                       float rangeOutputMin, float rangeOutputMax, bool clamp) {
    // Without the clamp, inputs outside the range extrapolate: 15 from 0..10 onto 100..200 gives
    // 250. With it the result is 200.
    float inputRange = rangeInputMax - rangeInputMin;
    float result = inputRange != 0 ? (inputValue - rangeInputMin) / inputRange *
                                             (rangeOutputMax - rangeOutputMin) +
                                         rangeOutputMin
                                   : rangeOutputMin;
    return clamp ? ClampBetween(result, rangeOutputMin, rangeOutputMax) : result;
}

// Clamping happens on the input, before the division. A reversed range works too: 2.5 with min 10
// and max 0 gives 0.75. Unclamped values may leave [0, 1], and the inverse then does as well.
float Utilities::Normalize(float currentValue, float min, float max, bool inverse, bool clamp) {
    if (clamp) currentValue = ClampBetween(currentValue, min, max);
    float range = max - min;
    float n = range != 0 ? (currentValue - min) / range : 0.0f;
    return inverse ? 1.0f - n : n;
}

// Undoes a plain Normalize, but takes max before min, the other way round from that method. With
// 0.25, max 20 and min 10 the result is 12.5.
float Utilities::Denormalize(float currentValue, float max, float min) {
    return (max - min) * currentValue + min;
}

float Utilities::RoundToDecimalPlaces(float value, int digits) {
    double scale = std::pow(10.0, digits);
    double x = static_cast<double>(value) * scale;
    // A NaN or infinite input, a scale that overflows the product and a scale that underflows to
    // zero all return the value unchanged, before the division by scale below.
    if (!std::isfinite(x) || scale == 0) return value;
    double lower = std::floor(x);
    double fraction = x - lower;
    double rounded = fraction > 0.5               ? lower + 1
                     : fraction < 0.5             ? lower
                     : std::fmod(lower, 2.0) == 0 ? lower
                                                  : lower + 1;
    return static_cast<float>(rounded / scale);
}

// Gives the sign of the value rather than a rounded number: 0.2 gives 1 and -7 gives -1.
std::int8_t Utilities::RoundToOne(float data) {
    return data > 0 ? 1 : data < 0 ? -1 : 0;
}

float Utilities::GetMin(std::span<const float> values) {
    if (values.empty()) return 0;
    return *std::min_element(values.begin(), values.end());
}

// Swings between (length - 1) / 2 and (length + 1) / 2, so a length of 1 covers 0 to 1. Here t is
// the speed of the swing and not a moment in time; changing it midway makes the result jump,
// because it multiplies the whole elapsed time.
float Utilities::PingPongSmooth(float t, float length) {
    return (std::sin(engine::Time::time() * t) + length) * 0.5f;
}

// Takes one draw from the shared generator, which counts towards the order of seeded runs.
int Utilities::RandomInvert() {
    return engine::Random::Value() < 0.5f ? -1 : 1;
}

// [SECTION] Geometry

Vec3 Utilities::FindClosest(std::span<const Vec3> points, Vec3 target) {
    if (points.empty()) return Vec3(0);
    // The first point is the fallback when no distance compares below infinity, as with NaN
    // coordinates.
    const Vec3* best = &points.front();
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const Vec3& p : points) {
        Vec3 d = p - target;
        // Squared distances rank the points the same way as real ones and save the square root.
        float distance = glm::dot(d, d);
        if (distance < bestDistance) {
            best = &p;
            bestDistance = distance;
        }
    }
    return *best;
}

// Counter-clockwise from +x, in degrees: (0, 1) gives 90. The correction is added after atan2 and
// the sum is not wrapped, so (-1, 0) with a correction of 90 gives 270.
float Utilities::GetAngle(Vec2 direction, float correction) {
    return std::atan2(direction.y, direction.x) * kRad2Deg + correction;
}
float Utilities::GetAngle(Vec3 direction, float correction) {
    return GetAngle(Vec2(direction), correction);
}
// Measured from +x towards +z with y ignored, so (0, 0, 1) gives 90.
float Utilities::GetAngleYPlane(Vec3 direction, float correction) {
    return std::atan2(direction.z, direction.x) * kRad2Deg + correction;
}
// Measured from +z towards +y with x ignored, so (0, 1, 0) gives 90.
float Utilities::GetAngleXPlane(Vec3 direction, float correction) {
    return std::atan2(direction.y, direction.z) * kRad2Deg + correction;
}

// Lies half a turn away from GetAngle for the same arguments, besides being wrapped: (1, 0) gives
// 180 and (-1, 0) gives 0.
float Utilities::GetAngleCorrect(Vec2 direction, float correction) {
    return WrapCeil(std::atan2(direction.y, direction.x) * kRad2Deg + 180.0f + correction);
}
float Utilities::GetAngleCorrect(Vec3 direction, float correction) {
    return GetAngleCorrect(Vec2(direction), correction);
}

void Utilities::RotateTowardsDirection(Rigidbody2D& rigidbody2d, Vec2 direction, float smoothing,
                                       float angleCorrection) {
    RotateTowardsAngle(
        rigidbody2d, std::atan2(direction.y, direction.x) * kRad2Deg + angleCorrection, smoothing);
}

// Because GetAngleCorrect adds half a turn, this heads for the angle opposite to the one
// RotateTowardsDirection takes with the same arguments. The two are not interchangeable without
// changing the correction by 180.
void Utilities::RotateTowardsDirectionCorrect(Rigidbody2D& rigidbody2d, Vec2 direction,
                                              float smoothing, float angleCorrection) {
    RotateTowardsAngle(rigidbody2d, GetAngleCorrect(direction, angleCorrection), smoothing);
}

// The negated 2D cross product: positive when the target lies clockwise of the base, negative when
// counter-clockwise, zero when they are parallel or opposite. Base (0, 1) with target (1, 0) gives
// 1. The size grows with both lengths, so compare the sign unless the inputs are normalized.
float Utilities::FindInWhichSideVectorIs(Vec2 baseVector, Vec2 targetVector) {
    return baseVector.y * targetVector.x - baseVector.x * targetVector.y;
}
// The same test on the XZ plane, with z in the role of y; height is ignored.
float Utilities::FindInWhichSideVectorIs(Vec3 baseVector, Vec3 targetVector) {
    return baseVector.z * targetVector.x - baseVector.x * targetVector.z;
}

// Turns the vector from `from` to `to` a quarter counter-clockwise and scales it by side; a
// negative side gives the clockwise one. From (0, 0) to (3, 0) with side 1 the result is (0, 3).
// It is an offset, not a point.
Vec2 Utilities::GetPerpendicular(Vec2 from, Vec2 to, float side) {
    return {(from.y - to.y) * side, -(from.x - to.x) * side};
}

// Goes along the line by fromMargin, then sideways by magnitude. From (0, 0) to (10, 0) with
// magnitude 2 and margin 3 the result is (3, 2). Positive amounts are capped at the distance
// between the points, so a margin of 15 stops at `to`.
Vec2 Utilities::DefineRectanglePoint(Vec2 from, Vec2 to, float magnitude, float fromMargin) {
    Vec2 along = ClampMagnitude(to - from, fromMargin);
    Vec2 across = ClampMagnitude(Vec2(from.y - to.y, -(from.x - to.x)), magnitude);
    return from + along + across;
}

// Cubic curve in Bernstein form: t = 0 gives p0 and t = 1 gives p3, while p1 and p2 only pull on
// the curve. t is not clamped, so values outside [0, 1] run past the ends.
Vec2 Utilities::GetBezierPoint(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
    float u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Orders directions as the true angle would, without trigonometry: (1, 0) gives 0, (0, 1) gives 1,
// (-1, 0) gives 2 and (0, -1) gives -1. The jump lies at straight down, so use it for sorting and
// not as an angle.
float Utilities::GetPseudoAngle(Vec2 position) {
    float sum = std::abs(position.x) + std::abs(position.y);
    if (sum == 0) return 0;
    float p = position.y / sum;
    return position.x < 0 ? 2 - p : p;
}

// Draws nothing itself: the caller supplies the angle, in degrees counter-clockwise from +x.
Vec2 Utilities::GetRandomPointOnCircle(Vec2 center, float radius, float angle) {
    return center + Vec2(std::cos(angle * kDeg2Rad), std::sin(angle * kDeg2Rad)) * radius;
}
Vec3 Utilities::GetRandomPointOnCircle(Vec3 center, float radius, float angle) {
    return Vec3(GetRandomPointOnCircle(Vec2(center), radius, angle), center.z);
}

Vec3 Utilities::RandomAround(Vec3 center, float minDist, float maxDist) {
    // Separate statements fix the order of the two draws. Inside one expression the order could be
    // left to the compiler, and seeded runs would differ.
    float angle = RandomBelowOne() * 360.0f;
    float distance = engine::Random::Range(minDist, maxDist);
    return center + engine::math::Euler({0, 0, angle}) * engine::math::kUp * distance;
}

// Scales by the local z alone, so stretching the object in x or y does not change the result.
float Utilities::GetRadius(const CircleCollider2D& collider) {
    return collider.radius * collider.localScale.z;
}

Vec2 Utilities::GetCameraPlane(const engine::Camera& camera, float depth) {
    // The distance is taken along world z, which suits a camera looking along that axis. A field
    // of view of 60 degrees at distance 10 gives a height of about 11.55.
    float height = 2.0f * std::abs(camera.transform().position().z - depth) *
                   std::tan(camera.verticalFieldOfView() * 0.5f * kDeg2Rad);
    return {camera.aspect() * height, height};
}

// Measures world x between the left and right viewport edges at one depth. The argument is used as
// a distance whatever its sign, so a camera's own z gives the width at the plane z = 0.
float Utilities::CameraWidthInWorldSpace(const engine::Camera& camera, float cameraPositionZ) {
    float depth = std::abs(cameraPositionZ);
    return camera.ViewportToWorldPoint({1, 1, depth}).x -
           camera.ViewportToWorldPoint({0, 0, depth}).x;
}

// Points on the edges count as visible. The z test rejects points behind the camera, whose
// projected x and y could still fall inside the range.
bool Utilities::FindIfVisibleInMainCamera(const engine::Camera& camera, Vec3 point) {
    Vec3 v = camera.WorldToViewportPoint(point);
    return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1 && v.z >= 0;
}

// An object without a parent is its own root.
engine::Transform& Utilities::GetRootTransform(engine::Transform& transform) {
    engine::Transform* t = &transform;
    while (t->parent()) t = t->parent();
    return *t;
}

// [SECTION] Colour

void Utilities::ChangeAlpha(engine::Color& color, float targetAlpha, float t) {
    // Moves the alpha a share of the remaining way: from 1 towards 0 with t = 0.25 gives 0.75.
    // Repeated calls with a small t slow down as they near the target.
    color.a += engine::math::Clamp01(t) * (targetAlpha - color.a);
}

Color32 Utilities::ToColor32(const engine::Color& color) {
    auto channel = [](float c) {
        // NaN has to be caught first: it would pass through the clamp, and rounding it to an
        // integer has no defined result.
        if (std::isnan(c)) return std::uint8_t{0};
        return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
    };
    return {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
}

bool Utilities::IsColorsApproximatelyEqual(Color32 a, Color32 b, std::uint8_t approx) {
    auto near = [approx](std::uint8_t p, std::uint8_t q) {
        // Widened to int so the difference can be negative. The comparison is strict, so an approx
        // of 0 rejects even identical colours and 1 demands an exact match.
        return std::abs(int(p) - int(q)) < int(approx);
    };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

// [SECTION] Random choice and containers

float Utilities::RandomBelowOne() {
    // The top 24 bits: every value exact in a float and 1 never reached.
    return static_cast<float>(engine::Random::NextU32() >> 8) * (1.0f / 16777216.0f);
}

// [SECTION] Formatting and dates

namespace {
// In long long so that -INT_MIN's digits fit.
std::string TimeText(long long s) {
    if (s < 0) return "-" + TimeText(-s);
    // Hours appear from 3600 seconds on and have no upper limit: 125 reads 02:05, 3725 reads
    // 01:02:05 and 360000 reads 100:00:00.
    if (s >= 3600) return D2(s / 3600) + ":" + D2(s % 3600 / 60) + ":" + D2(s % 60);
    return D2(s / 60) + ":" + D2(s % 60);
}
}  // namespace

std::string Utilities::SecondsIntToTimeString(int secs) {
    return TimeText(secs);
}

std::string Utilities::GetTranslatedValueWithAbreviation(std::uint64_t value) {
    int n = 0;
    for (std::uint64_t v = value; v != 0; v /= 10) ++n;
    // Picks the largest multiple of three below the digit count: four to six digits give 3, seven
    // give 6. Zero has no digits and yields -3, which the check for small values below also
    // covers.
    int e = std::min(n % 3 == 0 ? n - 3 : n - n % 3, 12);
    const char* suffix = e == 3 ? "k" : e == 6 ? "m" : e == 9 ? "b" : e == 12 ? "t" : "";
    // Up to three digits the quotient is the value itself, a whole number.
    if (e <= 0) return std::to_string(value) + suffix;
    // Truncation on the integer digits, so 1230 reads 1.23 and not the 1.22
    // that a binary 1.23 times 100 would floor to.
    std::uint64_t whole = value / Pow10(e);
    // Keeps up to three significant digits: 12345 has the whole part 12 and one decimal, so it
    // reads 12.3k.
    int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
    std::string text = std::to_string(whole);
    if (decimals > 0) {
        std::uint64_t fraction = value / Pow10(e - decimals) % Pow10(decimals);
        std::string digits = std::to_string(fraction);
        // Restores leading zeros lost in the number: 1050 leaves the fraction 5, which must read
        // 1.05k and not 1.5k. The fraction has at most `decimals` digits, so the subtraction
        // cannot wrap.
        digits.insert(0, static_cast<std::size_t>(decimals) - digits.size(), '0');
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        // A fraction of zeros alone has been stripped to nothing, so 2000 reads 2k without a
        // point.
        if (!digits.empty()) text += "." + digits;
    }
    return text + suffix;
}

std::string Utilities::InvariantStringFromDateTime(DateTime dateTime) {
    using namespace std::chrono;
    // Floor, unlike a plain cast, rounds down for times before 1970 too, so the time of day below
    // is never negative.
    auto day = floor<days>(dateTime);
    year_month_day ymd{day};
    auto sinceMidnight = duration_cast<nanoseconds>(dateTime - day);
    hh_mm_ss<nanoseconds> hms{sinceMidnight};
    long long ticks = hms.subseconds().count() / 100;  // 100 ns units
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02lld.%07lldZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), static_cast<long long>(hms.seconds().count()), ticks);
    return buffer;
}

namespace {

// Reads `count` decimal digits at `pos`; false if any is not a digit.
bool Digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    // Checked before any access, so a caller may ask for a field past the end. On failure `out`
    // may hold a partial number and must not be read.
    if (pos + count > text.size()) return false;
    out = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

std::optional<Utilities::DateTime> Compose(int y, int mo, int d, int h, int mi, int s,
                                           long long ticks) {
    using namespace std::chrono;
    year_month_day ymd{year(y), month(unsigned(mo)), day(unsigned(d))};
    // The calendar check rejects dates such as 30 February. The lower bounds need no test because
    // Digits accepts no sign; a leap second written as 60 is refused.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    auto tp = sys_days(ymd) + hours(h) + minutes(mi) + seconds(s) + nanoseconds(ticks * 100);
    return time_point_cast<Utilities::DateTime::duration>(tp);
}

std::optional<Utilities::DateTime> ParseRoundTrip(std::string_view t) {
    // yyyy-MM-ddTHH:mm:ss.fffffff then "", "Z" or "+hh:mm" / "-hh:mm".
    int y, mo, d, h, mi, s, fHigh, fLow;
    // The length test must come first: the short-circuit keeps the fixed positions after it inside
    // the text.
    if (t.size() < 27 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != '.')
        return std::nullopt;
    if (!Digits(t, 0, 4, y) || !Digits(t, 5, 2, mo) || !Digits(t, 8, 2, d) ||
        !Digits(t, 11, 2, h) || !Digits(t, 14, 2, mi) || !Digits(t, 17, 2, s) ||
        !Digits(t, 20, 4, fHigh) || !Digits(t, 24, 3, fLow))
        return std::nullopt;
    // The seven fraction digits arrive in two groups and are joined into 100 ns units: 1234 and
    // 567 make 1234567.
    auto tp = Compose(y, mo, d, h, mi, s, fHigh * 1000LL + fLow);
    if (!tp) return std::nullopt;
    std::string_view zone = t.substr(27);
    if (zone.empty() || zone == "Z") return tp;
    int oh, om;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
        !Digits(zone, 1, 2, oh) || !Digits(zone, 4, 2, om) || oh > 14 || om > 59)
        return std::nullopt;
    auto offset = std::chrono::hours(oh) + std::chrono::minutes(om);
    // The text shows local time, which is universal time plus the offset, so the offset is taken
    // off again: 12:00 at +02:00 is 10:00.
    return zone[0] == '+' ? *tp - offset : *tp + offset;
}

}  // namespace

std::optional<Utilities::DateTime> Utilities::DateTimeFromInvariantString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    auto parsed = ParseRoundTrip(text);
    if (!parsed) engine::Log::Warning("util", "Not a round-trip date and time: \"{0}\"", text);
    return parsed;
}

std::optional<Utilities::DateTime> Utilities::ParseHttpDate(std::string_view t) {
    // ddd, dd MMM yyyy HH:mm:ss 'GMT'
    static constexpr std::string_view kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Every field has a fixed place in the 29 characters, so the length is tested before anything
    // is indexed. Names are matched with their exact capitals.
    if (t.size() != 29 || t.substr(3, 2) != ", " || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' ||
        t[19] != ':' || t[22] != ':' || t.substr(25) != " GMT")
        return std::nullopt;
    int d, y, h, mi, s;
    if (!Digits(t, 5, 2, d) || !Digits(t, 12, 4, y) || !Digits(t, 17, 2, h) ||
        !Digits(t, 20, 2, mi) || !Digits(t, 23, 2, s))
        return std::nullopt;
    auto month = std::find(std::begin(kMonths), std::end(kMonths), t.substr(8, 3));
    auto weekday = std::find(std::begin(kDays), std::end(kDays), t.substr(0, 3));
    if (month == std::end(kMonths) || weekday == std::end(kDays)) return std::nullopt;
    auto tp = Compose(y, int(month - std::begin(kMonths)) + 1, d, h, mi, s, 0);
    if (!tp) return std::nullopt;
    // The weekday encoding counts from Sunday as 0, which is why the day table starts there.
    // Reordering that table would break this comparison.
    std::chrono::weekday actual{std::chrono::floor<std::chrono::days>(*tp)};
    if (actual.c_encoding() != unsigned(weekday - std::begin(kDays))) return std::nullopt;
    return tp;
}

// [SECTION] Scene and UI helpers

namespace {

// Both axes of the snap, unclamped, as the content's anchored position: it
// moves by what lies between the target and the view's origin, measured in
// the content's parent space (with the content anchored at the view's origin,
// that is content position minus target position in the view's space).
Vec2 SnapOffset(const engine::ScrollRect& view, const engine::RectTransform& content,
                const engine::Transform& target) {
    using engine::RectTransform;
    // Without a parent the screen space itself serves as the parent space.
    const engine::Transform* parent = content.transform().parent();
    engine::Mat4 fromScreen =
        parent ? glm::inverse(RectTransform::LayoutOf(parent->gameObject()).toScreen)
               : engine::Mat4(1);
    auto at = [&](const engine::GameObject& go) {
        return Vec2(fromScreen * RectTransform::LayoutOf(go).toScreen * engine::Vec4(0, 0, 0, 1));
    };
    // With the view's origin at y = 0 and the target at y = -300, the content's y grows by 300,
    // which lifts the target onto the origin.
    return content.GetAnchoredPosition() + at(view.gameObject()) - at(target.gameObject());
}

// Bit flags, so both axes can be asked for in one call.
enum SnapAxes : unsigned { kSnapX = 1, kSnapY = 2 };

// A snap's axes stay where they are when the content has nothing hidden on
// them; otherwise the normalized position the target would give is clamped
// into [0, 1]. The normalized position is linear in the anchored position, so
// probing the wanted position itself gives the slope (a long step, so float
// rounding stays small).
Vec2 ClampSnap(engine::ScrollRect& view, engine::RectTransform& content, Vec2 wanted) {
    Vec2 now = content.GetAnchoredPosition();
    Vec2 n0 = view.normalizedPosition();
    // Moves the content for real to read the view's answer, then puts it back at once. Both
    // readings must be taken around this move, and callers rely on finding the content where it
    // was.
    content.SetAnchoredPosition(wanted);
    Vec2 n1 = view.normalizedPosition();
    content.SetAnchoredPosition(now);
    Vec2 out = now;
    for (int a = 0; a < 2; ++a) {
        // Also guards the divisions below: a change in the normalized value means the position
        // differs as well, and the slope is not zero.
        if (n1[a] == n0[a]) continue;  // fits the view, or already there
        if (n1[a] >= 0 && n1[a] <= 1) {
            out[a] = wanted[a];
            continue;
        }
        float slope = (n1[a] - n0[a]) / (wanted[a] - now[a]);  // per unit of anchored position
        // For example, moving from 0 to 500 takes the normalized value from 1 to -0.25, a slope of
        // -0.0025. Clamping to 0 then gives the position 400, where the content's edge is reached.
        out[a] = now[a] + (std::clamp(n1[a], 0.0f, 1.0f) - n0[a]) / slope;
    }
    return out;
}

void SnapAxesNow(engine::ScrollRect& view, const engine::Transform& target, unsigned axes) {
    // A running snap has to end first, or its next step would overwrite the position set here.
    engine::Tween::Kill(engine::TweenId(view));
    engine::RectTransform* content = view.content.Get();
    if (!content) return;
    Vec2 to = Utilities::SnapPosition(view, target);
    // Starts from the current position so that an axis not asked for keeps its value.
    Vec2 p = content->GetAnchoredPosition();
    if (axes & kSnapX) p.x = to.x;
    if (axes & kSnapY) p.y = to.y;
    content->SetAnchoredPosition(p);
}

engine::Sequence SnapAxisAnimated(engine::ScrollRect& view, const engine::Transform& target,
                                  float duration, engine::Ease easing, int axis) {
    // Stops an earlier snap even when there is no content to move; the returned sequence is then
    // empty.
    engine::Tween::Kill(engine::TweenId(view));
    engine::Sequence sequence = engine::Tween::Sequence();
    engine::RectTransform* content = view.content.Get();
    if (!content) return sequence;
    // The destination is worked out once, at the start. A target or layout that moves during the
    // animation is not followed.
    float to = Utilities::SnapPosition(view, target)[axis];
    engine::Ref<engine::ScrollRect> viewRef(view);
    engine::Tween move = engine::Tween::To<float>(
        *content, [content, axis] { return content->GetAnchoredPosition()[axis]; },
        [content, axis](float v) {
            // Reads the position afresh at each step and replaces one axis, so movement on the
            // other axis during the tween is kept.
            Vec2 p = content->GetAnchoredPosition();
            p[axis] = v;
            content->SetAnchoredPosition(p);
        },
        to, duration);
    move.SetEase(easing).OnUpdate([viewRef, axis] {
        // Looked up through the Ref at each update, so the check does nothing once the view is
        // gone.
        engine::ScrollRect* v = viewRef.Get();
        if (!v) return;
        // A little slack: the clamped end lies on the edge itself.
        constexpr float kSlack = 1e-3f;
        float n = v->normalizedPosition()[axis];
        if (n < -kSlack || n > 1 + kSlack) engine::Tween::Kill(engine::TweenId(*v));
    });
    // The id ties the sequence to its view: it is what the Kill calls here and in SnapAxesNow look
    // for, so without it snaps would pile up.
    sequence.Append(move).SetId(engine::TweenId(view)).SetTarget(view).SetUpdate(true);
    return sequence;
}

}  // namespace

// Changes nothing lasting, yet needs a mutable view because ClampSnap moves the content while
// measuring. Without content the result is zero, which is no real position.
Vec2 Utilities::SnapPosition(engine::ScrollRect& scrollView, const engine::Transform& target) {
    engine::RectTransform* content = scrollView.content.Get();
    if (!content) return Vec2(0);
    Vec2 wanted = SnapOffset(scrollView, *content, target);
    return ClampSnap(scrollView, *content, wanted);
}

void Utilities::SnapNow(engine::ScrollRect& scrollView, const engine::Transform& target) {
    SnapAxesNow(scrollView, target, kSnapX | kSnapY);
}

void Utilities::SnapVerticallyNow(engine::ScrollRect& scrollView, const engine::Transform& target) {
    SnapAxesNow(scrollView, target, kSnapY);
}

void Utilities::SnapHorizontallyNow(engine::ScrollRect& scrollView,
                                    const engine::Transform& target) {
    SnapAxesNow(scrollView, target, kSnapX);
}

engine::Sequence Utilities::SnapVerticallyAnimated(engine::ScrollRect& scrollView,
                                                   const engine::Transform& target, float duration,
                                                   engine::Ease easing) {
    return SnapAxisAnimated(scrollView, target, duration, easing, 1);
}

engine::Sequence Utilities::SnapHorizontallyAnimated(engine::ScrollRect& scrollView,
                                                     const engine::Transform& target,
                                                     float duration, engine::Ease easing) {
    return SnapAxisAnimated(scrollView, target, duration, easing, 0);
}

bool Utilities::CustomGraphicsBlit(const engine::Texture& source, engine::Texture& dest,
                                   const engine::Material& fxMaterial, int passNr) {
    return engine::GlBlit::Blit(source, dest, fxMaterial, passNr);
}

void Utilities::Play(engine::ParticleSystem& particleSystem, Vec3 worldPosition) {
    particleSystem.transform().SetPosition(worldPosition);
    particleSystem.Play();
}
