#include <gtest/gtest.h>

#include "app/PresentedShellWorld.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/story/MapEvents.h"
#include "gameplay/story/Pin.h"
#include "platform/engine/Camera.h"
#include "platform/present/Screen.h"
#include "runtime/GameVariable.h"
#include "ui/Window.h"

namespace tc {
namespace {

// The map under a finger: the pointer goes through the event system as in the window, with no
// shortcut to the pins.
class MapTouchTest : public testing::PresentedShellWorld {
 protected:
  void ToTheMap() {
    BootToMainMenu();
    if (HasFatalFailure()) return;
    Present();
    SwitchToChapterMap();
    if (HasFatalFailure()) return;
    for (int i = 0; i < 600 && (Locked(Mode::PlayerInputLocked) || TopWindow()); ++i) Frames(1);
    ASSERT_FALSE(Locked(Mode::PlayerInputLocked)) << timeline.Dump();
    ASSERT_EQ(TopWindow(), nullptr);
  }
  static Window* TopWindow() {
    SyncGetTopWindow top;
    return EventManager::SyncBroadcast(top).window;
  }
  static Pin* FirstPin() {
    SyncPin pin(LevelId(CaseId::TUT, 0));
    return EventManager::SyncBroadcast(pin).pin;
  }
  static platform::Vector2 ScreenOf(const Pin& pin) {
    return platform::WorldToScreenPoint(*platform::Camera::Main(), pin.GetTransform().Position());
  }
};

TEST_F(MapTouchTest, AFingerOnAPinOpensItsLevelAndADragScrollsTheMap) {
  ToTheMap();
  if (HasFatalFailure()) return;
  Pin* pin = FirstPin();
  ASSERT_NE(pin, nullptr);

  // A drag across the map moves the camera and opens nothing.
  const float before = platform::Camera::Main()->GetTransform().Position().x;
  const platform::Vector2 from{400.f, 480.f};
  engine->Input().PointerDown(0, from);
  Frames(1);
  for (int step = 1; step <= 10; ++step) {
    engine->Input().PointerMove(0, {from.x - 20.f * static_cast<float>(step), from.y});
    Frames(1);
  }
  engine->Input().PointerUp(0, {from.x - 200.f, from.y});
  Frames(60);
  EXPECT_GT(platform::Camera::Main()->GetTransform().Position().x, before + 0.5f)
      << "the map scrolled under the finger";
  EXPECT_EQ(TopWindow(), nullptr);

  // Back where the pin is, a tap on it opens its pre-level window.
  EventManager::Broadcast(EvSetLocationScroll{0.f});
  Frames(60);
  const platform::Vector2 at = ScreenOf(*pin);
  engine->Input().PointerDown(0, at);
  Frames(1);
  engine->Input().PointerUp(0, at);
  for (int i = 0; i < 120 && !TopWindow(); ++i) Frames(1);
  ASSERT_NE(TopWindow(), nullptr) << "the tap at " << at.x << "," << at.y << " reached no pin";
  EXPECT_EQ(TopWindow()->id, WindowID::PreLevel);
}

}  // namespace
}  // namespace tc
