/*
 * Checks that showing one tooltip hides the other, using real animators on a running engine. Show
 * on one TooltipView reaches the others as a broadcast that makes a shown one hide, and the
 * outcome can be read only after frames have moved the animators to their next state. So each test
 * shows a tooltip, runs some frames and then asks for the state.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/present/Animator.h"
#include "ui/Tooltips.h"

namespace tc {
namespace {

using platform::GameObject;

class TooltipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
  }
  void TearDown() override { EventManager::CleanUp(); }

  // A tooltip with the shipped animator: hidden, shown on "Show", hidden again on "Hide" or
  // when its own animation ends.
  platform::Animator* MakeTooltip(const std::string& name) {
    GameObject* o = GameObject::Create(name);
    GameObject::Create("Bubble", &o->GetTransform());
    auto* animator = o->AddComponent<platform::Animator>();
    animator->SetController(platform::AnimatorController::Load("tooltip"));
    // Allowed from the start, because Show has no effect while canShow is false.
    o->AddComponent<TooltipView>()->canShow = true;
    return animator;
  }
  static bool Shown(const platform::Animator& a) {
    return a.GetCurrentAnimatorStateInfo(0).IsName("Shown");
  }
  void Frames(int n = 1, float dt = 0.02f) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }

  platform::Engine engine{TC_DATA_DIR};
};

TEST_F(TooltipsTest, TheTooltipShownSecondHidesTheFirstEvenInOneFrame) {
  platform::Animator* a = MakeTooltip("A");
  platform::Animator* b = MakeTooltip("B");
  Frames();
  a->GetComponent<TooltipView>()->Show();
  b->GetComponent<TooltipView>()->Show();
  // Both Show calls came before any frame, so A was told to show and to hide before its animator
  // moved; it must still end hidden.
  Frames(3);
  EXPECT_FALSE(Shown(*a));
  EXPECT_TRUE(Shown(*b));
  // And back: A hides B.
  a->GetComponent<TooltipView>()->Show();
  Frames(3);
  EXPECT_TRUE(Shown(*a));
  EXPECT_FALSE(Shown(*b));
}

TEST_F(TooltipsTest, ATooltipThatHidItselfIgnoresLaterBroadcasts) {
  platform::Animator* a = MakeTooltip("A");
  platform::Animator* b = MakeTooltip("B");
  Frames();
  a->GetComponent<TooltipView>()->Show();
  Frames(2);
  ASSERT_TRUE(Shown(*a));
  // Twenty frames of 0.2 s make 4 s, against 0.04 s for the two default frames above.
  Frames(20, 0.2f);  // its own animation ends
  ASSERT_FALSE(Shown(*a));
  b->GetComponent<TooltipView>()->Show();
  Frames(2);
  ASSERT_TRUE(Shown(*b));
  // Had A kept listening, a "Hide" would wait in it and cut its next showing short.
  a->GetComponent<TooltipView>()->Show();
  Frames(3);
  EXPECT_TRUE(Shown(*a));
}

TEST_F(TooltipsTest, ATooltipDestroyedWhileShownHearsNothingMore) {
  platform::Animator* a = MakeTooltip("A");
  platform::Animator* b = MakeTooltip("B");
  Frames();
  a->GetComponent<TooltipView>()->Show();
  Frames(2);
  ASSERT_TRUE(Shown(*a));
  platform::Destroy(&a->GetGameObject());
  // The destruction gets a frame to complete, so that B's broadcast comes after A is gone.
  Frames();
  b->GetComponent<TooltipView>()->Show();
  Frames(2);
  EXPECT_TRUE(Shown(*b));
}

TEST_F(TooltipsTest, ATooltipShowsOnlyWhileItsControlAllowsIt) {
  platform::Animator* a = MakeTooltip("A");
  Frames();
  a->GetComponent<TooltipView>()->SetCanShow(false);
  a->GetComponent<TooltipView>()->Show();
  Frames(2);
  EXPECT_FALSE(Shown(*a));
}

}  // namespace
}  // namespace tc
