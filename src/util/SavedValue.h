// LoadSaved: a value of the default save file, or its default when the key is
// absent. A value stored with another kind is read as this kind when it is an
// integer that fits (an Int64 1000 of gems is 1000 gems), else it gives the
// default; either way the file is kept as it was, under a ".kind-<UTC time>"
// name, before the next commit writes over it, so nothing stored is lost. A
// facade without a default file is logged and gives the default, so a
// damaged save cannot stop the game from starting.
#pragma once

#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>

#include "engine/core/Log.h"
#include "save/Stow.h"
#include "save/Typed.h"

template <class T>
T LoadSaved(std::string_view key, std::type_identity_t<T> defaultValue) {
    namespace sv = Brindlex::StowVault;
    try {
        if (!sv::Stow::KeyExists(key)) return defaultValue;
        const sv::Value stored = sv::Stow::Load<sv::Value>(key);
        if (stored.kind() == sv::Typed<T>::kind) return sv::Typed<T>::From(stored);
        sv::Stow::KeepCopyBeforeNextCommit(".kind");
        if (std::optional<T> fit = sv::FittingAs<T>(stored)) {
            engine::Log::Warning("save", "Saved value \"{0}\" is {1}, not {2}; read as {3}", key,
                                 sv::KindName(stored.kind()), sv::KindName(sv::Typed<T>::kind),
                                 *fit);
            return *fit;
        }
        engine::Log::Error("save", "Saved value \"{0}\" is unreadable ({1}, not {2}); using {3}",
                           key, sv::KindName(stored.kind()), sv::KindName(sv::Typed<T>::kind),
                           defaultValue);
        return defaultValue;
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
