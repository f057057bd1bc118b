/*
 * Reports the app's activation through the scene's social SDK, either straight from Awake or from
 * the callback of Init, which checks the SDK's state again before reporting.
 */
#include "analytics/SocialSdkManager.h"

#include "analytics/AnalyticsSdks.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

void SocialSdkManager::Awake() {
    instance_ = this;
    scene().DontDestroyOnLoad(gameObject());
    ISocialSdk& sdk = Sdk();
    if (sdk.IsInitialized()) {
        sdk.ActivateApp();
        return;
    }
    // The SDK may answer after this component is gone.
    engine::Ref<SocialSdkManager> self(this);
    sdk.Init(
        [self] {
            if (SocialSdkManager* manager = self.Get()) manager->InitCallback();
        },
        [](bool) {}, {});
}

void SocialSdkManager::OnDestroy() {
    // Another manager may have taken over the pointer in its own Awake; destroying this one must
    // not clear that.
    if (instance_ == this) instance_ = nullptr;
}

ISocialSdk& SocialSdkManager::Sdk() const {
    return scene().Service<AnalyticsSdks>().Social();
}

void SocialSdkManager::InitCallback() {
    ISocialSdk& sdk = Sdk();
    if (sdk.IsInitialized())
        sdk.ActivateApp();
    else
        engine::Log::Info("analytics", "Failed to initialise the social SDK");
}
