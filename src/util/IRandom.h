// IRandom: an entry of a weighted random choice (Utilities::ReturnRandom).
// The weight is relative to the other entries of the same list; it need not
// sum to one.
#pragma once

class IRandom {
public:
    virtual ~IRandom() = default;
    // The entry's weight in the choice.
    virtual float Probability() const = 0;
};
