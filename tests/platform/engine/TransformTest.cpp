/*
 * Checks how a parent's pose and activity reach its child, and what a change of parent does to
 * them. The fixture builds a parent and child before each test; the tests then set or read the
 * child's transform and compare it with values worked out from the parent's pose. Vector
 * comparisons allow 1e-4 per axis, since turning by 90° leaves small float errors.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"

namespace tc::platform {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class TransformTest : public ::testing::Test {
 protected:
  // A parent at (10, 0, 1), turned 90° and scaled 2 (z unscaled).
  void SetUp() override {
    parent = GameObject::Create("parent");
    Transform& t = parent->GetTransform();
    t.SetLocalPosition({10.f, 0.f, 1.f});
    t.SetLocalRotation(90.f);
    t.SetLocalScale({2.f, 2.f, 1.f});
    child = GameObject::Create("child", &t);
    child->GetTransform().SetLocalPosition({1.f, 0.f, 0.5f});
  }

  Engine engine;
  GameObject* parent = nullptr;
  GameObject* child = nullptr;
};

TEST_F(TransformTest, WorldPoseGoesThroughTheParents) {
  Transform& t = child->GetTransform();
  // Scale applies first, then rotation, then the parent's position: (1, 0) doubles to (2, 0),
  // turns to (0, 2) and lands on (10, 2). Depth is 1 + 0.5 = 1.5.
  ExpectNear(t.Position(), {10.f, 2.f, 1.5f});
  EXPECT_FLOAT_EQ(t.Rotation(), 90.f);
  ExpectNear(t.LossyScale(), {2.f, 2.f, 1.f});
  ExpectNear(t.InverseTransformPoint(t.Position()), {});

  // The same path backwards: (8, 0) is (-2, 0) from the parent, turns back to (0, 2) and halves to
  // (0, 1).
  t.SetPosition({8.f, 0.f, 1.f});
  ExpectNear(t.LocalPosition(), {0.f, 1.f, 0.f});
  t.SetRotation(30.f);
  EXPECT_FLOAT_EQ(t.LocalRotation(), -60.f);
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
  struct Case {
    const char* name;
    bool worldPositionStays;
    Vector3 position;
    Vector3 localPosition;
    float rotation;
    Vector3 lossyScale;
  };
  const Case cases[] = {
      {"world stays", true, {10.f, 2.f, 1.5f}, {10.f, 2.f, 1.5f}, 90.f, {2.f, 2.f, 1.f}},
      {"local stays", false, {1.f, 0.f, 0.5f}, {1.f, 0.f, 0.5f}, 0.f, {1.f, 1.f, 1.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine fresh;
    // Builds a new pair, so the second case doesn't start with the child the first one moved.
    SetUp();
    Transform& t = child->GetTransform();
    ASSERT_TRUE(t.SetParent(nullptr, c.worldPositionStays));
    EXPECT_EQ(t.Parent(), nullptr);
    ExpectNear(t.Position(), c.position);
    ExpectNear(t.LocalPosition(), c.localPosition);
    EXPECT_NEAR(t.Rotation(), c.rotation, 1e-4f);
    ExpectNear(t.LossyScale(), c.lossyScale);
    // And back under the parent: the world pose survives the round trip when asked to.
    ASSERT_TRUE(t.SetParent(&parent->GetTransform(), c.worldPositionStays));
    // With the local pose kept, (1, 0, 0.5) is read under the parent again and gives the starting
    // position.
    ExpectNear(t.Position(), c.worldPositionStays ? c.position : Vector3{10.f, 2.f, 1.5f});
  }
}

TEST_F(TransformTest, AnObjectCannotGoUnderItsOwnDescendant) {
  EXPECT_FALSE(parent->GetTransform().SetParent(&child->GetTransform()));
  EXPECT_EQ(child->GetTransform().Parent(), &parent->GetTransform());
  EXPECT_EQ(parent->GetTransform().ChildCount(), 1);
}

TEST_F(TransformTest, ActivityFollowsTheNewParent) {
  auto* off = GameObject::Create("off");
  off->SetActive(false);
  child->GetTransform().SetParent(&off->GetTransform());
  // Moving under an inactive parent changes the child's effective state but not its own flag, so
  // detaching it makes it active again.
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());
  child->GetTransform().SetParent(nullptr);
  EXPECT_TRUE(child->ActiveInHierarchy());
  EXPECT_EQ(child->GetScene(), parent->GetScene());
}

}  // namespace
}  // namespace tc::platform
