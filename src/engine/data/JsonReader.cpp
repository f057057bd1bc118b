// The parts of JsonReader that are not templates: positions, messages, and the
// value kinds that need no type parameter.
#include "engine/data/JsonReader.h"

#include <algorithm>
#include <cfloat>

namespace engine {

namespace {
// Counted in bytes. Show may run past it, and that excess is how ShowJson knows to shorten the
// text.
constexpr std::size_t kShowMax = 60;

// Like dump(), but stops early: a message needs the start of a value, and a
// corrupt file may hold a huge or very deeply nested one.
void Show(const Json& v, std::string& out, int depth) {
    if (out.size() > kShowMax) return;
    if (v.is_array() || v.is_object()) {
        // The outermost value has depth 0, so a container at depth 9 is written as "..." and the
        // recursion goes no deeper.
        if (depth > 8) {
            out += "...";
            return;
        }
        out += v.is_array() ? '[' : '{';
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() <= kShowMax; ++it) {
            if (!first) out += ',';
            first = false;
            if (v.is_object()) {
                // Wrapping the key in a Json gives it quotes and escapes. The replace handler
                // matters because plain dump() throws on invalid UTF-8, and that exception would
                // take the place of the DataError being built.
                out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
                out += ':';
            }
            Show(*it, out, depth + 1);
        }
        out += v.is_array() ? ']' : '}';
    } else {
        out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}
}  // namespace

std::string ShowJson(const Json& value) {
    std::string s;
    Show(value, s, 0);
    // Keeps 57 bytes and adds three dots, so the result is at most 60 bytes even after one very
    // long string.
    if (s.size() > kShowMax) s = s.substr(0, kShowMax - 3) + "...";
    return s;
}

// `refs` is borrowed, not owned. AddRef appends to it without a null check, so it must outlive any
// reading that meets a reference.
JsonReader::JsonReader(std::string file, std::vector<detail::PendingRef>* refs, int scope)
    : file_(std::move(file)), refs_(refs), scope_(scope) {}

std::string JsonReader::Pointer() const { return path_.to_string(); }

void JsonReader::Push(std::string_view key) { path_.push_back(std::string(key)); }
void JsonReader::Push(std::size_t index) { path_.push_back(std::to_string(index)); }

void JsonReader::Fail(std::string_view reason) const {
    // The document root has an empty pointer and is shown as "/". The text is built before the
    // throw, because unwinding runs the At destructors that pop path_.
    std::string pointer = Pointer();
    throw DataError(file_ + ": " + (pointer.empty() ? std::string("/") : pointer) + ": " +
                    std::string(reason));
}

void JsonReader::Expected(std::string_view what, const Json& got) const {
    Fail("expected " + std::string(what) + ", got " + ShowJson(got));
}

// Nothing is looked up here. ReadRef's `assign` holds the address of the field, so the object
// being read must stay where it is until the reference is resolved.
void JsonReader::AddRef(const Json& value, std::string_view wants,
                        std::function<bool(GameObject&)> assign) {
    detail::PendingRef ref;
    if (value.is_string()) {
        ref.target = value.get<std::string>();
    } else if (value.is_object() && value.size() == 1 && value.contains("template") &&
               value["template"].is_string()) {
        ref.target = value["template"].get<std::string>();
        ref.isTemplate = true;
    } else {
        Expected("an object path, {\"template\": name} or null", value);
    }
    if (ref.target.empty()) Fail("empty reference; write null for none");
    ref.file = file_;
    // File, path and scope are copied because the reader moves on, and a later failure must still
    // point at this value.
    ref.pointer = path_;
    ref.scope = scope_;
    ref.wants = std::string(wants);
    ref.assign = std::move(assign);
    refs_->push_back(std::move(ref));
}

// Stops at the first key found in neither list.
void JsonReader::CheckKeys(const Json& object, const std::vector<std::string_view>& known,
                           std::initializer_list<std::string_view> reserved,
                           std::string_view owner) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
        std::string list;
        for (auto k : reserved) list += (list.empty() ? "" : ", ") + std::string(k);
        for (auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        std::string of = owner.empty() ? std::string() : " of " + std::string(owner);
        // Adds the unknown key to the path, so the message points at the key itself and not at its
        // object.
        At at(*this, std::string_view(key));
        Fail("unknown field" + of +
             (list.empty() ? std::string(" (it has none)") : " (known: " + list + ")"));
    }
}

namespace detail {

// The visitor calls this before pushing the key, so the pointer names the object that lacks the
// field.
void FailMissing(JsonReader& r, std::string_view field, std::string_view owner) {
    std::string reason = "missing required field \"";
    reason.append(field).append("\"");
    if (!owner.empty()) reason.append(" of ").append(owner);
    r.Fail(reason);
}

// Here the key is already pushed, so the pointer names the field holding null.
void FailNullRequired(JsonReader& r, std::string_view owner) {
    std::string reason = "expected a reference, got null; it is required";
    if (!owner.empty()) reason.append(" by ").append(owner);
    r.Fail(reason);
}

void FailEnum(JsonReader& r, const Json& got, const std::vector<std::string_view>& names) {
    std::string list = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) list += ", ";
        list.append("\"").append(names[i]).append("\"");
    }
    r.Expected(list, got);
}

void ExpectedArray(JsonReader& r, const Json& got, std::size_t n, std::string_view of) {
    std::string what = "an array of ";
    what.append(std::to_string(n)).append(" ").append(of);
    r.Expected(what, got);
}

// A signed minimum and an unsigned maximum cover both int64 and uint64 limits; for an 8-bit
// unsigned type the text ends "from 0 to 255".
std::string IntegerRange(std::int64_t min, std::uint64_t max) {
    std::string s = "an integer from ";
    s.append(std::to_string(min)).append(" to ").append(std::to_string(max));
    return s;
}

void ReadBool(JsonReader& r, const Json& j, bool& field) {
    if (!j.is_boolean()) r.Expected("true or false", j);
    field = j.get<bool>();
}

void ReadString(JsonReader& r, const Json& j, std::string& field) {
    if (!j.is_string()) r.Expected("a string", j);
    field = j.get<std::string>();
}

void ReadDouble(JsonReader& r, const Json& j, double& field) {
    if (!j.is_number()) r.Expected("a number", j);
    field = j.get<double>();
}

void ReadFloat(JsonReader& r, const Json& j, float& field) {
    if (!j.is_number()) r.Expected("a number", j);
    // Goes through double so that 1e39, too big for a float, is refused before the narrowing cast.
    double v = j.get<double>();
    if (std::abs(v) > FLT_MAX) r.Expected("a number within float range", j);
    field = static_cast<float>(v);
}

void ReadColor(JsonReader& r, const Json& j, Color& field) {
    constexpr std::string_view kWhat = "a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\"";
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha starts at 1, so [1, 0, 0] is opaque. Components are not clamped.
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            JsonReader::At at(r, i);
            ReadFloat(r, j[i], c[i]);
        }
        field = Color(c[0], c[1], c[2], c[3]);
        return;
    }
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // Checking every digit first means stoul cannot throw or accept a sign, and eight hex
        // digits fit in 32 bits.
        bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                   std::all_of(s.begin() + 1, s.end(),
                               [](unsigned char ch) { return std::isxdigit(ch) != 0; });
        if (hex) {
            unsigned v = static_cast<unsigned>(std::stoul(s.substr(1), nullptr, 16));
            // Six digits get an opaque alpha byte: "#FF8000" becomes 0xFF8000FF.
            if (s.size() == 7) v = (v << 8) | 0xFFu;
            field = Color::FromHex(v);
            return;
        }
    }
    r.Expected(kWhat, j);
}

void ReadEuler(JsonReader& r, const Json& j, Quat& field) {
    if (!j.is_array() || j.size() != 3) r.Expected("Euler angles in degrees [x, y, z]", j);
    // Collected in a temporary, so a bad element leaves `field` unchanged.
    Vec3 d{0};
    for (std::size_t i = 0; i < 3; ++i) {
        JsonReader::At at(r, i);
        ReadFloat(r, j[i], d[static_cast<glm::length_t>(i)]);
    }
    field = math::Euler(d);
}

}  // namespace detail
}  // namespace engine
