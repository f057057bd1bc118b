/*
 * Turns level events into progression events for the analytics SDK and drives that SDK through its
 * life. Awake passes on the endpoint, Start gets the SDK initialised, directly or through the
 * tracking answer, and Update polls it. OnEnable connects the three Send handlers to the level
 * controller, and each of them ends in SendProgression, which adds the level number.
 */
#include "analytics/AnalyticsBridge.h"

#include <algorithm>

#include "analytics/AnalyticsSdks.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "flow/LevelController.h"

void AnalyticsBridge::Awake() {
    instance_ = this;
    scene().DontDestroyOnLoad(gameObject());
    Sdks().SetSceneEndpoint(analyticsUrl);
}

void AnalyticsBridge::OnDestroy() {
    // Awake overwrites instance_, so if a second bridge has taken over, destroying the first must
    // leave the pointer alone.
    if (instance_ == this) instance_ = nullptr;
}

AnalyticsSdks& AnalyticsBridge::Sdks() const {
    return scene().Service<AnalyticsSdks>();
}

void AnalyticsBridge::OnEnable() {
    SignEvents();
}

void AnalyticsBridge::OnDisable() {
    UnsignEvents();
}

void AnalyticsBridge::SignEvents() {
    LevelController* controller = LevelController::Instance;
    if (!controller) {
        engine::Log::Warning("analytics",
                             "AnalyticsBridge: no LevelController yet, so no level is reported "
                             "(the bridge must come "
                             "after the LevelController in the scene)");
        return;
    }
    levelEvents_.Clear();
    levelEvents_ += controller->OnLevelStart().Connect(this, &AnalyticsBridge::SendStartEvent);
    levelEvents_ += controller->OnLevelComplete().Connect(this, &AnalyticsBridge::SendCompleteEvent);
    levelEvents_ += controller->OnLevelFail().Connect(this, &AnalyticsBridge::SendFailEvent);
}

void AnalyticsBridge::UnsignEvents() {
    if (!LevelController::Instance) return;
    levelEvents_.Clear();
}

void AnalyticsBridge::Start() {
    // The SDK may answer before the request returns, as AnalyticsClient does, so InitializeSdk can
    // run inside this call.
    if (engine::Application::platform() == engine::RuntimePlatform::IPhone)
        Sdks().Analytics().RequestTrackingAuthorization(*this);
    else
        InitializeSdk();
}

void AnalyticsBridge::Update() {
    Sdks().Poll();
}

void AnalyticsBridge::TrackingAuthorizationNotDetermined() {
    InitializeSdk();
}
void AnalyticsBridge::TrackingAuthorizationRestricted() {
    InitializeSdk();
}
void AnalyticsBridge::TrackingAuthorizationDenied() {
    InitializeSdk();
}
void AnalyticsBridge::TrackingAuthorizationAuthorized() {
    InitializeSdk();
}

void AnalyticsBridge::InitializeSdk() {
    // The flag is set before the SDK is called, so a repeated tracking answer, or one that arrives
    // during Initialize, ends here.
    if (initialized_) return;
    initialized_ = true;
    Sdks().Analytics().Initialize();
}

void AnalyticsBridge::SendStartEvent() {
    SendProgression(IAnalyticsSdk::ProgressionStatus::Start);
}
void AnalyticsBridge::SendCompleteEvent() {
    SendProgression(IAnalyticsSdk::ProgressionStatus::Complete);
}
void AnalyticsBridge::SendFailEvent() {
    SendProgression(IAnalyticsSdk::ProgressionStatus::Fail);
}

void AnalyticsBridge::SendProgression(IAnalyticsSdk::ProgressionStatus status) {
    // Read now: a completion reports the level it completed, before the reset
    // moves the number on. A level below 1 is a save fault, never "Level0".
    const int level =
        LevelController::Instance ? std::max(1, LevelController::Instance->CurrentLevel()) : 1;
    // Level 7 is sent as "Level7", while 0 or -3 becomes "Level1", as does a missing controller.
    Sdks().Analytics().NewProgressionEvent(status, "World01", "Level" + std::to_string(level));
}
