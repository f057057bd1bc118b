// forgefall-stow: dumps and writes save files.
//
//   forgefall-stow dump FILE
//       one line per entry, key<TAB>Type<TAB>value, sorted by key (ordinal);
//       backslash, tab, CR and LF print as \\, \t, \r, \n. Exit 1 with one
//       line on stderr if the file cannot be read.
//   forgefall-stow write FILE key=type:value ...
//       types bool, int, ulong, float, string, null; entries in the order
//       given. Exit 2 with one line on stderr for a bad argument, writing
//       nothing.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace forgefall_stow {

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace forgefall_stow
