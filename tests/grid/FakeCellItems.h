// Small stand-ins for the item and obstacle kinds: an item is a cell item that
// is also mergeable, an obstacle only a cell item.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "grid/Cell.h"
#include "grid/ICellItem.h"
#include "grid/IMergeable.h"

class FakeItem : public engine::Component, public ICellItem, public IMergeable {
    ENGINE_COMPONENT(FakeItem)

public:
    int level = 1;

    ::Cell* Cell() const override { return cell_; }
    // Stores the back link and nothing more: the former cell is not told and the transform keeps
    // its parent.
    void SetCell(::Cell* cell) override { cell_ = cell; }
    engine::Transform& Transform() override { return transform(); }
    int Level() const override { return level; }
    void SetLevel(int l) override { level = l; }
    // Jumps to the target at once, whatever the duration, and runs the callback before returning,
    // so a caller must be ready for completion inside its own call. An empty callback is skipped
    // because calling an empty std::function throws.
    void MoveTo(engine::Vec3 position, float, std::function<void()> onComplete) override {
        transform().SetPosition(position);
        if (onComplete) onComplete();
    }
    void Popup() override {}

    // Visits the base's fields and then the level; the cell link is left out of reflection.
    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("level", level);
    }

private:
    ::Cell* cell_ = nullptr;
};

class FakeObstacle : public engine::Component, public ICellItem {
    ENGINE_COMPONENT(FakeObstacle)

public:
    ::Cell* Cell() const override { return cell_; }
    void SetCell(::Cell* cell) override { cell_ = cell; }
    engine::Transform& Transform() override { return transform(); }

private:
    ::Cell* cell_ = nullptr;
};
