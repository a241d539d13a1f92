/*
 * Covers two kinds of singleton and a named lock. The Singleton component keeps one object per
 * object name across scene loads, while SingletonBase finds or creates an instance when Instance()
 * is called. Tests that need an untouched world make a second Engine, after which the instance is
 * looked up anew. Log captures check both the messages and how many there were.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "runtime/RuntimeComponents.h"
#include "runtime/SimpleLock.h"
#include "runtime/Singleton.h"
#include "runtime/SingletonBase.h"

namespace tc {
namespace {

using platform::Engine;
using platform::GameObject;
using platform::LogCapture;
using platform::LogLevel;
using platform::SceneManager;

class SingletonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRuntimeComponents();
    const char* boot = R"({"objects": [
        {"name": "Audio", "components": [{"type": "Singleton"}]},
        {"name": "Audio", "components": [{"type": "Singleton"}]},
        {"name": "Cache", "components": [{"type": "Singleton"}]}]})";
    engine.PutData("scenes/Boot.json", boot);
    engine.PutData("scenes/Chapter.json",
                   R"({"objects": [{"name": "Audio", "components": [{"type": "Singleton"}]}]})");
  }

  Engine engine;
};

TEST_F(SingletonTest, OfTwoSameNamedInOneLoadTheFirstIsKept) {
  ASSERT_TRUE(SceneManager::LoadScene("Boot", platform::LoadSceneMode::Single));
  engine.Frame(0.02f);
  const auto kept = platform::FindObjectsOfType<Singleton>();
  // Three components were loaded and two remain: the second "Audio" is gone, while "Cache" has
  // another name and stays.
  ASSERT_EQ(kept.size(), 2u);
  GameObject* audio = &kept[0]->GetGameObject();
  EXPECT_EQ(audio->Name(), "Audio");
  EXPECT_EQ(kept[1]->GetGameObject().Name(), "Cache");
  EXPECT_EQ(audio->GetScene().Name(), "DontDestroyOnLoad");
  EXPECT_TRUE(SceneManager::GetSceneByName("Boot").GetRootGameObjects().empty());

  // A later scene's copy gives way to the one kept.
  ASSERT_TRUE(SceneManager::LoadScene("Chapter", platform::LoadSceneMode::Single));
  engine.Frame(0.02f);
  const auto after = platform::FindObjectsOfType<Singleton>();
  ASSERT_EQ(after.size(), 2u);
  // Comparing addresses shows that the survivor is the same object as before, not a newer one of
  // the same name.
  EXPECT_EQ(&after[0]->GetGameObject(), audio);
  EXPECT_TRUE(SceneManager::GetSceneByName("Chapter").GetRootGameObjects().empty());
}

// Needs no members: the base supplies Instance(), and a type of its own keeps this test's instance
// apart from other singletons.
class Manager : public SingletonBase<Manager> {};

TEST_F(SingletonTest, InstanceIsFoundOrMadeOnceAndNotRemadeAfterItsDestruction) {
  LogCapture log;
  Manager* made = Manager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Manager::Instance(), made);
  const std::string& name = made->GetGameObject().Name();
  // Manager sits in an unnamed namespace, whose spelling in a type name depends on the compiler,
  // so just the two ends are checked.
  EXPECT_TRUE(name.starts_with("(singleton) tc::")) << name;
  EXPECT_TRUE(name.ends_with("Manager")) << name;
  EXPECT_EQ(made->GetGameObject().GetScene().Name(), "DontDestroyOnLoad");
  EXPECT_TRUE(log.Lines().empty());

  platform::Destroy(&made->GetGameObject());
  engine.Frame(0.02f);
  // After destruction Instance() returns null and warns instead of creating again, so callers must
  // be ready for null.
  EXPECT_EQ(Manager::Instance(), nullptr);
  EXPECT_TRUE(log.Contains("' already destroyed on application quit. Won't create again"));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);

  // A new world starts over.
  Engine fresh;
  EXPECT_NE(Manager::Instance(), nullptr);
}

TEST_F(SingletonTest, InstanceUsesOneAlreadyInTheScenes) {
  LogCapture log;
  GameObject* holder = GameObject::Create("Managers");
  Manager* placed = holder->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), placed);
  EXPECT_TRUE(log.Contains("[Singleton] Using instance already created: Managers"));

  Engine fresh;
  Manager* first = GameObject::Create("one")->AddComponent<Manager>();
  GameObject::Create("two")->AddComponent<Manager>();
  // With two candidates the one created first is returned, and the duplicate is logged as an
  // error.
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_TRUE(log.Contains("there should never be more than 1 singleton!"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST(SimpleLockTest, OwnersReleaseTheirLatestHold) {
  LogCapture log;
  SimpleLock lock("music");
  EXPECT_FALSE(lock.IsLocked());
  lock.Acquire("A");
  lock.Acquire("B");
  // Update with true acts as Acquire, so the holds are now A, B, A. Release("A") drops the last
  // one and leaves A, B; Update("B", false) then leaves A, and the lock stays held until that goes
  // too.
  lock.Update("A", true);
  lock.Release("A");
  EXPECT_EQ(lock.Owners(), (std::vector<std::string>{"A", "B"}));
  lock.Update("B", false);
  EXPECT_TRUE(lock.IsLocked());
  lock.Release("A");
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_TRUE(log.Lines().empty());

  // A release without a matching hold changes nothing but logs one error naming the lock and the
  // owner.
  lock.Release("A");
  EXPECT_FALSE(lock.IsLocked());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].text, "SimpleLock[music].Release() owner not found: A");
}

}  // namespace
}  // namespace tc
