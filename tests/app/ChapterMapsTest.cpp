/*
 * Walks the player from the tutorial map to the RUV case, on to its second chapter, and checks
 * which map is loaded and which pins exist at each stop. The fixture first swaps the shipped case
 * descriptions into the test config, since the checks name real levels and locations. Chapters are
 * granted as consumables, and the moves themselves go through taps on the card and the pin. A
 * separate test covers the switching of map scrolling.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ShellWorld.h"
#include "app/Headless.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/Pin.h"
#include "platform/present/Widgets.h"
#include "ui/Window.h"

namespace tc {
namespace {

// Moving between cases and chapters with the shipped RUV case: two chapters, each with its map.
class ChapterMapsTest : public testing::ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    GameConfig config = TestConfig();
    {
      // This engine gives the load its data folder and ends with the block, as does the loaded
      // config, so the descriptions are copied out by value.
      platform::Engine data(TC_DATA_DIR);
      const GameConfig builtIn = GameConfigController::LoadBuiltIn();
      for (CaseDesc& desc : config.cases) {
        // Challenge trails, and cases the built-in config does not know, keep their test
        // descriptions.
        if (const CaseDesc* real = builtIn.FindCaseDesc(desc.id); real && !desc.isChallengeTrail) desc = *real;
      }
    }
    shippedCases.emplace(config);
  }
  void OnTheTutorialMap() {
    BootToMainMenu();
    if (HasFatalFailure()) return;
    SwitchToChapterMap();
  }
  // Expects to hold exactly one afterwards, so it works for a type the player does not own yet; a
  // second grant of the same type would fail. Callers check HasFatalFailure, as the ASSERT leaves
  // just this method.
  void Grant(ConsumableType type) {
    EvAddConsumable add;
    add.type = type;
    add.count = 1;
    add.info = TransactionInfo(PlayerDataUpdateReason::ItemBought, PlayerDataUpdateLocation::SelectCaseScreen);
    EventManager::Broadcast(add);
    Frames(10);
    SyncConsumable held(type);
    ASSERT_EQ(EventManager::SyncBroadcast(held).count, 1);
  }
  static SyncCurrentChapter LoadedChapter() {
    SyncCurrentChapter chapter;
    EventManager::SyncBroadcast(chapter);
    return chapter;
  }
  // A carousel that is still opening or already closed is passed over, so null can also mean "not
  // yet".
  static SelectCaseWindow* Carousel() {
    for (SelectCaseWindow* w : platform::FindObjectsOfType<SelectCaseWindow>()) {
      if (w->Opened() && !w->Closed()) return w;
    }
    return nullptr;
  }
  static Pin* PinOf(const LevelId& id) {
    SyncPin r(id);
    return EventManager::SyncBroadcast(r).pin;
  }

  // Optional because the config can be built only in SetUp; it then stays in force for the life of
  // the fixture.
  std::optional<ScopedGameConfig> shippedCases;
};

TEST_F(ChapterMapsTest, PlayOnRuvLoadsItsMapAndItsNextChapterPinLeadsToTheSecondMap) {
  OnTheTutorialMap();
  if (HasFatalFailure()) return;
  Grant(ConsumableType::CaseRUVCh01);
  if (HasFatalFailure()) return;

  // The case tab: the carousel plays RUV's unlock, then RUV's Play button takes the player there.
  EventManager::Broadcast(EvToggleSelectCase{});
  SelectCaseElement* ruv = nullptr;
  for (int i = 0; i < 1200 && !ruv; ++i) {
    Frames(1);
    SelectCaseWindow* carousel = Carousel();
    // While the carousel is missing or holds input, as during the unlock it plays, its cards are
    // not read. A card found in that time could not be tapped yet.
    if (!carousel || carousel->PlayerInputLocked()) continue;
    for (SelectCaseElement* card : carousel->Elements()) {
      if (card->Case() == CaseId::RUV && card->CaseIsUnlocked()) ruv = card;
    }
  }
  ASSERT_NE(ruv, nullptr) << "RUV's card shows it open" << timeline.Dump();
  platform::Transform* play = ruv->GetTransform().Find("OpenPanel/Play");
  ASSERT_NE(play, nullptr);
  Tap(&play->GetGameObject());
  WaitForChapterMap(CaseId::RUV, 0);
  if (HasFatalFailure()) return;
  // The old map must be gone as well, as both being loaded would leave pins of two chapters in the
  // world.
  EXPECT_EQ(Loaded("RUV_Location_1"), 1);
  EXPECT_EQ(Loaded("TUT_Location_1"), 0);
  EXPECT_NE(PinOf(LevelId(CaseId::RUV, 0)), nullptr);
  EXPECT_NE(PinOf(LevelId(CaseId::RUV, 15)), nullptr);

  // The chapter's end: with its levels won the door to it opens, and with the second chapter
  // owned its pin moves the player there.
  RecordWins(CaseId::RUV, 0, 16);
  // Winning levels 0 to 15 is one half of the condition; owning the second chapter is the other.
  Grant(ConsumableType::CaseRUVCh02);
  if (HasFatalFailure()) return;
  // Back on the chapter's map, as after its last win.
  EventManager::Broadcast(EvSwitchChapter{CaseId::RUV, 0});
  WaitForChapterMap(CaseId::RUV, 0);
  if (HasFatalFailure()) return;
  SyncPin next(PinType::NextChapter);
  // The broadcast fills the request in place, so next.pin can be used after this line.
  ASSERT_NE(EventManager::SyncBroadcast(next).pin, nullptr);
  SwipeUntilShown(&next.pin->GetGameObject());
  Tap(&next.pin->GetGameObject());
  WaitForChapterMap(CaseId::RUV, 1);
  if (HasFatalFailure()) return;
  // Both bounds are inclusive: 16 to 20 makes five levels, and level 15 belongs to the map just
  // left.
  EXPECT_EQ(LoadedChapter().minLevelIndex, 16);
  EXPECT_EQ(LoadedChapter().maxLevelIndex, 20);
  EXPECT_EQ(Loaded("RUV_Location_2"), 1);
  EXPECT_EQ(Loaded("RUV_Location_1"), 0);
  EXPECT_EQ(PinOf(LevelId(CaseId::RUV, 15)), nullptr);
  for (int index = 16; index <= 20; ++index) EXPECT_NE(PinOf(LevelId(CaseId::RUV, index)), nullptr) << index;
  SyncPin back(PinType::PreviousChapter);
  EXPECT_NE(EventManager::SyncBroadcast(back).pin, nullptr);
  SyncPin nextCase(PinType::NextCase);
  EXPECT_NE(EventManager::SyncBroadcast(nextCase).pin, nullptr);
}

// While a story point or a camera glide holds scrolling off, the map's scroll view takes no
// drags: the scroller switches it through its toggleScroll binding.
TEST_F(ChapterMapsTest, TheScrollViewTakesDragsOnlyWhileScrollingIsOn) {
  OnTheTutorialMap();
  if (HasFatalFailure()) return;
  platform::GameObject* view = platform::GameObject::Find("LocationHUD/Scroll");
  ASSERT_NE(view, nullptr);
  auto* scroll = view->GetComponent<platform::ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_TRUE(scroll->Enabled()) << "on the map";
  // Requests are counted, not overwritten. Two offs need two ons: after the first on one hold
  // remains and the view stays disabled, after the second none remains and it takes drags again.
  EventManager::Broadcast(EvToggleLocationScroll{false});
  EventManager::Broadcast(EvToggleLocationScroll{false});
  EXPECT_FALSE(scroll->Enabled());
  EventManager::Broadcast(EvToggleLocationScroll{true});
  EXPECT_FALSE(scroll->Enabled()) << "one request still holds it off";
  EventManager::Broadcast(EvToggleLocationScroll{true});
  EXPECT_TRUE(scroll->Enabled());
  EventManager::Broadcast(EvSwitchToGameMode{});
  for (int i = 0; i < 600 && MapIsUp(); ++i) Frames(1);
  // The map going down ends the loop; these frames let the switch to the level settle before the
  // view is read.
  Frames(30);
  EXPECT_FALSE(scroll->Enabled()) << "in a level";
}

}  // namespace
}  // namespace tc
