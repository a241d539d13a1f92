#pragma once

#include <cstdint>
#include <string>

#include "gameplay/level/CaseId.h"
#include "gameplay/story/MapEvents.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"
#include "ui/Window.h"
#include "ui/windows/BundlePurchaseController.h"

namespace tc {

struct CaseSettings;
struct EvConsumableChanged;
struct EvCaseStatsViewedStateChanged;

// Sells one chapter or case for keys: buys when the player holds the price, else sends them
// to the not-enough-keys window; after the purchase it moves the player into the chapter.
class UnlockStoryElement : public BundlePurchaseController {
 public:
  ObjectsArrayEvent titleArgs;
  CaseId caseId = CaseId::None;
  uint8_t chapterId = 0;

  UnlockStoryElement() {
    currencyType = ConsumableType::Keys;
    auxCurrencyType = ConsumableType::None;
  }

  void TryUnlockChapter();
  void MoveToLocation();

  void Serialize(platform::Archive& a) override;
};

// The chapter-unlock window's element (and the new-cases notice's): the chapter's number and
// the next chapter's cover.
class UnlockChapter : public UnlockStoryElement {
 public:
  platform::ObjectRef cover;      // an image, may be unset
  platform::ObjectRef piceLabel;  // the price text

  void Init(CaseId caseId, int32_t chapterIndex);
  void SetText(const std::string& text);
  void UpdateView() override;

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  bool shown_ = false;
};

// The UnlockChapter window: opened by the next-chapter pin with the chapter it offers.
class UnlockChapterWindow : public Window, public IWindowContext<ChapterUnlockContext> {
 public:
  platform::ObjectRef unlock;  // the UnlockChapter element

  void Init(const ChapterUnlockContext& context) override;
  void Serialize(platform::Archive& a) override;
};

// Tells the player a new case is open; the next listed case is marked as announced.
class WindowCaseUnlocked : public Window {
 public:
  void OnClick();

 protected:
  void Awake() override;
};

// The notice of a new case, opened when the player enters the map.
class NewCasesNotificationWindow : public Window, public IWindowContext<CaseId> {
 public:
  platform::ObjectRef bgImage;
  std::string RUV_background;
  std::string DUD_background;
  std::string KZQ_background;
  platform::ObjectRef unlock;  // the window's UnlockChapter

  void Init(const CaseId& caseId) override;
  void OnImageClick();
  void OnBuyButtonClick() {}
  void OnTransactionComplete();

  void Serialize(platform::Archive& a) override;
};

// The red dot of the case-selection tab: on while some case waits to be shown.
class CaseUnlockNotificator : public platform::Component {
 public:
  BoolEvent showNotification;

  void Serialize(platform::Archive& a) override { a.Field("showNotification", showNotification); }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Refresh();
  void OnConsumableChanged(const EvConsumableChanged&) { Refresh(); }
  void OnViewedStateChanged(const EvCaseStatsViewedStateChanged&) { Refresh(); }
};

}  // namespace tc
