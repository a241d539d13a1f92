/*
 * Walks the shared case list from its end and returns the first case that passes, asking over the
 * event bus about its lock, its purchase and its notice.
 */
#include "gameplay/profile/CaseUnlockController.h"

#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/CaseSelection.h"

namespace tc {

CaseId CaseUnlockController::ShouldShowNewCaseNotification() {
  const GameConfig& config = GameConfigController::Current().GetConfig();
  CaseSettings& settings = CaseSettings::Shared();
  // The index is tested before it is decremented: three cases are visited as 2, 1, 0, and an empty
  // list is never entered, although size_t cannot go below zero.
  for (size_t i = settings.cases.size(); i-- > 0;) {
    const CaseViewDesc& v = settings.cases[i];
    const CaseDesc* c = config.FindCaseDesc(v.id);
    if (!c || v.hideInSelectCaseDialog || c->comingSoon) continue;
    SyncFeatureIsLocked locked;
    locked.type = c->type;
    EventManager::SyncBroadcast(locked);
    SyncConsumable held(c->type);
    EventManager::SyncBroadcast(held);
    SyncViewedCaseNotification shown;
    shown.caseId = c->id;
    EventManager::SyncBroadcast(shown);
    if (held.count <= 0 && !locked.locked && !shown.newCaseNotificationShown) {
      settings.CaseToScroll = static_cast<int32_t>(i);
      return v.id;
    }
  }
  return CaseId::None;
}

}  // namespace tc
