// GameOverWindow: shown when a level is lost: its next button resets the
// level (which reopens the HUD) and closes the window. The continue button
// has no behaviour of its own.
#pragma once

#include "engine/core/Ref.h"
#include "ui/HyperCasualButton.h"
#include "ui/UIWindow.h"

class GameOverWindow : public UIWindow {
    ENGINE_COMPONENT(GameOverWindow)

public:
    static GameOverWindow* Instance;

    engine::Ref<HyperCasualButton> continueButton;
    engine::Ref<HyperCasualButton> nextButton;

    template <class V>
    void Reflect(V& v) {
        UIWindow::Reflect(v);
        v("continueButton", continueButton);
        v("nextButton", nextButton);
    }

    // Both buttons shown.
    void SetVideo();
    // Only the next button.
    void SetNoVideo();

protected:
    void Awake() override;
    void OnDestroy() override;
    void Open() override;
    void Close() override;
    void SignEvents() override;
    void RemoveEvents() override;

private:
    void OnNextButtonClick();
};
