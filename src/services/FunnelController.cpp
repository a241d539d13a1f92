/*
 * Runs milestone tracking through one command queue, whose first command waits for the SDK, so
 * later ones keep their order behind it. Each announced name is compared with the last completed
 * milestone, and the gap between them is broadcast one by one.
 */
#include "services/FunnelController.h"

#include <algorithm>

#include "app/ShellEvents.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/profile/ProfileEvents.h"
#include "runtime/CmdInvokeAction.h"
#include "services/NimbrelSdkServices.h"
#include "services/TrackingEvents.h"

namespace tc {

void FunnelController::Awake() {
  EventManager::Subscribe<&FunnelController::OnMilestoneAchieved>(this);
  executor_.AddCommand(std::make_unique<CmdWaitNimbrelSdkInitialized>());
  executor_.AddCommand(std::make_unique<CmdInvokeAction<>>([] {
    SyncUserSegment segment;
    // An empty segment name is not reported.
    if (!EventManager::SyncBroadcast(segment).segmentName.empty()) {
      EventManager::Broadcast(EvTrackUserSegment{segment.segmentName});
    }
  }));
}

void FunnelController::OnDestroy() {
  EventManager::Unsubscribe<&FunnelController::OnMilestoneAchieved>(this);
  executor_.Dispose();
}

void FunnelController::OnMilestoneAchieved(const EvMilestoneAchieved& e) {
  // The name is copied because the command may run long after the event is gone.
  executor_.AddCommand(std::make_unique<CmdInvokeAction<>>([name = e.name] { Track(name); }));
}

std::vector<std::string> FunnelController::MilestonesToComplete(
    const std::vector<std::string>& milestones, const std::string& last, const std::string& name) {
  if (last == CmdMilestoneComplete::DEFAULT_MILESTONE_NAME) return {};
  // With nothing completed yet, only the announced milestone counts, without its predecessors.
  if (last.empty()) return {name};
  auto position = [&](const std::string& s) -> std::ptrdiff_t {
    const auto it = std::find(milestones.begin(), milestones.end(), s);
    return it == milestones.end() ? -1 : it - milestones.begin();
  };
  const std::ptrdiff_t from = position(last);
  const std::ptrdiff_t to = position(name);
  // With the list A, B, C, D, last A and name C give positions 0 and 2, so B and C are returned. A
  // repeated, earlier or unlisted name gives nothing.
  if (from >= to) return {};
  return {milestones.begin() + std::max<std::ptrdiff_t>(0, from) + 1, milestones.begin() + to + 1};
}

void FunnelController::Track(const std::string& name) {
  // Read when the command runs, not when it was queued, so milestones completed by earlier
  // commands are taken into account.
  SyncLastCompletedMilestone last;
  EventManager::SyncBroadcast(last);
  const auto names = MilestonesToComplete(GameConfigController::Current().GetConfig().milestones,
                                          last.name, name);
  // The record stores each as the last completed before the next goes out.
  for (const auto& completed : names) EventManager::Broadcast(EvTrackMilestoneCompleted{completed});
}

}  // namespace tc
