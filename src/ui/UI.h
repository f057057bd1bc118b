// UI: the root of the interface. A scene singleton that owns the background
// dimmer drawn behind modal windows and the space kept free for a banner at
// the bottom of the content area that holds the windows.
//
// The dimmer fades in and out over 0.2 s of scaled game time; a show that
// comes before a hide has finished kills the fade and with it the pending
// deactivation. The dimmer starts hidden (at once, so the first frame is not
// dimmed). With useDimmer off the dimmer is never touched. The banner place
// is set once, when UI is created. While enabled, UI shows what the game flow
// tells (LevelController's and Level's class-wide events) on the HUD and the
// windows, and its creation links the screens to the controllers (ScreenLinks).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

class MergeQueueData;

class UI : public engine::Component {
    ENGINE_COMPONENT(UI)

public:
    static UI* Instance;

    bool useDimmer = true;
    engine::Ref<engine::Image> backgroundDimmer;
    bool showBannerOnStart = false;
    // Height kept free at the bottom of the content area, in canvas units.
    float bannerOffset = 150;
    engine::Ref<engine::RectTransform> content;
    engine::Ref<engine::RectTransform> banner;

    template <class V>
    void Reflect(V& v) {
        Component::Reflect(v);
        v("useDimmer", useDimmer);
        v("backgroundDimmer", backgroundDimmer);
        v("showBannerOnStart", showBannerOnStart);
        v("bannerOffset", bannerOffset);
        v("content", content);
        v("banner", banner);
    }

    engine::RectTransform* Content() const { return content.Get(); }
    // The dimmer's colour alpha is above 0.
    bool IsDimmed() const;
    // The dimmer's authored alpha, read at creation.
    float InitialDimmerAlpha() const { return initialDimmerAlpha; }

    void ShowDimmer();
    void HideDimmer();
    void ShowBannerPlace();
    void HideBannerPlace();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // What UI hears of the game flow while enabled.
    engine::Connections flow_;
    void Flow_OnLevelNumberShown(int level);
    void Flow_OnTutorialWanted(bool wanted);
    void Flow_OnPlayOpened();
    void Flow_OnCompletedReady();
    void Flow_OnCompletedDue();
    void Flow_OnGameOver();
    void Flow_OnMainMenuWanted();
    void Level_OnMergeDataReady(MergeQueueData& data);
    void Vibration_OnVibroShown(bool on);
    void Sound_OnSoundShown(bool on);

    float initialDimmerAlpha = 0;
};
