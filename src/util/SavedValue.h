// LoadSaved: a value of the default save file, or its default when the key is
// absent. A value stored with another kind, or a facade without a default file,
// is logged with the key and also gives the default, so a damaged save cannot
// stop the game from starting.
#pragma once

#include <exception>
#include <string_view>
#include <type_traits>

#include "engine/core/Log.h"
#include "save/Stow.h"

template <class T>
T LoadSaved(std::string_view key, std::type_identity_t<T> defaultValue) {
    try {
        return Brindlex::StowVault::Stow::Load<T>(key, defaultValue, -1);
    } catch (const std::exception& e) {
        engine::Log::Error("save", "Saved value \"{0}\" is unreadable ({1}); using {2}", key, e.what(),
                           defaultValue);
        return defaultValue;
    }
}

// Whether the default file already holds pulled data; false without one. A
// component whose Start comes after the puller's reads its values at once
// instead of waiting for a pull that never comes.
inline bool DefaultSaveIsPulled() {
    try {
        return Brindlex::StowVault::Stow::DefaultStowFile().Data() != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

// Stow::Save on the default file; a facade without one is logged, not thrown.
template <class T>
void StoreSaved(std::string_view key, T value) {
    try {
        Brindlex::StowVault::Stow::Save(key, value, -1);
    } catch (const std::exception& e) {
        engine::Log::Error("save", "Could not save \"{0}\" ({1})", key, e.what());
    }
}
