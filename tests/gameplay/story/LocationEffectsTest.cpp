/*
 * Moves a camera along x and checks how map layers, rooms, pins and walls slide, scale or fade in
 * answer. Place() sets the camera and then broadcasts the scroll event, so the listening effects
 * have reacted by the next line, while a running fade and the wall that follows the camera frame
 * by frame also need Frames(). Wall() builds the common target, a box 2 units wide with a separate
 * tap box, and the tests compare its alpha, state and tap box as the camera stands left of it,
 * over it or right of it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "StoryWorld.h"
#include "gameplay/story/LocationEffects.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Renderers.h"

namespace tc {
namespace {

constexpr float kHalf = 2.88f;  // 5.12 × 540 / 960: half the view at the reference size

class LocationEffectsTest : public testing::StoryWorld {
 protected:
  // The scroller's placement of the camera.
  void Place(float x) {
    // Only x changes; the camera keeps its height and depth.
    platform::Transform& t = camera->GetTransform();
    t.SetPosition({x, t.Position().y, t.Position().z});
    // The event hands over the camera's transform, so the new position must be written first or
    // the listeners would work from the old one.
    EventManager::Broadcast(EvLocationScrollChanged{&t});
  }
  platform::GameObject* At(const char* name, float x) {
    platform::GameObject* o = platform::GameObject::Create(name);
    o->GetTransform().SetPosition({x, 1.f, 0.f});
    return o;
  }
  // A wall 2 units wide centred at `x`, with a sprite and a tap box of its own below it.
  platform::GameObject* Wall(float x) {
    platform::GameObject* o = At("Wall", x);
    o->AddComponent<platform::SpriteRenderer>();
    o->AddComponent<platform::BoxCollider2D>()->size = {2.f, 4.f};
    platform::GameObject* hit = platform::GameObject::Create("Hit", &o->GetTransform());
    // Points at the tap box of the wall built last; a second Wall() call in the same test replaces
    // it.
    hitBox = hit->AddComponent<platform::BoxCollider2D>();
    return o;
  }
  static float Alpha(platform::GameObject* o) { return o->GetComponent<platform::SpriteRenderer>()->color.a; }

  platform::BoxCollider2D* hitBox = nullptr;
};

TEST_F(LocationEffectsTest, LayersSlideWithTheCameraWithinTheirLimits) {
  // Bounds 2 wide around x 10: the layer follows from 10 − 1 − 5.76 to 10 + 1 + 5.76.
  platform::GameObject* layer = At("Layer", 10.f);
  // No frame runs between Add and the limit checks below, so the limits must be known as soon as
  // the component is set up.
  auto* parallax = Add<ParallaxEffect>(*layer, [](ParallaxEffect& p) {
    p.lerp = 0.5f;
    p.bounds.size = {2.f, 2.f};
  });
  EXPECT_NEAR(parallax->MinX(), 3.24f, 1e-4f);
  EXPECT_NEAR(parallax->MaxX(), 16.76f, 1e-4f);
  // A room sprite 4 wide at x 20 with the reference view width.
  platform::GameObject* roomElement = At("Element", 20.f);
  roomElement->AddComponent<platform::SpriteRenderer>()->size = {4.f, 1.f};
  auto* element = Add<RoomElementParallax>(*roomElement, [](RoomElementParallax& p) { p.lerp = 1.f; });
  // With lerp 1 and a sprite 4 wide, the range reaches half the sprite plus one full view to each
  // side: 20 − 2 − 5.76 = 12.24 on the left and 27.76 on the right.
  EXPECT_NEAR(element->MinX(), 20.f - 2.f - 2.f * kHalf, 1e-4f);
  EXPECT_NEAR(element->MaxX(), 20.f + 2.f + 2.f * kHalf, 1e-4f);
  // A room at x 4 sliding a unit for every 2 the camera goes past it, without end.
  platform::GameObject* room = At("Room", 4.f);
  Add<RoomParallaxEffect>(*room, [](RoomParallaxEffect& p) {
    p.lerp = 1.f;
    p.width = 2.f;
  });
  // The layer moves back by lerp times the distance past its left limit: at 5.24 that is (5.24 −
  // 3.24) × 0.5 = 1, so 10 becomes 9. The room divides by its width instead: (5.24 − 4) / 2 = 0.62
  // gives 3.38. Past 16.76 the layer holds at 10 − 13.52 × 0.5 = 3.24.
  struct Case {
    float camera, layerX, roomX;
  };
  const Case cases[] = {
      {-5.f, 10.f, 4.f},            // left of everything: nothing moves
      {3.24f, 10.f, 4.f},           // the layer's left limit
      {4.f, 9.62f, 4.f},            // the room's own place: not yet sliding
      {5.24f, 9.f, 3.38f},
      {16.76f, 3.24f, -2.38f},      // the layer's right limit
      {40.f, 3.24f, -14.f},         // the layer stays, the room keeps going
  };
  for (const Case& c : cases) {
    Place(c.camera);
    EXPECT_NEAR(layer->GetTransform().Position().x, c.layerX, 1e-4f) << "camera at " << c.camera;
    EXPECT_NEAR(room->GetTransform().Position().x, c.roomX, 1e-4f) << "camera at " << c.camera;
    // The objects are created at height 1, and the slide must not touch it.
    EXPECT_FLOAT_EQ(layer->GetTransform().Position().y, 1.f);
  }
  // With lerp 1 the element gives back the whole distance past its limit: 20 − 1.5 = 18.5.
  Place(element->MinX() + 1.5f);
  EXPECT_NEAR(roomElement->GetTransform().Position().x, 18.5f, 1e-4f);
}

TEST_F(LocationEffectsTest, PinsSwayAtMostALittleAcrossOneScreenAndKeepTheirSizeUnderZoom) {
  platform::GameObject* pin = At("Pin", 0.f);
  pin->GetTransform().SetLocalScale({2.f, 2.f, 1.f});
  pin->AddComponent<PinParallax>();
  pin->AddComponent<IgnoreCameraZoom>();
  Frames(1);
  struct Case {
    float camera, offset;
  };
  // The sway grows in proportion to the camera's distance up to half a view and is then held: 1.44
  // / 2.88 × 0.025 = 0.0125, and 30 gives no more than 2.88 does. It has the same size on both
  // sides.
  const Case cases[] = {
      {0.f, 0.f},          {kHalf / 2.f, 0.0125f}, {kHalf, 0.025f},   {30.f, 0.025f},
      {-kHalf, -0.025f},   {-kHalf / 2.f, -0.0125f}, {-30.f, -0.025f},
  };
  for (const Case& c : cases) {
    Place(c.camera);
    EXPECT_NEAR(pin->GetTransform().Position().x, c.offset, 1e-5f) << "camera at " << c.camera;
  }
  camera->orthographicSize = 6.4f;
  // No frame runs after the zoom change, so the new scale has to come from the scroll event.
  Place(0.f);
  EXPECT_NEAR(pin->GetTransform().LocalScale().x, 2.5f, 1e-5f) << "6.4 / 5.12 = 1.25";
  camera->orthographicSize = 5.12f;
  Place(1.f);
  // Zooming back must return to the authored scale of 2, which holds only if the factor is applied
  // to the starting scale and not to the 2.5 reached before.
  EXPECT_NEAR(pin->GetTransform().LocalScale().x, 2.f, 1e-5f);
  EXPECT_NEAR(PinParallax::Sway(0.05f, 0.5f, 0.f, -1.f, 1.f), 0.f, 1e-6f);
  EXPECT_NEAR(PinParallax::Sway(4.f, 0.5f, 1.f, -1.f, 1.f), 0.5f, 1e-6f) << "capped by maxOffset";
}

TEST_F(LocationEffectsTest, AWallAlreadyAtItsTargetFadesInNoTime) {
  platform::GameObject* wall = Wall(5.f);  // box from 4 to 6
  auto* fade = wall->AddComponent<WallFadeEffect>();
  Frames(1);
  EXPECT_EQ(fade->GetState(), WallFadeEffect::State::StateLeft) << "the camera at 0 is left of it";
  EXPECT_FLOAT_EQ(Alpha(wall), 1.f);
  // Alpha is set by hand to the value a passed wall ends at, so the fade below has no distance to
  // cover.
  wall->GetComponent<platform::SpriteRenderer>()->color.a = 0.f;
  Place(10.f);
  EXPECT_EQ(fade->GetState(), WallFadeEffect::State::StateRight);
  EXPECT_FLOAT_EQ(Alpha(wall), 0.f) << "at once, without a frame";
  EXPECT_FALSE(hitBox->Enabled()) << "a hidden wall is not tapped";
  // Over the box, between 4 and 6, neither side applies, so the state reached at 10 is kept.
  Place(5.f);
  EXPECT_EQ(fade->GetState(), WallFadeEffect::State::StateRight) << "over the wall: the last state stays";
}

TEST_F(LocationEffectsTest, ReversingHalfwayFadesBackFromWhereTheFadeWas) {
  platform::GameObject* wall = Wall(5.f);
  auto* fade = wall->AddComponent<WallFadeEffect>();
  Frames(1);
  Place(10.f);  // fade out over 0.5 s
  Frames(15);   // 0.25 s
  const float halfway = Alpha(wall);
  EXPECT_NEAR(halfway, 0.5f, 0.05f);
  EXPECT_TRUE(hitBox->Enabled());
  // The time shrinks with the distance left: from about 0.5 to 1 it takes 0.5 × 0.5 = 0.25 s, or
  // 15 frames. After 7 frames the wall is still on its way, and after 17 it is done.
  Place(0.f);  // back in, from there: 0.5 × the alpha left to go
  EXPECT_EQ(fade->GetState(), WallFadeEffect::State::StateLeft);
  Frames(7);
  EXPECT_GT(Alpha(wall), halfway);
  EXPECT_LT(Alpha(wall), 1.f);
  Frames(10);  // past (1 − halfway) × 0.5 s
  EXPECT_FLOAT_EQ(Alpha(wall), 1.f);
  EXPECT_TRUE(hitBox->Enabled());
  // Reversed walls come in when the camera has passed them.
  platform::GameObject* other = Wall(20.f);
  auto* reversed = other->AddComponent<WallFadeEffect>();
  // Set before the first frame, because the first check already uses it: the camera at 0 is left
  // of this wall, where an ordinary one would be opaque.
  reversed->reverse = true;
  Frames(1);
  EXPECT_FLOAT_EQ(Alpha(other), 0.f);
}

TEST_F(LocationEffectsTest, APassageSaysOnEveryPlacementWhetherTheCameraIsInside) {
  platform::GameObject* passage = Wall(5.f);
  auto* transition = passage->AddComponent<WallTransitionEffect>();
  std::vector<bool> told;
  // Added before the first frame so that the first check is recorded too; it gives the leading
  // false in the list below.
  transition->isTransitionActive.AddListener([&](const bool& active) { told.push_back(active); });
  Frames(1);
  EXPECT_EQ(transition->GetState(), WallTransitionEffect::State::InActive);
  EXPECT_FLOAT_EQ(transition->GetColor().a, 0.f) << "the first check shows its state at once";
  // The box spans 4 to 6 and its edge counts as inside, so 6 still reports true. Repeated values
  // are expected, since the event fires per placement and not per change.
  for (float x : {4.5f, 5.5f, 6.f, 9.f, 9.5f}) Place(x);
  EXPECT_EQ(told, (std::vector<bool>{false, true, true, true, false, false}));
  Frames(60);
  EXPECT_FLOAT_EQ(transition->GetColor().a, 0.f);
  EXPECT_FLOAT_EQ(Alpha(passage), 1.f) << "the colour goes to its sprite list, not its own sprite";
  EXPECT_FALSE(hitBox->Enabled());
}

TEST_F(LocationEffectsTest, AWallFollowingTheCameraFrameByFrameNeedsAWideBox) {
  platform::GameObject* wall = Wall(5.f);
  wall->AddComponent<WallFadeEffectByCameraPosition>();
  struct Case {
    float camera, alpha;
  };
  // Alpha is the share of the box still ahead of the camera: at 4.5 it is (6 − 4.5) / 2 = 0.75,
  // held at 1 before the box and at 0 after it.
  for (const Case& c : {Case{0.f, 1.f}, Case{4.5f, 0.75f}, Case{6.f, 0.f}, Case{8.f, 0.f}}) {
    Place(c.camera);
    Frames(1);
    EXPECT_NEAR(Alpha(wall), c.alpha, 1e-5f) << "camera at " << c.camera;
  }
  // A width of zero leaves nothing to divide by, so the effect must log and leave the colour
  // exactly as it was.
  wall->GetComponent<platform::BoxCollider2D>()->size = {0.f, 4.f};
  wall->GetComponent<platform::SpriteRenderer>()->color = {0.2f, 0.3f, 0.4f, 0.6f};
  log.Clear();
  Frames(2);
  EXPECT_EQ(wall->GetComponent<platform::SpriteRenderer>()->color.a, 0.6f);
  EXPECT_EQ(wall->GetComponent<platform::SpriteRenderer>()->color.r, 0.2f);
  EXPECT_TRUE(log.Contains("Bound has zero width"));
}

}  // namespace
}  // namespace tc
