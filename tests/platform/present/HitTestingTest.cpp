#include <gtest/gtest.h>

#include "PresentWorld.h"
#include "platform/engine/Physics.h"
#include "platform/present/EventSystem.h"
#include "platform/present/Widgets.h"

namespace tc::platform::testing {
namespace {

class HitTestingTest : public PresentWorld {
 protected:
  // A full-screen raycast target that counts the taps it takes.
  TapProbe* Cover(GameObject* canvas, const std::string& name) {
    GameObject* o = MakeRect(name, canvas, {0.f, 0.f}, {540.f, 960.f});
    o->AddComponent<Image>();
    return o->AddComponent<TapProbe>();
  }
  // A world tile: a collider at a depth.
  TapProbe* WorldTile(const std::string& name, Vector3 position) {
    GameObject* o = GameObject::Create(name);
    o->GetTransform().SetLocalPosition(position);
    o->AddComponent<BoxCollider2D>()->size = {2.f, 2.f};
    return o->AddComponent<TapProbe>();
  }
  static constexpr Vector2 kCentre{270.f, 480.f};
};

TEST_F(HitTestingTest, TheTopmostCanvasTakesTheTap) {
  struct Case {
    const char* lowerLayer;
    int lowerOrder;
    const char* upperLayer;
    int upperOrder;
  };
  // Layers sort before orders; within a layer the higher order is on top.
  const Case cases[] = {
      {"Default", 0, "Default", 10},
      {"Default", 100, "Windows", 0},
      {"HUD", 7, "Windows", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.upperLayer) + " " + std::to_string(c.upperOrder));
    // Made upper first, so creation order cannot be what decides.
    GameObject* upperCanvas = MakeCanvas("Upper", c.upperOrder, c.upperLayer);
    GameObject* lowerCanvas = MakeCanvas("Lower", c.lowerOrder, c.lowerLayer);
    TapProbe* upper = Cover(upperCanvas, "U");
    TapProbe* lower = Cover(lowerCanvas, "L");
    Tap(kCentre);
    EXPECT_EQ(upper->clicks, 1);
    EXPECT_EQ(lower->clicks, 0);
    Destroy(upperCanvas);
    Destroy(lowerCanvas);
    Frames(1);
  }
}

TEST_F(HitTestingTest, ADisabledRaycasterLetsTheTapThrough) {
  GameObject* top = MakeCanvas("Top", 10);
  TapProbe* upper = Cover(top, "U");
  TapProbe* lower = Cover(MakeCanvas("Bottom", 0), "L");
  top->GetComponent<GraphicRaycaster>()->SetEnabled(false);
  Tap(kCentre);
  EXPECT_EQ(upper->clicks, 0);
  EXPECT_EQ(lower->clicks, 1);

  // Its graphics still draw: only input passes.
  bool drawn = false;
  for (const DrawItem& item : renderer.Last().items) drawn |= item.rect.w == 540.f;
  EXPECT_TRUE(drawn);
}

TEST_F(HitTestingTest, AFaderBlocksTheWindowBelowIt) {
  MakeCamera();
  TapProbe* world = WorldTile("Tile", {0.f, 0.f, 0.f});
  // A window with a button at the centre, a fader over it, and a newer window off to the side.
  GameObject* first = MakeCanvas("Window1", 2, "Windows");
  GameObject* button = MakeRect("Button", first, {170.f, 430.f}, {200.f, 100.f});
  button->AddComponent<Image>();
  auto* b = button->AddComponent<Button>();
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  GameObject* fader = MakeCanvas("Fader", 6, "Windows");
  MakeRect("Dark", fader, {0.f, 0.f}, {540.f, 960.f})->AddComponent<Image>()->color = {0, 0, 0,
                                                                                       0.5f};
  GameObject* second = MakeCanvas("Window2", 7, "Windows");
  TapProbe* panel =
      MakeRect("Panel", second, {20.f, 700.f}, {500.f, 200.f})->AddComponent<TapProbe>();
  panel->GetGameObject().AddComponent<Image>();

  Tap(kCentre);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(world->clicks, 0);
  Tap({270.f, 800.f});
  EXPECT_EQ(panel->clicks, 1);

  // Without the fader the button below is reachable again.
  fader->SetActive(false);
  Tap(kCentre);
  EXPECT_EQ(clicks, 1);
}

TEST_F(HitTestingTest, WorldObjectsAreHitNearestFirstUnlessUiCoversThem) {
  MakeCamera();
  TapProbe* below = WorldTile("Below", {0.f, 0.f, 0.f});
  TapProbe* above = WorldTile("Above", {0.5f, 0.f, -0.5f});
  TapProbe* far = WorldTile("Far", {-5.f, 0.f, 0.f});  // off the tapped point
  Tap(kCentre);
  EXPECT_EQ(above->clicks, 1);
  EXPECT_EQ(below->clicks, 0);
  EXPECT_EQ(far->clicks, 0);

  // A collider on the ignore layer takes nothing: the one below gets the tap.
  above->GetComponent<BoxCollider2D>()->layer = BoxCollider2D::kIgnoreRaycastLayer;
  Tap(kCentre);
  EXPECT_EQ(below->clicks, 1);

  // A trigger volume answers only while queries report triggers.
  below->GetComponent<BoxCollider2D>()->isTrigger = true;
  Physics::queriesHitTriggers = false;
  Tap(kCentre);
  EXPECT_EQ(below->clicks, 1);
  Physics::queriesHitTriggers = true;
  Tap(kCentre);
  EXPECT_EQ(below->clicks, 2);
  below->GetComponent<BoxCollider2D>()->isTrigger = false;

  // A raycast target on a canvas covers the world; a graphic that is no target does not.
  GameObject* hud = MakeCanvas("HUD", 0);
  Image* glass = MakeRect("Glass", hud, {0.f, 0.f}, {540.f, 960.f})->AddComponent<Image>();
  Tap(kCentre);
  EXPECT_EQ(below->clicks, 2);
  glass->raycastTarget = false;
  Tap(kCentre);
  EXPECT_EQ(below->clicks, 3);
}

TEST_F(HitTestingTest, ACanvasGroupThatBlocksNoRaycastsLetsTapsThrough) {
  GameObject* top = MakeCanvas("Top", 10);
  GameObject* group = MakeRect("Group", top, {0.f, 0.f}, {540.f, 960.f});
  auto* g = group->AddComponent<CanvasGroup>();
  TapProbe* inside =
      MakeRect("Inside", group, {0.f, 0.f}, {540.f, 960.f})->AddComponent<TapProbe>();
  inside->GetGameObject().AddComponent<Image>();
  TapProbe* lower = Cover(MakeCanvas("Bottom", 0), "L");
  g->blocksRaycasts = false;
  Tap(kCentre);
  EXPECT_EQ(inside->clicks, 0);
  EXPECT_EQ(lower->clicks, 1);
}

TEST_F(HitTestingTest, AClickNeedsTheReleaseOverWhatWasPressed) {
  GameObject* canvas = MakeCanvas("C", 0);
  TapProbe* left = MakeRect("Left", canvas, {0.f, 0.f}, {200.f, 960.f})->AddComponent<TapProbe>();
  left->GetGameObject().AddComponent<Image>();
  TapProbe* right =
      MakeRect("Right", canvas, {340.f, 0.f}, {200.f, 960.f})->AddComponent<TapProbe>();
  right->GetGameObject().AddComponent<Image>();
  engine.Input().SetDragThreshold(1000.f);  // a long slide still counts as a press and release
  engine.Input().PointerDown(0, {100.f, 480.f});
  engine.Input().PointerMove(0, {440.f, 480.f});
  engine.Input().PointerUp(0, {440.f, 480.f});
  Frames(1);
  EXPECT_EQ(left->clicks, 0);
  EXPECT_EQ(right->clicks, 0);
}

TEST_F(HitTestingTest, ADragOverAButtonScrollsInsteadOfClicking) {
  GameObject* canvas = MakeCanvas("C", 0);
  GameObject* view = MakeRect("View", canvas, {0.f, 0.f}, {540.f, 400.f});
  view->AddComponent<Image>();
  view->AddComponent<RectMask2D>();
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->inertia = false;
  GameObject* content = MakeRect("Content", view, {0.f, -600.f}, {540.f, 1000.f});
  scroll->content.Set(content);
  GameObject* button = MakeRect("Button", content, {0.f, 600.f}, {540.f, 400.f});
  button->AddComponent<Image>();
  int clicks = 0;
  button->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Frames(1);
  EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1.f, 1e-4f);  // the top shows

  engine.Input().PointerDown(0, {270.f, 100.f});
  engine.Input().PointerMove(0, {270.f, 200.f});
  engine.Input().PointerMove(0, {270.f, 400.f});
  engine.Input().PointerUp(0, {270.f, 400.f});
  Frames(1);
  EXPECT_EQ(clicks, 0);
  EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->anchoredPosition.y, -300.f);
  EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.5f, 1e-4f);

  // A plain tap on it clicks: it now spans 300 to 700 in the view.
  Tap({270.f, 350.f});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tc::platform::testing
