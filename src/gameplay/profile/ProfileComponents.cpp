/*
 * Puts the profile's component classes into the shared platform::ComponentRegistry under string
 * names, some directly and the rest through the registration functions of trails, achievements,
 * cheats and HUD views. It also installs the condition builder that code waiting for a condition
 * reaches through IConditionController.
 */
#include "gameplay/profile/ProfileComponents.h"

#include "gameplay/profile/ChallengeTrailsController.h"
#include "gameplay/profile/Achievements.h"
#include "gameplay/profile/CaseUnlockController.h"
#include "gameplay/profile/Cheats.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "gameplay/profile/RewardUtils.h"
#include "gameplay/profile/SpecialOfferController.h"
#include "gameplay/profile/UnlimitedLivesHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "ui/windows/CheatsWindow.h"
#include "ui/windows/ConsumableBarView.h"
#include "ui/windows/SpecialOfferViews.h"

namespace tc {

void RegisterProfileComponents() {
  RegisterChallengeTrailsComponents();
  // Flows that wait for a condition build it through the profile's builder.
  static ConditionBuilder conditionBuilder;
  // Only the builder's address is handed over, which is why it is a function-local static: it is
  // built on the first call and outlives this function, where a plain local would leave a dangling
  // pointer.
  IConditionController::SetCurrent(&conditionBuilder);
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<ContentUnlockController>("ContentUnlockController");
  registry.Register<CaseUnlockController>("CaseUnlockController");
  registry.Register<ConditionController>("ConditionController");
  registry.Register<ConsumableAutoPurchaser>("ConsumableAutoPurchaser");
  registry.Register<UnlimitedLivesHandler>("UnlimitedLivesHandler");
  registry.Register<SpecialOffersSettings>("SpecialOffersSettings");
  registry.Register<SpecialOfferController>("SpecialOfferController");
  RegisterAchievementComponents();
  RegisterCheatsComponents();
  // The HUD bars show the profile's balances.
  RegisterConsumableBars();
  // The offers' icons, their HUD slot and their window.
  RegisterSpecialOfferViews();
  RegisterCheatsWindowComponents();
}

}  // namespace tc
