// UnrepeatableArraySprite: the shuffle bag of UnrepeatableArray over a fixed
// array of sprites set from the scene. The engine has no sprite type yet, so a
// sprite is named by its texture's name, which is what the data refers to.
#pragma once

#include <string>
#include <vector>

#include "util/UnrepeatableArray.h"

class UnrepeatableArraySprite {
public:
    using Sprite = std::string;

    UnrepeatableArraySprite() = default;
    explicit UnrepeatableArraySprite(std::vector<Sprite> sprites) : array(std::move(sprites)) {}

    // The sprites, authored in the scene.
    std::vector<Sprite> array;
    // Positions not drawn yet in this round.
    std::vector<int> indices;

    int Length() const { return static_cast<int>(array.size()); }
    std::vector<Sprite>& Array() { return array; }
    const std::vector<Sprite>& Array() const { return array; }
    Sprite& operator[](int i) { return array.at(static_cast<std::size_t>(i)); }
    const Sprite& operator[](int i) const { return array.at(static_cast<std::size_t>(i)); }

    // The next sprite of the bag; an empty name when there are no sprites.
    Sprite GetRandom() {
        int index = GetRandomIndex();
        return index < 0 ? Sprite{} : array[static_cast<std::size_t>(index)];
    }
    // The next position of the bag; -1 when there are no sprites.
    int GetRandomIndex() { return UnrepeatableDrawIndex(indices, array.size()); }
};
