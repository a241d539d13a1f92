/*
 * Exercises small runtime helpers against one engine per test: a slot holding a template instance,
 * a wrapper that disposes what it holds, reward records in JSON, and events whose listeners may be
 * tied to an owner. Template text is put into the engine as data, and runtime components are
 * registered first so that JSON can name them. Where a test destroys something and then counts
 * what is left, it runs a frame in between.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "runtime/DisposableWraper.h"
#include "runtime/ObjectExtensions.h"
#include "runtime/OneArgumentEvents.h"
#include "runtime/RewardDesc.h"
#include "runtime/RuntimeComponents.h"
#include "runtime/TemplateSlot.h"

namespace tc {
namespace {

using platform::Engine;
using platform::GameObject;
using platform::Json;

class SharedRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRuntimeComponents();
    engine.PutData("templates/badge.json", R"({"name": "Badge"})");
  }

  Engine engine;
};

TEST_F(SharedRecordsTest, ATemplateSlotHoldsAtMostOneLiveInstance) {
  GameObject* host = GameObject::Create("Toggle");
  auto* slot = host->AddComponent<TemplateSlot>();
  slot->templateRef = platform::TemplateRef("badge");
  slot->Toggle(false);  // nothing to drop
  slot->Toggle(true);
  // A second true while an instance lives must not add another, so the child count below stays at
  // 1.
  slot->Toggle(true);
  EXPECT_EQ(host->GetTransform().ChildCount(), 1);
  GameObject* first = slot->Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "Badge");

  slot->Toggle(false);
  // The child is counted after a frame has run, when the dropped instance has left its parent.
  engine.Frame(0.02f);
  EXPECT_EQ(host->GetTransform().ChildCount(), 0);

  slot->Toggle(true);
  // The slot is not told about this destruction. The next Toggle(true) must notice that its
  // instance is gone and make a new one, instead of taking the slot as filled.
  platform::Destroy(slot->Instance());  // destroyed elsewhere
  engine.Frame(0.02f);
  slot->Toggle(true);
  EXPECT_NE(slot->Instance(), nullptr);
  EXPECT_EQ(host->GetTransform().ChildCount(), 1);
}

TEST_F(SharedRecordsTest, ATemplateSlotNamingAMissingTemplateIsADataError) {
  platform::LogCapture log;
  engine.PutData(
      "templates/toggle.json",
      R"({"components": [{"type": "TemplateSlot", "settings": {"template": "bdage"}}]})");
  // A wrong name nested in the settings fails the load of the outer template, and the message
  // gives the file and the path down to the faulty field.
  EXPECT_EQ(platform::Template::Load("toggle"), nullptr);
  EXPECT_TRUE(
      log.Contains("templates/toggle.json: components[0].settings.template: no prepared object "
                   "templates/bdage.json"));
}

struct FakeTimer {
  // Points to a counter in the test, so the count can still be read after the wrapper has let go
  // of the timer.
  int* disposed;
  void Dispose() { ++*disposed; }
};

TEST_F(SharedRecordsTest, ADisposableWraperDisposesWhatItHoldsOnce) {
  int first = 0, second = 0, third = 0;
  GameObject* level = GameObject::Create("Level");
  auto* wrap = level->AddComponent<DisposableWraper>();
  wrap->Init(std::make_unique<FakeTimer>(FakeTimer{&first}));
  // The first timer comes in a unique_ptr and this one in a shared_ptr; Init takes both kinds of
  // ownership.
  wrap->Init(std::make_shared<FakeTimer>(FakeTimer{&second}));
  EXPECT_EQ(first, 1);  // replaced: the earlier one must not keep running

  wrap->Dispose();
  wrap->Dispose();
  EXPECT_EQ(second, 1);
  engine.Frame(0.02f);
  // Disposing a held object also removes the wrapper component by the next frame, while the game
  // object itself lives on.
  EXPECT_EQ(level->GetComponent<DisposableWraper>(), nullptr);
  EXPECT_TRUE(level->IsAlive());

  // Destroying the object disposes what is still held, even if it never woke.
  auto* idle = level->AddComponent<DisposableWraper>();
  idle->Dispose();  // holds nothing: stays
  engine.Frame(0.02f);
  EXPECT_EQ(level->GetComponent<DisposableWraper>(), idle);
  idle->Init(std::make_unique<FakeTimer>(FakeTimer{&third}));
  GameObject* sleeping = GameObject::Create("Sleeping");
  // The object is made inactive before the component is added, so the wrapper has no chance to
  // wake; its timer must still be disposed on destruction.
  sleeping->SetActive(false);
  int fourth = 0;
  sleeping->AddComponent<DisposableWraper>()->Init(std::make_unique<FakeTimer>(FakeTimer{&fourth}));
  platform::Destroy(level);
  platform::Destroy(sleeping);
  engine.Frame(0.02f);
  EXPECT_EQ(third, 1);
  EXPECT_EQ(fourth, 1);
}

TEST_F(SharedRecordsTest, RewardRecordsReadTheirStoredForm) {
  RewardDesc fresh;
  EXPECT_EQ(fresh.weight, 1);
  EXPECT_FALSE(fresh.consumables.has_value());

  LevelRewardDesc level;
  // The first reward sets its fields and the second is empty. An item without a type reads as type
  // 0, and the empty reward keeps weight 1 and no consumables.
  platform::FromJson(Json::parse(R"({"LevelRewardType": 1, "rewards": [
      {"weight": 3, "consumables": [{"type": 2, "count": 100}, {"count": 1}]}, {}]})"),
                     level, "level.json");
  EXPECT_EQ(level.LevelRewardType, LevelRewardType::MysteryBox);
  EXPECT_EQ(Format("{0}", level.LevelRewardType), "MysteryBox");
  ASSERT_EQ(level.rewards.size(), 2u);
  ASSERT_TRUE(level.rewards[0].consumables.has_value());
  EXPECT_EQ(level.rewards[0].consumables->at(0), ItemUnit(static_cast<ConsumableType>(2), 100));
  EXPECT_EQ(level.rewards[0].consumables->at(1), ItemUnit(static_cast<ConsumableType>(0), 1));
  EXPECT_EQ(level.rewards[1].weight, 1);
  EXPECT_FALSE(level.rewards[1].consumables.has_value());

  const Json written = platform::ToJson(level);
  EXPECT_EQ(written["LevelRewardType"], 1);  // stored as the number, named only in texts
  EXPECT_EQ(written["rewards"][0]["consumables"][0], Json::parse(R"({"type": 2, "count": 100})"));
  EXPECT_TRUE(written["rewards"][1]["consumables"].is_null());

  RewardDesc bad;
  try {
    platform::FromJson(Json::parse(R"({"consumables": [{"type": "Coins"}]})"), bad, "reward.json");
    // Without this line a read that throws nothing would let the test pass.
    FAIL() << "read a name as a number";
  } catch (const platform::DataError& e) {
    EXPECT_STREQ(e.what(), "reward.json: consumables[0].type: expected a whole number");
  }
}

TEST_F(SharedRecordsTest, EventHandlersRunInOrderAndSkipDestroyedOwners) {
  GameObject* panel = GameObject::Create("Panel");
  auto* ext = panel->AddComponent<ObjectExtensions>();
  BoolEvent onHidden;
  std::vector<std::string> calls;
  onHidden.AddListener([&](const bool& v) { calls.push_back(v ? "first true" : "first false"); });
  // Passing Life() ties the listener to the component, so it is skipped once the owner is
  // destroyed. The other listeners have no owner and stay.
  onHidden.AddListener([&, ext](const bool& v) { ext->SetInactive(v); }, ext->Life());
  onHidden.AddListener([&](const bool&) {
    calls.push_back("last");
    // Added while running: first heard next time.
    onHidden.AddListener([&](const bool&) { calls.push_back("late"); });
  });
  onHidden.Invoke(true);
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_EQ(calls, (std::vector<std::string>{"first true", "last"}));

  platform::Destroy(panel);
  calls.clear();
  // No frame has run since Destroy, so skipping must work at once. Had the handler run, it would
  // have received false, the opposite of the value that hid the panel.
  onHidden.Invoke(false);
  EXPECT_FALSE(panel->ActiveSelf());  // its handler was skipped, not called on a dead object
  // One "late" is heard, from the listener added during the first call. This call adds a second
  // one, which stays silent for now.
  EXPECT_EQ(calls, (std::vector<std::string>{"first false", "last", "late"}));
  engine.Frame(0.02f);
}

}  // namespace
}  // namespace tc
