/*
 * Builds the leaves of a condition tree from descriptors, each leaf watching the event bus for
 * what could change its answer. Leaves that ask send a request on every read, kept ones store a
 * flag that handlers raise and lower, and latched ones store a flag that is only ever raised.
 * Constructors subscribe, and several kept leaves also fetch their starting value there. A handler
 * that finds its event relevant ends in Changed, which prompts the owner to read again.
 * CreateConditionLeaf is the way in, and it answers an unknown kind with a condition that is
 * always true.
 */
#include "gameplay/profile/ConditionKinds.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/ConditionContainer.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/WindowEvents.h"
#include "runtime/GlobalCache.h"
#include "runtime/LogUtils.h"
#include "ui/Window.h"

namespace tc {
namespace {

template <class T>
T& Ask(T&& request) {
  return EventManager::SyncBroadcast(request);
}

// --- asked: the answer comes from a request on every read ---

class ConditionLevelCompleted : public BusCondition {
 public:
  explicit ConditionLevelCompleted(LevelId id) : id_(id) {
    Listen<EvLevelCompleted>([this](const EvLevelCompleted& e) {
      // The event is just a prompt, and the filter spares the owner a new read for other levels.
      if (e.id == id_) Changed();
    });
  }
  bool Completed() const override {
    SyncLevelStats r;
    r.levelId = id_;
    // One star is enough. Because the stats are asked, a level finished before this condition was
    // built counts too.
    return EventManager::SyncBroadcast(r).levelStats.stars > 0;
  }

 private:
  LevelId id_;
};

class ConditionStoryPointCompleted : public BusCondition {
 public:
  explicit ConditionStoryPointCompleted(ElementId id) : id_(id) { Notify<EvStoryLinePromoted>(); }
  bool Completed() const override {
    // The element id supplies both parts of the question, the level and the story point in it.
    SyncStoryPointShown r;
    r.id = id_.LevelId();
    r.type = id_.StoryPoint();
    return EventManager::SyncBroadcast(r).shown;
  }

 private:
  ElementId id_;
};

// Returns the state by value, because the request that holds it ends with this function.
StoryLineState StoryLine() {
  SyncStoryLineState r;
  return EventManager::SyncBroadcast(r).state;
}

class ConditionStoryObjectStepActivated : public BusCondition {
 public:
  ConditionStoryObjectStepActivated(ElementId id, int32_t index, int32_t step)
      : id_(id), index_(index), step_(step) {
    Notify<EvStoryLinePromoted>();
  }
  bool Completed() const override {
    // Treats the story line as an ordered position: passing the wanted step keeps the answer true.
    // Within the wanted level, for index 2 and step 1, the position (2, 0) gives false, while (2,
    // 1) and (3, 0) give true.
    const StoryLineState s = StoryLine();
    if (id_.LevelId().index < s.levelId.index) return true;
    if (!(s.levelId == id_.LevelId())) return false;
    // From here on the story line stands in the wanted level. A shown state settles the answer
    // before objects and steps are compared.
    if (s.shown) return true;
    if (s.storyObjectIndex > index_) return true;
    return s.storyObjectIndex == index_ && s.storyObjectStep >= step_;
  }

 private:
  ElementId id_;
  int32_t index_;
  int32_t step_;
};

class ConditionStoryObjectStepActive : public BusCondition {
 public:
  ConditionStoryObjectStepActive(ElementId id, int32_t index, int32_t step)
      : id_(id), index_(index), step_(step) {
    Notify<EvStoryLinePromoted>();
  }
  bool Completed() const override {
    const StoryLineState s = StoryLine();
    // Needs an exact match, unlike the activated kind, so the answer turns false again once the
    // story line moves past this step.
    if (!(s.levelId == id_.LevelId()) || s.type != id_.StoryPoint() ||
        s.storyObjectIndex != index_ || s.storyObjectStep != step_) {
      return false;
    }
    // Standing at the right position is not enough; the story object itself must also be reported
    // active.
    SyncStoryObjectIsActive r;
    r.storyPoint = id_;
    r.storyObjectIndex = index_;
    return EventManager::SyncBroadcast(r).isActive;
  }

 private:
  ElementId id_;
  int32_t index_;
  int32_t step_;
};

class ConditionStoryPointActive : public BusCondition {
 public:
  explicit ConditionStoryPointActive(ElementId id) : id_(id) { Notify<EvStoryLinePromoted>(); }
  bool Completed() const override {
    const StoryLineState s = StoryLine();
    // Active means reached but not yet shown, so showing the point ends it.
    return s.levelId == id_.LevelId() && s.type == id_.StoryPoint() && !s.shown;
  }

 private:
  ElementId id_;
};

class ConditionLastUnlockedLevel : public BusCondition {
 public:
  explicit ConditionLastUnlockedLevel(LevelId id) : id_(id) {
    Listen<EvLevelStatsChanged>([this](const EvLevelStatsChanged& e) {
      // The level before is watched too, as a change there can unlock this one. For index 5,
      // changes to the stats of 4 and 5 both prompt a new read.
      LevelId previous = id_;
      previous.index -= 1;
      if (e.levelId == id_ || e.levelId == previous) Changed();
    });
  }
  bool Completed() const override {
    SyncLevelStats r;
    r.levelId = id_;
    EventManager::SyncBroadcast(r);
    // The broadcast fills the request in place, so its fields are read from r. The first star
    // earned turns the answer false.
    return !r.locked && r.levelStats.stars == 0;
  }

 private:
  LevelId id_;
};

class ConditionWindowOpened : public BusCondition {
 public:
  explicit ConditionWindowOpened(WindowID id) : id_(id) {
    // The start of any window's opening prompts a read, whatever its id, while the two handlers
    // below filter by id. Each handler takes one byte of keys_ as its key, which leaves room for
    // one more here.
    Notify<EvWindowOpeningStarted>();
    Listen<EvWindowOpened>([this](const EvWindowOpened& e) {
      if (e.id == id_) Changed();
    });
    Listen<EvWindowDestroyed>([this](const EvWindowDestroyed& e) {
      // The event refers to its window by pointer, so the pointer is checked before the id is
      // read.
      if (e.window && e.window->id == id_) Changed();
    });
  }
  bool Completed() const override {
    SyncIsWindowOpened r;
    r.id = id_;
    return EventManager::SyncBroadcast(r).opened;
  }

 private:
  WindowID id_;
};

class ConditionAnchorsAppeared : public BusCondition {
 public:
  explicit ConditionAnchorsAppeared(std::vector<TutorialAnchorId> ids) : ids_(std::move(ids)) {
    Notify<EvTutorialAnchorChanged>();
  }
  bool Completed() const override {
    // Sends one request per anchor and stops at the first inactive one. An empty list gives true
    // at once.
    return std::all_of(ids_.begin(), ids_.end(), [](TutorialAnchorId id) {
      SyncTutorialAnchor r;
      r.id = id;
      return EventManager::SyncBroadcast(r).active;
    });
  }

 private:
  std::vector<TutorialAnchorId> ids_;
};

class ConditionUIVisible : public BusCondition {
 public:
  explicit ConditionUIVisible(UIGroup group) : group_(group) {
    Listen<EvUIVisilibityStateChanged>([this](const EvUIVisilibityStateChanged& e) {
      // One event can carry several groups, so the watched one is searched for among them.
      if (std::find(e.groups.begin(), e.groups.end(), group_) != e.groups.end()) Changed();
    });
  }
  bool Completed() const override {
    SyncUIVisibilityState r;
    r.visibilityGroup = group_;
    return EventManager::SyncBroadcast(r).allVisible;
  }

 private:
  UIGroup group_;
};

class ConditionTileOpened : public BusCondition {
 public:
  explicit ConditionTileOpened(std::vector<TutorialAnchorId> ids) : ids_(std::move(ids)) {
    Listen<EvTileAnchorStateChanged>([this](const EvTileAnchorStateChanged& e) {
      if (std::find(ids_.begin(), ids_.end(), e.id) != ids_.end()) Changed();
    });
  }
  bool Completed() const override {
    // Every listed anchor needs at least one tile that is not blocked. If the first anchor has a
    // blocked and an open tile but the second only a blocked one, the answer is false. An anchor
    // without tiles also gives false, while an empty list of anchors gives true.
    return std::all_of(ids_.begin(), ids_.end(), [](TutorialAnchorId id) {
      SyncTilesWithAnchor r;
      r.id = id;
      EventManager::SyncBroadcast(r);
      return std::any_of(r.tiles.begin(), r.tiles.end(),
                         [](const Tile* t) { return t && !t->Blocked(); });
    });
  }

 private:
  std::vector<TutorialAnchorId> ids_;
};

class ConditionCheatEnabled : public BusCondition {
 public:
  // Reads again on any cheat change; the id matters only in the request.
  explicit ConditionCheatEnabled(CheatId id) : id_(id) { Notify<EvCheatsChanged>(); }
  bool Completed() const override {
    SyncCheatState r;
    r.id = id_;
    return EventManager::SyncBroadcast(r).active;
  }

 private:
  CheatId id_;
};

class ConditionHasOpenedMysteryBox : public BusCondition {
 public:
  ConditionHasOpenedMysteryBox() { Notify<EvMysteryBoxChanged>(); }
  bool Completed() const override {
    SyncMysteryBox r;
    EventManager::SyncBroadcast(r);
    // One opened box is enough, and an empty list of boxes gives false.
    return std::any_of(r.boxes.begin(), r.boxes.end(),
                       [](const MysteryBoxState& b) { return b.opened; });
  }
};

class ConditionIsPayingUser : public BusCondition {
 public:
  // A purchase only prompts a new read; whether the user counts as paying is left to the request.
  ConditionIsPayingUser() { Notify<EvIapPurchased>(); }
  bool Completed() const override {
    SyncIsPayingUser r;
    return EventManager::SyncBroadcast(r).isPayingUser;
  }
};

class ConditionChallengeTrailsIntoShown : public BusCondition {
 public:
  explicit ConditionChallengeTrailsIntoShown(CaseId id) : id_(id) {
    Notify<EvChallengeTrailsStateChanged>();
  }
  bool Completed() const override {
    SyncChallengeTrailState state;
    EventManager::SyncBroadcast(state);
    // Without a running event the answer is false, whatever was shown during an earlier one.
    if (!state.hasActiveEvent) return false;
    SyncChallengeTrailsStats stats;
    stats.id = id_;
    // The stats are requested by case and start time together, which is why the event's state has
    // to be fetched first. An active event without a description is asked for with -1.
    stats.startTime = state.desc ? state.desc->startTimeInSeconds : -1;
    EventManager::SyncBroadcast(stats);
    return stats.stats && stats.stats->introDialogWasShown;
  }

 private:
  CaseId id_;
};

class ConditionRefillLivesStarted : public BusCondition {
 public:
  ConditionRefillLivesStarted() {
    // Any of these three events can go with a change in the time left, so each prompts a fresh
    // read instead of carrying the answer itself.
    Notify<EvCurrentLivesCountChanged>();
    Notify<EvIsInLevelStateChanged>();
    Notify<EvLifeTimerStarted>();
  }
  bool Completed() const override {
    SyncRefillLifesTime r;
    return EventManager::SyncBroadcast(r).timeLeft > 0;
  }
};

class ConditionStarsPerCaseCountReached : public BusCondition {
 public:
  ConditionStarsPerCaseCountReached(CaseId caseId, int32_t starsCount)
      : caseId_(caseId), starsCount_(starsCount) {
    Listen<EvLevelCompleted>([this](const EvLevelCompleted& e) {
      // Stays quiet until the goal is met. With a goal of 10, a level that brings the case to 9
      // stars prompts nothing, and one that brings it to 10 does; each later completion in the
      // case prompts again.
      if (e.id.caseId == caseId_ && Completed()) Changed();
    });
  }
  bool Completed() const override {
    SyncCaseStarsStats r;
    r.caseId = caseId_;
    return EventManager::SyncBroadcast(r).starsCount >= starsCount_;
  }

 private:
  CaseId caseId_;
  int32_t starsCount_;
};

// --- kept: a stored flag that handlers set both ways ---

class KeptCondition : public BusCondition {
 public:
  bool Completed() const override { return completed_; }

 protected:
  // Stores the value before notifying, so a read from inside the callback sees the new one.
  // Changed has to stay last, since the owner may drop this condition during it. The owner is told
  // even if the value is the same as before.
  void Set(bool value) {
    completed_ = value;
    Changed();
  }
  // Tells the owner only when the value flips.
  void Update(bool value) {
    if (value == completed_) return;
    Set(value);
  }
  bool completed_ = false;
};

class ConditionCurrentLevel : public KeptCondition {
 public:
  explicit ConditionCurrentLevel(LevelId id) : id_(id) {
    // The level may already be running when the condition is built, so the starting value is asked
    // for instead of waiting for the next start event.
    SyncCurrentActiveLevel r;
    EventManager::SyncBroadcast(r);
    // Assigned directly and not through Set, because no owner has attached a callback yet. The id
    // counts only if the request succeeded.
    completed_ = r.success && r.id == id_;
    Listen<EvLevelStarted>([this](const EvLevelStarted& e) { Set(e.id == id_); });
    // The completion of any level clears the flag, without a look at its id.
    Listen<EvLevelCompleted>([this](const EvLevelCompleted&) { Set(false); });
  }

 private:
  LevelId id_;
};

class ConditionCurrentCase : public KeptCondition {
 public:
  explicit ConditionCurrentCase(CaseId id) : id_(id) {
    SyncCurrentChapter r;
    completed_ = EventManager::SyncBroadcast(r).caseId == id_;
    // Every chapter initialization overwrites the flag and prompts the owner, even when the case
    // stays the same.
    Listen<EvChapterInitialized>([this](const EvChapterInitialized& e) { Set(e.caseId == id_); });
  }

 private:
  CaseId id_;
};

class ConditionConsumableUnlocked : public KeptCondition {
 public:
  explicit ConditionConsumableUnlocked(ConsumableType type) : type_(type) {
    completed_ = Unlocked();
    Listen<EvFeatureUnlockStateChanged>([this](const EvFeatureUnlockStateChanged& e) {
      // The event only says which type changed. The lock state is asked for again, and Update
      // keeps quiet if it did not flip.
      if (e.type == type_) Update(Unlocked());
    });
  }

 private:
  bool Unlocked() const {
    SyncFeatureIsLocked r;
    r.type = type_;
    return !EventManager::SyncBroadcast(r).locked;
  }
  ConsumableType type_;
};

class ConditionTutorialShown : public KeptCondition {
 public:
  explicit ConditionTutorialShown(TutorialId id) : id_(id) {
    completed_ = Shown();
    Listen<EvTutorialStatsChanged>([this](const EvTutorialStatsChanged& e) {
      // A count going from 0 to 1 flips the flag and tells the owner; going from 1 to 2 does not.
      if (e.id == id_) Update(Shown());
    });
  }

 private:
  bool Shown() const {
    SyncTutorialStats r;
    r.id = id_;
    EventManager::SyncBroadcast(r);
    // Null stats count as never shown.
    return r.stats && r.stats->showsCount > 0;
  }
  TutorialId id_;
};

class ConditionPreLevelScreenWithEnabledTimeBoostOpened : public KeptCondition {
 public:
  ConditionPreLevelScreenWithEnabledTimeBoostOpened() {
    Listen<EvPreLevelWindowOpened>([this](const EvPreLevelWindowOpened& e) {
      // An event without a level leaves the flag alone, while a level without a timer clears it.
      if (e.level) Set(e.level->HasTimer());
    });
    Listen<EvWindowClosed>([this](const EvWindowClosed& e) {
      // Only the closing of the pre-level window clears the flag; other windows may close on top
      // of it without effect.
      if (e.window && e.window->id == WindowID::PreLevel) Set(false);
    });
  }
};

class ConditionOutOfMoves : public KeptCondition {
 public:
  ConditionOutOfMoves() {
    // The answer depends on the game mode as well as on the moves, so both handlers go through
    // Recheck instead of setting the flag from the event.
    Listen<EvOutOfMoves>([this](const EvOutOfMoves&) { Recheck(); });
    Listen<EvModeChanged>([this](const EvModeChanged& e) {
      // Changes to other modes are ignored, and the flag keeps its last value through them.
      if (e.mode == Mode::FieldChoreographyPlaying || e.mode == Mode::GavelActive) Recheck();
    });
  }

 private:
  void Recheck() {
    SyncModeState mode;
    mode.mode = Mode::FieldChoreographyPlaying;
    // While the field choreography plays, the flag is held at false and the out-of-moves state is
    // not even asked. The return keeps this to one notice per check.
    if (EventManager::SyncBroadcast(mode).enabled) {
      Set(false);
      return;
    }
    SyncIsOutMovesState r;
    Set(EventManager::SyncBroadcast(r).active);
  }
};

// --- latched: false until the first matching event, true for good after it ---

template <class T>
class ConditionEventTriggered : public BusCondition {
 public:
  // The content of the event does not matter. Only events raised after construction count, since
  // nothing asks about the past.
  ConditionEventTriggered() { Listen<T>([this](const T&) { Latch(); }); }
  bool Completed() const override { return completed_; }

 protected:
  void Latch() {
    // Set before notifying, so a read from inside the callback already sees true. Later events
    // notify again although the value can no longer change.
    completed_ = true;
    Changed();
  }
  bool completed_ = false;
};

// The same latch for kinds that must look into the event first: the derived class subscribes and
// calls Latch only when its own filter matches.
class ConditionLatchedOnType : public BusCondition {
 public:
  bool Completed() const override { return completed_; }

 protected:
  void Latch() {
    completed_ = true;
    Changed();
  }
  bool completed_ = false;
};

class ConditionConsumableSpentOf : public ConditionLatchedOnType {
 public:
  explicit ConditionConsumableSpentOf(ConsumableType type) : type_(type) {
    Listen<EvConsumableSpent>([this](const EvConsumableSpent& e) {
      // Spending another type leaves the latch untouched.
      if (e.type == type_) Latch();
    });
  }

 private:
  ConsumableType type_;
};

class ConditionAnchorTap : public ConditionLatchedOnType {
 public:
  explicit ConditionAnchorTap(std::vector<TutorialAnchorId> ids) : ids_(std::move(ids)) {
    Listen<EvTutorialAnchorTap>([this](const EvTutorialAnchorTap& e) {
      // A tap on any one of the listed anchors is enough, in contrast to the kinds that need all
      // of them. With an empty list this never latches.
      if (std::find(ids_.begin(), ids_.end(), e.id) != ids_.end()) Latch();
    });
  }

 private:
  std::vector<TutorialAnchorId> ids_;
};

class ConditionPowerupCooldownComplete : public ConditionLatchedOnType {
 public:
  explicit ConditionPowerupCooldownComplete(ConsumableType type) : type_(type) {
    Listen<EvPowerUpCooldownComplete>([this](const EvPowerUpCooldownComplete& e) {
      // Counts only a cooldown that ends while this condition is listening; one that ended earlier
      // is not asked about.
      if (e.powerUpType == type_) Latch();
    });
  }

 private:
  ConsumableType type_;
};

template <class T>
std::unique_ptr<ConditionBase> Triggered() {
  return std::make_unique<ConditionEventTriggered<T>>();
}

std::unique_ptr<ConditionBase> CreateEventTrigger(EventTriggerId id) {
  switch (id) {
    case EventTriggerId::None:
      LogTemplate::Warning("Event id couldn't be None");
      return std::make_unique<ConditionEmpty>();
    case EventTriggerId::TileMatchingStarted: return Triggered<EvMatchTiles>();
    case EventTriggerId::TilesMatchingCompleted: return Triggered<EvTilesMatched>();
    case EventTriggerId::ScreenOrAnchorTap: {
      // Each child latches on its own event, so the first tap of either sort makes the Or true for
      // good. The container passes on the changes of both.
      std::vector<std::unique_ptr<ConditionBase>> both;
      both.push_back(Triggered<EvScreenTap>());
      both.push_back(Triggered<EvTutorialAnchorTap>());
      return std::make_unique<ConditionContainer>(std::move(both), ConditionOperation::Or);
    }
    case EventTriggerId::ComboIncreased: return Triggered<EvComboIncreased>();
    case EventTriggerId::PinTouch: return Triggered<EvPinTouched>();
    case EventTriggerId::MysteryBoxOpened: return Triggered<EvMysteryBoxOpened>();
    case EventTriggerId::ScreenTap: return Triggered<EvScreenTap>();
    case EventTriggerId::FieldActivated: return Triggered<EvFieldActivated>();
    case EventTriggerId::LevelFailed: return Triggered<EvLevelFailed>();
    case EventTriggerId::OutOfMoves: return Triggered<EvOutOfMoves>();
    case EventTriggerId::PreLevelDialogWithKeyOpened:
      return Triggered<EvPreLevelWindowWithKeyOpened>();
    case EventTriggerId::BlockedTileClick: return Triggered<EvBlockedTileClick>();
    case EventTriggerId::ShopBundleOpened: return Triggered<EvShopBundleTabOpened>();
    // The entries numbered 12 to 15 end up here, together with any number the enum does not name.
    default: break;
  }
  LogTemplate::WarningFormat("Event id not found {0}", static_cast<int32_t>(id));
  return std::make_unique<ConditionEmpty>();
}

}  // namespace

// Each case hands over only the fields its kind reads. The leaves store copies, so the descriptor
// may go away once this returns.
std::unique_ptr<ConditionBase> CreateConditionLeaf(const ConditionDesc& d) {
  switch (d.type) {
    case ConditionType::LevelCompleted: return std::make_unique<ConditionLevelCompleted>(d.levelId);
    case ConditionType::StoryPointCompleted:
      return std::make_unique<ConditionStoryPointCompleted>(d.id);
    case ConditionType::StoryObjectStepActivated:
      return std::make_unique<ConditionStoryObjectStepActivated>(d.id, d.storyObjectIndex,
                                                                 d.storyObjectStep);
    case ConditionType::LastUnlockedLevel:
      return std::make_unique<ConditionLastUnlockedLevel>(d.levelId);
    case ConditionType::StoryObjectStepActive:
      return std::make_unique<ConditionStoryObjectStepActive>(d.id, d.storyObjectIndex,
                                                              d.storyObjectStep);
    case ConditionType::StoryPointActive: return std::make_unique<ConditionStoryPointActive>(d.id);
    case ConditionType::WindowOpened: return std::make_unique<ConditionWindowOpened>(d.windowId);
    // Branches again on the event id, and may return a container of two leaves instead of a single
    // one.
    case ConditionType::EventTrigger: return CreateEventTrigger(d.eventId);
    case ConditionType::ConsumableSpent:
      return std::make_unique<ConditionConsumableSpentOf>(d.consumableType);
    case ConditionType::AnchorsAvailable:
      return std::make_unique<ConditionAnchorsAppeared>(d.anchorsId);
    case ConditionType::UIVisibile: return std::make_unique<ConditionUIVisible>(d.uiID);
    case ConditionType::CurrentLevel: return std::make_unique<ConditionCurrentLevel>(d.levelId);
    case ConditionType::AnchorTap: return std::make_unique<ConditionAnchorTap>(d.anchorsId);
    case ConditionType::TileOpened: return std::make_unique<ConditionTileOpened>(d.anchorsId);
    case ConditionType::CheatEnabled: return std::make_unique<ConditionCheatEnabled>(d.cheatId);
    case ConditionType::HasOpenedMysteryBox:
      return std::make_unique<ConditionHasOpenedMysteryBox>();
    case ConditionType::PowerUpCooldownComplete:
      return std::make_unique<ConditionPowerupCooldownComplete>(d.consumableType);
    case ConditionType::CurrentCase: return std::make_unique<ConditionCurrentCase>(d.caseId);
    case ConditionType::IsPayingUser: return std::make_unique<ConditionIsPayingUser>();
    case ConditionType::ChallengeTrailsIntroShown:
      return std::make_unique<ConditionChallengeTrailsIntoShown>(d.caseId);
    case ConditionType::FeatureUnlocked:
      return std::make_unique<ConditionConsumableUnlocked>(d.consumableType);
    case ConditionType::PreLevelScreenWithTimerOpened:
      return std::make_unique<ConditionPreLevelScreenWithEnabledTimeBoostOpened>();
    case ConditionType::TutorialShown: return std::make_unique<ConditionTutorialShown>(d.tutorialId);
    case ConditionType::OutOfMovesState: return std::make_unique<ConditionOutOfMoves>();
    case ConditionType::RefillLivesStarted: return std::make_unique<ConditionRefillLivesStarted>();
    case ConditionType::ConditionStarsPerCaseCountReached:
      return std::make_unique<ConditionStarsPerCaseCountReached>(d.caseId, d.count);
  }
  // The switch has no default, so retired and unknown numbers arrive here. The result counts as
  // satisfied: in "A & B" with an unknown kind for B, the rule comes down to A alone, and in "A |
  // B" it is true at once.
  LogTemplate::WarningFormat("Unknown condition type {0}", static_cast<int32_t>(d.type));
  return std::make_unique<ConditionEmpty>();
}

}  // namespace tc
