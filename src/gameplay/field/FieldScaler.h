#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "events/Liveness.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/ScreenArea.h"
#include "gameplay/field/SpecialTileEvents.h"
#include "platform/engine/Component.h"
#include "runtime/Direction.h"
#include "runtime/Executor.h"
#include "runtime/LinearTrajectory.h"
#include "runtime/Timer.h"
#include "runtime/TrajectoryParameters.h"

namespace tc {

class Level;

// Fits the level object into the part of the screen kept for the field: right after the
// field is activated, and again while tiles leave, growing the field back toward the view
// port. When the field holds anchors (clue targets), the side facing them keeps its place. A
// level with a fixed frame (FieldBounds) is fitted to it once and never moved.
class FieldScaler : public platform::Component {
 public:
  static constexpr float EPS = 0.00001f;

  struct Placement {
    platform::Vector3 position;
    platform::Vector3 scale;
  };

  float scaleMin = 0.9f;
  float scaleMax = 1.5f;
  // A re-fit moves only when the position or the scale changes by more than these.
  float positionTrashhold = 0.2f;
  float scaleTrashhold = 0.003f;
  int32_t scaleDelayInMS = 3000;
  TrajectoryParameters trajectoryParameters{2000, EasingFunction::Ease::EaseInOutQuint,
                                            EasingFunction::Ease::EaseInOutQuint};
  // The area the field must fit in: for the level camera (orthographic size 9 on the portrait
  // screen, 10.1 × 18 world units) the middle of the screen, below the top HUD and the match
  // slots and above the bottom HUD.
  ScreenArea viewPort{{0.f, -1.3f, 0.f}, {9.6f, 12.2f}};

  Level* levelOrNull = nullptr;
  platform::Transform* levelTransformOrNull = nullptr;
  FieldBounds* fieldBounds = nullptr;
  std::unique_ptr<LinearTrajectory> trajectoryOrNull;
  std::optional<Timer> scaleTimerOrNull;
  // Where the anchored edge sits, set by the first fit.
  float scaleFactor = 0.5f;
  Executor executor{"FieldScaler"};

  void OnFieldActivationStart(const EvFieldActivationStarted& ev);
  void Init(const std::vector<FieldObject*>& bounds);
  void OnTilesMatched(const EvTilesMatched& ev);
  // Tiles grown onto the field count for its extent at once.
  void OnTilesAdded(const EvPairsAdded& ev);
  void OnTileClick(const EvTileClick& ev);
  void OnCompleteLevel(const EvCompleteLevel& ev);
  void Reset();

  AxisBox GetLevelBounds() const;
  Direction GetAnchorDirection(const platform::Vector3& centre) const;
  std::optional<Placement> ComputeDesiredTransform(bool init);
  void ScheduleScale();
  void Scale();
  bool Listening() const { return listening_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Bound {
    const FieldObject* object;
    LifeToken life;
  };
  void DisposeTrajectory();
  void StopListening();

  std::vector<Bound> boundsList_;
  // The space a feature panel leaves, when the level shows one.
  std::optional<ScreenArea> viewPortOverride_;
  LifeToken levelLife_;
  bool listening_ = false;
};

}  // namespace tc
