/*
 * Checks how unlock entries from the game config become locked or unlocked answers and
 * announcements. Start installs the entries and then enables a fresh controller, which answers
 * SyncFeatureIsLocked from the rules; the fixture supplies the cheat states and records each
 * EvFeatureUnlockStateChanged. The order matters: the config must be in place before the
 * controller is enabled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ConditionContainer.h"
#include "gameplay/profile/ContentUnlockController.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Log.h"

namespace tc {
namespace {

constexpr ConsumableType kPowerUps = ConsumableType::UnlockedPowerups;
constexpr ConsumableType kDialog = ConsumableType::OutOfMovesDialog;
constexpr ConsumableType kUnlisted = ConsumableType::DailyBonus;

UnlockConfig Entry(ConsumableType type, std::string expression, platform::Json conditions) {
  UnlockConfig e;
  e.type = type;
  e.expression = std::move(expression);
  e.conditions = std::move(conditions);
  return e;
}

// Describes one condition that reads a cheat, so a test can switch a rule through the cheats_
// array.
platform::Json Cheat(const char* tag, int cheat) {
  return {{"conditionTag", tag}, {"type", 15}, {"cheatId", cheat}};
}

class UnlockWorld : public ::testing::Test {
 protected:
  UnlockWorld() { EventManager::CleanUp(); }
  void SetUp() override {
    EventManager::Subscribe<SyncCheatState>(this, &keys_[0], [this](SyncCheatState& r) {
      r.active = cheats_[static_cast<int>(r.id)];
    });
    EventManager::Subscribe<EvFeatureUnlockStateChanged>(
        this, &keys_[1], [this](const EvFeatureUnlockStateChanged& e) { announced_.push_back(e); });
  }
  void TearDown() override {
    // The controller goes before the config it was built on, and both go before the count, because
    // its rules hold registrations while it lives.
    controller_.reset();
    scoped_.reset();
    EXPECT_EQ(BusCondition::LiveRegistrations(), 0);
    EventManager::CleanUp();
  }
  void Start(std::vector<UnlockConfig> entries) {
    // A test may call Start repeatedly; the old controller is removed first so that two never
    // answer the same request.
    controller_.reset();
    scoped_.reset();
    GameConfig config;
    config.featureUnlockConditions = std::move(entries);
    scoped_ = std::make_unique<ScopedGameConfig>(config);
    controller_ = std::make_unique<ContentUnlockController>();
    controller_->OnEnable();
  }
  static bool Locked(ConsumableType type) {
    SyncFeatureIsLocked r;
    r.type = type;
    // SyncBroadcast hands the request back with the answer filled in, so this reads the lock the
    // way a client on the bus would.
    return EventManager::SyncBroadcast(r).locked;
  }

  bool cheats_[16] = {};
  std::vector<EvFeatureUnlockStateChanged> announced_;
  std::unique_ptr<ScopedGameConfig> scoped_;
  std::unique_ptr<ContentUnlockController> controller_;
  platform::LogCapture log_;
  char keys_[2] = {};
};

TEST_F(UnlockWorld, UnlistedAndEmptyRulesReadUnlockedAndAreNeverAnnounced) {
  Start({Entry(kDialog, "", platform::Json::array()),
         Entry(kPowerUps, "A", platform::Json::array({Cheat("A", 1)}))});
  EXPECT_FALSE(Locked(kUnlisted));
  EXPECT_FALSE(Locked(kDialog));
  EXPECT_TRUE(Locked(kPowerUps));
  for (const auto& e : announced_) {
    EXPECT_EQ(e.type, kPowerUps);
  }
  // The single announcement comes from enabling the controller. The entry with the empty
  // expression adds none.
  EXPECT_EQ(announced_.size(), 1u);
}

TEST_F(UnlockWorld, OfTwoEntriesForOneTypeTheLastDecides) {
  cheats_[1] = true;
  Start({Entry(kPowerUps, "A", platform::Json::array({Cheat("A", 1)})),
         Entry(kPowerUps, "B", platform::Json::array({Cheat("B", 2)}))});
  EXPECT_TRUE(Locked(kPowerUps));
  // No event is broadcast here, yet the next query sees the change: the lock is worked out when
  // asked. Cheat 1 was on all along, so only the second entry can have kept it locked.
  cheats_[2] = true;
  EXPECT_FALSE(Locked(kPowerUps));
}

TEST_F(UnlockWorld, ACheatChangeReannouncesEveryRuledFeature) {
  Start({Entry(kPowerUps, "A", platform::Json::array({Cheat("A", 1)})),
         Entry(kDialog, "! B", platform::Json::array({Cheat("B", 2)})),
         Entry(kUnlisted, "", platform::Json::array())});
  // Drops the announcements made while enabling, so what follows comes from the cheat change.
  announced_.clear();
  cheats_[1] = true;
  EventManager::Broadcast(EvCheatsChanged{});
  // Every rule with an expression, once per change callback and once for the cheat event.
  ASSERT_GE(announced_.size(), 2u);
  // The last two are checked because the number before them depends on the change callbacks. They
  // arrive in entry order, and "! B" is unlocked because cheat 2 is still off.
  const auto& last = announced_[announced_.size() - 2];
  EXPECT_EQ(last.type, kPowerUps);
  EXPECT_TRUE(last.unlocked);
  EXPECT_EQ(announced_.back().type, kDialog);
  EXPECT_TRUE(announced_.back().unlocked);
  for (const auto& e : announced_) EXPECT_NE(e.type, kUnlisted);
}

TEST_F(UnlockWorld, RequirementsWalkStopsAtTheFirstLevel) {
  const platform::Json level = {{"conditionTag", "L"}, {"type", 0},
                                {"levelId", {{"caseId", 1}, {"index", 7}}}};
  const platform::Json stars = {{"conditionTag", "S"}, {"type", 28}, {"count", 30}};
  struct Case {
    platform::Json conditions;
    int32_t stars;
  };
  // With the level first, the walk ends before the stars are read and they stay 0. With the stars
  // first, 30 is taken and then the level.
  for (const Case& c : {Case{platform::Json::array({level, stars}), 0},
                        Case{platform::Json::array({stars, level}), 30}}) {
    Start({Entry(kPowerUps, "L & S", c.conditions)});
    SyncFeatureUnlockRequirements r;
    r.type = kPowerUps;
    EventManager::SyncBroadcast(r);
    EXPECT_EQ(r.level, (LevelId{CaseId::KZQ, 7}));
    EXPECT_EQ(r.starsForUnlock, c.stars);
    controller_.reset();
  }
}

TEST_F(UnlockWorld, BrokenRulesLockTheirFeatureWithOneError) {
  // In order: a tag without a description, an operator without its right operand, a type given as
  // text, and a condition that reads the very feature it guards.
  const std::vector<UnlockConfig> broken = {
      Entry(kPowerUps, "A & Typo", platform::Json::array({Cheat("A", 1)})),
      Entry(kPowerUps, "A &", platform::Json::array({Cheat("A", 1)})),
      Entry(kPowerUps, "A", platform::Json::array({{{"conditionTag", "A"}, {"type", "fifteen"}}})),
      Entry(kPowerUps, "A",
            platform::Json::array({{{"conditionTag", "A"}, {"type", 22},
                                    {"consumableType", static_cast<int>(kPowerUps)}}})),
  };
  // With cheat 1 on, a plain "A" would unlock the feature, so the lock can only come from the
  // broken rule.
  cheats_[1] = true;
  for (const UnlockConfig& entry : broken) {
    SCOPED_TRACE(entry.expression);
    log_.Clear();
    Start({entry});
    EXPECT_TRUE(Locked(kPowerUps));
    EXPECT_EQ(log_.Count(platform::LogLevel::Error), 1);
    controller_.reset();
  }
}

TEST_F(UnlockWorld, RulesReadingEachOtherSettleWithoutRecursing) {
  const platform::Json readsDialog = {{"conditionTag", "D"}, {"type", 22},
                                      {"consumableType", static_cast<int>(kDialog)}};
  const platform::Json readsPowerUps = {{"conditionTag", "P"}, {"type", 22},
                                        {"consumableType", static_cast<int>(kPowerUps)}};
  // The two rules contradict each other: if power-ups are unlocked the dialog unlocks, which locks
  // power-ups, which locks the dialog, and so on. No stable answer exists, so the test only bounds
  // the number of announcements.
  Start({Entry(kPowerUps, "! D", platform::Json::array({readsDialog})),
         Entry(kDialog, "P", platform::Json::array({readsPowerUps}))});
  EventManager::Broadcast(EvCheatsChanged{});
  EXPECT_LT(announced_.size(), 64u);
}

}  // namespace
}  // namespace tc
