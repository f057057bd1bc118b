/*
 * Turns class-wide events of the game flow into calls on the window singletons, runs the
 * background dimmer and reserves the banner strip. Awake installs the controller links and puts
 * the dimmer and banner in their starting state; OnEnable and OnDisable bound the time in which
 * events are heard. The handlers look up their window's Instance at each event, so one raised
 * while that window does not exist is dropped and not replayed. Windows call back into ShowDimmer
 * and HideDimmer as they open and close.
 */
#include "ui/UI.h"

#include "effects/SoundController.h"
#include "engine/core/GameObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UiTweens.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "grid/MergeQueueData.h"
#include "ui/CompletedWindow.h"
#include "ui/ControllerLinks.h"
#include "ui/GameOverWindow.h"
#include "ui/HUD.h"
#include "ui/MainMenu.h"
#include "ui/SettingsWindow.h"
#include "effects/VibrationController.h"
#include "ui/TutorialView.h"

UI* UI::Instance = nullptr;

namespace {
constexpr float kDimmerFade = 0.2f;

// Built on the first call and kept until the program ends, so the pointer given to ScreenLinks
// outlives any UI. Its fixed address also lets OnDestroy recognise UI's own links.
ControllerLinks& Controllers() {
    static ControllerLinks links;
    return links;
}

// Connects one button to one upgrade; `levelUp` names the method that raises it. The click action
// holds a Ref and tests it at click time, so it does nothing once the merge data is gone.
void Bind(UpgradeButton* button, MergeQueueData::Upgrade& upgrade, void (MergeQueueData::*levelUp)(),
          MergeQueueData& data) {
    if (!button) return;
    engine::Ref<MergeQueueData> owner(data);
    button->SetData(&upgrade, [owner, levelUp] {
        if (owner) (owner.Get()->*levelUp)();
    });
}
}  // namespace

void UI::Awake() {
    Instance = this;
    // The screens' links to the controllers, unless a test installed its own.
    if (!ScreenLinks::Current()) ScreenLinks::Set(&Controllers());
    // Must be read before the alpha is zeroed below: ShowDimmer fades up to this value, and a
    // later read would give 0 and a dimmer that never appears.
    initialDimmerAlpha = backgroundDimmer ? backgroundDimmer->color.a : 0.0f;
    // Hidden at once, not faded: nothing is dimmed when the game appears.
    if (useDimmer && backgroundDimmer) {
        backgroundDimmer->color.a = 0;
        backgroundDimmer->gameObject().SetActive(false);
    }
    if (showBannerOnStart)
        ShowBannerPlace();
    else
        HideBannerPlace();
}

void UI::OnDestroy() {
    // A UI that is no longer the current one leaves Instance and the links alone, since the newer
    // UI relies on both.
    if (Instance != this) return;
    Instance = nullptr;
    // Links installed by someone else, such as a test, stay in place.
    if (ScreenLinks::Current() == &Controllers()) ScreenLinks::Set(nullptr);
}

void UI::OnEnable() {
    flow_ += LevelController::OnLevelNumberShown.Connect(this, &UI::Flow_OnLevelNumberShown);
    flow_ += LevelController::OnTutorialWanted.Connect(this, &UI::Flow_OnTutorialWanted);
    flow_ += LevelController::OnPlayOpened.Connect(this, &UI::Flow_OnPlayOpened);
    flow_ += LevelController::OnCompletedReady.Connect(this, &UI::Flow_OnCompletedReady);
    flow_ += LevelController::OnCompletedDue.Connect(this, &UI::Flow_OnCompletedDue);
    flow_ += LevelController::OnGameOver.Connect(this, &UI::Flow_OnGameOver);
    flow_ += LevelController::OnMainMenuWanted.Connect(this, &UI::Flow_OnMainMenuWanted);
    flow_ += Level::OnMergeDataReady.Connect(this, &UI::Level_OnMergeDataReady);
    flow_ += VibrationController::OnVibroShown.Connect(this, &UI::Vibration_OnVibroShown);
    flow_ += SoundController::OnSoundShown.Connect(this, &UI::Sound_OnSoundShown);
}

// Drops every connection OnEnable made, so enabling again starts from none and an event does not
// reach a handler twice.
void UI::OnDisable() { flow_.Clear(); }

void UI::Vibration_OnVibroShown(bool on) {
    if (!SettingsWindow::Instance) return;
    if (on)
        SettingsWindow::Instance->DisplayVibroOn();
    else
        SettingsWindow::Instance->DisplayVibroOff();
}

void UI::Sound_OnSoundShown(bool on) {
    if (!SettingsWindow::Instance) return;
    if (on)
        SettingsWindow::Instance->DisplaySoundsOn();
    else
        SettingsWindow::Instance->DisplaySoundsOff();
}

void UI::Flow_OnLevelNumberShown(int) {
    if (HUD::Instance) HUD::Instance->UpdateLevel();
}

void UI::Flow_OnTutorialWanted(bool wanted) {
    TutorialView* tutorial = HUD::Instance ? HUD::Instance->TutorialView() : nullptr;
    if (!tutorial) return;
    if (wanted)
        tutorial->Show();
    else
        tutorial->Hide();
}

void UI::Flow_OnPlayOpened() {
    // Skipped when the HUD is already open, so its opening does not start over.
    if (HUD::Instance && !HUD::Instance->IsOpen()) HUD::Instance->OpenAnimated();
}

// Prepares the window's contents without showing it; Flow_OnCompletedDue does the opening.
void UI::Flow_OnCompletedReady() {
    if (!CompletedWindow::Instance) return;
    CompletedWindow::Instance->UpdateInfo();
    CompletedWindow::Instance->CalculateType();
}

void UI::Flow_OnCompletedDue() {
    if (CompletedWindow::Instance) CompletedWindow::Instance->OpenAnimated();
}

void UI::Flow_OnGameOver() {
    if (GameOverWindow::Instance) GameOverWindow::Instance->OpenAnimated();
}

void UI::Flow_OnMainMenuWanted() {
    if (MainMenu::Instance) MainMenu::Instance->OpenAnimated();
}

// Runs each time merge data is announced. SetData replaces the earlier binding, so the three
// buttons then act on the new data only.
void UI::Level_OnMergeDataReady(MergeQueueData& data) {
    HUD* hud = HUD::Instance;
    if (!hud) return;
    Bind(hud->LevelUpgradeButton(), data.initialPrefabLevel, &MergeQueueData::UpgradeInitialLevel, data);
    Bind(hud->HealthUpgradeButton(), data.healthStep, &MergeQueueData::UpgradeHealth, data);
    Bind(hud->IncomeUpgradeButton(), data.incomeStep, &MergeQueueData::UpgradeIncome, data);
}

bool UI::IsDimmed() const {
    // Stays true during a fade-out until the alpha reaches 0.
    return backgroundDimmer && backgroundDimmer->color.a > 0;
}

void UI::ShowDimmer() {
    if (!useDimmer || !backgroundDimmer) return;
    engine::Image& dimmer = *backgroundDimmer;
    // Running tweens are ended both by id and by target. A leftover fade-out would pull the alpha
    // down against the new fade and then deactivate the dimmer while its window is open.
    engine::Tween::Kill(engine::TweenId(dimmer));
    engine::Tween::KillTarget(dimmer);
    dimmer.gameObject().SetActive(true);
    dimmer.color.a = 0;
    engine::ui::DoFade(dimmer, initialDimmerAlpha, kDimmerFade).SetId(engine::TweenId(dimmer));
}

void UI::HideDimmer() {
    if (!useDimmer || !backgroundDimmer) return;
    engine::Image& dimmer = *backgroundDimmer;
    engine::Tween::Kill(engine::TweenId(dimmer));
    engine::Tween::KillTarget(dimmer);
    // The fade may outlast the image, for instance when the scene goes; the Ref lets the
    // completion see that and do nothing. The object is deactivated only here, after the fade,
    // because doing it earlier would cut the fade off.
    engine::Ref<engine::Image> ref(dimmer);
    engine::ui::DoFade(dimmer, 0, kDimmerFade).SetId(engine::TweenId(dimmer)).OnComplete([ref] {
        if (ref) ref->gameObject().SetActive(false);
    });
}

// Only the y offsets change; x is written back as read, so the side margins survive. With the
// default bannerOffset of 150 the content's bottom edge sits 150 units above its lower anchor, and
// the top edge meets its upper one.
void UI::ShowBannerPlace() {
    if (content) {
        content->SetOffsetMin({content->offsetMin().x, bannerOffset});
        content->SetOffsetMax({content->offsetMax().x, 0});
    }
    if (banner) banner->gameObject().SetActive(true);
}

void UI::HideBannerPlace() {
    if (content) {
        content->SetOffsetMin({content->offsetMin().x, 0});
        content->SetOffsetMax({content->offsetMax().x, 0});
    }
    if (banner) banner->gameObject().SetActive(false);
}
