// FixedList<T>: a first-in-first-out queue of distinct items that keeps only
// the newest `FixedNumberOfItems`. Adding an item already queued changes
// nothing (it neither moves to the back nor drops anything).
#pragma once

#include <algorithm>
#include <deque>

template <class T>
class FixedList {
public:
    explicit FixedList(int fixedNumberOfItems) : fixedNumberOfItems_(fixedNumberOfItems) {}

    int FixedNumberOfItems() const { return fixedNumberOfItems_; }

    void Add(const T& item) {
        if (Contains(item)) return;
        items.push_back(item);
        // A capacity below one keeps nothing.
        while (static_cast<long long>(items.size()) > std::max(fixedNumberOfItems_, 0)) items.pop_front();
    }
    bool Contains(const T& item) const {
        return std::find(items.begin(), items.end(), item) != items.end();
    }

    // Oldest first.
    std::deque<T> items;

private:
    int fixedNumberOfItems_;
};
