/*
 * Runs an engine frame by frame and compares the steps its components go through with an exact
 * expected sequence. Probe components append lines to a vector that the fixture hands over through
 * a static pointer, so the pointer must be set before anything wakes and cleared before the vector
 * dies. Steps run either inside the call that causes them or in a later Frame, and the tests tell
 * the two apart by where they read or mark the journal. The same method covers event dispatch,
 * components added during an update, routines and searches through the object tree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Probe.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc::platform {
namespace {

using testing::Probe;
using Journal = std::vector<std::string>;

// The event manager is reached through static calls, so it is emptied on both sides of a test to
// keep subscriptions from passing into the next one.
class LifeCycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    Probe::journal = &journal;
  }
  void TearDown() override {
    // Members die in reverse order, the journal before the engine, so a step written while the
    // engine goes away must find a null pointer.
    Probe::journal = nullptr;
    EventManager::CleanUp();
  }

  Engine engine;
  Journal journal;
};

TEST_F(LifeCycleTest, StepsComeInOrder) {
  struct Case {
    const char* name;
    std::function<void(Engine&, Journal&)> run;
    Journal expected;
  };
  const Case cases[] = {
      {"created active, two frames, destroyed",
       [](Engine& e, Journal&) {
         // Start and the first Update share the first frame, hence one Start and two Updates.
         // Destroy leaves OnDisable and OnDestroy to the third frame, which gives no further
         // Update.
         auto* o = GameObject::Create("a");
         o->AddComponent<Probe>();
         e.Frame(0.01f);
         e.Frame(0.01f);
         Destroy(o);
         e.Frame(0.01f);
       },
       {"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.Update", "a.OnDisable", "a.OnDestroy"}},
      {"added to an inactive object: wakes when activated",
       [](Engine& e, Journal& j) {
         auto* o = GameObject::Create("a");
         o->SetActive(false);
         o->AddComponent<Probe>();
         e.Frame(0.01f);
         // The marker splits the journal in time. It comes first in the expected list, so neither
         // adding the probe nor the whole frame before it gave a step.
         j.push_back("--");
         o->SetActive(true);
         e.Frame(0.01f);
       },
       {"--", "a.Awake", "a.OnEnable", "a.Start", "a.Update"}},
      {"disabled before its first frame: Start waits until enabled",
       [](Engine& e, Journal& j) {
         auto* p = GameObject::Create("a")->AddComponent<Probe>();
         // Disabling answers the earlier OnEnable with OnDisable and leaves Start pending.
         // Enabling again gives a second OnEnable but no second Awake.
         p->SetEnabled(false);
         e.Frame(0.01f);
         j.push_back("--");
         p->SetEnabled(true);
         e.Frame(0.01f);
       },
       {"a.Awake", "a.OnEnable", "a.OnDisable", "--", "a.OnEnable", "a.Start", "a.Update"}},
      {"the application pause reaches enabled components once per change",
       [](Engine& e, Journal& j) {
         GameObject::Create("a")->AddComponent<Probe>();
         GameObject::Create("b")->AddComponent<Probe>()->SetEnabled(false);
         auto* hidden = GameObject::Create("c");
         hidden->AddComponent<Probe>();
         hidden->SetActive(false);
         // Drops the creation steps, so that only the reaction to the pause is compared.
         j.clear();
         e.SetApplicationPaused(true);
         // Repeating the same state is no change, so the journal holds one "a.Pause", not two.
         e.SetApplicationPaused(true);
         j.push_back("--");
         e.SetApplicationPaused(false);
       },
       {"a.Pause", "--", "a.Resume"}},
      {"destroyed in the frame it was made: no Start, no Update",
       [](Engine& e, Journal&) {
         auto* o = GameObject::Create("a");
         o->AddComponent<Probe>();
         Destroy(o);
         e.Frame(0.01f);
       },
       {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}},
      {"parent deactivated and reactivated: no second Awake or Start",
       [](Engine& e, Journal& j) {
         auto* parent = GameObject::Create("p");
         GameObject::Create("c", &parent->GetTransform())->AddComponent<Probe>();
         e.Frame(0.01f);
         // The child's own active flag is untouched; its probe is disabled because an ancestor is
         // inactive.
         parent->SetActive(false);
         e.Frame(0.01f);
         j.push_back("--");
         parent->SetActive(true);
         e.Frame(0.01f);
       },
       {"c.Awake", "c.OnEnable", "c.Start", "c.Update", "c.OnDisable", "--", "c.OnEnable",
        "c.Update"}},
      {"never active: destroyed without any step",
       [](Engine& e, Journal&) {
         auto* o = GameObject::Create("a");
         o->SetActive(false);
         // The probe never woke, so it gets no OnDestroy either: OnDestroy comes only after an
         // Awake.
         o->AddComponent<Probe>();
         Destroy(o);
         e.Frame(0.01f);
       },
       {}},
      {"destruction waits for the end of the frame",
       [](Engine& e, Journal& j) {
         auto* o = GameObject::Create("a");
         auto* p = o->AddComponent<Probe>();
         e.Frame(0.01f);
         Destroy(o);
         // Queries see the destruction at once, while OnDisable and OnDestroy wait for the next
         // frame. Both pointers may still be read here, but not after that frame.
         j.push_back(std::string("alive=") + (o->IsAlive() ? "yes" : "no") +
                     " found=" + (o->GetComponent<Probe>() ? "yes" : "no") +
                     " probe=" + (p->IsAlive() ? "yes" : "no"));
         e.Frame(0.01f);
       },
       {"a.Awake", "a.OnEnable", "a.Start", "a.Update", "alive=no found=no probe=no", "a.OnDisable",
        "a.OnDestroy"}},
      {"fixed steps run before the frame's update",
       [](Engine& e, Journal&) {
         // The flag is static and must be put back, or later cases would record fixed steps too.
         Probe::noteFixedSteps = true;
         GameObject::Create("a")->AddComponent<Probe>();
         e.Frame(0.05f);  // two fixed steps of 0.02
         Probe::noteFixedSteps = false;
       },
       {"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.FixedUpdate", "a.Update"}},
      {"a component destroyed alone leaves its object",
       [](Engine& e, Journal& j) {
         auto* o = GameObject::Create("a");
         auto* p = o->AddComponent<Probe>();
         // Only the component goes. The object stays alive and its component list drops from one
         // to none.
         Destroy(p);
         e.Frame(0.01f);
         j.push_back("components=" + std::to_string(o->Components().size()) +
                     " alive=" + (o->IsAlive() ? "yes" : "no"));
       },
       {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy", "components=0 alive=yes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case keeps objects from leaking into the next. Clearing the journal at
    // the start of a turn also drops whatever the previous engine wrote while it was destroyed.
    Engine fresh;
    journal.clear();
    c.run(fresh, journal);
    EXPECT_EQ(journal, c.expected);
  }
}

struct EvPing {};

// Subscribed while enabled, as game components are.
class Listener : public Component {
 public:
  // Must point to a vector before the first broadcast, because the handlers use it without a null
  // test.
  static inline Journal* journal = nullptr;
  // Runs inside the first handler, which lets a test change the world in the middle of a dispatch.
  std::function<void()> onPing;

  void OnPing(const EvPing&) {
    journal->push_back(GetGameObject().Name());
    if (onPing) onPing();
  }
  void OnPingAgain(const EvPing&) { journal->push_back(GetGameObject().Name() + "+"); }

 protected:
  void OnEnable() override {
    // Handlers are called in the order they subscribed, so "a" comes before "a+" in the journal.
    EventManager::Subscribe<&Listener::OnPing>(this);
    EventManager::Subscribe<&Listener::OnPingAgain>(this);
  }
  void OnDisable() override {
    // Each Subscribe needs its Unsubscribe here; otherwise the manager would keep calling a
    // component that is gone.
    EventManager::Unsubscribe<&Listener::OnPing>(this);
    EventManager::Unsubscribe<&Listener::OnPingAgain>(this);
  }
};

TEST_F(LifeCycleTest, AnObjectDestroyedDuringADispatchMissesItsLaterHandlers) {
  Listener::journal = &journal;
  auto* a = GameObject::Create("a")->AddComponent<Listener>();
  auto* b = GameObject::Create("b");
  b->AddComponent<Listener>();
  GameObject::Create("c")->AddComponent<Listener>();
  // The six handlers stand in the order a, a+, b, b+, c, c+. When a's first one destroys b, b is
  // still subscribed, so the dispatch itself has to pass over it.
  a->onPing = [b] { Destroy(b); };

  EventManager::Broadcast(EvPing{});
  // a's second handler still runs: only the destroyed object is skipped.
  EXPECT_EQ(journal, (Journal{"a", "a+", "c", "c+"}));

  journal.clear();
  // The hook holds a plain pointer to b, which the coming frame removes, so it must not run in the
  // second broadcast.
  a->onPing = nullptr;
  engine.Frame(0.01f);  // b is gone and has unsubscribed
  EventManager::Broadcast(EvPing{});
  EXPECT_EQ(journal, (Journal{"a", "a+", "c", "c+"}));
  EXPECT_EQ(GameObject::Find("b"), nullptr);
}

// Adds a probe to another object from its own Update.
class Spawner : public Component {
 protected:
  void Update() override {
    // Without this guard every frame would create another "late" object.
    if (done_) return;
    done_ = true;
    GameObject::Create("late")->AddComponent<Probe>();
  }

 private:
  bool done_ = false;
};

TEST_F(LifeCycleTest, AComponentAddedDuringUpdateStartsBeforeItsFirstUpdateNextFrame) {
  GameObject::Create("s")->AddComponent<Spawner>();
  // The new probe wakes inside this frame, but its Start and Update wait for the next one.
  engine.Frame(0.01f);
  EXPECT_EQ(journal, (Journal{"late.Awake", "late.OnEnable"}));
  journal.clear();
  engine.Frame(0.01f);
  EXPECT_EQ(journal, (Journal{"late.Start", "late.Update"}));
}

TEST_F(LifeCycleTest, RoutinesStepEveryFrameUntilDoneOrTheirObjectIsDeactivated) {
  auto* o = GameObject::Create("r");
  auto* p = o->AddComponent<Probe>();
  int steps = 0;
  // Returning true asks for another step in the next frame; false ends the routine.
  RoutineHandle forever = p->StartRoutine([&] {
    ++steps;
    return true;
  });
  int counted = 0;
  // Counts 1 at the start, then 2 and 3 in two frames. At 3 it returns false, so the third frame
  // adds nothing.
  p->StartRoutine([&] { return ++counted < 3; });
  EXPECT_EQ(steps, 1);  // the first step runs at once
  engine.Frame(0.01f);
  engine.Frame(0.01f);
  engine.Frame(0.01f);
  // One step at the start plus three frames make four.
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(counted, 3);

  // Deactivation ends routines for good: reactivating the object does not resume them, so steps
  // stays at 4.
  o->SetActive(false);
  o->SetActive(true);
  engine.Frame(0.01f);
  EXPECT_EQ(steps, 4);
  EXPECT_FALSE(forever.Running());

  // Starting on an inactive object is refused; stopping a handle whose owner is gone is safe.
  LogCapture log;
  o->SetActive(false);
  EXPECT_FALSE(p->StartRoutine([] { return true; }).Running());
  EXPECT_TRUE(log.Contains("inactive"));
  Destroy(o);
  engine.Frame(0.01f);
  forever.Stop();
}

TEST_F(LifeCycleTest, FindsComponentsUpAndDownTheTreeAndAcrossScenes) {
  auto* root = GameObject::Create("root");
  auto* mid = GameObject::Create("mid", &root->GetTransform());
  auto* leaf = GameObject::Create("leaf", &mid->GetTransform());
  auto* hidden = GameObject::Create("hidden", &root->GetTransform());
  hidden->SetActive(false);
  auto* top = root->AddComponent<Probe>();
  auto* deep = leaf->AddComponent<Probe>();
  auto* off = hidden->AddComponent<Probe>();

  // The search begins at the object itself, so leaf finds its own probe, while mid has none and
  // goes on to root.
  EXPECT_EQ(leaf->GetComponentInParent<Probe>(), deep);
  EXPECT_EQ(mid->GetComponentInParent<Probe>(), top);
  EXPECT_EQ(mid->GetComponentInChildren<Probe>(), deep);
  // Parents come before their children, and inactive objects are left out unless true is passed.
  EXPECT_EQ(root->GetComponentsInChildren<Probe>(), (std::vector<Probe*>{top, deep}));
  EXPECT_EQ(root->GetComponentsInChildren<Probe>(true), (std::vector<Probe*>{top, deep, off}));
  EXPECT_EQ(FindObjectsOfType<Probe>(), (std::vector<Probe*>{top, deep}));
  EXPECT_EQ(FindObjectOfType<Probe>(), top);
  EXPECT_EQ(GameObject::Find("root/mid/leaf"), leaf);
  EXPECT_EQ(GameObject::Find("root/hidden"), nullptr);
  // From leaf, ".." leads to mid and then to root, whose child is hidden. Unlike GameObject::Find,
  // a search from a transform also reaches inactive objects.
  EXPECT_EQ(leaf->GetTransform().Find("../../hidden"), &hidden->GetTransform());
}

}  // namespace
}  // namespace tc::platform
