/*
 * Checks when entering the chapter map opens the notice for a case on sale, and that it opens only
 * once. SetUp puts RUV on sale, EnterTheMap counts every opening of that window, and the test then
 * enters the map three times: with the mini-deal tutorial unfinished, after its completion is
 * broadcast, and again after the notice is dismissed. The counter runs on across the entries, so
 * each expected value is a total.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ShellWorld.h"
#include "app/Headless.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/CaseSelection.h"
#include "ui/Window.h"

namespace tc {
namespace {

// The map's entry announces a case the player may buy now, once, after the shop's mini-deal
// has been shown. RUV is such a case here: its content is on sale, unlocked and not owned.
class NewCaseNoticeTest : public testing::ShellWorld {
 protected:
  void SetUp() override {
    ShellWorld::SetUp();
    GameConfig ruvForSale = TestConfig();
    for (CaseDesc& desc : ruvForSale.cases) {
      if (desc.id == CaseId::RUV) desc.type = ConsumableType::CaseRUVCh01;
      if (desc.id == CaseId::TUT) desc.type = ConsumableType::CaseTUTCh01;  // owned from the start
    }
    // Set only once the edited copy is complete. As a member it stays in force until the fixture
    // is destroyed, which is after TearDown.
    forSale.emplace(ruvForSale);
  }
  void TearDown() override {
    EventManager::Unsubscribe<EvWindowOpened>(this, this);
    ShellWorld::TearDown();
  }

  void EnterTheMap() {
    BootToMainMenu();
    if (HasFatalFailure()) return;
    // Subscribed before the switch to the map, or a notice opened during the first entry would go
    // uncounted.
    EventManager::Subscribe<EvWindowOpened>(this, this, [&](const EvWindowOpened& e) {
      if (e.id == WindowID::NewCaseNotification) ++notices;
    });
    SwitchToChapterMap();
  }
  static Window* Notice() {
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == WindowID::NewCaseNotification && !w->Closed()) return w;
    }
    return nullptr;
  }
  static bool NoticeShown(CaseId id) {
    SyncViewedCaseNotification r;
    r.caseId = id;
    return EventManager::SyncBroadcast(r).newCaseNotificationShown;
  }

  std::optional<ScopedGameConfig> forSale;
  int notices = 0;
};

TEST_F(NewCaseNoticeTest, TheMapAnnouncesACaseForSaleOnceAfterTheMiniDealWasShown) {
  EnterTheMap();
  if (HasFatalFailure()) return;
  EXPECT_EQ(notices, 0);
  EXPECT_TRUE(timeline.Contains("ShouldShowNewCaseNotification - tutorial not finished RUV"));
  EXPECT_FALSE(NoticeShown(CaseId::RUV)) << "not shown, so still due";

  EventManager::Broadcast(EvTutorialCompleted{TutorialId::MiniDealShopBundle});
  // Cleared first, so the comparison below shows that this map entry wrote the index.
  CaseSettings::Shared().CaseToScroll = -1;
  EnterMapAgain();
  if (HasFatalFailure()) return;
  ASSERT_EQ(notices, 1) << timeline.Dump();
  ASSERT_NE(Notice(), nullptr);
  EXPECT_TRUE(NoticeShown(CaseId::RUV));
  EXPECT_EQ(CaseSettings::Shared().CaseToScroll, CaseSettings::Shared().IndexOf(CaseId::RUV))
      << "the carousel is asked to focus the announced case";
  Dismiss(*Notice());
  Frames(30);
  EXPECT_EQ(Notice(), nullptr);

  EnterMapAgain();
  if (HasFatalFailure()) return;
  EXPECT_EQ(notices, 1) << "announced once";
}

}  // namespace
}  // namespace tc
