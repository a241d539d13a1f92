/*
 * Calls the methods behind three player actions and checks where each ends up: the user id on the
 * clipboard, the privacy settings call at the service and the quit request at the engine. The
 * native side and the clipboard are set globally, so the fixture puts its own in place and
 * restores the old ones afterwards.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/engine/Clipboard.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/sdk/Nimbrel.h"
#include "ui/windows/UserActions.h"

namespace tc {
namespace {

// The publishing service's native side: knows one user and records what it is asked.
class UserNative : public platform::INimbrelNative {
 public:
  std::string Call(std::string_view method, const nlohmann::json&) override {
    // Recorded before the answer is chosen, so that calls without a useful answer are seen too.
    calls.emplace_back(method);
    return method == "getNimbrelUserId" ? "player-42" : "";
  }
  std::vector<std::string> calls;
};

class UserActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousNative = platform::Nimbrel::SetNative(&native);
    previousClipboard = platform::IClipboard::SetCurrent(&clipboard);
    object = platform::GameObject::Create("Actions");
    actions = object->AddComponent<UserActions>();
  }
  void TearDown() override {
    // Both are put back before the fixture's members are destroyed, or the globals would point to
    // dead objects.
    platform::IClipboard::SetCurrent(previousClipboard);
    platform::Nimbrel::SetNative(previousNative);
  }

  platform::Engine engine;
  UserNative native;
  platform::RecordingClipboard clipboard;
  platform::INimbrelNative* previousNative = nullptr;
  platform::IClipboard* previousClipboard = nullptr;
  platform::GameObject* object = nullptr;
  UserActions* actions = nullptr;
};

TEST_F(UserActionsTest, TheServiceActionsReachTheServiceAndQuitEndsTheLoop) {
  actions->CopyUserIdToClipboard();
  EXPECT_EQ(clipboard.Texts(), std::vector<std::string>{"player-42"});

  actions->ChangeGRDPSettings();
  // Only the last call is compared, because copying the id has already asked the service.
  EXPECT_EQ(native.calls.back(), "showPrivacyPolicySettings");

  EXPECT_FALSE(engine.QuitRequested());
  actions->QuitFromApplication();
  EXPECT_TRUE(engine.QuitRequested()) << "the window loop stops after this frame";
}

}  // namespace
}  // namespace tc
