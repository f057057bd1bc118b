// The bridge and the social manager in a tiny scene: a level controller and
// the two components over stand-in SDKs that record every call.
#include "analytics/AnalyticsBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/AnalyticsSdks.h"
#include "analytics/SocialSdkManager.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "flow/LevelController.h"

namespace {

using Status = IAnalyticsSdk::ProgressionStatus;

struct FakeAnalytics : IAnalyticsSdk {
    enum class Answer { NotDetermined, Restricted, Denied, Authorized };
    Answer answer = Answer::Denied;
    int initialized = 0;
    int authorizationRequests = 0;
    std::vector<std::string> calls;  // "start World01 Level3", "init"

    void Initialize() override {
        ++initialized;
        calls.push_back("init");
    }
    void RequestTrackingAuthorization(ITrackingAuthorizationListener& listener) override {
        ++authorizationRequests;
        switch (answer) {
            case Answer::NotDetermined:
                listener.TrackingAuthorizationNotDetermined();
                break;
            case Answer::Restricted:
                listener.TrackingAuthorizationRestricted();
                break;
            case Answer::Denied:
                listener.TrackingAuthorizationDenied();
                break;
            case Answer::Authorized:
                listener.TrackingAuthorizationAuthorized();
                break;
        }
    }
    void NewProgressionEvent(Status status, std::string_view p1, std::string_view p2) override {
        calls.push_back(std::string(ToString(status)) + " " + std::string(p1) + " " +
                        std::string(p2));
    }
};

struct FakeSocial : ISocialSdk {
    bool initialized = false;
    bool succeeds = true;
    bool answerLater = false;
    int inits = 0;
    int activations = 0;
    std::string authResponse = "unset";
    InitDelegate pending;

    void Init(InitDelegate done, VisibilityDelegate visibility, std::string_view auth) override {
        ++inits;
        authResponse = std::string(auth);
        EXPECT_TRUE(visibility);
        if (visibility) visibility(false);  // does nothing
        initialized = succeeds;
        if (answerLater)
            pending = std::move(done);
        else
            done();
    }
    bool IsInitialized() const override { return initialized; }
    void ActivateApp() override { ++activations; }
};

class Bridge : public ::testing::Test {
protected:
    Bridge() {
        engine::Log::SetStderr(false);
        scene.Service<AnalyticsSdks>().Use(analytics, social);
    }
    ~Bridge() override {
        engine::Application::SetPlatform(engine::RuntimePlatform::Headless);
        engine::Log::SetStderr(true);
    }

    // The controller first, as in the game's scene, then the two components.
    void Build() {
        controller = &scene.CreateGameObject("LevelController").AddComponent<LevelController>();
        GameObject& go = scene.CreateGameObject("Analytics");
        bridge = &go.AddComponent<AnalyticsBridge>();
        manager = &go.AddComponent<SocialSdkManager>();
    }
    using GameObject = engine::GameObject;

    FakeAnalytics analytics;
    FakeSocial social;
    engine::LogCapture log;
    engine::Scene scene;
    LevelController* controller = nullptr;
    AnalyticsBridge* bridge = nullptr;
    SocialSdkManager* manager = nullptr;
};

TEST_F(Bridge, EachLevelEventIsSentWithTheLevelNumberOfTheMomentOfSending) {
    Build();
    EXPECT_EQ(AnalyticsBridge::Instance(), bridge);
    EXPECT_EQ(SocialSdkManager::Instance(), manager);
    controller->SetCurrentLevel(3);
    controller->StartLevel();
    controller->CompleteLevel();
    // The reset moves the number on after the completion was sent.
    controller->SetCurrentLevel(4);
    controller->StartLevel();
    controller->LoseLevel();
    controller->SetCurrentLevel(12);
    controller->StartLevel();
    // A broken save's level 0 is never sent as such.
    controller->SetCurrentLevel(0);
    controller->StartLevel();
    EXPECT_EQ(analytics.calls,
              (std::vector<std::string>{"start World01 Level3", "complete World01 Level3",
                                        "start World01 Level4", "fail World01 Level4",
                                        "start World01 Level12", "start World01 Level1"}));
    EXPECT_EQ(analytics.initialized, 0)
        << "events before initialisation are handed over all the same";
}

TEST_F(Bridge, DisablingAndEnablingAgainLeavesOneSubscriptionToEachEvent) {
    Build();
    bridge->SetEnabled(false);
    controller->StartLevel();
    EXPECT_TRUE(analytics.calls.empty());
    bridge->SetEnabled(true);
    bridge->SetEnabled(false);
    bridge->SetEnabled(true);
    bridge->SignEvents();  // signing again replaces, never adds
    controller->StartLevel();
    controller->CompleteLevel();
    controller->StartLevel();
    controller->LoseLevel();
    EXPECT_EQ(analytics.calls,
              (std::vector<std::string>{"start World01 Level1", "complete World01 Level1",
                                        "start World01 Level1", "fail World01 Level1"}));
}

TEST_F(Bridge, BothLastAcrossASceneLoadWhileTheLevelControllerGoes) {
    Build();
    scene.UnloadObjects();
    scene.Step(1.0f / 60);
    EXPECT_EQ(LevelController::Instance, nullptr);
    EXPECT_EQ(AnalyticsBridge::Instance(), bridge);
    EXPECT_EQ(SocialSdkManager::Instance(), manager);
    EXPECT_TRUE(scene.IsKeptAcrossLoads(bridge->gameObject()));
}

TEST_F(Bridge, UnsigningWithTheLevelControllerGoneDoesNothing) {
    Build();
    scene.Destroy(controller->gameObject());
    scene.Step(1.0f / 60);
    ASSERT_EQ(LevelController::Instance, nullptr);
    bridge->UnsignEvents();
    bridge->SetEnabled(false);
    bridge->SetEnabled(true);  // and signing again only warns
    EXPECT_TRUE(log.Contains("no LevelController yet"));
}

TEST_F(Bridge, OutsideIosTheSdkIsInitialisedOnceBeforeTheFirstFrame) {
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    Build();
    EXPECT_EQ(analytics.initialized, 0);
    scene.Step(1.0f / 60);
    scene.Step(1.0f / 60);
    EXPECT_EQ(analytics.initialized, 1);
    EXPECT_EQ(analytics.authorizationRequests, 0);
    // Any late answer of an authorisation request does not start it again.
    bridge->TrackingAuthorizationAuthorized();
    EXPECT_EQ(analytics.initialized, 1);
}

TEST_F(Bridge, OnIosEachOfTheFourAuthorisationAnswersInitialisesTheSdk) {
    using Answer = FakeAnalytics::Answer;
    for (Answer answer :
         {Answer::NotDetermined, Answer::Restricted, Answer::Denied, Answer::Authorized}) {
        FakeAnalytics sdk;
        sdk.answer = answer;
        FakeSocial socialSdk;
        engine::Scene iosScene;
        iosScene.Service<AnalyticsSdks>().Use(sdk, socialSdk);
        engine::Application::SetPlatform(engine::RuntimePlatform::IPhone);
        iosScene.CreateGameObject("LevelController").AddComponent<LevelController>();
        iosScene.CreateGameObject("Analytics").AddComponent<AnalyticsBridge>();
        iosScene.Step(1.0f / 60);
        EXPECT_EQ(sdk.authorizationRequests, 1) << static_cast<int>(answer);
        EXPECT_EQ(sdk.initialized, 1) << static_cast<int>(answer);
    }
}

TEST_F(Bridge, TheSocialSdkIsStartedAndReportsOneActivation) {
    struct Case {
        const char* what;
        bool alreadyInitialized, succeeds;
        int inits, activations;
        bool failureLogged;
    };
    const Case cases[] = {
        {"initialises", false, true, 1, 1, false},
        {"already initialised", true, true, 0, 1, false},
        {"fails to initialise", false, false, 1, 0, true},
    };
    for (const Case& c : cases) {
        FakeAnalytics sdk;
        FakeSocial socialSdk;
        socialSdk.initialized = c.alreadyInitialized;
        socialSdk.succeeds = c.succeeds;
        log.Clear();
        {
            engine::Scene s;
            s.Service<AnalyticsSdks>().Use(sdk, socialSdk);
            s.CreateGameObject("Social").AddComponent<SocialSdkManager>();
            s.Step(1.0f / 60);
        }
        EXPECT_EQ(socialSdk.inits, c.inits) << c.what;
        EXPECT_EQ(socialSdk.activations, c.activations) << c.what;
        EXPECT_EQ(log.Count("Failed to initialise the social SDK"), c.failureLogged ? 1u : 0u)
            << c.what;
        if (c.inits) {
            EXPECT_EQ(socialSdk.authResponse, "") << "the third argument is left empty";
        }
    }

    // An answer that comes after the manager is gone is dropped.
    FakeAnalytics sdk;
    FakeSocial late;
    late.answerLater = true;
    {
        engine::Scene s;
        s.Service<AnalyticsSdks>().Use(sdk, late);
        s.CreateGameObject("Social").AddComponent<SocialSdkManager>();
    }
    ASSERT_TRUE(late.pending);
    late.pending();
    EXPECT_EQ(late.activations, 0);
}

}  // namespace
