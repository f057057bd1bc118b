/*
 * Links a cell to the item it holds and tells whether that item still exists. SetChild stores the
 * item together with references to its object and transform, which Child and IsFree test before
 * the item is used. Attach links both sides, while Detach clears only the cell's side.
 */
#include "grid/Cell.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "grid/ICellItem.h"
#include "grid/LayoutRect.h"

// The child link is left out, so a copied cell does not claim the original's item.
Cell::Cell(const Cell& other) : Component(other), bg(other.bg) {}

ICellItem* Cell::Child() const {
    if (!child_ || !childTransform_) return nullptr;
    if (childObject_.Get() == nullptr && hasObject_) return nullptr;
    return child_;
}

void Cell::SetChild(ICellItem* child) {
    child_ = child;
    childObject_ = child ? dynamic_cast<engine::Object*>(child) : nullptr;
    hasObject_ = childObject_.Get() != nullptr;
    childTransform_ = child ? &child->Transform() : nullptr;
}

bool Cell::IsFree() const {
    if (!Child()) return true;
    if (hasObject_ && !childObject_.IsAlive()) return true;
    // An item already marked destroyed frees its cell even while its transform is still alive.
    return !childTransform_.IsAlive() || childTransform_->gameObject().IsDestroyed();
}

engine::Vec3 Cell::Position() const {
    return transform().position();
}

void Cell::Attach(ICellItem& child) {
    // An occupied cell is only reported; the new item then replaces the old link.
    if (!IsFree())
        engine::Log::Warning("grid", "Cell isn't free: {0}", childTransform_->gameObject().name);
    child.SetCell(this);
    SetChild(&child);
    engine::Transform& t = child.Transform();
    t.SetParent(&transform(), true);
    if (auto* rect = t.gameObject().GetComponent<LayoutRect>()) rect->anchorMax = engine::Vec2(0);
    t.SetLocalPosition(engine::Vec3(0));
}

void Cell::Detach() {
    SetChild(nullptr);
}

void Cell::ShowBg() {
    if (bg.IsAlive()) bg->SetActive(true);
}

void Cell::HideBg() {
    if (bg.IsAlive()) bg->SetActive(false);
}
