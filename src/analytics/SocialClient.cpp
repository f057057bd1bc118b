/*
 * Completes Init on the spot and forwards activations to the analytics client.
 */
#include "analytics/SocialClient.h"

#include "analytics/AnalyticsClient.h"

void SocialClient::Init(InitDelegate onInitComplete, VisibilityDelegate, std::string_view) {
    // Set first, as the callback may ask IsInitialized.
    initialized_ = true;
    if (onInitComplete) onInitComplete();
}

void SocialClient::ActivateApp() {
    analytics_.AppActivation();
}
