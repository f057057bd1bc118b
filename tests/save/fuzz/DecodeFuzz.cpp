// Fuzz target of the save-file reader: any bytes either decode or raise a
// DecodeError, and whatever decodes encodes to a file that decodes to the same
// entries with the same bookkeeping.
#include <cstdint>
#include <cstdlib>

#include "save/nrbf/Codec.h"

namespace sv = Brindlex::StowVault;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sv::SaveDictionary d;
    try {
        d = sv::nrbf::Decode({data, size});
    } catch (const sv::nrbf::DecodeError&) {
        return 0;
    }
    sv::SaveDictionary again = sv::nrbf::Decode(sv::nrbf::Encode(d));
    if (again.Version() != d.Version() || again.HashSize() != d.HashSize() || again.Count() != d.Count()) std::abort();
    d.ForEach([&](const sv::SaveDictionary::Entry& e) {
        const sv::Value* v = again.Find(e.key);
        if (!v || !(*v == e.value)) std::abort();
    });
    return 0;
}
