// ISocialSdk: what the game asks of a social network SDK: to start (with a
// completion callback, a visibility callback and an optional third argument),
// whether it has started, and to report that the app was activated. Callbacks
// arrive on the main thread.
#pragma once

#include <functional>
#include <string_view>

class ISocialSdk {
public:
    using InitDelegate = std::function<void()>;
    // Told whether the game is shown while the SDK covers it.
    using VisibilityDelegate = std::function<void(bool isGameShown)>;

    virtual ~ISocialSdk() = default;

    virtual void Init(InitDelegate onInitComplete, VisibilityDelegate onVisibilityChange,
                      std::string_view authResponse) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;
};
