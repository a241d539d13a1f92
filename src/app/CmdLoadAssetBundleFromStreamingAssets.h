#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/LoadingView.h"
#include "platform/engine/AsyncOperation.h"
#include "platform/engine/WeakRef.h"
#include "platform/http/BundleCache.h"
#include "runtime/ICommand.h"
#include "ui/ErrorCode.h"

namespace tc {

// Loads a scene from a bundle shipped with the game's own files (data/bundles/<bundleName>)
// and adds it to the loaded scenes. Reading the bundle fills the first half of the command's
// share of the loading bar, the scene load shows its end. A bundle that cannot be read or holds
// no scene is fatal: EvFatalErrorHappened once, and the command never completes.
//
// Disposing only forgets the executor: the load runs on the loading view's object to its end
// and then tells no one. Its state is shared with that routine, so the command may go first.
class CmdLoadAssetBundleFromStreamingAssets : public ICommand {
 public:
  CmdLoadAssetBundleFromStreamingAssets(std::string sceneName, std::string bundleName,
                                        LoadingView& view, float progressStart, float progressEnd);
  ~CmdLoadAssetBundleFromStreamingAssets() override;

  void Execute(Executor& executor) override;
  bool Completed() const override { return load_->completed; }
  void Dispose() override { load_->executorOrNull = nullptr; }

 private:
  enum class Phase { Start, Bundle, Scene, Done };
  struct Load {
    std::string sceneName;
    std::string bundleName;
    platform::WeakRef<LoadingView> view;
    float progressStart = 0.f;
    float progressEnd = 0.f;
    Executor* executorOrNull = nullptr;
    bool completed = false;

    Phase phase = Phase::Start;
    std::shared_ptr<platform::AssetBundleCreateRequest> bundleRequest;
    std::shared_ptr<platform::AsyncOperation> sceneOperation;
  };

  // The shipped file of a bundle, as a data path.
  static std::string GetBundlePathForLoadFromFile(std::string_view relativePath);
  // One step of the routine; true to run again next frame.
  static bool CheckLoadingProgress(Load& load);
  static void Report(Load& load, float progress);
  static bool Fail(Load& load, std::string_view logLine, ErrorCode code);
  static void MarkCompleted(Load& load);

  std::shared_ptr<Load> load_;
};

}  // namespace tc
