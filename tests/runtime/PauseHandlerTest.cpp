#include <gtest/gtest.h>

#include <vector>

#include "runtime/PauseHandler.h"
#include "runtime/ClockWorld.h"

namespace tc {
namespace {

class PauseHandlerTest : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    handler.OnPause = [this](bool paused) { raised.push_back(paused); };
    handler.OnEnable();
  }
  void TearDown() override {
    handler.OnDisable();
    ClockWorld::TearDown();
  }

  PauseHandler handler;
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
  handler.OnDisable();
  Toggle(false, false);
  EXPECT_TRUE(raised.empty()) << "disabled: not listening";
  handler.OnEnable();
  EXPECT_EQ(raised, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace tc
