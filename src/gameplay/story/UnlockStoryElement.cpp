/*
 * Drives buying access to story chapters and cases, the windows that announce them, and a
 * notification dot for cases. A window passes a case and chapter index to its UnlockChapter
 * element, which derives the consumable type from them and refreshes its bundles and view if it
 * has already started. An unlock attempt then either buys the bundle or opens a window with the
 * missing amount. The code talks to the rest of the game through EventManager: synchronous
 * broadcasts bring back answers in the event object itself, while ordinary ones announce chapter
 * switches, viewed states and the case selection toggle.
 */
#include "gameplay/story/UnlockStoryElement.h"

#include "app/ShellEvents.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/StoryEvents.h"
#include "gameplay/story/StoryPoint.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "runtime/LogUtils.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

// --- Purchase element ---

void UnlockStoryElement::Serialize(platform::Archive& a) {
  BundlePurchaseController::Serialize(a);
  a.Field("titleArgs", titleArgs).Field("caseId", caseId).Field("chapterId", chapterId);
}

void UnlockStoryElement::TryUnlockChapter() {
  const int32_t missing = MissingCurrencyCount();
  if (missing == 0) {
    BuyBundle();
    return;
  }
  // The handler of the synchronous broadcast puts the opened window into open.window, so it can be
  // read right after the call. If it stays null or has another type, the attempt ends with a
  // warning and nothing is bought.
  SyncOpenWindow open;
  open.id = WindowID::NoKeys;
  EventManager::SyncBroadcast(open);
  if (!open.window) {
    platform::Log::Warning("Window component not found for NotEnoughtKeyWindow");
    return;
  }
  auto* keys = dynamic_cast<NotEnoughKeysWindow*>(open.window);
  if (!keys) {
    platform::Log::Warning("NotEnoughtKeyWindow component not found");
    return;
  }
  keys->Init(missing);
}

void UnlockStoryElement::MoveToLocation() {
  // Both events read the caseId and chapterId fields, so these must be set before the move; the
  // switch goes out ahead of the unlock.
  EventManager::Broadcast(EvSwitchChapter{caseId, chapterId});
  EventManager::Broadcast(EvChapterUnlocked{caseId, chapterId});
}

// --- Chapter unlock ---

void UnlockChapter::Serialize(platform::Archive& a) {
  UnlockStoryElement::Serialize(a);
  a.Field("cover", cover).Field("piceLabel", piceLabel);
}

void UnlockChapter::Init(CaseId caseIdValue, int32_t chapterIndex) {
  caseId = caseIdValue;
  // The index is stored in eight bits, so it has to stay within 0 to 255.
  chapterId = static_cast<uint8_t>(chapterIndex);
  type = ConsumableDesc::GetChapterConsumableType(caseIdValue, chapterIndex);
  // Opened and shown already: look the new chapter's bundle up.
  if (shown_) {
    FindBundles();
    UpdateView();
  }
}

void UnlockChapter::Start() {
  UnlockStoryElement::Start();
  // Set only after the base Start has run; until then Init just stores the ids and type without
  // looking up bundles.
  shown_ = true;
}

void UnlockChapter::SetText(const std::string& text) {
  if (auto* label = piceLabel.Get<platform::Text>(*this)) label->SetText(text);
}

void UnlockChapter::UpdateView() {
  UnlockStoryElement::UpdateView();
  // Chapters count from zero inside but from one on screen: chapterId 2 is shown as 3.
  titleArgs.Invoke({FormatArg(static_cast<int32_t>(chapterId) + 1)});
  if (auto* image = cover.Get<platform::Image>(*this)) {
    SyncNextChapterCover next;
    EventManager::SyncBroadcast(next);
    // An empty sprite means no cover was supplied, and the current image stays.
    if (!next.sprite.empty()) image->SetSprite(next.sprite);
  }
}

void UnlockChapterWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("unlock", unlock);
}

void UnlockChapterWindow::Init(const ChapterUnlockContext& context) {
  if (auto* element = unlock.Get<UnlockChapter>(*this)) element->Init(context.caseId, context.chapterIndex);
}

// --- Case unlocked ---

void WindowCaseUnlocked::Awake() {
  Window::Awake();
  const CaseSettings& settings = CaseSettings::Shared();
  SyncCurrentChapter chapter;
  EventManager::SyncBroadcast(chapter);
  const int32_t loaded = settings.IndexOf(chapter.caseId);
  // With three cases and the last one loaded, loaded is 2 and next is 3, which equals the size and
  // ends the method below.
  const size_t next = static_cast<size_t>(loaded + 1);
  // The last listed case has nobody after it to announce.
  if (next >= settings.cases.size()) return;
  EventManager::Broadcast(
      SetCaseStatsLastViewedState{settings.cases[next].id, ViewedCaseState::UnlockNotificationWindow});
}

void WindowCaseUnlocked::OnClick() { EventManager::Broadcast(EvToggleSelectCase{}); }

// --- New cases ---

void NewCasesNotificationWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("bgImage", bgImage)
      .Field("RUV_background", RUV_background)
      .Field("DUD_background", DUD_background)
      .Field("KZQ_background", KZQ_background)
      .Field("unlock", unlock);
}

void NewCasesNotificationWindow::Init(const CaseId& caseIdValue) {
  if (auto* image = bgImage.Get<platform::Image>(*this)) {
    // An id other than these three leaves the background as it was.
    if (caseIdValue == CaseId::DUD) image->SetSprite(DUD_background);
    if (caseIdValue == CaseId::KZQ) image->SetSprite(KZQ_background);
    if (caseIdValue == CaseId::RUV) image->SetSprite(RUV_background);
  }
  // A new case is offered through its first chapter, hence index 0.
  if (auto* element = unlock.Get<UnlockChapter>(*this)) element->Init(caseIdValue, 0);
  EventManager::Broadcast(SetViewedCaseNotification{caseIdValue});
}

void NewCasesNotificationWindow::OnImageClick() {
  CaseSettings& settings = CaseSettings::Shared();
  const GameConfig& config = GameConfigController::Current().GetConfig();
  // Walks from the end to find the last case the player can be shown. The test runs before the
  // decrement, so three cases give 2, 1, 0 and an empty list never wraps the unsigned index. If
  // none qualifies, CaseToScroll keeps its earlier value and the selection is still toggled.
  for (size_t i = settings.cases.size(); i-- > 0;) {
    const CaseViewDesc& view = settings.cases[i];
    const CaseDesc* desc = config.FindCaseDesc(view.id);
    if (!desc || view.hideInSelectCaseDialog || desc->comingSoon || FeatureLocked(desc->type)) continue;
    settings.CaseToScroll = static_cast<int32_t>(i);
    break;
  }
  EventManager::Broadcast(EvToggleSelectCase{});
}

void NewCasesNotificationWindow::OnTransactionComplete() {
  LogUtils::LogInfo("OnTransactionComplete");
  EventManager::Broadcast(EvToggleSelectCase{});
  Close();
}

// --- Red dot ---

void CaseUnlockNotificator::Start() { Refresh(); }

void CaseUnlockNotificator::OnEnable() {
  // Each subscription here is paired with one in OnDisable, so a disabled object receives neither
  // event.
  EventManager::Subscribe<&CaseUnlockNotificator::OnConsumableChanged>(this);
  EventManager::Subscribe<&CaseUnlockNotificator::OnViewedStateChanged>(this);
}

void CaseUnlockNotificator::OnDisable() {
  EventManager::Unsubscribe<&CaseUnlockNotificator::OnConsumableChanged>(this);
  EventManager::Unsubscribe<&CaseUnlockNotificator::OnViewedStateChanged>(this);
}

void CaseUnlockNotificator::Refresh() {
  // Compared with -1 because index 0 is a real case that can carry a notification.
  showNotification.Invoke(CaseSettings::Shared().HasNotificationOnIndex() != -1);
}

}  // namespace tc
