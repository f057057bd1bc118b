// Utilities' object/byte conversions, on the save file's codec.
#include "util/Utilities.h"

std::vector<std::uint8_t> Utilities::ObjectToByteArray(
    const Brindlex::StowVault::SaveDictionary& obj) {
    return Brindlex::StowVault::nrbf::Encode(obj);
}

Brindlex::StowVault::SaveDictionary Utilities::ByteArrayToObject(
    std::span<const std::uint8_t> bytes, const Brindlex::StowVault::nrbf::DecodeLimits& limits) {
    return Brindlex::StowVault::nrbf::Decode(bytes, limits);
}
