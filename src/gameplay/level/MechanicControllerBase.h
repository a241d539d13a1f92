#pragma once

#include <functional>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/level/ObjectiveEvents.h"
#include "platform/engine/Component.h"
#include "runtime/GlobalCache.h"

namespace tc {

class FieldGrid;

// The objective of a level: it watches the field for the goal and, once it is met, asks for
// a won completion. The level controller adds it to the level object and disposes it as soon
// as it accepts any completion.
class MechanicControllerBase : public platform::Component {
 public:
  ~MechanicControllerBase() override;

  virtual void Dispose();
  // Elements collected or items at their goal; nothing for an objective that does not count.
  virtual ObjectiveProgress Progress() const { return {}; }

  // Runs the action now when no field choreography plays, else once the last one ends.
  void WaitFieldChoreographyCompletion(std::function<void()> action);
  bool HasPendingActions() const { return !onFieldChoreographyCompleted_.empty(); }

 protected:
  static void ScheduleComplete();
  void OnDestroy() override { Dispose(); }

 private:
  void OnModeChanged(const EvModeChanged& ev);

  std::vector<std::function<void()>> onFieldChoreographyCompleted_;
};

// Clear the field.
class ClassicMechanicController : public MechanicControllerBase {
 public:
  void Init();
  void Dispose() override;

 private:
  void CheckLevelCompletion(const EvFieldIsEmpty& ev);
};

// Uncover every hidden item.
class RevealItemController : public MechanicControllerBase {
 public:
  void Init();
  void Dispose() override;

 private:
  void OnFieldActivated(const EvFieldActivated& ev);
  void OnModeChanged(const EvModeChanged& ev);

  std::vector<const HiddenItem*> hiddenItems_;
  bool hasItems_ = false;
  const FieldGrid* fieldGrid_ = nullptr;
};

}  // namespace tc
