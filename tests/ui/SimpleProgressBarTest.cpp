#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"
#include "ui/SimpleProgressBar.h"

namespace tc {
namespace {

// The bar stretches from the left: its right anchor is the progress, and its right edge
// mirrors the left inset at the ends.
TEST(SimpleProgressBarTest, TheRightAnchorFollowsTheProgress) {
  platform::Engine engine;
  platform::GameObject* object = platform::GameObject::Create("Bar");
  auto* rect = object->AddComponent<platform::RectTransform>();
  rect->anchorMin = {0.f, 0.f};
  rect->anchorMax = {1.f, 1.f};
  rect->SetOffsets({4.f, 2.f}, {-4.f, -2.f});
  auto* bar = object->AddComponent<SimpleProgressBar>();
  EXPECT_FLOAT_EQ(rect->anchorMax.x, 0.f) << "drawn empty on creation";
  struct Case {
    float progress, offsetMaxX;
  };
  for (const Case c : {Case{0.5f, 0.f}, Case{1.f, -4.f}, Case{0.f, 4.f}}) {
    SCOPED_TRACE(c.progress);
    bar->SetProgress(c.progress);
    EXPECT_FLOAT_EQ(rect->anchorMax.x, c.progress);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 1.f);
    EXPECT_FLOAT_EQ(rect->OffsetMax().x, c.offsetMaxX);
    EXPECT_FLOAT_EQ(rect->OffsetMax().y, -2.f);
    EXPECT_FLOAT_EQ(rect->OffsetMin().x, 4.f);
  }
}

}  // namespace
}  // namespace tc
