// Connects the game's modules where their seams meet: the merge queue to the
// items and the level, the items to the wallet and to materials, meshes and
// labels, the trail to its line renderer. Each module runs on its own (tests
// leave these empty); the program puts them together once at start-up.
#pragma once

namespace forgefall {

void InstallGameLinks();

}  // namespace forgefall
