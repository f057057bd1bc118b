// UnrepeatableArray<T>: a growable list with a shuffle-bag draw. Every element
// is returned once, in random order, before any repeats: `indices` holds the
// positions not drawn yet in the current round and is refilled with all of
// them when it runs empty. Draws use the game's shared seeded Random.
//
// The list may change between draws: a position that no longer exists is
// dropped from the bag, and elements added mid-round join at the next refill.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Random.h"

// One shuffle-bag draw over `count` positions; -1 when there is nothing to draw.
// Shared by UnrepeatableArray and UnrepeatableArraySprite.
inline int UnrepeatableDrawIndex(std::vector<int>& indices, std::size_t count) {
    if (count == 0) return -1;
    for (;;) {
        if (indices.empty())
            for (std::size_t i = 0; i < count; ++i) indices.push_back(static_cast<int>(i));
        int pos = engine::Random::Range(0, static_cast<int>(indices.size()));
        int index = indices[static_cast<std::size_t>(pos)];
        indices.erase(indices.begin() + pos);
        if (index >= 0 && static_cast<std::size_t>(index) < count) return index;
        // A position of a longer list: drop it and draw again.
    }
}

template <class T>
class UnrepeatableArray : public std::vector<T> {
public:
    using std::vector<T>::vector;

    // Positions not drawn yet in this round.
    std::vector<int> indices;

    // The next element of the bag; a default T (null for pointers) when the
    // list is empty.
    T GetRandom() {
        int index = GetRandomIndex();
        return index < 0 ? T{} : (*this)[static_cast<std::size_t>(index)];
    }
    // The next position of the bag; -1 when the list is empty.
    int GetRandomIndex() { return UnrepeatableDrawIndex(indices, this->size()); }
};
