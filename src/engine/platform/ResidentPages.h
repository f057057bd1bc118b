#pragma once
// ResidentPages: gives back resident memory that is only a copy of a file.
//
// Software GL drivers map a large compiler library whose static
// initialisers touch most of it once while the context is created, and
// never again. Those pages were never written, so the page cache keeps
// them: dropping them from this process's page tables loses nothing and
// they fault back in if they run again.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::platform {

// One mapping of /proc/self/smaps that may be dropped, with what it holds.
struct CleanFileMapping {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    std::size_t residentBytes = 0;
};

// The mappings of an smaps text that qualify: backed by a regular file (not
// a device, not [heap]/[stack]/[vdso] or anonymous memory), not writable,
// with no written, swapped, locked or huge page. Any line that is neither a
// mapping header nor a "Key: value" field makes the whole text untrusted:
// the result is then empty. A mapping missing a field it is judged by does
// not qualify.
std::vector<CleanFileMapping> FindCleanFileMappings(std::string_view smaps);

// Drops every qualifying mapping of this process from its page tables and
// returns the resident bytes released. Linux only; 0 elsewhere, and 0 when
// /proc/self/smaps cannot be read or parsed. Call it while no other thread
// maps or unmaps files: the mapping list is read before it is acted on.
std::size_t ReleaseCleanFilePages();

}  // namespace engine::platform
