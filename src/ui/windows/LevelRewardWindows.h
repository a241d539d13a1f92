#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/level/LevelStats.h"
#include "runtime/ItemUnit.h"
#include "platform/engine/WeakRef.h"
#include "runtime/OneArgumentEvents.h"
#include "runtime/RewardDesc.h"
#include "runtime/Timer.h"
#include "ui/windows/LevelWindows.h"

namespace tc {

struct EvButtonUp;
class BezierTrajectory;
class LevelTemplate;
class Executor;

// What the results window shows of a won level.
struct LevelResultsWindowContext {
  LevelId id;
  LevelStats stats;
  bool needGrantKey = false;  // the key was granted on this completion
  bool hasKey = false;        // the level offered a key not received before

  LevelResultsWindowContext() = default;
  LevelResultsWindowContext(const LevelId& id, const LevelStats& stats, bool hasKey, bool needGrantKey)
      : id(id), stats(stats), needGrantKey(needGrantKey), hasKey(hasKey) {}
  void Serialize(platform::Archive& a) {
    a.Field("id", id).Field("stats", stats).Field("needGrantKey", needGrantKey).Field("hasKey", hasKey);
  }
};

// Both legs of the earned key's flight to the HUD's keys icon.
struct KeyFlightLeg {
  std::array<float, 3> control{};
  std::array<float, 3> end{};
  int32_t durationMs = 0;
  int32_t delayMs = 0;
};
KeyFlightLeg FirstKeyLeg(int32_t screenHeight);

// What the results window needs of the online services to share a level's result: the
// player's language and the share of a link with its checks (offline, not connected to the
// social network). The services install theirs when they register; until then a share does
// nothing.
struct ResultsSharing {
  std::function<std::string()> playerLocaleIso;
  std::function<void(std::string link, std::function<void()> done)> shareFacebookLink;
  static ResultsSharing& Installed();
};

// Releases the earned key's display offset once, when the key reaches the icon or when the
// window goes first.
class LevelResultsWindow : public Window, public IWindowContext<LevelResultsWindowContext> {
 public:
  StringEvent levelScore;
  ObjectsArrayEvent titleArgs;
  BoolEvent showKeyObject;
  BoolEvent canShare;
  // The two star rows; each row's animator lights as many stars as its "Stars" says.
  platform::ObjectRef starsAnimatorX3;
  platform::ObjectRef starsAnimatorX5;
  platform::TemplateRef leaderboardPanel;
  platform::ObjectRef leaderboardContainer;
  ILevelLeaderboardPanel* leaderboardOrNull = nullptr;
  // The ordinary and the timed trail's description blocks.
  platform::ObjectRef levelResultsDesc;
  platform::ObjectRef levelResultsDescTCT;
  // The key picture that flies, the chain drawn over it, and its size at the end of the first leg.
  platform::ObjectRef key;
  platform::ObjectRef chain;
  float keyScale = 3.f;
  // Effects played on the flying key; the second lives until the key has landed.
  platform::TemplateRef firstKeyEffect;
  platform::TemplateRef secondKeyEffect;

  LevelResultsWindow();
  ~LevelResultsWindow() override;

  void Init(const LevelResultsWindowContext& context) override;
  void OnOpened() override;
  // Started by the window's animation; flies the key to the HUD's keys icon when it was granted now.
  void PlayKeyTrajectory();
  // The share button.
  void TryShare();
  // Continuing out of the window asks for an interstitial, shown when the ad rules allow it.
  void ShowInterstitial();
  bool KeyAccounted() const { return keyVisualWasAccounted_; }
  // A flight leg is running (tests, pictures).
  bool KeyFlying() const;
  bool KeyEffectAlive() const { return static_cast<bool>(keyEffectOrNull_); }
  const LevelResultsWindowContext& Context() const { return context_; }
  // The stars row in use, null when the level has no thresholds.
  platform::Animator* StarsAnimatorOrNull() const { return starsAnimatorOrNull_.Get(); }

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void SecondKeyLeg();
  void KeyLanded();
  void DisposeKeyEffect();
  void AccountKey();

  LevelResultsWindowContext context_;
  bool flightStarted_ = false;
  bool keyVisualWasAccounted_ = false;
  bool needDestroyKeyOnComplete_ = false;
  platform::WeakRef<platform::GameObject> keyObject_;
  platform::WeakRef<platform::GameObject> keyEffectOrNull_;
  platform::WeakRef<platform::Animator> starsAnimatorOrNull_;
  std::unique_ptr<BezierTrajectory> keyTrajectoryOrNull_;
  std::optional<Timer> timerOrNull_;
  // The interstitial's place among the forward close actions, while the window lives.
  std::shared_ptr<bool> interstitialListening_;
};

class MysteryBox;

// The base of the reward boxes: tapped open (or the back key) it grants its rewards with the
// HUD counters held back, and its take step releases them behind the screen fader.
class RewardBoxWindow : public Window {
 public:
  enum class State : int32_t { Wait = 0, Opened = 1, Complete = 2 };

  StringEvent updateBoxSkin;
  BoolEvent isBoxOpened;
  platform::ObjectRef mysteryBoxView;

  RewardBoxWindow();
  ~RewardBoxWindow() override;

  void OpenMysteryBox();
  void TakeReward();
  State CurrentState() const { return state_; }
  bool IsOpened() const { return state_ != State::Wait; }
  MysteryBox* BoxView() const;
  // What the opening granted, until the take step releases it.
  const std::vector<ItemUnit>& ReceivedRewards() const { return receivedRewards_; }

  void Serialize(platform::Archive& a) override;

 protected:
  virtual void UpdateView();
  // The list to grant.
  virtual std::vector<ItemUnit> Rewards() const = 0;
  virtual void OnRewardWasGranted() = 0;
  virtual PlayerDataUpdateLocation Location() const = 0;
  // The id the grant goes under, the same when the event is played again; empty: one of its own.
  virtual std::string TransactionId() const { return {}; }
  // Grants the rewards, the display held back by each count; what was granted.
  virtual std::vector<ItemUnit> GrantRewards(const std::vector<ItemUnit>& rewards);
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnButtonUp(const EvButtonUp& ev);
  void ReleaseOffsets();
  void LockInput();
  void UnlockInput();

  std::unique_ptr<Executor> executor_;
  std::vector<ItemUnit> receivedRewards_;
  State state_ = State::Wait;
  bool inputLocked_ = false;
};

// The reward box after a won level that still holds its mystery box.
class MysteryBoxController : public RewardBoxWindow, public IWindowContext<LevelWindowContext> {
 public:
  LevelId levelId;

  void Init(const LevelWindowContext& context) override { levelId = context.levelId; }

 protected:
  // Also gives the box the skin of the level's box type.
  void UpdateView() override;
  std::vector<ItemUnit> Rewards() const override;
  void OnRewardWasGranted() override;
  PlayerDataUpdateLocation Location() const override { return PlayerDataUpdateLocation::MysteryBox; }
  std::string TransactionId() const override;
};

// Records the level's reward as received (the saved record listens).
void RecordRewardForLevel(const LevelId& id, LevelRewardType type);

void RegisterLevelRewardWindows();

}  // namespace tc
