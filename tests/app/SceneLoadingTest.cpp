/*
 * Checks how the scene loading commands report progress, wait for the SDK gate and clean up when
 * their flow is abandoned. Commands go into an Executor and time advances only through Frames, so
 * each step can be predicted. The loading view passes its progress on to `reported`, and a marker
 * queued behind the command under test shows when the executor has moved on. Event subscriptions
 * outlive a single test object, so SetUp and TearDown both clear them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/CmdLoadSceneOperation.h"
#include "app/LoadingView.h"
#include "app/NimbrelSdkEvents.h"
#include "app/SimpleSceneLoader.h"
#include "events/EventManager.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/Executor.h"

namespace tc {
namespace {

using platform::Engine;
using platform::GameObject;
using platform::LoadSceneMode;
using platform::LogCapture;
using platform::ManualOperation;
using platform::SceneManager;

// An engine operation driven by the test.
class CmdManual : public CmdAsynOperationBase {
 public:
  // `start` and `end` bound the part of the bar this command reports in.
  CmdManual(LoadingView& view, float start, float end, std::shared_ptr<ManualOperation> op)
      : CmdAsynOperationBase(view, start, end), op_(std::move(op)) {}

 protected:
  // The test keeps its own pointer to the same operation, so SetProgress and Finish there steer
  // this command directly.
  std::shared_ptr<platform::AsyncOperation> CreateOperation() override { return op_; }

 private:
  std::shared_ptr<ManualOperation> op_;
};

// The using declaration makes ReadyToComplete public here, so a test can ask it without running
// the command.
class GateProbe : public CmdLoadSceneOperation {
 public:
  using CmdLoadSceneOperation::CmdLoadSceneOperation;
  using CmdLoadSceneOperation::ReadyToComplete;
};

// Answers the publishing SDK's start-up gate.
struct Gate {
  bool open = false;
  // The answer is written into the request itself, which the asker reads once its broadcast
  // returns. If nobody subscribes, the request keeps its default.
  void OnAsk(SyncNimbrelSdkInitilized& request) { request.initialized = open; }
};

// Stands in for the progress bar bound to the loading view in data.
class ProgressBar : public platform::Component {
 public:
  // Keeps the values in order of arrival, so a test can check the first one and the range of them
  // all.
  std::vector<float> values;
  void SetValue(float v) { values.push_back(v); }
};

class SceneLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    // Scene data names components by text, so the types must be registered before a scene is
    // loaded. SetValue is registered by name too, because the binding in the Boot scene refers to
    // it that way.
    RegisterAppComponents();
    platform::ComponentRegistry::Instance()
        .Register<ProgressBar>("ProgressBar")
        .Method<&ProgressBar::SetValue>("SetValue");
    // The scene text is handed to the engine directly, so no file is needed. Its
    // ActiveSceneController is what a later test relies on to see Level become the active scene.
    engine.PutData("scenes/Level.json", R"({"objects": [{"name": "Field",
        "components": [{"type": "ActiveSceneController"}]}]})");
    view = GameObject::Create("Loading")->AddComponent<LoadingView>();
    view->onProgressChanged.AddListener([this](const float& v) { reported.push_back(v); });
  }
  void TearDown() override { EventManager::CleanUp(); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(0.1f);
  }
  // A flag the executor sets when it reaches the command after the one under test.
  void AddMarker() {
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { reachedNext = true; }));
  }
  bool LevelLoaded() const { return SceneManager::GetSceneByName("Level").IsLoaded(); }

  // Members are destroyed in reverse order, so the executor and its remaining commands go while
  // the engine still exists.
  Engine engine;
  Executor executor{"test"};
  LoadingView* view = nullptr;
  std::vector<float> reported;
  bool reachedNext = false;
  LogCapture log;
};

void ExpectReports(const std::vector<float>& actual, const std::vector<float>& expected) {
  // Must be fatal: the loop indexes both vectors by the expected size.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6f) << i;
}

TEST_F(SceneLoadingTest, ProgressCreepsWhileTheEngineIsStuckAndFollowsItWhenItRunsAhead) {
  auto op = std::make_shared<ManualOperation>();
  executor.AddCommand(std::make_unique<CmdManual>(*view, 0.3f, 1.f, op));
  AddMarker();
  ExpectReports(reported, {0.3f, 0.3f});  // the start, then the first step in the same call
  Frames(3);
  // Each stuck frame adds 0.5% of the command's span: (1 - 0.3) * 0.005 = 0.0035.
  ExpectReports(reported, {0.3f, 0.3f, 0.3035f, 0.307f, 0.3105f});

  op->SetProgress(0.6f);
  Frames(1);
  // The engine's 0.6 maps into the span as 0.3 + 0.7 * 0.6 = 0.72, well ahead of the creeping
  // value.
  EXPECT_NEAR(reported.back(), 0.72f, 1e-6f);
  op->SetProgress(0.5f);  // the engine falling behind never pulls the bar back
  Frames(1);
  // 0.5 would map to 0.65, below the 0.72 already shown, so the bar creeps on instead: 0.72 +
  // 0.0035.
  EXPECT_NEAR(reported.back(), 0.7235f, 1e-6f);

  const size_t before = reported.size();
  op->Finish();
  // Finishing the operation does not notify the command, which sees it only in the next frame.
  EXPECT_FALSE(reachedNext);
  Frames(1);
  EXPECT_TRUE(reachedNext);
  Frames(3);
  EXPECT_EQ(reported.size(), before);  // nothing after completion; the bar may stay short
}

TEST_F(SceneLoadingTest, AnOperationAlreadyDoneCompletesInsideExecute) {
  auto op = std::make_shared<ManualOperation>();
  op->Finish();
  executor.AddCommand(std::make_unique<CmdManual>(*view, 0.2f, 0.4f, op));
  AddMarker();
  // No frame has run yet: the marker was reached within AddCommand. Only the start was reported,
  // never the 0.4 of the end.
  EXPECT_TRUE(reachedNext);
  ExpectReports(reported, {0.2f});
}

TEST_F(SceneLoadingTest, TheLoadingViewRaisesTheLabelledBarOnlyWithALabel) {
  std::vector<bool> shown;
  std::vector<std::string> labels, percents;
  view->showCustomLoadingText.AddListener([&](const bool& v) { shown.push_back(v); });
  view->updateCustomProgressText.AddListener([&](const std::string& t) { labels.push_back(t); });
  view->onCustomOperationProgressChanged.AddListener([&](const std::vector<FormatArg>& args) {
    ASSERT_EQ(args.size(), 1u);
    percents.push_back(args[0].AsString());
  });
  // Without a label the third value, 0.9, goes nowhere; the plain bar still gets its 0.4.
  view->OnProgressChanged(0.4f, "", 0.9f);
  EXPECT_EQ(shown, std::vector<bool>{false});
  EXPECT_TRUE(labels.empty());
  EXPECT_TRUE(percents.empty());

  view->OnProgressChanged(0.5f, "Downloading chapter", 0.5f);
  ExpectReports(reported, {0.4f, 0.5f});
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
  EXPECT_EQ(labels, std::vector<std::string>{"Downloading chapter"});
  ASSERT_EQ(percents.size(), 1u);
  // The percentage comes from the third argument, not the overall progress. What stands between
  // the number and the sign is left open.
  EXPECT_TRUE(percents[0].starts_with("50.00")) << percents[0];
  EXPECT_NE(percents[0].find('%'), std::string::npos);
}

TEST_F(SceneLoadingTest, ActivationWaitsForTheSdkGate) {
  Gate gate;
  EventManager::Subscribe<&Gate::OnAsk>(&gate);
  auto cmd = std::make_unique<GateProbe>("Level", LoadSceneMode::Additive, *view, 0.f, 1.f, true);
  // Taken before the command moves into the executor, which owns it from then on.
  GateProbe* probe = cmd.get();
  EXPECT_FALSE(probe->ReadyToComplete());              // no operation yet
  EventManager::Broadcast(EvNimbrelSdkInitialized{});  // before the load: changes nothing
  executor.AddCommand(std::move(cmd));
  AddMarker();
  Frames(10);
  EXPECT_FALSE(LevelLoaded());
  EXPECT_FALSE(reachedNext);
  // The span is 0 to 1, so the bar shows the operation's own progress. The factor 0.99 lowers the
  // bound to 0.891 to allow for rounding.
  EXPECT_GT(reported.back(), 0.9f * 0.99f);  // loaded to 0.9 and creeping on

  EventManager::Broadcast(EvNimbrelSdkInitialized{});  // the gate still answers closed
  Frames(3);
  EXPECT_FALSE(LevelLoaded());

  gate.open = true;
  EventManager::Broadcast(EvNimbrelSdkInitialized{});
  Frames(1);
  EXPECT_TRUE(LevelLoaded());
  EXPECT_TRUE(reachedNext);
  EXPECT_TRUE(log.Contains("CmdLoadSceneOperation. Create operation Level Additive"));
  // The gate is a local, so its subscription ends before it does.
  EventManager::Unsubscribe<&Gate::OnAsk>(&gate);
}

TEST_F(SceneLoadingTest, TheGateIsOnlyAskedWhenTheCommandWaitsForIt) {
  struct Case {
    const char* name;
    bool wait;
    // Whether anyone subscribes to the gate's question. Without an answer `open` has no effect,
    // and a waiting command stays held.
    bool answered;
    bool open;
    bool loads;
  };
  const Case cases[] = {
      {"no wait", false, false, false, true},
      {"wait, gate already open", true, true, true, true},
      {"wait, gate closed", true, true, false, false},
      {"wait, nobody answers", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each row, so that a Level loaded by an earlier row cannot count for this
    // one.
    Engine fresh;
    EventManager::CleanUp();
    fresh.PutData("scenes/Level.json", R"({"objects": []})");
    auto* v = GameObject::Create("Loading")->AddComponent<LoadingView>();
    Gate gate{c.open};
    if (c.answered) EventManager::Subscribe<&Gate::OnAsk>(&gate);
    Executor ex("case");
    ex.AddCommand(std::make_unique<CmdLoadSceneOperation>("Level", LoadSceneMode::Additive, *v, 0.f,
                                                          1.f, c.wait));
    for (int i = 0; i < 8; ++i) fresh.Frame(0.1f);
    EXPECT_EQ(SceneManager::GetSceneByName("Level").IsLoaded(), c.loads);
    // Drops the subscription while this row's gate still exists.
    EventManager::CleanUp();
  }
}

TEST_F(SceneLoadingTest, DisposingStopsTheReportsAndCallsOffTheLoad) {
  // The first round abandons a load in progress. The second one waits for a gate that nobody
  // answers, so its scene is held back when the flow is cleared.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "activation held" : "loading");
    // Reports pile up over both rounds, and the count below has to belong to this one.
    reported.clear();
    executor.AddCommand(std::make_unique<CmdLoadSceneOperation>("Level", LoadSceneMode::Additive,
                                                                *view, 0.f, 1.f, held));
    Frames(2);
    const size_t before = reported.size();
    // Shows that reporting was under way; otherwise an unchanged count after the clear would prove
    // nothing.
    EXPECT_GT(before, 2u);
    executor.ClearCommands();  // a restart abandons the flow
    Frames(10);
    EXPECT_EQ(reported.size(), before);
    EXPECT_FALSE(LevelLoaded());
    EXPECT_TRUE(log.Contains("CmdLoadSceneOperation. Load of Level called off"));
  }
}

TEST_F(SceneLoadingTest, ASceneArrivingInTheFrameItsFlowIsAbandonedIsUnloaded) {
  SceneManager::SetOperationFrames(2, 1);
  executor.AddCommand(
      std::make_unique<CmdLoadSceneOperation>("Level", LoadSceneMode::Additive, *view, 0.f, 1.f));
  AddMarker();
  // The scene arrives at the start of a frame; the flow is cleared before the command looks.
  bool cleared = false;
  engine.AddHook(platform::LoopHook::Update, [&] {
    if (!cleared && LevelLoaded()) {
      cleared = true;
      executor.ClearCommands();
    }
  });
  Frames(6);
  // True only if Level was seen loaded, so the next check means that it was unloaded again and not
  // that it never arrived.
  EXPECT_TRUE(cleared);
  EXPECT_FALSE(LevelLoaded());
  EXPECT_FALSE(reachedNext);
  EXPECT_TRUE(log.Contains("CmdLoadSceneOperation. Unloading Level: its flow is gone"));
}

TEST_F(SceneLoadingTest, UnloadAndAssetCommandsCompleteWithTheirOperations) {
  ASSERT_TRUE(SceneManager::LoadScene("Level", LoadSceneMode::Additive));
  executor.AddCommand(std::make_unique<CmdUnloadSceneOperation>("Level", *view, 0.5f, 0.8f));
  executor.AddCommand(std::make_unique<CmdUnloadUnusedAssets>(*view, 0.8f, 1.f));
  AddMarker();
  Frames(5);
  EXPECT_TRUE(reachedNext);
  EXPECT_FALSE(LevelLoaded());
  EXPECT_TRUE(log.Contains("CmdUnloadSceneOperation. Create operation Level"));
  // The first report is the start of the unload command, as the two commands share the bar from
  // 0.5 to 0.8 and from 0.8 to 1.
  EXPECT_NEAR(reported.front(), 0.5f, 1e-6f);

  // A scene that is not loaded gives no operation: said so, and the flow goes on.
  reachedNext = false;
  executor.AddCommand(std::make_unique<CmdUnloadSceneOperation>("Level", *view, 0.f, 1.f));
  AddMarker();
  // Reached without a frame, since a command with no operation to wait for completes as soon as it
  // is executed.
  EXPECT_TRUE(reachedNext);
  EXPECT_TRUE(log.Contains("the engine started no operation"));
}

TEST_F(SceneLoadingTest, ASimpleSceneLoaderLoadsOnceAndReportsToItsView) {
  // The binding is resolved from the object that holds it, so "../Bar" is the sibling of Screen.
  // Each progress change then calls SetValue on that bar.
  engine.PutData("scenes/Boot.json", R"({"objects": [
    {"name": "Bar", "components": [{"type": "ProgressBar"}]},
    {"name": "Screen", "components": [
      {"type": "LoadingView", "settings": {"onProgressChanged": [
          {"target": "../Bar", "component": "ProgressBar", "method": "SetValue"}]}},
      {"type": "SimpleSceneLoader", "settings": {"loadOnStart": true, "sceneName": "Level",
          "mode": "Additive", "progressStart": 0.2, "progressEnd": 0.6}}]}]})");
  ASSERT_TRUE(SceneManager::LoadScene("Boot", LoadSceneMode::Single));
  auto* bar = GameObject::Find("Bar")->GetComponent<ProgressBar>();
  auto* loader = GameObject::Find("Screen")->GetComponent<SimpleSceneLoader>();
  // Loading the scene creates the component but does not run its Start; the first frame does.
  EXPECT_FALSE(loader->LoadingStarted());
  Frames(1);  // Start: shows its start, then loads
  EXPECT_TRUE(loader->LoadingStarted());
  ASSERT_GE(bar->values.size(), 2u);
  EXPECT_NEAR(bar->values[0], 0.2f, 1e-6f);
  Frames(8);
  EXPECT_TRUE(LevelLoaded());
  EXPECT_EQ(SceneManager::GetActiveScene().Name(), "Level");  // its ActiveSceneController
  for (float v : bar->values) {
    EXPECT_GE(v, 0.2f);
    EXPECT_LE(v, 0.6f);
  }

  // A second call is ignored: the count stays at two, Boot and Level, where another additive load
  // would make it three.
  loader->StartLoading();
  Frames(8);
  EXPECT_EQ(SceneManager::SceneCount(), 2);
}

TEST_F(SceneLoadingTest, ASimpleSceneLoaderWithoutAViewSaysSo) {
  // The flag is set before the first frame, so Start already sees it and tries to load.
  GameObject::Create("Bare")->AddComponent<SimpleSceneLoader>()->loadOnStart = true;
  Frames(1);
  EXPECT_TRUE(log.Contains("SimpleSceneLoader on \"Bare\": no LoadingView on the same object"));
}

}  // namespace
}  // namespace tc
