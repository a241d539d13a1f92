/*
 * Loads, unloads and replaces scenes, watching progress frame by frame and the steps of the probes
 * inside them. The scene data is put in the engine's memory, so no files are needed.
 * SetOperationFrames fixes how many frames an operation takes, which makes progress values and
 * journals exact. An operation only moves when Frame is called, and LoadScene is the form that
 * finishes within the call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Probe.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"

namespace tc::platform {
namespace {

using testing::Probe;
using Journal = std::vector<std::string>;

class SceneManagerTest : public ::testing::Test {
 protected:
  // Scene data names its components by type, so Probe must be registered before any scene is
  // loaded. The registry is one shared instance, hence once for the suite.
  static void SetUpTestSuite() { ComponentRegistry::Instance().Register<Probe>("Probe"); }

  void SetUp() override {
    Probe::journal = &journal;
    engine.PutData("scenes/Menu.json",
                   R"({"objects": [{"name": "menu", "components": [{"type": "Probe"}]}]})");
    engine.PutData("scenes/Map.json",
                   R"({"objects": [{"name": "map", "components": [{"type": "Probe"}]},
                                                      {"name": "pins"}]})");
  }
  // The journal dies before the engine, so probes must lose the pointer first.
  void TearDown() override { Probe::journal = nullptr; }

  std::vector<std::string> LoadedScenes() const {
    std::vector<std::string> names;
    for (int i = 0; i < SceneManager::SceneCount(); ++i) {
      names.push_back(SceneManager::GetSceneAt(i).Name());
    }
    return names;
  }

  Engine engine;
  Journal journal;
};

TEST_F(SceneManagerTest, AnAsynchronousLoadMovesOverFramesAndWakesTheSceneOnArrival) {
  // Four frames for a load and two for an unload.
  SceneManager::SetOperationFrames(4, 2);
  auto op = SceneManager::LoadSceneAsync("Map", LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  std::vector<float> progress;
  // The limit of ten makes a load that never finishes fail the test instead of hanging it.
  while (!op->IsDone() && progress.size() < 10) {
    engine.Frame(0.02f);
    progress.push_back(op->Progress());
  }
  // Loading covers the first nine tenths: 0.9 * 1/4 = 0.225, then 0.45 and 0.675. The fourth frame
  // completes it and activates the scene, which jumps to 1.
  const std::vector<float> expected{0.225f, 0.45f, 0.675f, 1.f};
  ASSERT_EQ(progress.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(progress[i], expected[i], 1e-6f);
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Map"}));
  EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Map");  // the first scene becomes active
  // The arrival frame also runs Start and Update; the scene does not wait for the next one.
  EXPECT_EQ(journal, (Journal{"map.Awake", "map.OnEnable", "map.Start", "map.Update"}));
}

TEST_F(SceneManagerTest, ActivationCanBeHeldAtNineTenths) {
  SceneManager::SetOperationFrames(2, 1);
  auto op = SceneManager::LoadSceneAsync("Menu", LoadSceneMode::Additive);
  op->SetAllowSceneActivation(false);
  // Two frames are enough to load; the other three show that progress stays at 0.9 while
  // activation is held.
  for (int i = 0; i < 5; ++i) engine.Frame(0.02f);
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(op->IsDone());
  EXPECT_TRUE(journal.empty());
  op->SetAllowSceneActivation(true);
  engine.Frame(0.02f);
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Menu"}));
}

TEST_F(SceneManagerTest, ACancelledLoadNeverArrives) {
  auto op = SceneManager::LoadSceneAsync("Menu", LoadSceneMode::Additive);
  engine.Frame(0.02f);
  EXPECT_TRUE(op->Cancel());
  for (int i = 0; i < 8; ++i) engine.Frame(0.02f);
  // A cancelled operation never reports done, so waiting on IsDone alone would not end.
  EXPECT_FALSE(op->IsDone());
  EXPECT_TRUE(LoadedScenes().empty());
  EXPECT_TRUE(journal.empty());
  // Cancel succeeds once; a second call has nothing left to stop.
  EXPECT_FALSE(op->Cancel());
}

TEST_F(SceneManagerTest, ASingleLoadReplacesEveryLoadedSceneButKeptObjects) {
  ASSERT_TRUE(SceneManager::LoadScene("Menu", LoadSceneMode::Single));
  ASSERT_TRUE(SceneManager::LoadScene("Map", LoadSceneMode::Additive));
  GameObject* kept = GameObject::Create("kept");
  kept->AddComponent<Probe>();
  // Moves the object out of its scene into one of its own, which a single load leaves alone.
  EXPECT_TRUE(DontDestroyOnLoad(kept));
  EXPECT_EQ(kept->GetScene().Name(), "DontDestroyOnLoad");
  GameObject* child = GameObject::Create("child", &kept->GetTransform());
  LogCapture log;
  // A child belongs to its root's scene and cannot be moved alone, so the call is refused and
  // logged.
  EXPECT_FALSE(DontDestroyOnLoad(child));
  EXPECT_TRUE(log.Contains("only works for root objects"));
  // Lets the pending Start calls run now, so that they do not show up in the journal below.
  engine.Frame(0.02f);

  journal.clear();
  SceneManager::SetOperationFrames(1, 1);
  auto op = SceneManager::LoadSceneAsync("Menu", LoadSceneMode::Single);
  engine.Frame(0.02f);
  ASSERT_TRUE(op->IsDone());
  // The scene of kept objects is not counted among the loaded ones, though kept is still alive.
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Menu"}));
  EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Menu");
  // The old scenes are gone before the new one wakes; then both survivors update, in no
  // promised order.
  ASSERT_EQ(journal.size(), 9u);
  // Four steps take the old scenes down and three bring the new one up. The size was asserted
  // first, because these iterators need at least seven entries.
  EXPECT_EQ(Journal(journal.begin(), journal.begin() + 7),
            (Journal{"menu.OnDisable", "menu.OnDestroy", "map.OnDisable", "map.OnDestroy",
                     "menu.Awake", "menu.OnEnable", "menu.Start"}));
  EXPECT_THAT(Journal(journal.begin() + 7, journal.end()),
              ::testing::UnorderedElementsAre("menu.Update", "kept.Update"));
  EXPECT_TRUE(kept->IsAlive());
  EXPECT_EQ(FindObjectsOfType<Probe>().size(), 2u);
}

TEST_F(SceneManagerTest, UnloadingDestroysTheScenesObjectsWhenItFinishes) {
  ASSERT_TRUE(SceneManager::LoadScene("Menu", LoadSceneMode::Additive));
  ASSERT_TRUE(SceneManager::LoadScene("Map", LoadSceneMode::Additive));
  // Menu became active by loading first. Create puts new objects into the active scene, so the
  // switch decides where "made" goes.
  ASSERT_TRUE(SceneManager::SetActiveScene(SceneManager::GetSceneByName("Map")));
  EXPECT_EQ(GameObject::Create("made")->GetScene().Name(), "Map");
  const Scene map = SceneManager::GetSceneByName("Map");
  // Two objects from the data, "map" and "pins", and "made".
  EXPECT_EQ(map.GetRootGameObjects().size(), 3u);

  journal.clear();
  SceneManager::SetOperationFrames(1, 2);
  auto op = SceneManager::UnloadSceneAsync("Map");
  ASSERT_NE(op, nullptr);
  engine.Frame(0.02f);
  // One of two unload frames has passed, and until the last one the scene stays loaded and keeps
  // updating.
  EXPECT_FLOAT_EQ(op->Progress(), 0.5f);
  EXPECT_TRUE(map.IsLoaded());
  engine.Frame(0.02f);
  EXPECT_TRUE(op->IsDone());
  // A Scene value may outlive its scene: it then reports not loaded and gives an empty list of
  // roots.
  EXPECT_FALSE(map.IsLoaded());
  EXPECT_TRUE(map.GetRootGameObjects().empty());
  EXPECT_EQ(LoadedScenes(), (std::vector<std::string>{"Menu"}));
  EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Menu");
  // Both Starts were pending since the loads and run before any Update. In the second frame only
  // menu updates, then map is taken down.
  EXPECT_EQ(journal, (Journal{"menu.Start", "map.Start", "menu.Update", "map.Update", "menu.Update",
                              "map.OnDisable", "map.OnDestroy"}));

  LogCapture log;
  // A scene that is not loaded, or whose data is not there, gives null instead of an operation, so
  // callers must test for it.
  EXPECT_EQ(SceneManager::UnloadSceneAsync("Map"), nullptr);
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere", LoadSceneMode::Additive), nullptr);
  EXPECT_TRUE(log.Contains("scenes/Nowhere.json"));
}

TEST_F(SceneManagerTest, UnusedAssetsAreReleased) {
  engine.PutData("templates/pin.json", R"({"name": "pin"})");
  auto held = Template::Load("pin");
  const Template* first = held.get();
  auto op = SceneManager::UnloadUnusedAssets();
  engine.Frame(0.02f);
  EXPECT_TRUE(op->IsDone());
  EXPECT_EQ(Template::Load("pin").get(), first);  // still in use: kept
  // A weak pointer does not keep the template alive. After the reset only the engine's own hold is
  // left, which the next release drops.
  const std::weak_ptr<const Template> weak = held;
  held.reset();
  SceneManager::UnloadUnusedAssets();
  engine.Frame(0.02f);
  EXPECT_TRUE(weak.expired());
  EXPECT_NE(Template::Load("pin"), nullptr);  // read again when asked for
}

}  // namespace
}  // namespace tc::platform
