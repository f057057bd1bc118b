// SocialClient: our own social SDK behind ISocialSdk. It has nothing to
// connect to: initialising succeeds at once (the completion callback runs
// inside Init), and each app activation becomes an "activation" line of the
// analytics journal.
#pragma once

#include "analytics/ISocialSdk.h"

class AnalyticsClient;

class SocialClient : public ISocialSdk {
public:
    explicit SocialClient(AnalyticsClient& analytics) : analytics_(analytics) {}

    void Init(InitDelegate onInitComplete, VisibilityDelegate onVisibilityChange,
              std::string_view authResponse) override;
    bool IsInitialized() const override { return initialized_; }
    void ActivateApp() override;

private:
    AnalyticsClient& analytics_;
    bool initialized_ = false;
};
