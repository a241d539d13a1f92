#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "platform/engine/Component.h"
#include "platform/present/ActionEvent.h"
#include "platform/present/ObjectRef.h"
#include "runtime/EasingFunction.h"
#include "runtime/OneArgumentEvents.h"
#include "runtime/Timer.h"

namespace tc {

struct EvToggleGameTimer;

// A number shown counting toward its target: each new target adds its difference as a delta
// eased over `easeTime` ms of frame time; deltas run side by side.
class IntEasingEffect : public platform::Component {
 public:
  using Changed = std::function<void(int32_t shown, bool animating)>;

  int32_t easeTime = 2000;
  EasingFunction::Ease easeType = EasingFunction::Ease::EaseInOutQuint;

  // Shows `value` at once and drops the running deltas.
  void Reset(int32_t value);
  void SetValue(int32_t target);
  int32_t Value() const { return target_; }
  int32_t Shown() const { return shown_; }
  bool Animating() const { return !deltas_.empty(); }

  // Called on every eased step and on a reset.
  int AddChanged(Changed fn);
  void RemoveChanged(int id);

  void Serialize(platform::Archive& a) override;

 protected:
  void OnDisable() override;

 private:
  struct Delta {
    int64_t amount;
    std::optional<Timer> timer;
  };
  void Step();
  void Report();

  int32_t base_ = 0;
  int32_t target_ = 0;
  int32_t shown_ = 0;
  std::list<Delta> deltas_;
  std::vector<std::pair<int, Changed>> changed_;
  int lastId_ = 0;
};

// Keeps a part of a HUD layer active only while the layer shows, so the views in it read the
// level's values afresh each time it appears. Bound to the layer's visibility.
class VisibilityActivator : public platform::Component {
 public:
  platform::ObjectRef target{"Content"};

  void SetVisibility(float visibility);
  void Serialize(platform::Archive& a) override;
};

// The floating "+N" over a matched pair: it rises and fades over its lifetime, then goes.
class ScoreEffect : public platform::Component {
 public:
  int32_t lifetimeMs = 900;
  // World units a second.
  float riseSpeed = 1.2f;

  void Serialize(platform::Archive& a) override;

 protected:
  void Update() override;

 private:
  float age_ = 0.f;
};

// A text output: writes into the Text of its object (or its TextMesh when it has no Text) and
// raises `onText` with it.
class TextTemplate : public platform::Component {
 public:
  StringEvent onText;

  void SetTextValue(const std::string& text);
  const std::string& LastText() const { return last_; }

  void Serialize(platform::Archive& a) override;

 private:
  std::string last_;
};

// The combo multiplier with its decay bar and its cues.
class ComboView : public platform::Component {
 public:
  float timeIsUpProgress = 0.25f;
  StringEvent comboMultiplierChanged;
  platform::ActionEvent comboMultiplierIncreased;
  platform::ActionEvent comboMultiplierDecreased;
  platform::ActionEvent comboTimerReseted;
  platform::ActionEvent comboTimeIsUp;
  FloatEvent comboProgressChanged;

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnComboChanged(const EvComboChanged& ev);
  void OnComboProgressChanged(const EvComboProgressChanged& ev);
};

// The score number, easing toward every new score.
class ScoreDataProvider : public TextTemplate {
 public:
  platform::ObjectRef easingEffect{"."};
  platform::ObjectRef animator{"."};

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnScoreChanged(const EvScoreChanged& ev);
  void Refresh(int32_t value, bool animating);

  int changedId_ = 0;
};

// One star icon: shown once the score has reached its threshold.
class StarEffect : public platform::Component {
 public:
  int32_t starIndex = 1;
  platform::ObjectRef animator{"."};

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnScoreChanged(const EvScoreChanged& ev);
  void OnGameModeStatusChanged(const EvGameModeStatusChanged& ev);
  void Show(bool shown);
};

// The bar toward the top star, filled piecewise between the marks of the thresholds; it
// moves with the eased score of the number beside it.
class StarProgressBar : public platform::Component {
 public:
  std::vector<float> visualProgressForStarsX3{0.3f, 0.6f, 0.9f};
  std::vector<float> visualProgressForStarsX5{0.2f, 0.4f, 0.6f, 0.8f, 0.95f};
  platform::ObjectRef bar;
  BoolEvent is3StarsBar;
  BoolEvent is5StarsBar;
  platform::ObjectRef headTransform;
  platform::ObjectRef animator{"."};
  platform::ObjectRef easingEffect;
  FloatEvent OnValueChanged;

  // The fill for a score; nothing without thresholds or when the next one does not rise.
  std::optional<float> Fill(float score) const;
  const std::optional<std::vector<int32_t>>& Scores() const { return scoresOrNull_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnScoreChanged(int32_t score, bool animating);
  void UpdateView(float score);
  void OnSyncStarProgressBarHeadPosition(SyncStarProgressBarHeadPosition& request);

  std::optional<std::vector<int32_t>> scoresOrNull_;
  int changedId_ = 0;
};

// Stars earned in the current case out of the stars it has.
class StarsCounter : public platform::Component {
 public:
  StringEvent starsProgressInCase;

  void Refresh();
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override { Refresh(); }
  void OnDisable() override;

 private:
  void OnLevelStatsChanged(const EvLevelStatsChanged& ev);
};

// The level timer of the HUD, counting down with the level's time (the HUD shows it for timed
// levels only). It is where the time bonus's sparks fly to.
class LevelTimerView : public platform::Component {
 public:
  // Whole seconds left at which timerNotify fires as the time passes them.
  std::vector<int32_t> secondsLeftForNotify;
  int32_t secondsLeftForTimeIsUp = 15;
  // "m:ss" of the time left, seconds rounded up.
  StringEvent timerText;
  // The used part of the limit, 0 rising to 1.
  FloatEvent timerProgress;
  platform::ActionEvent timerIncreased;
  platform::ActionEvent timerNotify;
  BoolEvent timeIsUp;
  // Progress per second, for the ring's animation; 0 while the clock stands.
  FloatEvent timerSpeed;
  int64_t lastTimeLeft = 0;

  static std::string TimeText(int64_t timeLeftMs);
  void UpdateView(int64_t timeLeft, int64_t timeToComplete);

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLevelTimeChanged(const EvLevelTimeChanged& ev);
  void OnToggleGameTimer(const EvToggleGameTimer& ev);
  void OnSyncLevelTimer(SyncLevelTimer& request);
};

}  // namespace tc
