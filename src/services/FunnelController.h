#pragma once

#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "runtime/Executor.h"

namespace tc {

struct EvMilestoneAchieved;

// Turns announced milestones into completed ones, in the order of the configuration's list and
// after the saved record's last completed one. Waits for the publishing service first; what is
// announced meanwhile is tracked in order once it is ready.
class FunnelController : public platform::Component {
 public:
  // The completed milestones that announcing `name` gives, after `last` (empty: none yet;
  // "None": tracking is off).
  static std::vector<std::string> MilestonesToComplete(const std::vector<std::string>& milestones,
                                                       const std::string& last,
                                                       const std::string& name);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnMilestoneAchieved(const EvMilestoneAchieved& e);
  static void Track(const std::string& name);

  Executor executor_{"Funnel controller"};
};

}  // namespace tc
