// IAnalyticsSdk: what the game asks of an analytics service: to start, to ask
// for tracking authorisation on iOS, and to take level progression events.
// Events may come before initialisation has completed; the SDK keeps them, in
// order. Its own failures are not the game's concern. Main thread only.
#pragma once

#include <string_view>

#include "analytics/ITrackingAuthorizationListener.h"

class IAnalyticsSdk {
public:
    enum class ProgressionStatus { Start, Complete, Fail };

    virtual ~IAnalyticsSdk() = default;

    virtual void Initialize() = 0;
    // Asks the user; the listener then hears one of its four answers.
    virtual void RequestTrackingAuthorization(ITrackingAuthorizationListener& listener) = 0;
    // A progression event: a status and two progression levels ("World01",
    // "Level3").
    virtual void NewProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                     std::string_view progression02) = 0;
};

// "start", "complete", "fail".
const char* ToString(IAnalyticsSdk::ProgressionStatus status);
