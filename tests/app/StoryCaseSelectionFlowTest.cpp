#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PresentedShellWorld.h"
#include "gameplay/story/CaseSelection.h"
#include "gameplay/story/StoryPoint.h"
#include "platform/present/TapDriver.h"
#include "runtime/CmdInvokeAction.h"
#include "ui/Window.h"
#include "ui/WindowsManager.h"

namespace tc {
namespace {

// After the tutorial case's last level its story tells that the next case is open, then opens
// case selection and waits for it: the real tab and window manager open the carousel, the story goes on once it has opened, and the
// player leaves it by the case map's tab.
class StoryCaseSelectionFlowTest : public testing::PresentedShellWorld {
 protected:
  void Idle(int frames) {
    for (int i = 0; i < frames; ++i) engine->Frame(1.f / 60.f);
  }
  static SelectCaseWindow* Carousel() {
    for (SelectCaseWindow* w : platform::FindObjectsOfType<SelectCaseWindow>()) {
      if (!w->Closed()) return w;
    }
    return nullptr;
  }
};

TEST_F(StoryCaseSelectionFlowTest, TheStoryWaitsForTheCarouselToOpenAndThePlayerLeavesItByTheTab) {
  BootToMainMenu();
  if (HasFatalFailure()) return;
  Present();
  SwitchToChapterMap();
  if (HasFatalFailure()) return;
  EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, false});
  Idle(30);
  ASSERT_EQ(Carousel(), nullptr);

  SyncStoryStoryPointDesc point;
  point.id = LevelId(CaseId::TUT, 5);
  point.type = StoryPointType::OnMapAfterLevel;
  ASSERT_NE(EventManager::SyncBroadcast(point).desc, nullptr);
  bool carouselOpened = false;
  bool openedBeforeTheStoryWent = false;
  static const char kKey = 0;
  EventManager::Subscribe<EvWindowOpened>(this, &kKey, [&](const EvWindowOpened& e) {
    if (e.id == WindowID::SelectCase) carouselOpened = true;
  });
  Executor story("test");
  bool storyWentOn = false;
  story.AddCommand(std::make_unique<CmdShowStoryPoint>(point.id, point.type, *point.desc));
  story.AddCommand(std::make_unique<CmdInvokeAction<>>([&] {
    storyWentOn = true;
    openedBeforeTheStoryWent = carouselOpened;
  }));
  // First the notice that the next case is open; the player closes it and the story itself
  // asks for the carousel.
  platform::TapDriver hand(*engine);
  Window* notice = nullptr;
  for (int i = 0; i < 300 && !(notice && notice->Opened()); ++i) {
    Idle(1);
    for (Window* w : platform::FindObjectsOfType<Window>()) {
      if (w->id == WindowID::CaseUnlocked && !w->Closed()) notice = w;
    }
  }
  ASSERT_NE(notice, nullptr) << "the story tells of the unlocked case";
  EXPECT_EQ(Carousel(), nullptr) << "the carousel waits for the notice";
  platform::Transform* close = notice->GetTransform().Find("Panel/Close");
  ASSERT_NE(close, nullptr);
  const platform::TapPoint closed = hand.Tap(&close->GetGameObject());
  ASSERT_TRUE(closed) << closed.Reason();
  for (int i = 0; i < 300 && !Carousel(); ++i) Idle(1);
  ASSERT_NE(Carousel(), nullptr) << "the story's request opens the carousel";
  EXPECT_FALSE(storyWentOn) << "the story waits while the carousel opens";
  for (int i = 0; i < 600 && !storyWentOn; ++i) Idle(1);
  EventManager::Unsubscribe<EvWindowOpened>(this, &kKey);
  EXPECT_TRUE(storyWentOn);
  EXPECT_TRUE(openedBeforeTheStoryWent) << "the story went on before the carousel had opened";
  EXPECT_FALSE(timeline.Contains("no window opened for case selection"));

  // The player looks at the cases, then taps the case map's tab.
  Idle(120);
  platform::GameObject* tab = platform::GameObject::Find("LocationHUD/Top/Content/Tabs/Map");
  const platform::TapPoint reached = hand.Tap(tab);
  ASSERT_TRUE(reached) << reached.Reason();
  for (int i = 0; i < 300 && Carousel(); ++i) Idle(1);
  EXPECT_EQ(Carousel(), nullptr);
  EXPECT_TRUE(MapIsUp());
  RetireScope scope;
  story.Dispose();
}

}  // namespace
}  // namespace tc
