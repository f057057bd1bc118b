// The scene tags the items, blocks and obstacles are recognised by. Authored
// data writes them verbatim on the objects.
#pragma once

#include <string_view>

namespace itemtags {
// On the collider of every block of a column.
inline constexpr std::string_view kBlock = "Block";
// On the finish volume at the bottom of the columns.
inline constexpr std::string_view kFinish = "Finish";
// On the collider of every cell obstacle.
inline constexpr std::string_view kObstacle = "Obstacle";
// On the sword's child that carries its visible model.
inline constexpr std::string_view kItemModel = "ItemModel";
}  // namespace itemtags
