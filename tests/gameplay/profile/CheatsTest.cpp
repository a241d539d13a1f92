/*
 * Checks the debug cheats from the outside: keys, bus events and static actions go in, and sent
 * events, the time scale and stored preferences come out. Build chooses debug or release before it
 * creates the component, so a test calls it first. Keys pass through the engine's input and are
 * acted on at the EvUpdate that Release broadcasts, while the actions are called directly.
 * Afterwards the fixture puts the shared time, build flag and preferences back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/SkillEvents.h"
#include "gameplay/profile/Cheats.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/BuildFlags.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "runtime/DiagnosticsViews.h"
#include "runtime/Ticks.h"

namespace tc {
namespace {

// Counts from one like the key caps: F(1) is the first key's code and F(9) is eight more.
constexpr int F(int n) { return KeyShortcut::kFirstFunctionKey + n - 1; }
constexpr int kUp = 0x40000052;
constexpr int kDown = 0x40000051;

// With no one answering, the request comes back with its own default, so a release build reads as
// off.
bool CheatOn(CheatId id) {
  SyncCheatState r;
  r.id = id;
  return EventManager::SyncBroadcast(r).active;
}

// A world with the cheats on an object, as a debug or a release build has them.
class CheatsTest : public ::testing::Test {
 protected:
  CheatsTest() { EventManager::CleanUp(); }
  void SetUp() override {
    platform::Time::Reset();
    previousPrefs = platform::IPreferences::SetCurrent(&prefs);
    EventManager::Subscribe<EvStartLevelCompletion>(
        this, &keys[0], [this](const EvStartLevelCompletion& e) { completions.push_back(e); });
    EventManager::Subscribe<EvUpdateCheat>(
        this, &keys[1], [this](const EvUpdateCheat& e) { switches.push_back(e); });
    EventManager::Subscribe<EvUserSkillChanged>(
        this, &keys[2], [this](const EvUserSkillChanged& e) { skills.push_back(e); });
  }
  void TearDown() override {
    EventManager::CleanUp();
    platform::BuildFlags::OverrideDebugBuild(std::nullopt);
    platform::IPreferences::SetCurrent(previousPrefs);
    platform::Time::Reset();
  }
  void Build(bool debug) {
    // The override is set before the component exists, since a release build removes it during the
    // frame below. Switch events from that start-up are cleared, so a test sees just those it
    // causes.
    platform::BuildFlags::OverrideDebugBuild(debug);
    platform::GameObject::Create("Cheats")->AddComponent<Cheats>();
    engine.Frame(0.02f);
    switches.clear();
  }
  // Released this frame, as the application's per-frame tick sees it.
  void Release(int code) {
    // Down and up both come before the frame, so the release falls in it; EvUpdate follows while
    // that frame's input is still current.
    engine.Input().KeyDown(code);
    engine.Input().KeyUp(code);
    engine.Frame(0.02f);
    EventManager::Broadcast(EvUpdate{});
  }

  platform::Engine engine;
  platform::MemoryPreferences prefs;
  platform::IPreferences* previousPrefs = nullptr;
  std::vector<EvStartLevelCompletion> completions;
  std::vector<EvUpdateCheat> switches;
  std::vector<EvUserSkillChanged> skills;
  char keys[3] = {};
};

TEST_F(CheatsTest, AReleaseBuildAnswersNothingAndIgnoresTheKeys) {
  Build(false);
  EventManager::Broadcast(EvUpdateCheat{CheatId::UnlockLevels, true});
  EXPECT_FALSE(CheatOn(CheatId::UnlockLevels));
  for (int key : {F(8), F(9), F(10), F(11), kUp}) Release(key);
  EXPECT_TRUE(completions.empty());
  EXPECT_FLOAT_EQ(platform::Time::timeScale, 1.f);
  // In a release build the component is gone after its first frame, so nothing is left to answer
  // queries or read keys.
  EXPECT_EQ(platform::FindObjectOfType<Cheats>(), nullptr);
}

TEST_F(CheatsTest, SwitchesReadOffUntilSetAndToggleFromThere) {
  Build(true);
  EXPECT_FALSE(CheatOn(CheatId::SkipTutorials));
  CheatsActions::ToggleCheat(CheatId::SkipTutorials);
  EXPECT_TRUE(CheatOn(CheatId::SkipTutorials));
  CheatsActions::ToggleCheat(CheatId::SkipTutorials);
  EXPECT_FALSE(CheatOn(CheatId::SkipTutorials));
}

TEST_F(CheatsTest, TheTimePaceStaysBetweenATenthAndTwenty) {
  Build(true);
  Release(kUp);
  EXPECT_FLOAT_EQ(platform::Time::timeScale, 1.1f);
  // At the 0.1 that one key press added, 300 more steps would reach 1.1 + 30 = 31.1; the scale is
  // held at 20.
  for (int i = 0; i < 300; ++i) EventManager::Broadcast(EvUpdateTimeScale{true});
  EXPECT_FLOAT_EQ(platform::Time::timeScale, 20.f);
  platform::Time::timeScale = 0.2f;
  Release(kDown);
  EXPECT_FLOAT_EQ(platform::Time::timeScale, 0.1f);
  CheatsActions::SlowDownTime();
  EXPECT_FLOAT_EQ(platform::Time::timeScale, 0.1f);
}

TEST_F(CheatsTest, KeysAndTheWindowEndTheLevelWithTheirReasons) {
  Build(true);
  Release(F(9));
  Release(F(10));
  CheatsActions::CompleteLevelWithVictory();
  CheatsActions::CompleteLevelWithFailure();
  ASSERT_EQ(completions.size(), 4u);
  // In order: F9, F10, then the two window actions. The victory by key carries None, while the one
  // from the window is marked Cheat.
  const std::pair<bool, LevelFailReason> expected[] = {{true, LevelFailReason::None},
                                                       {false, LevelFailReason::Cheat},
                                                       {true, LevelFailReason::Cheat},
                                                       {false, LevelFailReason::Cheat}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(completions[i].goalReached, expected[i].first) << i;
    EXPECT_EQ(completions[i].levelFailReason, expected[i].second) << i;
  }
}

TEST_F(CheatsTest, F6AndUnlockAllSendTheEightSwitchesInOrder) {
  Build(true);
  const std::vector<CheatId> order = {CheatId::UnlockDoor,        CheatId::UnlockLevels,
                                      CheatId::UnlockPowerUps,    CheatId::InfinitePowerUps,
                                      CheatId::ShowAllCharacters, CheatId::ShowPinsTails,
                                      CheatId::RepeatStoryPoints, CheatId::SkipTutorials};
  for (int round = 0; round < 2; ++round) {
    switches.clear();
    if (round == 0) Release(F(6)); else CheatsActions::UnlockAll();
    std::vector<CheatId> sent;
    for (const auto& s : switches) {
      EXPECT_TRUE(s.active);
      sent.push_back(s.id);
    }
    EXPECT_EQ(sent, order) << "round " << round;
  }
  EXPECT_TRUE(CheatOn(CheatId::ShowPinsTails));
}

TEST_F(CheatsTest, TheSkillStepsFromFiveWithoutAStoredOneAndStaysWithinTen) {
  Build(true);
  // No one answers SyncUserSkill yet, so the step starts from 5 and gives 6. Later the answer
  // points to the local stored, so changing its skill sets the next start: 10 stays 10 going up,
  // and 0 stays 0 going down.
  CheatsActions::ChangeUserSkill(true);
  UserSkill stored;
  stored.skill = 10;
  EventManager::Subscribe<SyncUserSkill>(this, &keys[0],
                                         [&](SyncUserSkill& r) { r.userSkillOrNull = &stored; });
  CheatsActions::ChangeUserSkill(true);
  stored.skill = 0;
  CheatsActions::ChangeUserSkill(false);
  ASSERT_EQ(skills.size(), 3u);
  EXPECT_EQ(skills[0].userSkill, 6);
  EXPECT_EQ(skills[1].userSkill, 10);
  EXPECT_EQ(skills[2].userSkill, 0);
  EXPECT_EQ(skills[0].levelId, LevelId(CaseId::RUR, 1));
  EXPECT_EQ(skills[0].levelStars, 2);
}

TEST_F(CheatsTest, ResetRewardTimeZeroesTheTwelveCounters) {
  Build(true);
  // 77 makes the reset visible, and the fallback of -1 below tells a stored zero from a missing
  // key. HintEnabled shows that an unrelated preference is left alone.
  for (const char* key : CheatsActions::kRewardTimeKeys) prefs.SetInt(key, 77);
  prefs.SetInt("HintEnabled", 1);
  CheatsActions::ResetRewardTime();
  EXPECT_EQ(std::size(CheatsActions::kRewardTimeKeys), 12u);
  for (const char* key : CheatsActions::kRewardTimeKeys) {
    EXPECT_TRUE(prefs.HasKey(key)) << key;
    EXPECT_EQ(prefs.GetInt(key, -1), 0) << key;
  }
  EXPECT_EQ(prefs.GetInt("HintEnabled"), 1);
}

TEST_F(CheatsTest, TheActivatorSwitchesItsListOnAtStart) {
  Build(true);
  platform::GameObject* object = platform::GameObject::Create("Activator");
  // Kept inactive until the list is filled, as the activator reads it when it starts.
  object->SetActive(false);
  object->AddComponent<CheatsActivator>()->cheats = {CheatId::UnlockLevels, CheatId::Get3Star};
  object->SetActive(true);
  engine.Frame(0.02f);
  EXPECT_TRUE(CheatOn(CheatId::UnlockLevels));
  EXPECT_TRUE(CheatOn(CheatId::Get3Star));
  EXPECT_FALSE(CheatOn(CheatId::UnlockDoor));
}

TEST_F(CheatsTest, AButtonRunsItsNamedActionWithItsValue) {
  Build(true);
  platform::GameObject* object = platform::GameObject::Create("Button");
  auto* button = object->AddComponent<CheatsActionButton>();
  // The action is chosen by its text and value is its argument; UnlockDoor starts off, so one
  // toggle turns it on.
  button->action = "ToggleCheat";
  button->value = static_cast<int32_t>(CheatId::UnlockDoor);
  button->Run();
  EXPECT_TRUE(CheatOn(CheatId::UnlockDoor));
  // The frame-rate switch sets the window loop's pace and gives it back.
  button->action = "ToggleFps";
  button->value = 30;
  button->Run();
  // The argument is the pace used when none is set: 30 overrides it, and 0 drops the override so
  // that 60 comes back.
  EXPECT_EQ(platform::Time::FramesPerSecond(60), 30);
  button->value = 0;
  button->Run();
  EXPECT_EQ(platform::Time::FramesPerSecond(60), 60);
  // Level loads are action names too, and a name has to be a known one as a whole: KZQ05 is, KZQ06
  // isn't.
  EXPECT_TRUE(CheatsActionButton::KnownAction("LoadKZQ05"));
  EXPECT_FALSE(CheatsActionButton::KnownAction("LoadKZQ06"));
}

}  // namespace
}  // namespace tc
