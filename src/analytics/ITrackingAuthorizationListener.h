// ITrackingAuthorizationListener: receives the user's answer to the tracking-
// authorisation request an analytics SDK makes on iOS; exactly one of the four
// is called, on the main thread.
#pragma once

class ITrackingAuthorizationListener {
public:
    virtual ~ITrackingAuthorizationListener() = default;

    virtual void TrackingAuthorizationNotDetermined() = 0;
    virtual void TrackingAuthorizationRestricted() = 0;
    virtual void TrackingAuthorizationDenied() = 0;
    virtual void TrackingAuthorizationAuthorized() = 0;
};
