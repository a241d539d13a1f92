/*
 * Checks how the top bar of the story map gives way to a timed trail's timer once
 * TimedChallengeTrailsHUDPartOff is broadcast. The fixture's tests put the bar's parts together by
 * hand on a bare engine. The shipped bar's test instantiates its template and answers the bar's
 * questions about the trail from local data. Handlers live in the global EventManager, so it is
 * cleaned before each test registers anything and again at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Template.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/TimedTrailLocation.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "ui/windows/HUDLocationTopStars.h"

namespace tc {
namespace {

using platform::GameObject;

class HUDLocationTopStarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
  }
  void TearDown() override { EventManager::CleanUp(); }

  platform::Engine engine;
};

// A timed trail swaps the map's stars for its timer; the timer is hidden until then.
TEST_F(HUDLocationTopStarsTest, ATimedTrailSwapsTheStarsForItsTimer) {
  // In the second round the stars reference is left unset: the event must still show the timer,
  // and the unreferenced stars object stays active.
  for (bool withStars : {true, false}) {
    SCOPED_TRACE(withStars);
    auto* top = GameObject::Create("TopStars")->AddComponent<HUDLocationTopStars>();
    GameObject* stars = GameObject::Create("Stars", &top->GetTransform());
    GameObject* timer = GameObject::Create("Timer", &top->GetTransform());
    if (withStars) top->stars.Set(stars);
    top->tctTimer.Set(timer);
    engine.Frame(0.02f);
    EXPECT_FALSE(timer->ActiveSelf());
    EXPECT_TRUE(stars->ActiveSelf());
    TimedChallengeTrailsHUDPartOff off;
    EventManager::SyncBroadcast(off);
    EXPECT_TRUE(timer->ActiveSelf());
    EXPECT_EQ(stars->ActiveSelf(), !withStars);
    // The first round's bar is destroyed and a frame run, so that the next round's broadcast finds
    // only its own bar.
    platform::Destroy(&top->GetGameObject());
    engine.Frame(0.02f);
  }
}

// The shipped top bar: on the story map the trail's timer stays hidden; in a timed trail it
// shows the run's budget as it is each time the bar comes back (after a level, less of it).
TEST(HUDLocationTopBarTest, TheTimedTrailsBudgetShowsInTheTopBarAndNowhereElse) {
  EventManager::CleanUp();
  RegisterAppComponents();
  platform::Engine engine{TC_DATA_DIR};
  ChallengeTrailsEventDesc timed;
  timed.id = CaseId::TCT_CT001;
  timed.isTimedChallengeTrail = true;
  ChallengeTrailsEventStats run;
  run.id = CaseId::TCT_CT001;
  // There is no fixture object here to subscribe with, so the address of a static serves as the
  // key.
  static const char kKey = 0;
  // The answer points at locals of this test, so the handlers may be called only until the CleanUp
  // at the end.
  EventManager::Subscribe<SyncChallengeTrailState>(&kKey, &run, [&](SyncChallengeTrailState& r) {
    r.hasActiveEvent = true;
    r.isUnlocked = true;
    r.desc = &timed;
  });
  EventManager::Subscribe<SyncChallengeTrailsStats>(&kKey, &run, [&](SyncChallengeTrailsStats& r) {
    if (r.id == run.id) r.stats = &run;
  });
  GameObject* bar = platform::Instantiate(platform::TemplateRef("hud/LocationHUDTop").Get(), nullptr);
  ASSERT_NE(bar, nullptr);
  engine.Frame(0.02f);
  // The timer is still hidden at this point, so the search has to include inactive objects.
  auto* placed = bar->GetComponentInChildren<TimeChallengeTrailsTimer>(true);
  ASSERT_NE(placed, nullptr) << "the top bar has no trail timer";
  GameObject* timer = &placed->GetGameObject();
  const auto shown = [&] {
    auto* text = timer->GetTransform().Find("Time")->GetGameObject().GetComponent<platform::Text>();
    return timer->ActiveInHierarchy() ? text->GetText() : std::string("hidden");
  };
  EXPECT_EQ(shown(), "hidden") << "on the story map";
  struct Moment {
    int32_t secondsLeft;
    const char* shows;
  } moments[] = {{300, "05"}, {187, "03"}};
  std::vector<std::string> shownAt;
  // The budget is changed before the bar goes off and on again, as it would be after a level. 300
  // s is five minutes, so the text starts with "05"; 187 s is 3 min 7 s, so it starts with "03".
  for (const Moment& m : moments) {
    run.gameplayTimeLeft = m.secondsLeft;
    bar->SetActive(false);
    bar->SetActive(true);
    TimedChallengeTrailsHUDPartOff off;
    EventManager::SyncBroadcast(off);
    engine.Frame(0.02f);
    shownAt.push_back(shown());
    // A backward search from position 0 can match only at the very start, so this tests the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(shownAt.back().rfind(m.shows, 0), 0u) << shownAt.back();
  }
  EXPECT_NE(shownAt[0], shownAt[1]);
  EventManager::CleanUp();
}

// The text sits on an object of its own, so each call meets an object that lacks some of the three
// components.
TEST_F(HUDLocationTopStarsTest, TurningOffAnObjectDisablesItsPictureTextAndButton) {
  GameObject* object = GameObject::Create("Part");
  auto* image = object->AddComponent<platform::Image>();
  auto* button = object->AddComponent<platform::Button>();
  GameObject* label = GameObject::Create("Label");
  auto* text = label->AddComponent<platform::Text>();
  HUDLocationTopStars::TurnOffImageTextButton(*object);
  HUDLocationTopStars::TurnOffImageTextButton(*label);
  EXPECT_FALSE(image->Enabled());
  EXPECT_FALSE(button->Enabled());
  EXPECT_FALSE(text->Enabled());
}

}  // namespace
}  // namespace tc
