#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/LoadingView.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Routine.h"
#include "platform/engine/WeakRef.h"
#include "platform/http/BundleCache.h"
#include "platform/http/HttpClient.h"
#include "runtime/ICommand.h"
#include "ui/ErrorCode.h"

namespace tc {

// Fetches a chapter scene delivered as a remote bundle and loads it additively. The bundle's
// ".manifest" beside it names the version by hash: a valid hash is remembered per URL and
// selects the cached version (the others are pruned once it is held); without a manifest the
// remembered hash is used; without any valid hash the bundle is fetched uncached. A download is
// checked against its hash before use. Any failure is fatal: EvFatalErrorHappened once, and the
// command never completes.
class CmdLoadSceneFromAssetBundleOperation : public ICommand {
 public:
  static constexpr float VISUAL_STEP_PER_SECOND = 0.03f;
  static constexpr const char* kLastCachedVersionKey = "BundleHase";

  CmdLoadSceneFromAssetBundleOperation(std::string sceneName, std::string bundleName,
                                       std::string url, LoadingView& view, float progressStart,
                                       float progressEnd, std::string customLoadingLabel);
  ~CmdLoadSceneFromAssetBundleOperation() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;

  // The manifest's version hash: the second colon-separated piece of its sixth line. Invalid
  // for a text without "ManifestFileVersion" found by the caller, fewer than six lines or no
  // colon there.
  static platform::BundleHash HashFromManifest(std::string_view manifest);

 private:
  enum class Phase { Manifest, Download, Scene, Done };

  // One step of the routine; true to run again next frame.
  bool Step();
  void ChooseHash();
  bool StartBundleRequest();
  bool DownloadStep();
  bool StartScene();
  bool SceneStep();
  bool Fail(std::string_view logLine, ErrorCode code);
  void MarkCompleted();

  std::string LastCachedVersion() const;
  void SetLastCachedVersion(const std::string& hash) const;
  static std::string RandomQuery();

  std::string sceneName_;
  std::string bundleName_;
  std::string url_;
  platform::WeakRef<LoadingView> view_;
  std::string customLoadingLabel_;
  float progressStart_;
  float progressEnd_;
  Executor* executorOrNull_ = nullptr;
  float visualProgress_ = 0.f;
  bool completed_ = false;

  Phase phase_ = Phase::Manifest;
  bool reportedCacheWait_ = false;
  std::shared_ptr<platform::HttpRequest> manifestRequest_;
  std::shared_ptr<platform::HttpRequest> bundleRequest_;
  std::optional<std::string> cachedBytes_;  // the bundle read from the cache
  platform::BundleHash hash_;
  bool downloadRequired_ = false;
  std::shared_ptr<platform::AsyncOperation> sceneOperation_;
  platform::RoutineHandle routine_;
};

}  // namespace tc
