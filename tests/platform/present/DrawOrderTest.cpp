#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PresentWorld.h"
#include "platform/present/Renderers.h"

namespace tc::platform::testing {
namespace {

// Each renderer draws in a colour of its own, so the draw list tells them apart.
class DrawOrderTest : public PresentWorld {
 protected:
  DrawOrderTest() { MakeCamera(); }

  SpriteRenderer* Sprite(const std::string& name, const char* layer, int order, float z,
                         Transform* parent = nullptr) {
    GameObject* o = GameObject::Create(name, parent);
    o->GetTransform().SetLocalPosition({0.f, 0.f, z});
    auto* r = o->AddComponent<SpriteRenderer>();
    r->SetSortingLayerName(layer);
    r->SetSortingOrder(order);
    r->color = {static_cast<float>(names.size()) / 100.f, 0.f, 0.f, 1.f};
    names.push_back(name);
    return r;
  }
  Image* Panel(const std::string& name, GameObject* canvas) {
    Image* image = MakeRect(name, canvas, {0.f, 0.f}, {10.f, 10.f})->AddComponent<Image>();
    image->color = {static_cast<float>(names.size()) / 100.f, 0.f, 0.f, 1.f};
    names.push_back(name);
    return image;
  }
  // The names of what was drawn, back to front.
  std::vector<std::string> Drawn() {
    Frames(1);
    std::vector<std::string> out;
    for (const DrawItem& item : renderer.Last().items) {
      out.push_back(names[static_cast<size_t>(std::lround(item.color.r * 100.f))]);
    }
    return out;
  }

  std::vector<std::string> names;
};

TEST_F(DrawOrderTest, WorldRenderersSortByLayerOrderAndDepth) {
  Sprite("fx", "FX", 0, 0.f);
  Sprite("tileNear", "Tiles", 0, -1.f);
  Sprite("tileFar", "Tiles", 0, 1.f);
  Sprite("tileOver", "Tiles", 5, 3.f);
  Sprite("background", "Background", 100, -5.f);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"background", "tileFar", "tileNear", "tileOver", "fx"}));
}

TEST_F(DrawOrderTest, ASortingGroupKeepsItsPartsTogether) {
  // Two tiles, each a face and a symbol; the nearer tile's face covers the farther one's symbol.
  for (const auto& [tile, z] : {std::pair{"far", 1.f}, std::pair{"near", -1.f}}) {
    GameObject* o = GameObject::Create(tile);
    o->GetTransform().SetLocalPosition({0.f, 0.f, z});
    o->AddComponent<SortingGroup>()->SetSortingLayerName("Tiles");
    Sprite(std::string(tile) + ".symbol", "Default", 2, 0.f, &o->GetTransform());
    Sprite(std::string(tile) + ".face", "Default", 1, 0.f, &o->GetTransform());
  }
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"far.face", "far.symbol", "near.face", "near.symbol"}));
}

TEST_F(DrawOrderTest, CanvasesDrawOverTheWorldInTheirOwnOrder) {
  Sprite("world", "Loading", 100, 0.f);  // the highest layer still draws under any canvas
  GameObject* windows = MakeCanvas("Windows", 2, "Windows");
  GameObject* hud = MakeCanvas("HUD", 50, "HUD");
  Panel("window", windows);
  Panel("hud", hud);
  // A nested canvas draws inside its parent unless it sorts on its own.
  GameObject* inner = MakeRect("Inner", hud, {0.f, 0.f}, {10.f, 10.f});
  inner->AddComponent<Canvas>();
  Panel("hud.inner", inner);
  GameObject* lifted = MakeRect("Lifted", hud, {0.f, 0.f}, {10.f, 10.f});
  auto* liftedCanvas = lifted->AddComponent<Canvas>();
  liftedCanvas->overrideSorting = true;
  liftedCanvas->SetSortingLayerName("Windows");
  liftedCanvas->SetSortingOrder(3);
  Panel("hud.lifted", lifted);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"world", "hud", "hud.inner", "window", "hud.lifted"}));

  // A disabled canvas hides what it holds, its nested canvases too.
  hud->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"world", "window"}));
}

TEST_F(DrawOrderTest, CanvasGroupsFadeWhatTheyHold) {
  GameObject* canvas = MakeCanvas("C", 0);
  GameObject* group = MakeRect("Group", canvas, {0.f, 0.f}, {100.f, 100.f});
  group->AddComponent<CanvasGroup>()->alpha = 0.5f;
  GameObject* inner = MakeRect("Inner", group, {0.f, 0.f}, {10.f, 10.f});
  inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Image* image = inner->AddComponent<Image>();
  image->color = {1.f, 1.f, 1.f, 0.8f};
  Frames(1);
  ASSERT_EQ(renderer.Last().items.size(), 1u);
  EXPECT_FLOAT_EQ(renderer.Last().items[0].color.a, 0.2f);
  inner->GetComponent<CanvasGroup>()->alpha = 0.f;
  Frames(1);
  EXPECT_TRUE(renderer.Last().items.empty());
}

TEST_F(DrawOrderTest, SiblingMasksEachClipTheirOwnChildren) {
  // An entry field and a list side by side under one panel, each masking what it holds.
  GameObject* canvas = MakeCanvas("C", 0);
  GameObject* panel = MakeRect("Panel", canvas, {0.f, 0.f}, {540.f, 500.f});
  const PixelRect expected[] = {{10.f, 910.f, 520.f, 40.f}, {10.f, 500.f, 520.f, 400.f}};
  const Vector2 at[] = {{10.f, 10.f}, {10.f, 60.f}};
  const Vector2 size[] = {{520.f, 40.f}, {520.f, 400.f}};
  for (int i = 0; i < 2; ++i) {
    GameObject* mask = MakeRect("Mask" + std::to_string(i), panel, at[i], size[i]);
    mask->AddComponent<RectMask2D>();
    Panel("inside" + std::to_string(i), mask);
  }
  Frames(1);
  const DrawList& list = renderer.Last();
  ASSERT_EQ(list.items.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_GE(list.items[i].clip, 0);
    EXPECT_EQ(list.clips[static_cast<size_t>(list.items[i].clip)], expected[i]) << i;
  }
}

}  // namespace
}  // namespace tc::platform::testing
