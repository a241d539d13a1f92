/*
 * Drives the sign-in actions against a fake game service whose answers the test gives by hand.
 * ToggleLogin starts a sign-in or signs out, depending on the current state, and a sign-in has no
 * visible effect until the test finishes or fails it. The outcome is read from the isSignedIn
 * reports, the button's visibility and the service's call counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/services/FakeGameServices.h"
#include "services/CloudServicesActions.h"

namespace tc {
namespace {

class CloudServicesActionsTest : public ::testing::Test {
 protected:
  // The root stays inactive until the button and the listener are in place, so the report made on
  // activation is recorded as well.
  void SetUp() override {
    previous = platform::IGameServices::SetCurrent(&services);
    platform::GameObject* root = platform::GameObject::Create("Services");
    root->SetActive(false);
    button = platform::GameObject::Create("SignIn", &root->GetTransform());
    actions = root->AddComponent<CloudServicesActions>();
    actions->_signInButton.Set(button);
    actions->isSignedIn.AddListener([this](const bool& in) { signedIn.push_back(in); });
    root->SetActive(true);
  }
  // The fake is a member of the fixture, so it must stop being current before it is destroyed.
  void TearDown() override { platform::IGameServices::SetCurrent(previous); }

  platform::Engine engine;
  platform::FakeGameServices services;
  platform::IGameServices* previous = nullptr;
  platform::GameObject* button = nullptr;
  CloudServicesActions* actions = nullptr;
  std::vector<bool> signedIn;
  platform::LogCapture log;
};

TEST_F(CloudServicesActionsTest, SigningInHidesTheButtonAndSigningOutLeavesItHidden) {
  EXPECT_EQ(signedIn, std::vector<bool>{false});
  EXPECT_TRUE(button->ActiveSelf());
  actions->ToggleLogin();
  EXPECT_EQ(services.authenticateCalls, 1);
  EXPECT_TRUE(log.Contains("Sign in"));
  services.FinishSignIn();
  EXPECT_FALSE(button->ActiveSelf());
  actions->ShowAchievements();
  EXPECT_EQ(services.overlayShows, 1);

  actions->ToggleLogin();
  EXPECT_EQ(services.signOutCalls, 1);
  EXPECT_TRUE(log.Contains("Sign out"));
  // One report on activation, one for the sign-in and one for the sign-out.
  EXPECT_EQ(signedIn, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(button->ActiveSelf()) << "the screen keeps the button hidden";
  actions->ShowAchievements();
  EXPECT_EQ(services.overlayShows, 1) << "no overlay while signed out";
}

TEST_F(CloudServicesActionsTest, ACancelledOrFailedSignInStaysOut) {
  actions->ToggleLogin();
  services.FailSignIn();
  EXPECT_FALSE(services.SignedIn());
  EXPECT_TRUE(button->ActiveSelf());
  // A failed sign-in adds no report; the single false is the one from activation.
  EXPECT_EQ(signedIn, std::vector<bool>{false});
  actions->ShowAchievements();
  EXPECT_EQ(services.overlayShows, 0);
}

}  // namespace
}  // namespace tc
