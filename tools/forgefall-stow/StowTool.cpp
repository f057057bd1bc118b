/*
 * Turns a save file into sorted text lines and builds a save file from typed command-line entries.
 * Run picks the direction. Dump decodes the whole file before it prints, so a file that fails to
 * decode leaves no partial listing. Write goes the other way: ParseEntry turns each argument into
 * a key and a typed value, and the file is touched only after all of them have passed. Both report
 * a problem as one line on the error stream and as a nonzero return value.
 */
#include "StowTool.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <ostream>
#include <set>

#include "save/SafeFile.h"
#include "save/SaveDictionary.h"
#include "save/nrbf/Codec.h"

namespace forgefall_stow {

namespace sv = Brindlex::StowVault;

namespace {

constexpr const char* kUsage =
    "usage: forgefall-stow dump FILE | forgefall-stow write FILE key=type:value ... "
    "(types bool, int, ulong, float, string, null)";

// Escaping the backslash as well keeps the output reversible: a real tab prints as \t, while a
// backslash followed by t prints as \\t. Other bytes pass unchanged, so UTF-8 text survives.
std::string Escape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

int Dump(const std::string& path, std::ostream& out, std::ostream& err) {
    sv::SaveDictionary data;
    try {
        data = sv::nrbf::Decode(sv::ReadWholeFile(path));
    } catch (const std::exception& e) {
        err << "forgefall-stow: " << path << ": " << e.what() << "\n";
        return 2;
    }
    auto entries = data.Entries();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    for (const auto& e : entries)
        out << Escape(e.key) << '\t' << sv::KindName(e.value.kind()) << '\t' << Escape(sv::ValueText(e.value)) << '\n';
    return 0;
}

template <class T>
bool ParseInteger(const std::string& text, T& v) {
    // std::from_chars takes no leading space or plus sign, and no minus for an unsigned type.
    // Comparing end with the end of the text refuses "12x", and a value too large for T comes back
    // as an error in ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseFloat(const std::string& text, float& v) {
    // These exact spellings are the one way to a value that is not finite. Others that strtof
    // knows, such as "inf", are turned down by the isfinite test at the end.
    if (text == "NaN") return v = NAN, true;
    if (text == "Infinity") return v = INFINITY, true;
    if (text == "-Infinity") return v = -INFINITY, true;
    // strtof would skip leading space without a word, so it is refused first.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it, so an old ERANGE would otherwise
    // fail a good number.
    errno = 0;
    v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE) return false;
    return std::isfinite(v);
}

// "key=type:value" into an entry, or an error text.
std::string ParseEntry(const std::string& arg, std::string& key, sv::Value& value) {
    // Splits at the first '=' and then at the first ':' after it, so the value may hold both:
    // "a=string:b=c:d" gives key a and text "b=c:d". A key cannot contain '='.
    auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return "expected key=type:value";
    key = arg.substr(0, eq);
    std::string rest = arg.substr(eq + 1);
    auto colon = rest.find(':');
    // Without a colon this takes the whole rest, which lets "key=null" through; other types are
    // refused further down.
    std::string type = rest.substr(0, colon);
    std::string text = colon == std::string::npos ? "" : rest.substr(colon + 1);
    if (type == "null") {
        if (!text.empty()) return "null takes no value";
        value = sv::Value();
        return {};
    }
    if (colon == std::string::npos) return "expected key=type:value";
    if (type == "bool") {
        if (text == "True" || text == "true") value = sv::Value(true);
        else if (text == "False" || text == "false") value = sv::Value(false);
        else return "not a bool (True or False): \"" + text + "\"";
    } else if (type == "int") {
        std::int32_t v;
        if (!ParseInteger(text, v)) return "not a 32-bit integer: \"" + text + "\"";
        value = sv::Value(v);
    } else if (type == "ulong") {
        std::uint64_t v;
        if (!ParseInteger(text, v)) return "not an unsigned 64-bit integer: \"" + text + "\"";
        value = sv::Value(v);
    } else if (type == "float") {
        float v;
        if (!ParseFloat(text, v)) return "not a 32-bit float: \"" + text + "\"";
        value = sv::Value(v);
    } else if (type == "string") {
        // Empty text is allowed: "key=string:" stores an empty string, not a null.
        value = sv::Value(text);
    } else {
        return "unknown type \"" + type + "\" (bool, int, ulong, float, string, null)";
    }
    return {};
}

int Write(const std::string& path, const std::vector<std::string>& entries, std::ostream& err) {
    sv::SaveDictionary data;
    std::set<std::string> seen;
    for (const std::string& arg : entries) {
        std::string key;
        sv::Value value;
        std::string problem = ParseEntry(arg, key, value);
        // A repeated key is an error, so the result does not depend on which of the two would win.
        if (problem.empty() && !seen.insert(key).second) problem = "key given twice";
        if (!problem.empty()) {
            err << "forgefall-stow: bad entry \"" << Escape(arg) << "\": " << problem << "\n";
            return 2;
        }
        data.Set(key, std::move(value));
    }
    try {
        // Encode runs before the writing function is entered, so a failure to encode leaves the
        // file as it was.
        sv::WriteFileAtomically(path, sv::nrbf::Encode(data), false);
    } catch (const std::exception& e) {
        err << "forgefall-stow: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

// The arguments come without the program's name. "write FILE" with no entries is accepted and
// writes an empty dictionary.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1], out, err);
    if (args.size() >= 2 && args[0] == "write")
        return Write(args[1], std::vector<std::string>(args.begin() + 2, args.end()), err);
    err << kUsage << "\n";
    return 2;
}

}  // namespace forgefall_stow
