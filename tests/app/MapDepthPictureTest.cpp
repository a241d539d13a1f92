#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/Headless.h"
#include "app/FramePixels.h"
#include "app/ShellEvents.h"
#include "app/PresentedShellWorld.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/story/Location.h"
#include "gameplay/story/MapEvents.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Scene.h"
#include "runtime/GameVariable.h"
#include "ui/UIGroup.h"

namespace tc {
namespace {

using platform::GameObject;
using testing::Pixels;
using testing::Rgba;

// The tutorial map pictured at two scroll values: what the camera passed shows it.
class MapDepthPictureTest : public testing::PresentedShellWorld {
 protected:

  // Where a world point is in the picture (top-left origin).
  struct Spot {
    int x, y;
  };
  static Spot PixelOf(platform::Vector3 world) {
    const platform::Camera& camera = *platform::Camera::Main();
    const platform::Vector2 p = platform::WorldToScreenPoint(camera, world);
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(960.f - p.y))};
  }

  struct Shot {
    Pixels pixels;
    float cameraX = 0.f;
    float layerX = 0.f;
    Spot wall{0, 0};
    Spot building{0, 0};
    Spot gap{0, 0};
  };
  Shot At(float scroll) {
    // The skyline shows below the rooms, where the bottom bar lies: the bar steps aside.
    EvToggleUI bar;
    bar.visibilityGroup = UIGroup::LocationHUDBottom;
    bar.visible = false;
    EventManager::Broadcast(bar);
    EventManager::Broadcast(EvSetLocationScroll{scroll});
    Frames(60);
    Shot s;
    s.cameraX = platform::Camera::Main()->GetTransform().Position().x;
    GameObject* wall = GameObject::Find("TUT_Location_1/Walls/Wall1");
    GameObject* layer = GameObject::Find("TUT_Location_1/FarLayer");
    EXPECT_TRUE(wall && layer);
    if (!wall || !layer) return s;
    s.wall = PixelOf(wall->GetTransform().Position());
    s.layerX = layer->GetTransform().Position().x;
    // The skyline's building nearest the middle of the view, low where the rooms leave it bare,
    // and the gap beside it.
    const platform::Transform* nearest = nullptr;
    for (int i = 0; i < layer->GetTransform().ChildCount(); ++i) {
      const platform::Transform& b = layer->GetTransform().GetChild(i);
      if (!nearest || std::abs(b.Position().x - s.cameraX) < std::abs(nearest->Position().x - s.cameraX)) nearest = &b;
    }
    if (!nearest) return s;
    s.building = PixelOf({nearest->Position().x, -4.6f, 0.f});
    s.gap = PixelOf({nearest->Position().x + 0.8f, -4.6f, 0.f});
    s.pixels = testing::DrawFrame(*presenter, null, "map-scroll-" + std::to_string(scroll));
    return s;
  }
};

bool Brick(const Rgba& p) { return std::abs(p.r - 115) < 14 && std::abs(p.g - 61) < 14 && std::abs(p.b - 38) < 14; }
bool Skyline(const Rgba& p) { return std::abs(p.r - 56) < 8 && std::abs(p.g - 51) < 8 && std::abs(p.b - 54) < 8; }

TEST_F(MapDepthPictureTest, TheWallAndTheSkylineShowWhereTheCameraIs) {
  Boot(true);
  Present();
  WaitForMainMenu();
  if (HasFatalFailure()) return;
  ScopedGameConfig builtIn(GameConfigController::LoadBuiltIn());
  SwitchToChapterMap();
  if (HasFatalFailure()) return;
  Frames(20);
  // The level left, its bars went with it, skipping or not.
  for (UIGroup level : {UIGroup::GameHUDTop, UIGroup::GameHUDBottom}) {
    SyncUIVisibilityState state;
    state.visibilityGroup = level;
    EXPECT_TRUE(EventManager::SyncBroadcast(state).allHidden) << static_cast<int>(level);
  }

  const Shot left = At(0.2f);
  const Shot right = At(0.8f);
  ASSERT_TRUE(left.pixels.Valid() && right.pixels.Valid());
  ASSERT_LT(left.cameraX, 2.5f) << "left of the wall between the first rooms";
  ASSERT_GT(right.cameraX, 2.7f) << "right of it";
  // The wall stands in the first picture and is gone from the second.
  auto wallAt = [](const Shot& s) { return s.pixels.Count(s.wall.x - 2, s.wall.y - 40, s.wall.x + 3, s.wall.y + 40, Brick); };
  EXPECT_GT(wallAt(left), 300);
  EXPECT_EQ(wallAt(right), 0);
  // The skyline moved with the camera at its own pace, and the pictures show it there.
  EXPECT_NEAR(right.layerX - left.layerX, 0.35f * (right.cameraX - left.cameraX), 0.01f);
  for (const Shot* s : {&left, &right}) {
    auto count = [s](Spot at) { return s->pixels.Count(at.x - 3, at.y - 3, at.x + 3, at.y + 3, Skyline); };
    EXPECT_EQ(count(s->building), 36) << "a building at " << s->building.x << "," << s->building.y;
    EXPECT_EQ(count(s->gap), 0) << "the gap beside it at " << s->gap.x;
  }
}

}  // namespace
}  // namespace tc
