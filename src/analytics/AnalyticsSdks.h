// AnalyticsSdks: the scene's analytics and social SDKs, a scene service shared
// by AnalyticsBridge and SocialSdkManager. By default they are ours
// (AnalyticsClient and SocialClient over one journal in the save folder), made
// on first use; a test puts stand-ins in first. Destroyed with the scene,
// after every object: what is left to send gets up to a second, then the
// upload thread stops.
#pragma once

#include <memory>
#include <string>

#include "analytics/AnalyticsClient.h"
#include "analytics/IAnalyticsSdk.h"
#include "analytics/ISocialSdk.h"
#include "analytics/SocialClient.h"

namespace engine {
class Scene;
}

class AnalyticsSdks {
public:
    explicit AnalyticsSdks(engine::Scene&) {}
    // Gives our client a moment to send what is left (see AnalyticsClient::Flush).
    ~AnalyticsSdks();
    AnalyticsSdks(const AnalyticsSdks&) = delete;
    AnalyticsSdks& operator=(const AnalyticsSdks&) = delete;

    // The scene's `analyticsUrl` (FORGEFALL_ANALYTICS_URL wins over it); read
    // when our SDKs are made, so set it before their first use.
    void SetSceneEndpoint(std::string url) { sceneEndpoint_ = std::move(url); }
    // Stand-ins for both, owned by the caller and outliving the scene.
    void Use(IAnalyticsSdk& analytics, ISocialSdk& social);

    IAnalyticsSdk& Analytics();
    ISocialSdk& Social();
    // Our client's per-frame step (nothing for stand-ins).
    void Poll();
    // Ours, once made; null with stand-ins.
    AnalyticsClient* Client() { return client_.get(); }

private:
    void MakeOurs();

    std::string sceneEndpoint_;
    std::unique_ptr<AnalyticsClient> client_;
    std::unique_ptr<SocialClient> social_;
    IAnalyticsSdk* analytics_ = nullptr;
    ISocialSdk* socialSdk_ = nullptr;
};
