/*
 * Creates the analytics and social clients on first use, unless others were put in before, and
 * passes the frame's poll to the client made here. Either accessor creates both, so the order of
 * asking does not matter.
 */
#include "analytics/AnalyticsSdks.h"

#include "engine/core/Application.h"

AnalyticsSdks::~AnalyticsSdks() {
    if (client_) client_->Flush(std::chrono::seconds(1));
}

void AnalyticsSdks::Use(IAnalyticsSdk& analytics, ISocialSdk& social) {
    analytics_ = &analytics;
    socialSdk_ = &social;
}

void AnalyticsSdks::MakeOurs() {
    if (analytics_) return;
    // No save folder, no journal on disk: never one in the working folder.
    const std::string folder = engine::Application::hasPersistentDataPath()
                                   ? engine::Application::persistentDataPath()
                                   : std::string();
    client_ =
        std::make_unique<AnalyticsClient>(AnalyticsClient::FromEnvironment(folder, sceneEndpoint_));
    // Holds a reference to the client, which is declared earlier and so destroyed later.
    social_ = std::make_unique<SocialClient>(*client_);
    analytics_ = client_.get();
    socialSdk_ = social_.get();
}

IAnalyticsSdk& AnalyticsSdks::Analytics() {
    MakeOurs();
    return *analytics_;
}

ISocialSdk& AnalyticsSdks::Social() {
    MakeOurs();
    return *socialSdk_;
}

void AnalyticsSdks::Poll() {
    if (client_) client_->Poll();
}
