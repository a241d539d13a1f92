// The windows after a won level as a player meets them, tapped where they are drawn: the
// results with the earned key flying to a keys bar in sight, and the reward box drawn in its
// level's skin, opened and taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "app/FramePixels.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/profile/ConsumableEvents.h"
#include "gameplay/profile/Consumables.h"
#include "gameplay/profile/TutorialEvents.h"
#include "gameplay/profile/WindowEvents.h"
#include "platform/present/Canvas.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"
#include "platform/present/Screen.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "ui/windows/LevelRewardWindows.h"
#include "ui/windows/MysteryBox.h"

namespace tc {
namespace {

using platform::ScreenRect;
using testing::Recorder;

bool Inside(const ScreenRect& inner, const ScreenRect& outer, float slack = 1.f) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.w <= outer.x + outer.w + slack && inner.y + inner.h <= outer.y + outer.h + slack;
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The red skin's body: a strong red, darker at the bottom.
bool RedSkin(const testing::Rgba& p) { return p.r > 120 && p.g < 70 && p.b < 70; }

class AfterLevelWindowsFlowTest : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    RegisterAppComponents();
    platform::Screen::Reset();
  }
  void TearDown() override {
    presenter.reset();
    session.reset();
    GameDataWorld::TearDown();
  }
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }
  template <class W>
  W* OpenedWindow() {
    W* w = platform::FindObjectOfType<W>();
    return w && w->Opened() && !w->Closed() ? w : nullptr;
  }
  // Presses where the object is drawn; fails the test, saying why, when no point reaches it.
  void Tap(Window& window, const std::string& path) {
    platform::Transform* found = window.GetTransform().Find(path);
    ASSERT_NE(found, nullptr) << path;
    const platform::TapPoint p = platform::TapDriver(*engine).Tap(&found->GetGameObject());
    ASSERT_TRUE(p) << path << ": " << p.Reason();
  }
  static ScreenRect RectOf(const platform::Component& c) {
    return c.GetComponent<platform::RectTransform>()->WorldRect();
  }
  // Plays the level to its win, drawn as on a screen, until its results are up.
  void WinUntilResults(nlohmann::json level) {
    LevelSession::Options options;
    options.levelData = std::move(level);
    options.skipChoreographies = true;
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    ASSERT_TRUE(session->Load(error)) << error;
    presenter = std::make_unique<platform::Presenter>(*engine, &null);
    session->Start();
    ASSERT_TRUE(FramesUntil([&] { return started.size() > 0 && !ModeOn(Mode::PlayerInputLocked); }, 120));
    EventManager::Broadcast(EvAutoPlay{});
    ASSERT_TRUE(FramesUntil([&] { return OpenedWindow<LevelResultsWindow>() != nullptr; }, 2000));
  }

  std::unique_ptr<LevelSession> session;
  platform::NullRenderer null;
  std::unique_ptr<platform::Presenter> presenter;
  Recorder<EvLevelStarted> started;
  Recorder<EvSetupLevel> setups;
  Recorder<EvAddConsumable> added;
  Recorder<EvUpdateLocalDelta> released;
};

TEST_F(AfterLevelWindowsFlowTest, TheBoxIsDrawnInItsSkinWithAnIconBesideEachReward) {
  nlohmann::json level = testing::RowLevel(4);
  level["scoresForStars"] = {1, 2, 3};
  level["rewardBoxType"] = 1;  // red
  level["mysteryBoxRewards"] = {{{"type", 2}, {"count", 50}}, {{"type", 4}, {"count", 1}},
                                {{"type", 7}, {"count", 1}}};
  WinUntilResults(level);
  if (HasFatalFailure()) return;
  Tap(*OpenedWindow<LevelResultsWindow>(), "Panel/Continue");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([&] { return OpenedWindow<MysteryBoxController>() != nullptr; }, 600));
  MysteryBoxController* box = OpenedWindow<MysteryBoxController>();
  // Past the box's appearance.
  FramesUntil([] { return false; }, 60);
  const ScreenRect panel =
      box->GetTransform().Find("Panel")->GetGameObject().GetComponent<platform::RectTransform>()->WorldRect();

  const testing::Pixels closed = testing::DrawFrame(*presenter, null, "reward-box-closed");
  ASSERT_TRUE(closed.Valid());
  int red = 0;
  int top = closed.Height(), bottom = 0, left = closed.Width(), right = 0;
  for (int y = 0; y < closed.Height(); ++y) {
    for (int x = 0; x < closed.Width(); ++x) {
      if (!RedSkin(closed.At(x, y))) continue;
      ++red;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  // A box of about 110 by 80 pixels, all of it on the window.
  EXPECT_GT(red, 3000) << "the red skin is not drawn";
  const ScreenRect drawn{static_cast<float>(left), static_cast<float>(closed.Height() - 1 - bottom),
                         static_cast<float>(right - left + 1), static_cast<float>(bottom - top + 1)};
  EXPECT_TRUE(Inside(drawn, panel)) << drawn.x << "," << drawn.y << " " << drawn.w << "x" << drawn.h;

  added.events.clear();
  released.events.clear();
  Tap(*box, "Panel/Box");
  if (HasFatalFailure()) return;
  EXPECT_EQ(box->CurrentState(), RewardBoxWindow::State::Opened);
  ASSERT_EQ(added.size(), 3u);
  for (const EvAddConsumable& e : added.events) EXPECT_EQ(e.localDelta, -e.count);
  FramesUntil([] { return false; }, 60);
  platform::CanvasLayout::Update();
  const testing::Pixels opened = testing::DrawFrame(*presenter, null, "reward-box-opened");
  const std::vector<MysteryBoxRewardView*>& views = box->BoxView()->RewardViews();
  ASSERT_EQ(views.size(), 3u);
  for (size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(i);
    const auto* icon = views[i]->image.Get<platform::Image>(*views[i]);
    const auto* count = views[i]->text.Get<platform::Text>(*views[i]);
    ASSERT_TRUE(icon && count);
    EXPECT_TRUE(icon->GetGameObject().ActiveInHierarchy()) << "no icon for the reward";
    SyncConsumableDesc desc;
    desc.type = added.events[i].type;
    ASSERT_NE(EventManager::SyncBroadcast(desc).desc, nullptr);
    EXPECT_EQ(icon->Sprite(), desc.desc->GetIconByType(views[i]->iconType));
    EXPECT_EQ(count->GetText(), "+" + std::to_string(added.events[i].count));
    // The icon sits to the left of its count, on the same row, both on the window.
    const ScreenRect iconRect = RectOf(*icon);
    const ScreenRect countRect = RectOf(*count);
    EXPECT_LE(iconRect.x + iconRect.w, countRect.x + 1.f);
    EXPECT_TRUE(Overlap({iconRect.x, iconRect.y, countRect.x + countRect.w - iconRect.x, iconRect.h},
                        countRect));
    EXPECT_TRUE(Inside(iconRect, panel));
    EXPECT_TRUE(Inside(countRect, panel));
    // Something is drawn in the icon's place: not only the light plate under it.
    const int x0 = static_cast<int>(iconRect.x);
    const int y0 = opened.Height() - static_cast<int>(iconRect.y + iconRect.h);
    const int inked = opened.Count(x0, y0, x0 + static_cast<int>(iconRect.w),
                                   y0 + static_cast<int>(iconRect.h),
                                   [](const testing::Rgba& p) { return p.r + p.g + p.b < 600; });
    EXPECT_GT(inked, 40);
    // The rewards stand apart.
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(RectOf(*views[i]), RectOf(*views[j])));
  }

  Tap(*box, "Panel/Take");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(FramesUntil([&] { return platform::FindObjectOfType<MysteryBoxController>() == nullptr; }, 300));
  int held = 0;
  for (const EvAddConsumable& e : added.events) held += e.localDelta;
  for (const EvUpdateLocalDelta& e : released.events) held += e.localDelta;
  EXPECT_EQ(held, 0) << "every count released once";
  // The game goes on past the box: played on its own, into the level after.
  EXPECT_TRUE(FramesUntil([&] { return setups.size() == 2; }, 600));
}

// The key a level gives on this win flies from the results to the keys bar, which the results
// window keeps in sight, and the bar's count rises when it lands.
TEST_F(AfterLevelWindowsFlowTest, TheEarnedKeyFliesToAKeysBarInSight) {
  nlohmann::json level = testing::RowLevel(4);
  level["scoresForStars"] = {1, 2, 3};
  level["hasKey"] = true;
  WinUntilResults(level);
  if (HasFatalFailure()) return;
  LevelResultsWindow* results = OpenedWindow<LevelResultsWindow>();
  ASSERT_TRUE(results->Context().needGrantKey);
  SyncTutorialAnchor anchor;
  anchor.id = TutorialAnchorId::KeysIcon;
  platform::Transform* icon = EventManager::SyncBroadcast(anchor).transform;
  ASSERT_NE(icon, nullptr) << "no keys bar";
  // Seen while the key is on its way: the bar's object is up and no fade hides it.
  FramesUntil([&] { return results->KeyFlying(); }, 60);
  FramesUntil([] { return false; }, 40);
  EXPECT_TRUE(results->KeyFlying());
  EXPECT_TRUE(icon->GetGameObject().ActiveInHierarchy());
  float alpha = 1.f;
  for (const platform::GameObject* o = &icon->GetGameObject(); o; o = o->Parent()) {
    if (const auto* group = o->GetComponent<platform::CanvasGroup>()) alpha *= group->alpha;
  }
  EXPECT_GT(alpha, 0.9f) << "the keys bar is faded out";
  const ScreenRect bar = RectOf(*icon->GetGameObject().GetComponent<platform::RectTransform>());
  const ScreenRect screen{0.f, 0.f, static_cast<float>(platform::Screen::width),
                          static_cast<float>(platform::Screen::height)};
  EXPECT_TRUE(Inside(bar, screen));
  ASSERT_TRUE(FramesUntil([&] { return !results->KeyFlying() && results->KeyAccounted(); }, 300));
}

}  // namespace
}  // namespace tc
