#include <gtest/gtest.h>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "platform/engine/Engine.h"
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
    platform::Destroy(&top->GetGameObject());
    engine.Frame(0.02f);
  }
}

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
