/*
 * Records each bool that PauseHandler raises in one vector, so the tests check values, order and
 * number at once. The fixture builds the engine before the object and its component. It resets the
 * engine before the clock world is torn down, the reverse of how they were set up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "runtime/ClockWorld.h"
#include "runtime/PauseHandler.h"

namespace tc {
namespace {

class PauseHandlerTest : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    engine.emplace();
    object = platform::GameObject::Create("Paused");
    handler = object->AddComponent<PauseHandler>();
    handler->OnPause.AddListener([this](const bool& paused) { raised.push_back(paused); });
  }
  void TearDown() override {
    engine.reset();
    ClockWorld::TearDown();
  }

  std::optional<platform::Engine> engine;
  platform::GameObject* object = nullptr;
  PauseHandler* handler = nullptr;
  std::vector<bool> raised;
};

TEST_F(PauseHandlerTest, GameTimeStoppedWhileChoreographiesRunRaisesTrue) {
  Toggle(false, false);
  EXPECT_EQ(raised, (std::vector<bool>{true}));
  Toggle(true, false);
  EXPECT_EQ(raised, (std::vector<bool>{true, false}));
}

TEST_F(PauseHandlerTest, EverythingStoppedRaisesFalseAndItsResumeNothing) {
  Toggle(false, true);
  EXPECT_EQ(raised, (std::vector<bool>{false}));
  Toggle(true, true);
  EXPECT_EQ(raised, (std::vector<bool>{false})) << "the stored value was false";
}

TEST_F(PauseHandlerTest, EnablingChecksAtOnce) {
  object->SetActive(false);
  Toggle(false, false);
  EXPECT_TRUE(raised.empty()) << "disabled: not listening";
  // The toggle came while the object was inactive and raised nothing, so this one true must come
  // from a check made on enabling.
  object->SetActive(true);
  EXPECT_EQ(raised, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace tc
