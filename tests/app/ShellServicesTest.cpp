/*
 * Runs the shell's service components against the process-wide event bus, Nimbrel and GameServices
 * singletons, with an engine, in-memory preferences and a log capture made anew for each test.
 * Inputs arrive as service messages, bus events or stored preferences, and results are read back
 * from the bus, the log, the preferences and the services' counters. Because the singletons
 * outlive a test, the fixture resets them on both sides of it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/AppComponents.h"
#include "app/ShellEvents.h"
#include "app/ShellServices.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Template.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/services/GameServices.h"
#include "runtime/Ticks.h"

namespace tc {
namespace {

using platform::Nimbrel;

class ShellServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    platform::GameServices::Instance().Reset();
    // The handler captures the fixture, so it must not outlive it: the bus clean-up in TearDown
    // runs before the members are destroyed.
    EventManager::Subscribe<EvPrivacyCheckUpdate>(
        this, &updates,
        [this](const EvPrivacyCheckUpdate& e) { updates.push_back(e.gdprAccepted); });
  }
  void TearDown() override {
    // A static switch that the privacy cases leave at false, so it is put back for the tests that
    // follow.
    Nimbrel::SetCheckPrivacyPolicy(true);
    Nimbrel::Instance().Reset();
    platform::GameServices::Instance().Reset();
    EventManager::CleanUp();
  }
  bool Asked() {
    // The request object carries the answer back: a handler on the bus fills in `accepted` during
    // the broadcast.
    SyncPrivacyCheckStatus r;
    return EventManager::SyncBroadcast(r).accepted;
  }
  // The service's report, as its message.
  static void Report(bool accepted) {
    Nimbrel::Instance().ReceiveMessage("PrivacyPolicyStatus", accepted ? "true" : "false");
  }

  platform::Engine engine;
  platform::ScopedMemoryPreferences prefs;
  std::vector<bool> updates;
  platform::LogCapture log;
};

TEST_F(ShellServicesTest, PrivacyCountsAsAcceptedWhileTheServiceRunsNoCheck) {
  struct Case {
    bool check;
    std::vector<bool> reports;
    std::vector<bool> announced;
    bool answer;
  };
  // With the check off, a reported refusal is announced as true and the answer is true even with
  // no report. With it on, reports pass unchanged and the latest one decides: false then true
  // announces both and answers true.
  const Case cases[] = {
      {false, {false}, {true}, true},
      {true, {false}, {false}, false},
      {true, {false, true}, {false, true}, true},
      {true, {}, {}, false},  // asked before any report
      {false, {}, {}, true},
  };
  for (const Case& c : cases) {
    Nimbrel::SetCheckPrivacyPolicy(c.check);
    auto* object = platform::GameObject::Create("gdpr");
    object->AddComponent<NimbrelGDPRController>();
    // Cleared after the component is added, so only what the reports cause is compared.
    updates.clear();
    for (bool r : c.reports) Report(r);
    EXPECT_EQ(updates, c.announced);
    EXPECT_EQ(Asked(), c.answer);
    platform::Destroy(object);
    // Lets the destruction finish before the next case adds its own controller; the handler count
    // after the loop depends on it too.
    engine.Frame(0.02f);
  }
  // Gone with its object: no handler left behind on the service.
  EXPECT_EQ(Nimbrel::Instance().PrivacyPolicyCallbacks.OnPrivacyPolicyStatus.Count(), 0);
}

TEST_F(ShellServicesTest, ARememberedSignInRefusalKeepsTheStartUpFromSigningIn) {
  auto& services = platform::GameServices::Instance();
  prefs->SetInt(SocialServicesController::kPreventLoginKey, 1);
  {
    // Each controller lives in its own block, so its handlers are gone before the next one
    // subscribes; the zero counts at the end confirm it.
    SocialServicesController social;
    social.TryLoginOnStartup();  // the stored refusal counts on Android, this build's platform
    EXPECT_TRUE(log.Contains("TryLoginOnStartup False"));
    EXPECT_EQ(services.AuthenticateCount(), 0);
  }
  prefs->SetInt(SocialServicesController::kPreventLoginKey, 0);
  {
    SocialServicesController social;
    social.TryLoginOnStartup();
    EXPECT_TRUE(log.Contains("TryLoginOnStartup True"));
    EXPECT_EQ(services.AuthenticateCount(), 1);
    EXPECT_EQ(prefs->GetInt(SocialServicesController::kPreventLoginKey), 0);  // signed in
    EXPECT_TRUE(log.Contains("OnSignInChanged True"));
  }
  // The previous block left the service signed in, so the failing attempt starts from a reset one.
  services.Reset();
  services.SetSignInSucceeds(false);
  {
    SocialServicesController social;
    social.TryLoginOnStartup();
    EXPECT_TRUE(log.Contains("OnSignInFailed "));
    // The failure turns the stored 0 into 1, the same value that held back the first block's
    // attempt.
    EXPECT_EQ(prefs->GetInt(SocialServicesController::kPreventLoginKey), 1);
  }
  EXPECT_EQ(services.OnSignInFailed.Count(), 0);
  EXPECT_EQ(services.OnSignInChanged.Count(), 0);
}

TEST_F(ShellServicesTest, TheTapHandlerAnswersTheBackKeyOnly) {
  auto* handler = platform::GameObject::Create("tap")->AddComponent<ButtonTapHandler>();
  int taps = 0;
  handler->onButtonTap.AddListener([&] { ++taps; });
  EventManager::Broadcast(EvButtonUp{13});
  EXPECT_EQ(taps, 0);
  EventManager::Broadcast(EvButtonUp{kBackKeyCode});
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(InAppReview::CanRequestInAppReview());
}

TEST_F(ShellServicesTest, TheSignInPanelHidesItsSignInButton) {
  // The template names its component by type, so the registration has to come before loading.
  RegisterAppComponents();
  engine.PutData("templates/signin.json", R"({
    "name": "Panel",
    "components": [{"type": "AppleSignInActions", "settings": {"SignInButton": "SignIn"}}],
    "children": [{"name": "SignIn"}, {"name": "Other"}]
  })");
  const auto panel = engine.LoadTemplate("templates/signin.json", false);
  ASSERT_TRUE(panel);
  platform::GameObject* made = platform::Instantiate(panel);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->GetTransform().Find("SignIn")->GetGameObject().ActiveSelf());
  // The sibling shows that just the child named in the settings is hidden.
  EXPECT_TRUE(made->GetTransform().Find("Other")->GetGameObject().ActiveSelf());
}

}  // namespace
}  // namespace tc
