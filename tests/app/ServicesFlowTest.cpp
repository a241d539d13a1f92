// What a player reaches of the online services with taps: the publishing service's consent
// page, the cheats' remote statistics, the main menu's first-time hint and restoring purchases
// from Settings.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ShellWorld.h"
#include "app/LoadingView.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/BuildFlags.h"
#include "platform/present/Widgets.h"
#include "platform/sdk/LocalServiceScreen.h"
#include "platform/store/LocalStore.h"
#include "services/IAPHandler.h"
#include "services/RemoteStatistics.h"
#include "gameplay/field/ConsumableEvents.h"
#include "ui/CommonWindows.h"
#include "ui/windows/CheatsWindow.h"
#include "ui/windows/UserActions.h"

namespace tc {
namespace {

using platform::GameObject;

// Drives the shell by taps. Objects are passed as finder functions, not pointers, because the
// pages come and go while the frames run; a finder returns null as long as its object is not
// there, and the tap then waits.
class ServicesFlowTest : public testing::ShellWorld {
 protected:
  // Taps the object as soon as a finger can reach it, frames going on meanwhile.
  void TapWhenReachable(const std::function<const GameObject*()>& find, const std::string& what) {
    platform::TapPoint point;
    for (int i = 0; i < 900; ++i) {
      point = platform::FindTapPoint(find());
      if (point) break;
      Frames(1);
    }
    // A failure here leaves this helper alone; the tests check HasFatalFailure after it where
    // later steps need the tap.
    ASSERT_TRUE(point) << what << ": " << point.Reason() << "\n" << timeline.Dump();
    Tap(find());
    Frames(2);
  }
  // The button of the publishing service's own page: "Action" or "Close".
  static const GameObject* PageButton(const char* name) {
    auto* page = platform::FindObjectOfType<platform::LocalServiceScreen>();
    // A page that exists but is not shown counts as absent, so a loop on this button also waits
    // for the page to appear.
    if (!page || !page->Shown()) return nullptr;
    const platform::Transform* t = page->GetTransform().Find(std::string("Page/Panel/") + name);
    return t ? &t->GetGameObject() : nullptr;
  }
  static const GameObject* InLoadingView(const std::string& path) {
    auto* view = platform::FindObjectOfType<LoadingView>(true);
    const platform::Transform* t = view ? view->GetTransform().Find(path) : nullptr;
    return t ? &t->GetGameObject() : nullptr;
  }
  static std::string TextOf(const GameObject* object) {
    auto* text = object ? object->GetComponent<platform::Text>() : nullptr;
    // A missing object or label yields a fixed placeholder, so a comparison fails with a readable
    // value instead of following a null pointer.
    return text ? text->GetText() : "<none>";
  }
};

TEST_F(ServicesFlowTest, ADeclinedPrivacyPolicyIsExplainedAndTheStartWaitsForTheAnswer) {
  Boot(true);
  ASSERT_FALSE(HasFatalFailure());
  // Put in place after Boot and before this test runs a frame of its own, so the start meets the
  // consent page; the loop then waits up to 600 frames for its Close button.
  engine->PutData("services/publishing.json", R"({"privacyPolicy": "Screen"})");
  for (int i = 0; i < 600 && !PageButton("Close"); ++i) Frames(1);
  // Nothing is stalled while a person reads the page, however long.
  Frames(4 * 40, 0.25f);
  // The 160 frames of a quarter second above make 40 seconds in which the page stays unanswered.
  EXPECT_EQ(timeline.Count("fatal OnServerConnectionError"), 0) << timeline.Dump();
  TapWhenReachable([] { return PageButton("Close"); }, "the consent page's decline");
  ASSERT_FALSE(HasFatalFailure());

  const GameObject* declined = InLoadingView("PrivacyDeclined");
  ASSERT_NE(declined, nullptr);
  EXPECT_TRUE(declined->ActiveInHierarchy());
  EXPECT_EQ(TextOf(InLoadingView("PrivacyDeclined/Message")),
            "The game keeps your progress and purchases on our servers and cannot start until "
            "you accept the privacy policy.");
  // A player who declined is not a stalled start: no error however long the message stays.
  Frames(4 * 40, 0.25f);
  EXPECT_EQ(timeline.Count("fatal OnServerConnectionError"), 0) << timeline.Dump();
  EXPECT_EQ(timeline.Count("sdk open"), 0);
  EXPECT_TRUE(declined->ActiveInHierarchy());

  // The message's button brings the page back; accepting there starts the game.
  TapWhenReachable([] { return InLoadingView("PrivacyDeclined/Review"); }, "the message's review");
  // The finder returns null until the page is shown again, so this tap waits for the one before it
  // to take effect.
  TapWhenReachable([] { return PageButton("Action"); }, "the consent page's accept");
  WaitForMainMenu();
  EXPECT_FALSE(declined->ActiveSelf()) << "the accepted answer hides the message";
  EXPECT_EQ(timeline.Count("fatal OnServerConnectionError"), 0);
}

TEST_F(ServicesFlowTest, TheCheatsToggleTheRemoteStatisticsAndTheChoiceIsKept) {
  if (!platform::BuildFlags::IsDebugBuild()) GTEST_SKIP() << "cheats are in debug builds only";
  BootToMainMenu();
  ASSERT_FALSE(HasFatalFailure());
  auto* logger = platform::FindObjectOfType<RemoteStatistics>();
  ASSERT_NE(logger, nullptr);
  ASSERT_FALSE(logger->loggerEnabled);
  Tap("MainMenu/SafeArea/Cheats");
  const auto toggle = []() -> const GameObject* {
    auto* cheats = platform::FindObjectOfType<CheatsWindow>();
    const platform::Transform* t = cheats ? cheats->GetTransform().Find("Panel/Actions/Remote37") : nullptr;
    return t ? &t->GetGameObject() : nullptr;
  };
  // The logger starts off, as asserted above, so three taps give on, off, on. After each the live
  // flag and the stored preference have to agree: true with 1, false with 0.
  for (const bool on : {true, false, true}) {
    TapWhenReachable(toggle, "the cheats' remote statistics");
    EXPECT_EQ(logger->loggerEnabled, on);
    EXPECT_EQ(prefs->GetInt(std::string(RemoteStatistics::kPreference)), on ? 1 : 0);
  }
}

// The hint is hidden in the scene: its condition shows it to a player who has not won TUT-001.
TEST_F(ServicesFlowTest, TheMainMenuHintIsShownToANewPlayer) {
  BootToMainMenu();
  ASSERT_FALSE(HasFatalFailure());
  const GameObject* menu = GameObject::Find("MainMenu");
  // A missing menu or hint stops the test at these assertions, so the last check fails just for a
  // hint that exists but stays hidden.
  ASSERT_NE(menu, nullptr);
  const platform::Transform* hint = menu->GetTransform().Find("Hint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->GetGameObject().ActiveSelf());
}

// A store whose two old orders were delivered and confirmed: restoring from Settings gives
// nothing again.
class RestoreFlowTest : public ServicesFlowTest {
 protected:
  // The ledger is filled before the store becomes the current one, and both before the test boots,
  // so the game starts with the two orders already settled.
  void SetUp() override {
    ServicesFlowTest::SetUp();
    builtIn.emplace(GameConfigController::LoadBuiltIn());
    platform::LocalStoreSettings settings;
    settings.initializationDelayMs = 50;
    settings.products = {{kPack1, "0.99 €", true}, {kPack6, "4.99 €", true}};
    std::string error;
    ASSERT_TRUE(store.Open(platform::StoreLedger::kMemory, settings, &error)) << error;
    for (const auto& [tx, id] : {std::pair{"GPA.old.1", kPack1}, std::pair{"GPA.old.2", kPack6}}) {
      ASSERT_TRUE(store.Ledger().AddPaid({tx, id, "token", 1000, "paid"}));
      ASSERT_TRUE(store.Ledger().Confirm(tx));
    }
    // SetCurrent returns the store it replaces, which TearDown puts back.
    previousStore = platform::IStore::SetCurrent(&store);
  }
  void TearDown() override {
    // The world goes down first, while this store is still current; the old one is put back before
    // the member store is destroyed with the fixture.
    ServicesFlowTest::TearDown();
    platform::IStore::SetCurrent(previousStore);
    builtIn.reset();
  }
  static int32_t Coins() {
    SyncConsumable r(ConsumableType::Coins);
    return EventManager::SyncBroadcast(r).count;
  }

  static constexpr const char* kPack1 = "com.dazarazovo.qzr.goldpack1";
  static constexpr const char* kPack6 = "com.dazarazovo.qzr.goldpack6";
  platform::LocalStore store;
  platform::IStore* previousStore = nullptr;
  // Optional, so that the built-in configuration lasts from SetUp to TearDown rather than for the
  // fixture's whole life.
  std::optional<ScopedGameConfig> builtIn;
};

TEST_F(RestoreFlowTest, RestoringFromSettingsRegrantsNothingAlreadyGranted) {
  BootToMainMenu();
  ASSERT_FALSE(HasFatalFailure());
  Tap("MainMenu/Play");
  for (int i = 0; i < 2400 && !MapIsUp(); ++i) Frames(1);
  ASSERT_TRUE(MapIsUp()) << timeline.Dump();
  // The daily bonus over the map grants its coins: the balance is taken once it is done.
  TapThroughEntryScreens();
  ASSERT_FALSE(HasFatalFailure());
  std::vector<std::string> purchased;
  // The address of the vector is part of the subscription's key; the same pair is passed to
  // Unsubscribe at the end, before the vectors the handlers write to go out of scope.
  EventManager::Subscribe<EvIapPurchased>(this, &purchased,
                                          [&](const EvIapPurchased& e) { purchased.push_back(e.transactionId); });
  std::vector<bool> restored;
  EventManager::Subscribe<EvAllIapTransactionsRestored>(
      this, &restored, [&](const EvAllIapTransactionsRestored& e) { restored.push_back(e.success); });
  const int32_t coins = Coins();

  TapWhenReachable(
      []() -> const GameObject* {
        // Several objects may carry UserActions; the one wanted opens Settings and is active. Null
        // until then, so the tap waits for it.
        for (UserActions* a : platform::FindObjectsOfType<UserActions>()) {
          if (a->windowId == WindowID::Settings && a->GetGameObject().ActiveInHierarchy()) {
            return &a->GetGameObject();
          }
        }
        return nullptr;
      },
      "the map's Settings button");
  ASSERT_FALSE(HasFatalFailure());
  TapWhenReachable(
      []() -> const GameObject* {
        auto* settings = platform::FindObjectOfType<SettingsWindow>();
        const platform::Transform* t = settings ? settings->GetTransform().Find("Panel/Restore") : nullptr;
        return t ? &t->GetGameObject() : nullptr;
      },
      "the restore button of Settings");
  ASSERT_FALSE(HasFatalFailure());
  Frames(60);
  // Exactly one answer, and a successful one: a second event or a false would make the lists
  // differ.
  EXPECT_EQ(restored, std::vector<bool>{true});
  // No purchase event and an unchanged balance together show that no coins were granted, whether
  // announced or not.
  EXPECT_TRUE(purchased.empty());
  EXPECT_EQ(Coins(), coins);
  for (const auto& order : store.Ledger().All()) EXPECT_EQ(order.state, "confirmed") << order.transactionId;
  EventManager::Unsubscribe<EvIapPurchased>(this, &purchased);
  EventManager::Unsubscribe<EvAllIapTransactionsRestored>(this, &restored);
}

}  // namespace
}  // namespace tc
