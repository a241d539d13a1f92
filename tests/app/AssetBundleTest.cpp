/*
 * Drives the two bundle-loading commands from a queued command to objects standing in the scene,
 * once over HTTP and once from files shipped with the game. A test sets the answers of a loopback
 * server or puts data into the engine, queues the command with a follow-up action behind it, then
 * runs frames by hand and checks scene objects, server hits, cached versions, raised error codes
 * and log lines. The cache and HTTP client under test are installed as the process-wide current
 * ones, so the fixtures must put the previous ones back. The last fixture repeats the download
 * through the booted application.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/CmdLoadAssetBundleFromStreamingAssets.h"
#include "app/CmdLoadSceneFromAssetBundleOperation.h"
#include "app/LoadingView.h"
#include "app/ShellWorld.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Scene.h"
#include "platform/http/BundleCache.h"
#include "platform/http/HttpClient.h"
#include "platform/http/LoopbackServer.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/Executor.h"
#include "ui/ErrorCode.h"

namespace tc {
namespace {

using namespace std::chrono_literals;
using platform::BundleCache;
using platform::BundleHash;
using testing::LoopbackServer;

// The object names are the probes: FromBundle exists only once the first scene has loaded,
// NotLoaded only once the second has. Tests compute hashes from these exact bytes, so the text can
// be edited without updating a stored hash.
constexpr const char* kBundle =
    R"({"scenes": [{"name": "RUV_Levels_1", "objects": [{"name": "FromBundle"}]},
                   {"name": "RUV_Second", "objects": [{"name": "NotLoaded"}]}]})";

// Puts the hash on the sixth line, after the colon, which is where HashFromManifest reads it. The
// lines end in CRLF, so the parser also has to cope with the carriage return that follows the
// hash.
std::string Manifest(const std::string& hash) {
  return "ManifestFileVersion: 0\r\nCRC: 2280148170\r\nHashes:\r\n  AssetFileHash:\r\n"
         "    serializedVersion: 2\r\n    Hash: " +
         hash + "\r\n";
}

// The process id and test name keep parallel runs and neighbouring tests out of each other's
// folders. Call it only while a test is running, because gtest has no current test info outside
// one; the fixtures' member initialisers meet that condition.
std::filesystem::path TempRoot(const char* what) {
  return std::filesystem::temp_directory_path() /
         ("tc-" + std::string(what) + "-" + std::to_string(::getpid()) + "-" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Pumps the network between frames, waiting for the loopback server where a request is out.
void NetworkFrame(platform::HttpClient& http, platform::Engine& engine, float dt) {
  // Frame time is simulated but the server answers in real time. Without this wait of up to two
  // seconds, a loop of a few hundred frames could run out before the answer arrives.
  if (http.InFlight() > 0) http.WaitForAnswer(2s);
  http.Pump();
  engine.Frame(dt);
}

// Keeps the collaborators of one load together and records what listeners would see: error codes,
// the label text and whether the label was ever shown.
class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    RegisterAppComponents();
    std::filesystem::remove_all(root);
    // SetCurrent returns the instance it replaces. TearDown needs it, since the cache and client
    // installed here are members and die with the fixture.
    previousCache_ = BundleCache::SetCurrent(&cache);
    previousHttp_ = platform::HttpClient::SetCurrent(&http);
    // Codes are appended rather than overwritten, so comparing the whole vector with a single code
    // also proves that the error was raised just once.
    EventManager::Subscribe<EvFatalErrorHappened>(
        this, &fatal, [this](const EvFatalErrorHappened& e) { fatal.push_back(e.code); });
    view = platform::GameObject::Create("Loading")->AddComponent<LoadingView>();
    // The flag latches: hiding the label later does not clear it. A test that runs several loads
    // has to reset it between them.
    view->showCustomLoadingText.AddListener([this](const bool& shown) { labelShown |= shown; });
    view->updateCustomProgressText.AddListener([this](const std::string& t) { label = t; });
  }
  void TearDown() override {
    platform::HttpClient::SetCurrent(previousHttp_);
    BundleCache::SetCurrent(previousCache_);
    std::filesystem::remove_all(root);
    EventManager::CleanUp();
  }

  std::string Url() const { return server.Url("/b/ruv_levels_1"); }
  std::string Hash(const std::string& bytes) const { return BundleHash::Of(bytes).ToString(); }
  // The key is this literal followed by the full bundle address. It must stay spelled exactly as
  // the command spells it, because the fallback test writes the key and expects the command to
  // read it.
  std::string Remembered() { return prefs->GetString("BundleHase" + Url()); }

  // Runs the command until it completes or fails, then a few frames more.
  void Run(const std::string& url, const std::string& bundleName = "ruv_levels_1") {
    // 0.55 and 1 bound the part of the progress bar this load may fill, and "Levels" is the label
    // text shown during a download.
    executor.AddCommand(std::make_unique<CmdLoadSceneFromAssetBundleOperation>(
        "RUV_Levels_1", bundleName, url, *view, 0.55f, 1.f, "Levels"));
    // Queued behind the load, so it runs only if the load completes. After a failure `completed`
    // stays false.
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { completed = true; }));
    // Gives up after 200 frames, 20 simulated seconds, so a stuck load fails the test instead of
    // hanging it. Both flags must be reset before a second Run, or this loop ends at once.
    for (int i = 0; i < 200 && !completed && fatal.empty(); ++i) NetworkFrame(http, engine, 0.1f);
    // Leaves time for late effects, such as a second error or scene objects that appear after
    // completion.
    for (int i = 0; i < 10; ++i) NetworkFrame(http, engine, 0.1f);
  }
  bool SceneFromBundle() const { return platform::GameObject::Find("FromBundle") != nullptr; }

  // Must be declared before `cache`, which is constructed from it; members are initialised in
  // order of declaration.
  std::filesystem::path root = TempRoot("bundles");
  BundleCache cache{root};
  LoopbackServer server;
  platform::HttpClient http;
  platform::Engine engine;
  platform::ScopedMemoryPreferences prefs;
  Executor executor{"test"};
  LoadingView* view = nullptr;
  std::vector<ErrorCode> fatal;
  bool completed = false;
  bool labelShown = false;
  std::string label;
  platform::LogCapture log;

 private:
  BundleCache* previousCache_ = nullptr;
  platform::HttpClient* previousHttp_ = nullptr;
};

TEST_F(AssetBundleTest, TheCachedVersionServesAndTheOthersArePruned) {
  const BundleHash current = BundleHash::Of(kBundle);
  const BundleHash old = BundleHash::Of("an older bundle");
  // Two versions lie under one bundle name, told apart by hash. The manifest names just the first,
  // so the second is the one that has to be pruned.
  ASSERT_TRUE(cache.Store("ruv_levels_1", current, kBundle));
  ASSERT_TRUE(cache.Store("ruv_levels_1", old, "an older bundle"));
  server.Set("/b/ruv_levels_1.manifest", {200, Manifest(current.ToString())});

  Run(Url());
  EXPECT_TRUE(completed);
  EXPECT_TRUE(fatal.empty());
  EXPECT_TRUE(SceneFromBundle());
  EXPECT_EQ(platform::GameObject::Find("NotLoaded"), nullptr);  // the first scene only
  EXPECT_EQ(server.HitsOf("/b/ruv_levels_1"), 0);
  // An assertion, because the next line reads the first hit. HitsOf counts by path without the
  // query, while Hits keeps the query, which is how the added r parameter can be seen.
  ASSERT_EQ(server.HitsOf("/b/ruv_levels_1.manifest"), 1);
  EXPECT_NE(server.Hits().front().find(".manifest?r="), std::string::npos);
  EXPECT_EQ(cache.CachedVersions("ruv_levels_1"), std::vector<BundleHash>{current});
  // The hash that was used is stored under the bundle's address, ready for a later run whose
  // manifest request fails.
  EXPECT_EQ(Remembered(), current.ToString());
  EXPECT_FALSE(labelShown);
  EXPECT_TRUE(log.Contains("CmdLoadAssetBundleOperation: Version has been cached ruv_levels_1"));
  EXPECT_TRUE(log.Contains("Clear cache for bundle ruv_levels_1 hash " + old.ToString()));
}

TEST_F(AssetBundleTest, ANewVersionIsDownloadedCheckedAndKept) {
  server.Set("/b/ruv_levels_1.manifest", {200, Manifest(Hash(kBundle))});
  server.Set("/b/ruv_levels_1", {200, kBundle});
  std::vector<float> progress;
  view->onProgressChanged.AddListener([&](const float& v) { progress.push_back(v); });
  Run(Url());
  EXPECT_TRUE(completed);
  EXPECT_TRUE(SceneFromBundle());
  // The download fills the first half of 0.55 to 1; the scene load shows the end.
  ASSERT_FALSE(progress.empty());
  // Splits the reports at the first exact 1. Everything before it belongs to the download and must
  // stay at or below 0.55 + (1 - 0.55) / 2 = 0.775; the small allowance absorbs float rounding.
  const auto end = std::find(progress.begin(), progress.end(), 1.f);
  ASSERT_NE(end, progress.end());
  for (auto it = progress.begin(); it != end; ++it) {
    EXPECT_GE(*it, 0.55f);
    EXPECT_LE(*it, 0.775f + 1e-6f);
  }
  EXPECT_TRUE(labelShown);
  EXPECT_EQ(label, "Levels");
  EXPECT_TRUE(cache.IsVersionCached("ruv_levels_1", BundleHash::Of(kBundle)));
  EXPECT_NE(std::find(server.Hits().begin(), server.Hits().end(), "/b/ruv_levels_1"),
            server.Hits().end());  // through the cache: the address unchanged
}

TEST_F(AssetBundleTest, NothingIsAskedUntilTheCacheCanBeUsed) {
  // A file where the cache's folder belongs: the cache cannot be made until it goes.
  std::filesystem::create_directories(root.parent_path());
  { std::ofstream(root.string()) << "in the way"; }
  server.Set("/b/ruv_levels_1.manifest", {200, Manifest(Hash(kBundle))});
  server.Set("/b/ruv_levels_1", {200, kBundle});
  // Queued by hand instead of through Run, because the test has to look at the halted state
  // between two stretches of frames.
  executor.AddCommand(std::make_unique<CmdLoadSceneFromAssetBundleOperation>(
      "RUV_Levels_1", "ruv_levels_1", Url(), *view, 0.55f, 1.f, "Levels"));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { completed = true; }));
  // Twenty frames without a single request show that the command holds back even the manifest
  // until the cache is ready, and that waiting is not treated as an error.
  for (int i = 0; i < 20; ++i) NetworkFrame(http, engine, 0.1f);
  EXPECT_TRUE(server.Hits().empty()) << "waiting for the cache";
  EXPECT_FALSE(completed);
  EXPECT_TRUE(fatal.empty());
  EXPECT_TRUE(log.Contains("CmdLoadAssetBundleOperation: waiting for the bundle cache at"));

  // With the obstacle gone, the command already in the queue carries on by itself; nothing is
  // queued again.
  std::filesystem::remove(root);
  for (int i = 0; i < 200 && !completed && fatal.empty(); ++i) NetworkFrame(http, engine, 0.1f);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(SceneFromBundle());
  EXPECT_TRUE(cache.IsVersionCached("ruv_levels_1", BundleHash::Of(kBundle)));
}

TEST_F(AssetBundleTest, AFailedManifestFallsBackToTheRememberedHash) {
  const BundleHash current = BundleHash::Of(kBundle);
  const BundleHash old = BundleHash::Of("an older bundle");
  cache.Store("ruv_levels_1", current, kBundle);
  // Stored after the current version on purpose: a command that picked the newest entry instead of
  // the remembered hash would open these bytes and find no scene.
  cache.Store("ruv_levels_1", old, "an older bundle");
  prefs->SetString("BundleHase" + Url(), current.ToString());
  server.Set("/b/ruv_levels_1.manifest", {500, "down"});

  Run(Url());
  EXPECT_TRUE(completed);
  EXPECT_TRUE(SceneFromBundle());
  // The remembered version is already cached, so a server that fails on the manifest does not stop
  // the scene from loading.
  EXPECT_EQ(server.HitsOf("/b/ruv_levels_1"), 0);
  EXPECT_EQ(cache.CachedVersions("ruv_levels_1").size(), 2u);  // nothing pruned on this road
  EXPECT_TRUE(log.Contains(
      "CmdLoadAssetBundleOperation. Network error during manifest dowloading for ruv_levels_1"));
  EXPECT_TRUE(log.Contains("Get last used hash " + current.ToString() + " for bundle ruv_levels_1"));
}

TEST_F(AssetBundleTest, WithoutAnyValidHashTheBundleIsFetchedUncached) {
  struct Case {
    const char* name;
    std::string manifest;
    const char* logged;
  };
  // Three ways to end up without a usable hash: the manifest request fails and no hash is
  // remembered, the manifest carries an invalid one, or it has two lines and therefore no sixth to
  // read.
  const Case cases[] = {
      {"no manifest", "", "Get last used hash  for bundle ruv_levels_1"},
      {"all zero", Manifest(std::string(32, '0')),
       "CmdLoadAssetBundleOperation: Invalid hash:00000000000000000000000000000000"},
      {"short manifest", "ManifestFileVersion: 0\nCRC: 1\n",
       "CmdLoadAssetBundleOperation: Invalid hash:00000000000000000000000000000000"},
  };
  server.Set("/b/ruv_levels_1", {200, kBundle});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/b/ruv_levels_1.manifest", {c.manifest.empty() ? 404 : 200, c.manifest});
    // `labelShown` latches and a `completed` left true would stop Run's loop before its first
    // frame, so both start afresh for each case.
    completed = labelShown = false;
    const size_t before = server.Hits().size();
    Run(Url());
    EXPECT_TRUE(completed);
    EXPECT_TRUE(labelShown);
    EXPECT_TRUE(log.Contains(c.logged));
    const std::vector<std::string> hits = server.Hits();
    // One manifest request and one bundle request per case. The assertion also guarantees that the
    // last hit is the bundle's.
    ASSERT_EQ(hits.size(), before + 2);
    // rfind with position 0 is a prefix test. An uncached download carries the r parameter, unlike
    // a download through the cache, which keeps the plain address.
    EXPECT_EQ(hits.back().rfind("/b/ruv_levels_1?r=", 0), 0u) << hits.back();
    EXPECT_TRUE(cache.CachedVersions("ruv_levels_1").empty());
    EXPECT_EQ(Remembered(), "");
    // Unloading is asynchronous, so frames follow it before the next case loads the same scene
    // again.
    platform::SceneManager::UnloadSceneAsync("RUV_Levels_1");
    engine.Frame(0.1f);
    engine.Frame(0.1f);
  }
}

TEST_F(AssetBundleTest, FailuresRaiseTheirCodeOnceAndNeverComplete) {
  struct Case {
    const char* name;
    std::string url;
    std::string bundleName;
    LoopbackServer::Answer manifest;
    LoopbackServer::Answer bundle;
    ErrorCode code;
    std::string logged;
  };
  // A well-formed bundle with the expected scene name, so the hash check is the one thing that can
  // reject it. The object name shows whether it got through.
  const std::string tampered = R"({"scenes": [{"name": "RUV_Levels_1", "objects": [{"name": "Evil"}]}]})";
  // Each row fails at a later or earlier stage. The "{}" row's manifest carries the hash of "{}",
  // so it passes the hash check and fails on the missing scene. The last two rows need no server
  // answers, because creating the request already fails.
  const Case cases[] = {
      {"download error", Url(), "ruv_levels_1", {404, ""}, {500, "boom"},
       ErrorCode::AssetBundleNetworkError, "CmdLoadAssetBundleOperation:  Error occured HTTP/500"},
      {"tampered download", Url(), "ruv_levels_1", {200, Manifest(Hash(kBundle))}, {200, tampered},
       ErrorCode::AssetBundleNetworkError, "does not match its hash"},
      {"not a scene bundle", Url(), "ruv_levels_1", {200, Manifest(Hash("{}"))}, {200, "{}"},
       ErrorCode::BundleIsNotStreamedScene,
       "CmdLoadAssetBundleOperation: Error. Bundle " + Url() + " doesn't contain scene RUV_Levels_1"},
      {"plain http elsewhere", "http://example.com/b/ruv_levels_1", "ruv_levels_1", {}, {},
       ErrorCode::AssetBundleRequestCreateonError, "CmdLoadAssetBundleOperation. Request creation failed"},
      {"name leaving the cache", Url(), "../ruv_levels_1", {}, {},
       ErrorCode::AssetBundleRequestCreateonError, "CmdLoadAssetBundleOperation. Request creation failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.Set("/b/ruv_levels_1.manifest", c.manifest);
    server.Set("/b/ruv_levels_1", c.bundle);
    // Run stops as soon as `fatal` has an entry, so codes left from the previous case would keep
    // this one from running.
    fatal.clear();
    completed = false;
    log.Clear();
    Run(c.url, c.bundleName);
    // Extra frames beyond Run's own, to catch a command that raises its error again or completes
    // after failing.
    for (int i = 0; i < 20; ++i) NetworkFrame(http, engine, 0.1f);
    EXPECT_EQ(fatal, std::vector<ErrorCode>{c.code});
    EXPECT_FALSE(completed);
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    EXPECT_FALSE(SceneFromBundle());
    EXPECT_EQ(platform::GameObject::Find("Evil"), nullptr);
    // Holds for the "{}" row too: bytes that match their hash but lack the scene do not stay in
    // the cache.
    EXPECT_TRUE(cache.CachedVersions("ruv_levels_1").empty());
    // Drops the failed load and the action still waiting behind it; otherwise the next case would
    // queue up behind them.
    executor.ClearCommands();
  }
}

TEST(ManifestTest, TheHashIsTheSecondPieceOfTheSixthLine) {
  struct Case {
    std::string text;
    std::string hash;
  };
  const std::string hex = "0123456789abcdef0123456789abcdef";
  // Covers CRLF and LF endings, a sixth line without a line break, and spaces around the hash. A
  // sixth line without a colon, or fewer than six lines, gives the all-zero hash instead of an
  // error.
  const Case cases[] = {
      {Manifest(hex), hex},
      {"ManifestFileVersion: 0\nCRC: 1\nHashes:\n  AssetFileHash:\n    serializedVersion: 2\n"
       "    Hash: " + hex, hex},
      {"a\nb\nc\nd\ne\n  Hash:   " + hex + "  \nmore: lines", hex},
      {"a\nb\nc\nd\ne\nno colon here", std::string(32, '0')},
      {"a\nb\nc\nd\ne", std::string(32, '0')},
      {"", std::string(32, '0')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CmdLoadSceneFromAssetBundleOperation::HashFromManifest(c.text).ToString(), c.hash)
        << c.text;
  }
}

// Bundles shipped with the game's own files: the same fixture, no network.
class ShippedBundleTest : public AssetBundleTest {
 protected:
  // Returns ownership to the caller, so a test can keep a raw pointer before moving the command
  // into the executor. The load reports progress between 0.2 and 0.6.
  std::unique_ptr<CmdLoadAssetBundleFromStreamingAssets> Command(const std::string& sceneName,
                                                                 const std::string& bundleName) {
    return std::make_unique<CmdLoadAssetBundleFromStreamingAssets>(sceneName, bundleName, *view,
                                                                   0.2f, 0.6f);
  }
  // Only the engine is stepped here; these loads send no requests, so there is nothing to pump.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(0.1f);
  }
};

TEST_F(ShippedBundleTest, TheBundleFillsTheFirstHalfTheSceneTheEndAndThenItCompletes) {
  engine.PutData("bundles/ruv_levels_1", kBundle);
  std::vector<float> progress;
  view->onProgressChanged.AddListener([&](const float& v) { progress.push_back(v); });
  // By name: the second scene of the bundle.
  executor.AddCommand(Command("RUV_Second", "ruv_levels_1"));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { completed = true; }));
  // No frame has run yet: adding a command to an idle executor starts it immediately. The progress
  // listener therefore has to be attached before the command is added.
  ASSERT_EQ(progress, std::vector<float>{0.2f});  // reported at once
  Frames(30);

  EXPECT_TRUE(completed);
  EXPECT_TRUE(fatal.empty());
  EXPECT_NE(platform::GameObject::Find("NotLoaded"), nullptr);
  EXPECT_FALSE(SceneFromBundle());
  // The range is 0.6 - 0.2 = 0.4 and reading gets half of it, in thirds: 0.4 / 3 * 0.5 is about
  // 0.067. The expected reports are 0.2, 0.267 and 0.333, and each later one is 0.6, so the
  // halfway value 0.4 is not reported.
  const float third = 0.4f / 3.f * 0.5f;
  const std::vector<float> reading = {0.2f, 0.2f + third, 0.2f + 2 * third};
  // Demands at least one report after the three reading steps, so the loop below really checks the
  // final 0.6.
  ASSERT_GT(progress.size(), reading.size());
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_NEAR(progress[i], i < reading.size() ? reading[i] : 0.6f, 1e-6f) << i;
  }
  EXPECT_FALSE(labelShown);
  for (const char* line : {"CmdLoadAssetBundleFromStreamingAssets: Load asset from file "
                           "bundles/ruv_levels_1",
                           "CmdLoadAssetBundleFromStreamingAssets: Bundle loading started "
                           "ruv_levels_1",
                           "CmdLoadAssetBundleFromStreamingAssets: Scene loading started "
                           "ruv_levels_1",
                           "CmdLoadAssetBundleFromStreamingAssets: Scene loading completed "
                           "ruv_levels_1"}) {
    EXPECT_TRUE(log.Contains(line)) << line;
  }
}

TEST_F(ShippedBundleTest, FailuresRaiseTheirCodeOnceAndNeverComplete) {
  engine.PutData("bundles/empty", "{}");
  engine.PutData("bundles/broken", "not a bundle");
  engine.PutData("bundles/ruv_levels_1", kBundle);
  // Valid bundle content outside the bundles folder, so the "../config/secret" case can fail only
  // because of its name.
  engine.PutData("config/secret", kBundle);
  struct Case {
    const char* sceneName;
    const char* bundleName;
    ErrorCode code;
    const char* logged;
  };
  // Two codes separate two stages: a name that is refused never starts loading, while a file that
  // is absent, unreadable as a bundle or lacking the scene fails after the start.
  const Case cases[] = {
      {"RUV_Levels_1", "missing", ErrorCode::BundleIsNotStreamedScene,
       "CmdLoadAssetBundleFromStreamingAssets: Asset bundle is not streamed scene or was not "
       "loaded missing"},
      {"RUV_Levels_1", "empty", ErrorCode::BundleIsNotStreamedScene,
       "Asset bundle is not streamed scene or was not loaded empty"},
      {"RUV_Levels_1", "broken", ErrorCode::BundleIsNotStreamedScene,
       "Asset bundle is not streamed scene or was not loaded broken"},
      {"Elsewhere", "ruv_levels_1", ErrorCode::BundleIsNotStreamedScene,
       "CmdLoadAssetBundleFromStreamingAssets: Error during loading Elsewhere scene"},
      // A name never leaves the bundles' folder.
      {"RUV_Levels_1", "../config/secret", ErrorCode::BundleLoadingFromStreamingAssetsWasNotStarted,
       "CmdLoadAssetBundleFromStreamingAssets: Asset bundle was not created ../config/secret"},
      {"RUV_Levels_1", "", ErrorCode::BundleLoadingFromStreamingAssetsWasNotStarted,
       "CmdLoadAssetBundleFromStreamingAssets: Asset bundle was not created "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundleName);
    fatal.clear();
    completed = false;
    log.Clear();
    executor.AddCommand(Command(c.sceneName, c.bundleName));
    executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { completed = true; }));
    Frames(30);
    EXPECT_EQ(fatal, std::vector<ErrorCode>{c.code});
    EXPECT_FALSE(completed);
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    EXPECT_FALSE(SceneFromBundle());
    executor.ClearCommands();
  }
}

TEST_F(ShippedBundleTest, ADisposedLoadRunsToItsEndAndTellsNoOne) {
  engine.PutData("bundles/ruv_levels_1", kBundle);
  auto owned = Command("RUV_Levels_1", "ruv_levels_1");
  // The executor takes ownership on the next line, so this pointer is valid only while the command
  // stays in its queue.
  CmdLoadAssetBundleFromStreamingAssets* command = owned.get();
  executor.AddCommand(std::move(owned));
  executor.AddCommand(std::make_unique<CmdInvokeAction<>>([this] { completed = true; }));
  Frames(1);
  // Disposing in mid-load does not cancel it. The command still reaches Completed and the scene
  // appears, but the executor is not told, so the action behind it never runs.
  command->Dispose();
  Frames(30);
  EXPECT_TRUE(command->Completed());
  EXPECT_FALSE(completed);
  EXPECT_TRUE(SceneFromBundle());

  // Freed by its executor halfway, the load still finishes on its own.
  platform::SceneManager::UnloadSceneAsync("RUV_Levels_1");
  Frames(3);
  // Asserted so that the last check cannot be satisfied by objects left from the first load.
  ASSERT_FALSE(SceneFromBundle());
  // Frees the disposed command; `command` must not be used from here on.
  executor.ClearCommands();
  executor.AddCommand(Command("RUV_Levels_1", "ruv_levels_1"));
  // Four frames bring the load partway, then clearing the queue destroys its command while the
  // work is still going on.
  Frames(4);
  executor.ClearCommands();
  Frames(30);
  EXPECT_TRUE(SceneFromBundle());
  EXPECT_TRUE(fatal.empty());
}

// Through the application: a chapter's levels scene comes from its bundle, the gameplay scene
// never does.
class ChapterBundleTest : public testing::ShellWorld {
 protected:
  // The base fixture comes first, so the instances saved here are the ones in place after its
  // set-up.
  void SetUp() override {
    ShellWorld::SetUp();
    std::filesystem::remove_all(root);
    previousCache_ = BundleCache::SetCurrent(&cache);
    previousHttp_ = platform::HttpClient::SetCurrent(&http);
  }
  void TearDown() override {
    // The engine goes first, while the cache and client that its running loads may use are still
    // alive and current.
    engine.reset();
    platform::HttpClient::SetCurrent(previousHttp_);
    BundleCache::SetCurrent(previousCache_);
    std::filesystem::remove_all(root);
    ShellWorld::TearDown();
  }

  std::filesystem::path root = TempRoot("chapter-bundles");
  BundleCache cache{root};
  LoopbackServer server;
  platform::HttpClient http;

 private:
  BundleCache* previousCache_ = nullptr;
  platform::HttpClient* previousHttp_ = nullptr;
};

TEST_F(ChapterBundleTest, ALevelsSceneWithABundleLoadsFromIt) {
  const std::string bundle =
      R"({"scenes": [{"name": "TUT_Levels_1", "objects": [{"name": "FromBundle"}]}]})";
  server.Set("/b/tut_levels_1.manifest", {200, Manifest(BundleHash::Of(bundle).ToString())});
  server.Set("/b/tut_levels_1", {200, bundle});
  GameConfig withBundles = TestConfig();
  // The switch that sends this chapter's levels scene to a bundle instead of the built-in scene.
  withBundles.cases.front().chapters.front().useEmbeddedLevelsScene = false;
  // The game and main menu entries have addresses too, so zero hits on them shows that those
  // scenes ignore a configured bundle rather than lack one.
  withBundles.assetBundles = {{"tut_levels_1", server.Url("/b/tut_levels_1"), ""},
                              {"game", server.Url("/b/game"), ""},
                              {"mainmenu", server.Url("/b/mainmenu"), ""}};
  ScopedGameConfig scoped(withBundles);
  BootToMainMenu();
  std::vector<std::string> labels;
  // Attached after booting, because the loading view belongs to the running application.
  app->GetLoadingView()->updateCustomProgressText.AddListener(
      [&](const std::string& t) { labels.push_back(t); });

  EventManager::Broadcast(EvSwitchChapter{CaseId::TUT, 0});
  // Stops when the game starts, or after 400 frames, about 6.7 simulated seconds.
  for (int i = 0; i < 400 && timeline.Count("start game") == 0; ++i) {
    NetworkFrame(http, *engine, 1.f / 60.f);
  }
  EXPECT_EQ(timeline.Count("start game"), 1);
  EXPECT_NE(platform::GameObject::Find("FromBundle"), nullptr);
  EXPECT_FALSE(labels.empty());
  EXPECT_EQ(labels.front(), "Levels");
  EXPECT_EQ(timeline.Count("load TUT_Levels_1"), 0);  // not the built-in one
  EXPECT_EQ(timeline.Count("load Game"), 1);
  EXPECT_EQ(server.HitsOf("/b/game") + server.HitsOf("/b/game.manifest"), 0);
  EXPECT_EQ(server.HitsOf("/b/mainmenu.manifest"), 0);
}

}  // namespace
}  // namespace tc
