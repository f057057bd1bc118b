// SaveDictionary: the save data, a map from string keys (ordinal,
// case-sensitive) to values.
//
// It keeps the bookkeeping of the platform's generic dictionary, because the
// serializer writes it into the file: the enumeration order (insertion order,
// where a new key reuses the slot of the latest removed one), the
// modification count ("Version") and the bucket count ("HashSize", grown
// through the same prime sizes). A dictionary built by the same calls as the
// platform's therefore serializes to the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "save/Value.h"

namespace Brindlex::StowVault {

class SaveDictionary {
public:
    struct Entry {
        std::string key;
        Value value;
    };

    SaveDictionary() = default;

    std::size_t Count() const { return index_.size(); }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    const Value* Find(std::string_view key) const;
    // Inserts or replaces.
    void Set(std::string_view key, Value value);
    // False if the key was absent.
    bool Remove(std::string_view key);
    void Clear();
    void Reserve(std::size_t n) {
        slots_.reserve(n);
        index_.reserve(n);
    }

    // Entries in enumeration order.
    template <class F>
    void ForEach(F&& fn) const {
        for (const Slot& s : slots_)
            if (s.used) fn(s.entry);
    }
    std::vector<Entry> Entries() const;

    std::int32_t Version() const { return version_; }
    std::int32_t HashSize() const { return hashSize_; }
    // The state a deserialized dictionary starts from: its recorded version and
    // bucket count (0: no buckets yet). Only valid while the dictionary is empty.
    void RestoreSerializedState(std::int32_t version, std::int32_t hashSize);
    // Adds a key read from a file: no version change. False if it is a duplicate.
    bool AddDeserialized(std::string key, Value value);

    // The platform's prime sizes for hash buckets (exposed for tests).
    static std::int32_t GetPrime(std::int32_t min);
    static std::int32_t ExpandPrime(std::int32_t oldSize);

private:
    struct Slot {
        Entry entry;
        bool used = false;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::size_t NewSlot();

    std::vector<Slot> slots_;
    std::vector<std::size_t> freeList_;  // latest removed slot last
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
    std::int32_t version_ = 0;
    std::int32_t hashSize_ = 0;
};

}  // namespace Brindlex::StowVault
