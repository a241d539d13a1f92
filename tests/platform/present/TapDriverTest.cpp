/*
 * Checks that a driven tap lands where a finger could reach, and that an object out of reach gives
 * a reason and receives nothing. The fixture lays a canvas window over a world tile, with a
 * listener or a probe counting the clicks on the parts that matter. Tap looks for a free point on
 * the target and presses there; when there is none, the TapPoint it returns is false and carries
 * the kind of miss with a text. FindTapPoint is used where only that answer is wanted.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "PresentWorld.h"
#include "platform/present/EventSystem.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"

namespace tc::platform::testing {
namespace {

// A window with a button, a label on a panel and a scrolled list, over a world tile.
class TapDriverTest : public PresentWorld {
 protected:
  // None of the window's graphics lies over the middle of the screen, so the tile there stays free
  // to tap until a test puts something above it.
  TapDriverTest() : driver(engine) {
    MakeCamera();
    tile = GameObject::Create("Tile");
    tile->AddComponent<BoxCollider2D>()->size = {1.f, 1.f};
    tileProbe = tile->AddComponent<TapProbe>();

    window = MakeCanvas("Window", 5);
    GameObject* b = MakeRect("Button", window, {20.f, 20.f}, {200.f, 80.f});
    b->AddComponent<Image>();
    button = b->AddComponent<Button>();
    button->onClick.AddListener([this] { ++clicks; });

    panel = MakeRect("Panel", window, {20.f, 600.f}, {500.f, 200.f});
    panel->AddComponent<Image>();
    panelProbe = panel->AddComponent<TapProbe>();
    label = MakeRect("Label", panel, {10.f, 10.f}, {300.f, 40.f});
    // The text has no probe of its own; a tap on it has to be counted by the panel behind it.
    label->AddComponent<Text>()->SetText("Hello");

    GameObject* view = MakeRect("View", window, {300.f, 20.f}, {200.f, 100.f});
    // The mask shows 100 units of a content 400 high, and the row starts 250 units in, so no part
    // of the row can be tapped.
    view->AddComponent<RectMask2D>();
    GameObject* content = MakeRect("Content", view, {0.f, 0.f}, {200.f, 400.f});
    GameObject* row = MakeRect("Row", content, {0.f, 250.f}, {200.f, 50.f});  // below the view
    row->AddComponent<Image>();
    rowProbe = row->AddComponent<TapProbe>();
    // Gives the new objects one frame in the engine before a test starts to tap.
    Frames(1);
  }

  TapDriver driver;
  GameObject* tile = nullptr;
  TapProbe* tileProbe = nullptr;
  GameObject* window = nullptr;
  Button* button = nullptr;
  GameObject* panel = nullptr;
  TapProbe* panelProbe = nullptr;
  GameObject* label = nullptr;
  TapProbe* rowProbe = nullptr;
  int clicks = 0;
};

TEST_F(TapDriverTest, ReachableObjectsTakeARealTap) {
  EXPECT_TRUE(driver.Tap(&button->GetGameObject()));
  EXPECT_EQ(clicks, 1);
  // The world tile in the middle of the screen, under no canvas graphic.
  EXPECT_TRUE(driver.Tap(tile));
  EXPECT_EQ(tileProbe->clicks, 1);
  // A label takes no taps itself: the panel under it does, as a finger there would find.
  EXPECT_TRUE(driver.Tap(label));
  EXPECT_EQ(panelProbe->clicks, 1);

  // Half covered: the tap goes to the half that shows.
  GameObject* over = MakeCanvas("Over", 9);
  MakeRect("Half", over, {20.f, 20.f}, {100.f, 80.f})->AddComponent<Image>();
  const TapPoint p = driver.Tap(&button->GetGameObject());
  ASSERT_TRUE(p) << p.Reason();
  // The cover runs from 20 to 120 and the button from 20 to 220, so only points from 120 on are
  // still free.
  EXPECT_GE(p.point.x, 120.f);
  EXPECT_EQ(clicks, 2);
}

TEST_F(TapDriverTest, EveryMissNamesItsReasonAndSendsNothing) {
  struct Case {
    const char* name;
    // Breaks one thing and returns the object to tap; the loop below repairs it before the next
    // case.
    std::function<GameObject*()> arrange;
    TapMiss miss;
  };
  const Case cases[] = {
      {"missing", [] { return nullptr; }, TapMiss::Missing},
      {"inactive",
       [&] {
         button->GetGameObject().SetActive(false);
         return &button->GetGameObject();
       },
       TapMiss::Hidden},
      {"faded out",
       [&] {
         window->AddComponent<CanvasGroup>()->alpha = 0.f;
         return &button->GetGameObject();
       },
       TapMiss::Hidden},
      {"not interactable",
       [&] {
         button->SetInteractable(false);
         return &button->GetGameObject();
       },
       TapMiss::Disabled},
      {"window not yet taking input",
       [&] {
         window->GetComponent<GraphicRaycaster>()->SetEnabled(false);
         return &button->GetGameObject();
       },
       TapMiss::Disabled},
      {"scrolled out of view", [&] { return &rowProbe->GetGameObject(); }, TapMiss::OutsideViewport},
      {"off the screen",
       [&] {
         // The button is 200 wide, so it now lies from -400 to -200, entirely left of the screen.
         button->GetComponent<RectTransform>()->anchoredPosition = {-400.f, 20.f};
         return &button->GetGameObject();
       },
       TapMiss::OutsideViewport},
      {"covered",
       [&] {
         // Fills the whole 540 by 960 screen at order 20, above the window's 5, so the button has
         // no free point left.
         GameObject* shade = MakeCanvas("Shade", 20);
         MakeRect("Dark", shade, {0.f, 0.f}, {540.f, 960.f})->AddComponent<Image>();
         return &button->GetGameObject();
       },
       TapMiss::Covered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes whatever an earlier case changed, so a case gets only the fault it arranges itself
    // and the table can be reordered.
    button->GetGameObject().SetActive(true);
    button->SetInteractable(true);
    button->GetComponent<RectTransform>()->anchoredPosition = {20.f, 20.f};
    window->GetComponent<GraphicRaycaster>()->SetEnabled(true);
    // The group exists only once the fading case has added it, and it stays on the window
    // afterwards, so its alpha has to be restored.
    if (auto* g = window->GetComponent<CanvasGroup>()) g->alpha = 1.f;
    if (GameObject* shade = GameObject::Find("Shade")) Destroy(shade);
    Frames(1);
    // The sum over all four counters shows a press that went astray to another object, not just
    // one that hit the target.
    const int before = clicks + rowProbe->clicks + tileProbe->clicks + panelProbe->clicks;
    // The fault is arranged while the argument is evaluated, with no frame run between it and the
    // tap, so the driver has to judge the objects as they are at that moment.
    const TapPoint p = driver.Tap(c.arrange());
    EXPECT_EQ(p.miss, c.miss) << p.Reason();
    EXPECT_FALSE(p.Reason().empty());
    EXPECT_EQ(clicks + rowProbe->clicks + tileProbe->clicks + panelProbe->clicks, before);
  }
}

// A touch layer over the world that hands each press to what the world shows under it, as a
// map's layer does for its pins.
class WorldRelay : public Component, public IPointerDownHandler, public IPointerUpHandler, public ITapRelay {
 public:
  // What each release was passed to, in order; a release over empty world adds nothing.
  std::vector<GameObject*> handedOn;
  void OnPointerDown(PointerEventData&) override {}
  void OnPointerUp(PointerEventData& data) override {
    if (GameObject* o = RelayedTo(data.position)) handedOn.push_back(o);
  }
  // The same answer serves the release handler and anyone who asks beforehand where a press would
  // go, so the two cannot disagree. The first world hit wins, and null means there was none.
  GameObject* RelayedTo(Vector2 screen) const override {
    const std::vector<RaycastResult> hits = EventSystem::RaycastWorld(screen);
    return hits.empty() ? nullptr : hits.front().gameObject;
  }
};

TEST_F(TapDriverTest, ATouchLayerThatHandsPressesOnReachesTheWorldBelowItOthersCoverIt) {
  GameObject* layer = MakeCanvas("Layer", 1);
  GameObject* touch = MakeRect("Touch", layer, {0.f, 0.f}, {540.f, 960.f});
  // Fully transparent, yet it still takes presses, as the check below shows.
  touch->AddComponent<Image>()->color = {0.f, 0.f, 0.f, 0.f};
  Frames(1);
  EXPECT_EQ(FindTapPoint(tile).miss, TapMiss::Covered) << "a plain layer takes the press itself";
  auto* relay = touch->AddComponent<WorldRelay>();
  Frames(1);
  const TapPoint p = driver.Tap(tile);
  ASSERT_TRUE(p) << p.Reason();
  // The press went to the layer, which passed it on once; the tile's own probe is not what is
  // counted here.
  ASSERT_EQ(relay->handedOn.size(), 1u);
  EXPECT_EQ(relay->handedOn[0], tile);
  // What the layer hands on to decides: a nearer world object over the tile takes its taps.
  GameObject* over = GameObject::Create("Over");
  over->AddComponent<BoxCollider2D>()->size = {2.f, 2.f};
  // Nearer to the camera than the tile and twice its size, so it covers the tile completely.
  over->GetTransform().SetLocalPosition({0.f, 0.f, -1.f});
  Frames(1);
  const TapPoint covered = FindTapPoint(tile);
  EXPECT_EQ(covered.miss, TapMiss::Covered);
  EXPECT_NE(covered.detail.find("Over"), std::string::npos) << covered.detail;
}

TEST_F(TapDriverTest, ACoveredObjectNamesWhatCoversIt) {
  GameObject* shade = MakeCanvas("Shade", 20);
  MakeRect("Dark", shade, {0.f, 0.f}, {540.f, 960.f})->AddComponent<Image>();
  const TapPoint p = FindTapPoint(tile);
  EXPECT_EQ(p.miss, TapMiss::Covered);
  // The text gives the cover's path from its canvas down, so that two graphics of the same name
  // can be told apart.
  EXPECT_NE(p.detail.find("Shade/Dark"), std::string::npos) << p.detail;
}

}  // namespace
}  // namespace tc::platform::testing
