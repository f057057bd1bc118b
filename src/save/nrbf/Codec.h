// The save file's format: one object graph of the platform's binary object
// serializer (the published binary remoting format) whose root is the save
// dictionary, a generic dictionary of string keys and object values.
//
// Encode writes the bytes the platform's serializer writes for the same
// dictionary. Decode accepts any valid stream of that graph, whatever record
// choices its writer made (references, shared strings, library records, other
// comparers, other record order, boxed primitives of any kind), and rejects
// everything else with a DecodeError naming the byte offset and the record.
//
// Decode treats its input as hostile: it never loads or builds a type by name,
// walks nested records with an explicit stack (no recursion driven by the
// input), never allocates from a claimed length larger than the bytes left,
// reads every byte once, and bounds records, nesting, string lengths and the
// memory of its tables (DecodeLimits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "save/SaveDictionary.h"

namespace Brindlex::StowVault::nrbf {

class DecodeError : public std::runtime_error {
public:
    DecodeError(std::string message, std::size_t offset, std::string record);
    const std::string& message() const { return message_; }
    std::size_t offset() const { return offset_; }
    // The record type being read ("BinaryObjectString", "ClassWithId"...), or
    // "stream" where no record had started.
    const std::string& record() const { return record_; }

private:
    std::string message_;
    std::size_t offset_;
    std::string record_;
};

// Decoding needs tables of the stream's objects and values. Their memory is
// bounded by `memoryPerByte` times the stream's size plus `memoryBase`; a
// stream that would need more (long runs of nulls fill many slots from few
// bytes) is refused. Primitive arrays are checked and skipped, never stored,
// since no save value is an array.
struct DecodeLimits {
    std::size_t maxRecords = 1u << 20;
    std::size_t maxStringBytes = 1u << 20;
    std::size_t maxDepth = 64;
    std::size_t memoryPerByte = 8;
    std::size_t memoryBase = 1u << 20;
};

void EncodeTo(const SaveDictionary& data, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> Encode(const SaveDictionary& data);

SaveDictionary Decode(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace Brindlex::StowVault::nrbf
