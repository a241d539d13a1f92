/*
 * Plays short timed levels to check how power-ups are chosen, used, paid for from the stock and
 * shown on the bottom bar. Each level test hands JSON to a session, runs frames until the start is
 * recorded and then acts through events or buttons. The effects are read back from recorded
 * events, the stock's balances and the labels. The last test needs no session and checks how the
 * text form of a power-up is parsed.
 */
#include <gtest/gtest.h>

#include <utility>

#include <memory>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/LocalConsumables.h"
#include "gameplay/level/PowerUpScript.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "ui/windows/PowerUpButtons.h"
#include "ui/windows/PowerUpHudButton.h"

namespace tc {
namespace {

using testing::Recorder;

// A row of tiles on one layer, timed.
nlohmann::json TimedRow(int count, int seconds) {
  nlohmann::json layout = nlohmann::json::array();
  for (int i = 0; i < count; ++i) {
    // Each tile is two cells wide, so four tiles stand at x 1, 3, 5 and 7 in a field 8 wide, and
    // the two in the middle are blocked.
    layout.push_back({{"cell", {2 * i + 1, 1, 0}}, {"blocked", i > 0 && i < count - 1}});
  }
  return {{"fieldCellSize", {2 * count, 2, 1}},
          {"layout", layout},
          {"scoresForStars", {1000, 2000, 3000}},
          {"timeToCompleteInSeconds", seconds},
          {"tileSetSettings", "field/symbols/starter"},
          {"fieldGenerationSettings", "field/generation/easy"}};
}

class PowerUpsInLevelTest : public testing::GameDataWorld {
 protected:
  // The session ends while the engine still exists, since the base class destroys the engine.
  void TearDown() override {
    session.reset();
    GameDataWorld::TearDown();
  }
  // Takes the level as JSON instead of a file. The options are moved into the session and must not
  // be read afterwards.
  void Play(nlohmann::json level, bool skip = true) {
    LevelSession::Options options;
    options.levelData = std::move(level);
    options.skipChoreographies = skip;
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    ASSERT_TRUE(session->Load(error)) << error;
    session->Start();
  }
  // Stops at the first frame after which the condition holds. The default of 2000 frames is about
  // 33 seconds of game time.
  bool FramesUntil(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }
  // Looks the stock up anew on each call and dereferences it, so it may be used only while a level
  // that has one is running.
  static LocalConsumables& Stock() { return *platform::FindObjectOfType<LocalConsumables>(); }

  std::unique_ptr<LevelSession> session;
  Recorder<EvUsePowerUp> used;
  Recorder<EvLevelStarted> started;
  Recorder<EvLevelTimeChanged> time;
};

TEST_F(PowerUpsInLevelTest, ChosenBoostersAreUsedInOrderBeforeTheLevelStartsAndSpentFromStock) {
  // The pre-level window's choice, made as the level is being set up.
  // Once: the start may ask for the editor options more than once, and a second choice
  // would take the boosters back.
  const char key = 0;
  bool chosen = false;
  // The address of key identifies this listener, and the same address is needed to unsubscribe it.
  EventManager::Subscribe<SyncEditorModeOptions>(&key, &key, [&chosen](SyncEditorModeOptions&) {
    // The exchange returns the old value: false on the first call, which makes the choice, and
    // true on each later one, which returns at once.
    if (std::exchange(chosen, true)) return;
    for (const ConsumableType type :
         {Consumables::ComboBoost, Consumables::Highlight, Consumables::TimeBoost})
      EventManager::Broadcast(EvTogglePreLevelPowerUp{type});
  });
  Play(TimedRow(8, 100));
  ASSERT_TRUE(FramesUntil([&] { return started.size() > 0; }));
  // The listener refers to the local variable chosen, so it has to be removed before the test
  // ends.
  EventManager::Unsubscribe<SyncEditorModeOptions>(&key, &key);

  ASSERT_EQ(used.size(), 3u);
  // The choice was made as combo, highlight, time; the use follows a fixed order of its own.
  EXPECT_EQ(used.events[0].type, Consumables::Highlight);
  EXPECT_EQ(used.events[1].type, Consumables::TimeBoost);
  EXPECT_EQ(used.events[2].type, Consumables::ComboBoost);
  for (const EvUsePowerUp& use : used.events) {
    EXPECT_FALSE(use.showShop);
    EXPECT_FALSE(use.isAdAvailable);
    EXPECT_EQ(use.shopType, ShopType::InLevel);
  }
  // The shipped starting stock holds three of each.
  EXPECT_EQ(Stock().Balance(Consumables::Highlight), 2);
  EXPECT_EQ(Stock().Balance(Consumables::TimeBoost), 2);
  EXPECT_EQ(Stock().Balance(Consumables::ComboBoost), 2);
  // The time boost's minute is on the clock when the level starts.
  EXPECT_EQ(started.back().timeToCompleteInSeconds, 160);
}

TEST_F(PowerUpsInLevelTest, AnEmptyStockWithoutTheShopDoesNothing) {
  Play(TimedRow(8, 100));
  ASSERT_TRUE(FramesUntil([&] { return started.size() > 0; }));
  Stock().SetBalance(Consumables::Shuffle, 0);
  Recorder<EvPowerUpExecuted> executed;
  // Apart from the type the event keeps its defaults, and the same one is sent twice, so only the
  // stock differs between the two attempts.
  EvUsePowerUp use;
  use.type = Consumables::Shuffle;
  EventManager::Broadcast(use);
  EXPECT_EQ(executed.size(), 0u);
  Stock().SetBalance(Consumables::Shuffle, 1);
  EventManager::Broadcast(use);
  // No frame runs in between: the power-up is executed and paid for inside the broadcast.
  EXPECT_EQ(executed.size(), 1u);
  EXPECT_EQ(Stock().Balance(Consumables::Shuffle), 0);
}

TEST_F(PowerUpsInLevelTest, TheBottomBarButtonsUseTheirPowerUpAndShowStockAndCooldown) {
  // At the real pace, where the bottom bar is shown.
  Play(TimedRow(8, 100), false);
  ASSERT_TRUE(FramesUntil([&] { return started.size() > 0; }));
  // The buttons may appear later than the level start. The result is not checked here because a
  // missing button fails the ASSERT below.
  FramesUntil([] { return !platform::FindObjectsOfType<PowerUpButtonController>().empty(); }, 300);
  PowerUpButtonController* shuffle = nullptr;
  for (PowerUpButtonController* b : platform::FindObjectsOfType<PowerUpButtonController>()) {
    if (b->type == Consumables::Shuffle) shuffle = b;
  }
  ASSERT_NE(shuffle, nullptr);
  Frames(1);
  auto* count = shuffle->GetTransform().Find("Count/Label")->GetGameObject().GetComponent<platform::Text>();
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetText(), "3");
  Recorder<EvPowerUpExecuted> executed;
  // One use takes the label from 3 to 2 and starts the cooldown, all within this call.
  shuffle->Activate();
  EXPECT_EQ(executed.size(), 1u);
  EXPECT_EQ(count->GetText(), "2");
  EXPECT_FALSE(shuffle->Interactable());
  // No tap is taken during the cooldown: the button's press does nothing.
  shuffle->GetComponent<platform::Button>()->Press();
  // Still the one use from Activate; a press that got through would have made it two.
  EXPECT_EQ(used.size(), 1u);
  FramesUntil([&] { return shuffle->Interactable(); }, 600);
  EXPECT_TRUE(shuffle->Interactable());

  Recorder<EvHintStateChanged> hint;
  for (HintHudToggle* t : platform::FindObjectsOfType<HintHudToggle>()) t->Toggle();
  // Exactly one event must come from all toggles found, and it switches the hint off, so it was on
  // before.
  ASSERT_EQ(hint.size(), 1u);
  EXPECT_FALSE(hint.back().enabled);
}

TEST_F(PowerUpsInLevelTest, TheCommandLineNamesPowerUpsByName) {
  struct Case {
    std::string text;
    bool valid;
    ConsumableType type;
    int moves;
  };
  // The form is a name, an @ and a whole number of moves from 0 up. Upper and lower case in the
  // name are the same. A missing number, a minus sign, trailing letters, an unknown name and an
  // empty name are all refused.
  const std::vector<Case> cases = {
      {"shuffle@3", true, Consumables::Shuffle, 3},
      {"TimeStop@0", true, Consumables::TimeStop, 0},
      {"timestop@12", true, Consumables::TimeStop, 12},
      {"gavel", false, {}, 0},
      {"gavel@-1", false, {}, 0},
      {"gavel@2x", false, {}, 0},
      {"hint@1", false, {}, 0},
      {"@1", false, {}, 0},
  };
  for (const Case& c : cases) {
    const auto use = PowerUpScript::Parse(c.text);
    ASSERT_EQ(use.has_value(), c.valid) << c.text;
    // Refused texts have no value to read, so the type and moves in their rows are mere fillers.
    if (!use) continue;
    EXPECT_EQ(use->type, c.type) << c.text;
    EXPECT_EQ(use->afterMoves, c.moves) << c.text;
  }
}

}  // namespace
}  // namespace tc
