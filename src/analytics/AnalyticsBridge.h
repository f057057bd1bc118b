// AnalyticsBridge: reports every level start, completion and failure to the
// analytics SDK as a progression event ("World01", "Level{n}" with the level
// number read when the event is sent, never below 1), and starts that SDK:
// before the first frame on iOS through the user's tracking-authorisation
// answer (any of the four starts it), at once everywhere else; at most once.
// It subscribes to the level controller's events while enabled, so it must
// come after the LevelController in the scene; it is enabled when the scene
// is made, before the save pull starts the first level. It persists across
// scene loads and steps our SDK's upload once a frame.
#pragma once

#include <string>

#include "analytics/IAnalyticsSdk.h"
#include "analytics/ITrackingAuthorizationListener.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class AnalyticsSdks;
class LevelController;

class AnalyticsBridge : public engine::Component, public ITrackingAuthorizationListener {
    ENGINE_COMPONENT(AnalyticsBridge)

public:
    // Set in Awake, cleared in OnDestroy.
    static AnalyticsBridge* Instance() { return instance_; }

    // Where our SDK uploads, unless FORGEFALL_ANALYTICS_URL says otherwise;
    // empty: nowhere (the events stay in the save folder's journal).
    std::string analyticsUrl;

    // Signing again replaces the subscriptions, so there is one of each.
    void SignEvents();
    // Nothing when the level controller is gone already.
    void UnsignEvents();
    void SendStartEvent();
    void SendCompleteEvent();
    void SendFailEvent();

    void TrackingAuthorizationNotDetermined() override;
    void TrackingAuthorizationRestricted() override;
    void TrackingAuthorizationDenied() override;
    void TrackingAuthorizationAuthorized() override;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("analyticsUrl", analyticsUrl);
    }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static inline AnalyticsBridge* instance_ = nullptr;

    AnalyticsSdks& Sdks() const;
    void InitializeSdk();
    void SendProgression(IAnalyticsSdk::ProgressionStatus status);

    bool initialized_ = false;
    engine::Connections levelEvents_;
};
