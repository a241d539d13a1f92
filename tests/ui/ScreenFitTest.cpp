/*
 * Checks how UI canvases and rects adapt to screen size, safe area and sorting order. The tests
 * write the screen's size into static Screen state, build small object trees, let the components
 * react on being enabled or during an engine frame, and then read back offsets, scale modes or
 * sorting values. Since that state is static, the fixture resets it around each test. Expected
 * numbers rest on a canvas reference size of 540 by 960 units.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "platform/present/CanvasScaler.h"
#include "platform/present/Screen.h"
#include "platform/present/Sorting.h"
#include "ui/ScreenFit.h"

namespace tc {
namespace {

using platform::Canvas;
using platform::GameObject;
using platform::RectTransform;
using platform::Screen;
using platform::ScreenArea;

class ScreenFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    Screen::Reset();
    camera = GameObject::Create("Main Camera")->AddComponent<platform::Camera>();
  }
  void TearDown() override {
    // The last frame runs before the resets, so whatever it updates still sees the screen the test
    // set up.
    engine.Frame(kFrame);
    Screen::Reset();
    EventManager::CleanUp();
  }

  // Changes the size only. A safe area set earlier stays in place, so a loop that sets one calls
  // Screen::Reset first.
  static void SetScreen(int w, int h) {
    Screen::width = w;
    Screen::height = h;
  }

  // A root canvas that matches the screen's width, as the game's full-screen canvases do.
  GameObject* MakeCanvas() {
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    // Matching 0 takes the scale from the width alone: 1125 pixels over 540 units gives about
    // 2.083 pixels per unit, whatever the height.
    root->AddComponent<platform::CanvasScaler>()->matchWidthOrHeight = 0.f;
    return root;
  }

  // Adds a child stretched over its parent, so the offsets are distances from the parent's edges.
  // The component under test goes on last, when the rect already has its final geometry, so
  // anything it reads on being added is right.
  template <class C>
  RectTransform* Child(GameObject* parent, platform::Vector2 position, platform::Vector2 offsetMin,
                       platform::Vector2 offsetMax) {
    GameObject* o = GameObject::Create("Bar", &parent->GetTransform());
    auto* rect = o->AddComponent<RectTransform>();
    rect->anchorMin = {0.f, 0.f};
    rect->anchorMax = {1.f, 1.f};
    rect->SetOffsets(offsetMin, offsetMax);
    // Added to the position that results from the offsets rather than replacing it, which shifts
    // the rect without undoing the layout.
    rect->anchoredPosition = rect->anchoredPosition + position;
    o->AddComponent<C>();
    return rect;
  }

  static constexpr float kFrame = 1.f / 60.f;
  platform::Engine engine{TC_DATA_DIR};
  platform::Camera* camera = nullptr;
};

TEST_F(ScreenFitTest, BarsKeepClearOfTheUnsafeBandsInCanvasUnits) {
  struct Case {
    const char* what;
    int w, h;
    bool safe;
    ScreenArea area;
    float inset;  // canvas units, top and bottom
  };
  // In the notched case the safe area runs from 132 to 132 + 2172 = 2304, leaving 2436 - 2304 =
  // 132 pixels at the top as well. That is why a single inset, 63.36 units, serves both ends.
  const Case cases[] = {
      {"no unsafe area", 540, 960, false, {}, 0.f},
      {"the safe area is the whole screen", 1125, 2436, true, {0.f, 0.f, 1125.f, 2436.f}, 0.f},
      // 132 pixels at 1125 ÷ 540 pixels per canvas unit.
      {"a notched phone", 1125, 2436, true, {0.f, 132.f, 1125.f, 2172.f}, 132.f * 540.f / 1125.f},
  };
  for (const Case& c : cases) {
    Screen::Reset();
    SetScreen(c.w, c.h);
    if (c.safe) Screen::SetSafeArea(c.area);
    GameObject* canvas = MakeCanvas();
    // This bar is moved down by the inset, from -10 to -73.36 on the notched phone, and keeps its
    // x.
    RectTransform* lowered = Child<SaveZoneHandler>(canvas, {3.f, -10.f}, {0.f, 0.f}, {0.f, 0.f});
    const platform::Vector2 before = lowered->anchoredPosition;
    // Here the vertical offsets are replaced, not added to: the 40 becomes 63.36 on the notched
    // phone and 0 where there is no unsafe band. The unequal 5 and -7 show that the sides are left
    // alone.
    RectTransform* inset = Child<SaveZoneScaler>(canvas, {}, {5.f, 40.f}, {-7.f, -40.f});
    engine.Frame(kFrame);
    EXPECT_FLOAT_EQ(lowered->anchoredPosition.x, before.x) << c.what;
    EXPECT_NEAR(lowered->anchoredPosition.y, before.y - c.inset, 1e-3f) << c.what;
    EXPECT_NEAR(inset->OffsetMin().x, 5.f, 1e-3f) << c.what;
    EXPECT_NEAR(inset->OffsetMax().x, -7.f, 1e-3f) << c.what;
    EXPECT_NEAR(inset->OffsetMin().y, c.inset, 1e-3f) << c.what;
    EXPECT_NEAR(inset->OffsetMax().y, -c.inset, 1e-3f) << c.what;
    // Destroyed and followed by a frame, so the next case does not start with this canvas still
    // being updated.
    platform::Destroy(canvas);
    engine.Frame(kFrame);
  }
}

TEST_F(ScreenFitTest, TabletsShowTheWholeCanvas) {
  struct Case {
    int w, h;
    bool tablets;
    platform::ScreenMatchMode mode;
  };
  const Case cases[] = {
      {540, 960, true, platform::ScreenMatchMode::MatchWidthOrHeight},    // 0.5625
      {1125, 2436, true, platform::ScreenMatchMode::MatchWidthOrHeight},
      {1536, 2048, true, platform::ScreenMatchMode::Expand},              // 0.75
      {1536, 2048, false, platform::ScreenMatchMode::MatchWidthOrHeight}, // not asked to
  };
  for (const Case& c : cases) {
    SetScreen(c.w, c.h);
    GameObject* o = GameObject::Create("Canvas");
    // Kept inactive while it is put together, so the tablet flag is already set when the component
    // is enabled. The expectations follow activation with no frame between, so the mode and camera
    // must be set at that moment.
    o->SetActive(false);
    o->AddComponent<Canvas>();
    auto* scaler = o->AddComponent<platform::CanvasScaler>();
    o->AddComponent<WorldCameraCanvas>()->overrideScaleModeForTablets = c.tablets;
    o->SetActive(true);
    EXPECT_EQ(scaler->screenMatchMode, c.mode) << c.w << "x" << c.h;
    EXPECT_EQ(scaler->worldCamera, camera);
    platform::Destroy(o);
  }
}

TEST_F(ScreenFitTest, ScalerMatchesAndExpands) {
  struct Case {
    platform::ScreenMatchMode mode;
    float match;
    float w, h;
    float scale;
  };
  // Against 540 by 960, a 1080 by 4320 screen has ratios 2 and 4.5. Halfway matching gives their
  // geometric mean, the square root of 9, and not the average 3.25. Expand takes the smaller
  // ratio, so 1536 by 2048 gives 2.133 rather than 2.844, and Shrink takes the larger.
  const Case cases[] = {
      {platform::ScreenMatchMode::MatchWidthOrHeight, 1.f, 1125.f, 2436.f, 2436.f / 960.f},
      {platform::ScreenMatchMode::MatchWidthOrHeight, 0.f, 1125.f, 2436.f, 1125.f / 540.f},
      {platform::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1080.f, 4320.f, 3.f},  // 2 and 4.5
      {platform::ScreenMatchMode::Expand, 1.f, 1536.f, 2048.f, 2048.f / 960.f},
      {platform::ScreenMatchMode::Expand, 1.f, 1125.f, 2436.f, 1125.f / 540.f},
      {platform::ScreenMatchMode::Shrink, 1.f, 1125.f, 2436.f, 2436.f / 960.f},
  };
  for (const Case& c : cases) {
    platform::CanvasScaler scaler;
    scaler.screenMatchMode = c.mode;
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler.ScaleFor({540.f, 960.f}, c.w, c.h), c.scale, 1e-3f)
        << static_cast<int>(c.mode) << " " << c.match << " " << c.w << "x" << c.h;
  }
}

TEST_F(ScreenFitTest, CanvasOnTopSitsOneOrderAboveItsParentEachTimeItIsEnabled) {
  GameObject* window = GameObject::Create("Window");
  window->AddComponent<RectTransform>();
  auto* parent = window->AddComponent<Canvas>();
  parent->SetSortingLayerName("Windows");
  parent->SetSortingOrder(7);
  GameObject* badge = GameObject::Create("Badge", &window->GetTransform());
  badge->AddComponent<RectTransform>();
  auto* onTop = badge->AddComponent<CanvasOnTop>();
  // Read without running a frame: the canvas has to exist as soon as the component is added to an
  // active object.
  Canvas* first = onTop->CanvasOrNull();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->overrideSorting);
  EXPECT_EQ(first->SortingLayerName(), "Windows");
  EXPECT_EQ(first->SortingOrder(), 8);

  badge->SetActive(false);
  EXPECT_EQ(onTop->CanvasOrNull(), nullptr);
  engine.Frame(kFrame);
  // The parent's order changes while the badge is off, so the 13 expected below proves that the
  // order is read again on enabling. A remembered value would still give 8.
  parent->SetSortingOrder(12);
  badge->SetActive(true);
  Canvas* second = onTop->CanvasOrNull();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->SortingOrder(), 13);
  // Switching off and on must not leave a second canvas behind.
  EXPECT_EQ(badge->GetComponents<Canvas>().size(), 1u);
}

TEST_F(ScreenFitTest, OverUILayerAndThePhoneWithoutASafeArea) {
  GameObject* o = GameObject::Create("Flip");
  auto* canvas = o->AddComponent<Canvas>();
  o->AddComponent<ChangeLayerToOverUI>();
  engine.Frame(kFrame);
  EXPECT_EQ(canvas->SortingLayerName(), "ElementsOverUI");
  // Layer ids are compared as numbers here, the higher one standing for the layer drawn later.
  EXPECT_TRUE(platform::SortingLayer::NameToID("ElementsOverUI") > platform::SortingLayer::NameToID("Windows"));

  // No safe area has been set in this test, so the answer depends on the screen size alone: 1125
  // by 2436 yields the built-in phone area, while the other size yields the full screen.
  SetScreen(1125, 2436);
  EXPECT_EQ(CameraSafeRect::GetSafeArea(), CameraSafeRect::kIPhoneXSafeArea);
  SetScreen(1536, 2048);
  EXPECT_EQ(CameraSafeRect::GetSafeArea(), (ScreenArea{0.f, 0.f, 1536.f, 2048.f}));
}

}  // namespace
}  // namespace tc
