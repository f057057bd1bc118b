// Record and type codes of the serializer's stream, shared by the reader and
// the writer.
#pragma once

#include <cstdint>

namespace Brindlex::StowVault::nrbf {

// Record types.
inline constexpr std::uint8_t kSerializedStreamHeader = 0;
// Carries an object id and the id of an earlier class record, whose member names and types it
// reuses.
inline constexpr std::uint8_t kClassWithId = 1;
// This record and the next give member names without types, so the reader takes each member as a
// full record.
inline constexpr std::uint8_t kSystemClassWithMembers = 2;
inline constexpr std::uint8_t kClassWithMembers = 3;
inline constexpr std::uint8_t kSystemClassWithMembersAndTypes = 4;
inline constexpr std::uint8_t kClassWithMembersAndTypes = 5;
inline constexpr std::uint8_t kBinaryObjectString = 6;
inline constexpr std::uint8_t kBinaryArray = 7;
inline constexpr std::uint8_t kMemberPrimitiveTyped = 8;
inline constexpr std::uint8_t kMemberReference = 9;
inline constexpr std::uint8_t kObjectNull = 10;
inline constexpr std::uint8_t kMessageEnd = 11;
inline constexpr std::uint8_t kBinaryLibrary = 12;
// Its count is one byte and that of the record below is four, so a single run of 300 nulls needs
// the latter.
inline constexpr std::uint8_t kObjectNullMultiple256 = 13;
inline constexpr std::uint8_t kObjectNullMultiple = 14;
inline constexpr std::uint8_t kArraySinglePrimitive = 15;
inline constexpr std::uint8_t kArraySingleObject = 16;
inline constexpr std::uint8_t kArraySingleString = 17;
// The reader rejects the codes 18 to 20 as unknown. It knows the two method records by name but
// refuses them, since they declare no object.
inline constexpr std::uint8_t kMethodCall = 21;
inline constexpr std::uint8_t kMethodReturn = 22;

// Member and element types.
inline constexpr std::uint8_t kBinaryPrimitive = 0;
inline constexpr std::uint8_t kBinaryString = 1;
inline constexpr std::uint8_t kBinaryObject = 2;
inline constexpr std::uint8_t kBinarySystemClass = 3;
inline constexpr std::uint8_t kBinaryClass = 4;
inline constexpr std::uint8_t kBinaryObjectArray = 5;
inline constexpr std::uint8_t kBinaryStringArray = 6;
// The highest type code; the reader uses it as the upper bound when it checks a type byte.
inline constexpr std::uint8_t kBinaryPrimitiveArray = 7;

}  // namespace Brindlex::StowVault::nrbf
