// SocialSdkManager: starts the social SDK when the scene is made and reports
// the app's activation to it: at once when the SDK is already initialised,
// otherwise from the SDK's completion callback, which instead writes one log
// line when initialisation did not succeed (no retry; play goes on). It
// persists across scene loads.
#pragma once

#include "engine/core/Component.h"

class ISocialSdk;

class SocialSdkManager : public engine::Component {
    ENGINE_COMPONENT(SocialSdkManager)

public:
    // Set in Awake, cleared in OnDestroy.
    static SocialSdkManager* Instance() { return instance_; }

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline SocialSdkManager* instance_ = nullptr;

    ISocialSdk& Sdk() const;
    // The completion callback of the SDK's initialisation.
    void InitCallback();
};
