/*
 * Stores entries in slots whose order is the enumeration order, with index_ mapping each key to
 * its slot position. Set and AddDeserialized both obtain a slot from NewSlot, which also keeps the
 * bucket count, but only Set counts as a modification. Rebuilding from a file calls
 * RestoreSerializedState first and AddDeserialized after it, so that growth continues from the
 * recorded bucket count.
 */
#include "save/SaveDictionary.h"

#include <cassert>
#include <limits>

namespace Brindlex::StowVault {

namespace {
// The platform's table of bucket sizes.
constexpr std::int32_t kPrimes[] = {
    3, 7, 11, 17, 23, 29, 37, 47, 59, 71, 89, 107, 131, 163, 197, 239, 293, 353, 431, 521, 631,
    761, 919, 1103, 1327, 1597, 1931, 2333, 2801, 3371, 4049, 4861, 5839, 7013, 8419, 10103, 12143,
    14591, 17519, 21023, 25229, 30293, 36353, 43627, 52361, 62851, 75431, 90523, 108631, 130363,
    156437, 187751, 225307, 270371, 324449, 389357, 467237, 560689, 672827, 807403, 968897,
    1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471,
    7199369};
constexpr std::int32_t kHashPrime = 101;
constexpr std::int32_t kMaxPrimeArrayLength = 0x7FEFFFFD;

bool IsPrime(std::int32_t candidate) {
    if ((candidate & 1) == 0) return candidate == 2;
    // The divisor is 64-bit so that d * d cannot overflow for candidates near the 32-bit limit.
    for (std::int64_t d = 3; d * d <= candidate; d += 2)
        if (candidate % d == 0) return false;
    return true;
}
}  // namespace

// Takes the first table entry not below min, so 0 gives 3 and 14 gives 17. Past the table it tests
// odd numbers upwards and skips primes that are one more than a multiple of kHashPrime.
std::int32_t SaveDictionary::GetPrime(std::int32_t min) {
    for (std::int32_t p : kPrimes)
        if (p >= min) return p;
    for (std::int64_t i = min | 1; i < std::numeric_limits<std::int32_t>::max(); i += 2) {
        auto c = static_cast<std::int32_t>(i);
        if (IsPrime(c) && (c - 1) % kHashPrime != 0) return c;
    }
    return min;
}

// Doubles, then rounds up to a prime size: 3 becomes 6 and then 7, and 7 becomes 14 and then 17.
// Doubling in 64 bits avoids overflow before the cap applies.
std::int32_t SaveDictionary::ExpandPrime(std::int32_t oldSize) {
    std::int64_t newSize = 2 * static_cast<std::int64_t>(oldSize);
    if (newSize > kMaxPrimeArrayLength && kMaxPrimeArrayLength > oldSize) return kMaxPrimeArrayLength;
    return GetPrime(static_cast<std::int32_t>(std::min<std::int64_t>(newSize, kMaxPrimeArrayLength)));
}

const Value* SaveDictionary::Find(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &slots_[it->second].entry.value;
}

// The caller must fill the slot, mark it used and index it. Without removals, the first insert
// sets the bucket count to 3, the fourth raises it to 7 and the eighth to 17; a reused slot never
// changes it.
std::size_t SaveDictionary::NewSlot() {
    if (!freeList_.empty()) {
        std::size_t s = freeList_.back();
        freeList_.pop_back();
        return s;
    }
    if (hashSize_ == 0) hashSize_ = GetPrime(0);
    // The platform grows when every entry slot ever used is taken.
    if (static_cast<std::int64_t>(slots_.size()) == hashSize_)
        hashSize_ = ExpandPrime(static_cast<std::int32_t>(slots_.size()));
    slots_.emplace_back();
    return slots_.size() - 1;
}

// Replacing a value also raises the version, but keeps the entry's position.
void SaveDictionary::Set(std::string_view key, Value value) {
    ++version_;
    if (auto it = index_.find(key); it != index_.end()) {
        slots_[it->second].entry.value = std::move(value);
        return;
    }
    std::size_t s = NewSlot();
    slots_[s].entry = {std::string(key), std::move(value)};
    slots_[s].used = true;
    index_.emplace(std::string(key), s);
}

bool SaveDictionary::AddDeserialized(std::string key, Value value) {
    if (index_.contains(key)) return false;
    std::size_t s = NewSlot();
    // The index copies the key before the next line moves it away.
    index_.emplace(key, s);
    slots_[s].entry.key = std::move(key);
    slots_[s].entry.value = std::move(value);
    slots_[s].used = true;
    return true;
}

bool SaveDictionary::Remove(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    std::size_t s = it->second;
    index_.erase(it);
    // Resetting the slot frees its value and makes ForEach skip it, while the positions of the
    // others stay valid. Removing B from A, B, C and adding D enumerates A, D, C.
    slots_[s] = Slot{};
    freeList_.push_back(s);
    ++version_;
    return true;
}

void SaveDictionary::Clear() {
    // Slots can remain after every key was removed, and dropping those still counts as a
    // modification. The bucket count is kept.
    if (index_.empty() && slots_.empty()) return;
    slots_.clear();
    freeList_.clear();
    index_.clear();
    ++version_;
}

void SaveDictionary::RestoreSerializedState(std::int32_t version, std::int32_t hashSize) {
    assert(slots_.empty() && "RestoreSerializedState: only for a fresh dictionary");
    version_ = version;
    hashSize_ = hashSize;
}

std::vector<SaveDictionary::Entry> SaveDictionary::Entries() const {
    std::vector<Entry> out;
    out.reserve(Count());
    ForEach([&](const Entry& e) { out.push_back(e); });
    return out;
}

}  // namespace Brindlex::StowVault
