#include "gameplay/profile/ProfileComponents.h"

#include "gameplay/profile/Achievements.h"
#include "gameplay/profile/Cheats.h"
#include "gameplay/profile/ConditionController.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "gameplay/profile/RewardUtils.h"
#include "gameplay/profile/UnlimitedLivesHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "ui/windows/CheatsWindow.h"
#include "ui/windows/ConsumableBarView.h"

namespace tc {

void RegisterProfileComponents() {
  // Flows that wait for a condition build it through the profile's builder.
  static ConditionBuilder conditionBuilder;
  IConditionController::SetCurrent(&conditionBuilder);
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<ContentUnlockController>("ContentUnlockController");
  registry.Register<ConditionController>("ConditionController");
  registry.Register<ConsumableAutoPurchaser>("ConsumableAutoPurchaser");
  registry.Register<UnlimitedLivesHandler>("UnlimitedLivesHandler");
  RegisterAchievementComponents();
  RegisterCheatsComponents();
  // The HUD bars show the profile's balances.
  RegisterConsumableBars();
  RegisterCheatsWindowComponents();
}

}  // namespace tc
