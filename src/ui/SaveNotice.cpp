/*
 * Builds a hidden banner once in Awake, then LateUpdate matches it to the last commit error: an
 * empty string hides it, any other text is shown as the reason. LateUpdate uses panel_ and text_
 * unchecked and so relies on Awake having run. Shown tests panel_ first and may be called earlier.
 */
#include "ui/SaveNotice.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "save/Stow.h"

namespace {
// Holds only while other canvases keep a lower sorting order.
constexpr int kAboveEveryWindow = 1000;
}

void SaveNotice::Awake() {
    engine::Scene& scene = *engine::Scene::Current();
    auto& canvas = gameObject().AddComponent<engine::Canvas>();
    canvas.sortingOrder = kAboveEveryWindow;

    panel_ = &scene.CreateGameObject("SaveNoticePanel", &gameObject().transform());
    auto& rect = panel_->AddComponent<engine::RectTransform>();
    // The anchors give 92% of the parent's width, while the height is sizeDelta's 76; with the
    // pivot on the top edge, the panel spans 370 to 446 units below the top.
    rect.anchorMin = {0.04f, 1};
    rect.anchorMax = {0.96f, 1};
    rect.pivot = {0.5f, 1};
    rect.sizeDelta = {0, 76};
    rect.anchoredPosition = {0, -370};  // below the level label and the settings button
    auto& back = panel_->AddComponent<engine::Image>();
    back.color = {0.08f, 0.08f, 0.1f, 0.78f};
    back.cornerRadius = 24;
    back.raycastTarget = false;

    auto& label = scene.CreateGameObject("SaveNoticeText", &panel_->transform());
    auto& labelRect = label.AddComponent<engine::RectTransform>();
    labelRect.anchorMin = {0, 0};
    labelRect.anchorMax = {1, 1};
    labelRect.sizeDelta = {-40, 0};
    text_ = &label.AddComponent<engine::Text>();
    text_->color = {1, 0.86f, 0.55f, 1};
    text_->bestFit = true;
    text_->minSize = 18;
    text_->maxSize = 34;
    text_->raycastTarget = false;
    panel_->SetActive(false);
}

void SaveNotice::LateUpdate() {
    const std::string& reason = Brindlex::StowVault::Stow::LastCommitError();
    if (reason.empty()) {
        if (panel_->activeSelf()) panel_->SetActive(false);
        return;
    }
    std::string wanted = NoticeText(reason);
    // The text is set before the panel is activated, so it never reappears with an old reason.
    if (text_->text != wanted) text_->SetText(std::move(wanted));
    if (!panel_->activeSelf()) panel_->SetActive(true);
}

std::string SaveNotice::Shown() const {
    return panel_ && panel_->activeInHierarchy() ? text_->text : std::string();
}
