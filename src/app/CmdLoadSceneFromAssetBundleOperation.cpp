/*
 * Gets a scene bundle from the cache or the network and loads its scene. A routine on the loading
 * view drives Step through Manifest, Download, Scene and Done. ChooseHash settles hash_,
 * StartBundleRequest uses it to fill either cachedBytes_ or bundleRequest_, and DownloadStep takes
 * whichever is set, so both sources share the parsing and scene loading. A finished phase calls
 * the next one directly, so a cached bundle starts its scene in the same step.
 */
#include "app/CmdLoadSceneFromAssetBundleOperation.h"

#include <algorithm>

#include "events/EventManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/http/UrlOpener.h"
#include "runtime/CommandReaper.h"
#include "runtime/Executor.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "ui/ErrorCode.h"

namespace tc {

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Keeps empty pieces: "a::b" split at ':' gives a, an empty piece and b, and an empty text gives
// one empty piece. The pieces are views into s and must not outlive its text.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

CmdLoadSceneFromAssetBundleOperation::CmdLoadSceneFromAssetBundleOperation(
    std::string sceneName, std::string bundleName, std::string url, LoadingView& view,
    float progressStart, float progressEnd, std::string customLoadingLabel)
    : sceneName_(std::move(sceneName)),
      bundleName_(std::move(bundleName)),
      url_(std::move(url)),
      view_(&view),
      customLoadingLabel_(std::move(customLoadingLabel)),
      progressStart_(progressStart),
      progressEnd_(progressEnd) {}

CmdLoadSceneFromAssetBundleOperation::~CmdLoadSceneFromAssetBundleOperation() { routine_.Stop(); }

platform::BundleHash CmdLoadSceneFromAssetBundleOperation::HashFromManifest(
    std::string_view manifest) {
  const auto lines = Split(manifest, '\n');
  if (lines.size() < 6) return {};
  // A sixth line such as "  Hash: 0a1b" splits into "  Hash" and " 0a1b"; trimming the second
  // piece also drops the carriage return of a file with CRLF line ends.
  const auto pieces = Split(lines[5], ':');
  if (pieces.size() < 2) return {};
  return platform::BundleHash::Parse(Trim(pieces[1]));
}

std::string CmdLoadSceneFromAssetBundleOperation::LastCachedVersion() const {
  // The URL is part of the key, so bundles at different addresses keep separate hashes.
  return platform::IPreferences::Current().GetString(kLastCachedVersionKey + url_, "");
}

void CmdLoadSceneFromAssetBundleOperation::SetLastCachedVersion(const std::string& hash) const {
  platform::IPreferences::Current().SetString(kLastCachedVersionKey + url_, hash);
}

// Random text for the r parameter: a cache between game and server sees a new address and is
// unlikely to answer with an old copy.
std::string CmdLoadSceneFromAssetBundleOperation::RandomQuery() {
  return Format("{0}", platform::Random::Current().Value() * 9999999.f);
}

void CmdLoadSceneFromAssetBundleOperation::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  LogUtils::LogInfoFormat("Create GetAssetBundle request {0}", url_);
  // The address comes with the remote configuration, the name goes into cache paths.
  if (!platform::IsAllowedDownloadUrl(url_) || !platform::BundleCache::IsSafeName(bundleName_)) {
    platform::Log::Error(Format(
        "CmdLoadAssetBundleOperation. Refused bundle {0} at {1}: https only, plain names only",
        bundleName_, url_));
    Fail("CmdLoadAssetBundleOperation. Request creation failed",
         ErrorCode::AssetBundleRequestCreateonError);
    return;
  }
  LoadingView* view = view_.Get();
  if (!view) {
    LogUtils::LogError("CmdLoadAssetBundleOperation: the loading view is gone");
    return;
  }
  routine_ = view->StartRoutine([this] { return Step(); });
}

bool CmdLoadSceneFromAssetBundleOperation::Step() {
  // Completing may dispose this command; it is freed only after this step returns.
  RetireScope scope;
  switch (phase_) {
    case Phase::Manifest:
      // The request is made once, in the first step that finds the cache ready; later steps poll
      // it.
      if (!manifestRequest_) {
        // The cache is asked again every frame until it can be used.
        if (!platform::BundleCache::Current().Ready()) {
          if (!reportedCacheWait_) {
            platform::Log::Error("CmdLoadAssetBundleOperation: waiting for the bundle cache at " +
                                 platform::BundleCache::Current().Root().string());
            reportedCacheWait_ = true;
          }
          return true;
        }
        manifestRequest_ =
            platform::HttpClient::Current().Get(url_ + ".manifest?r=" + RandomQuery());
        LogUtils::LogInfoFormat("Loading manifest: {0}.manifest", bundleName_);
      }
      if (!manifestRequest_->IsDone()) return true;
      ChooseHash();
      return StartBundleRequest();
    case Phase::Download:
      return DownloadStep();
    case Phase::Scene:
      return SceneStep();
    case Phase::Done:
      return false;
  }
  return false;
}

void CmdLoadSceneFromAssetBundleOperation::ChooseHash() {
  if (manifestRequest_->IsNetworkError() || manifestRequest_->IsHttpError()) {
    // Dropping the failed request sends the code below to the remembered hash, so a failed
    // manifest is not fatal.
    manifestRequest_.reset();
    platform::Log::Error(Format(
        "CmdLoadAssetBundleOperation. Network error during manifest dowloading for {0}",
        bundleName_));
  }
  auto& cache = platform::BundleCache::Current();
  // A successful answer may still hold something else, such as a web page; without the marker text
  // it counts as no manifest.
  if (manifestRequest_ &&
      manifestRequest_->Text().find("ManifestFileVersion") != std::string::npos) {
    hash_ = HashFromManifest(manifestRequest_->Text());
    if (hash_.IsValid()) {
      // Remembered before the bundle is fetched, so a later run without a manifest asks for this
      // version even if this download fails.
      SetLastCachedVersion(hash_.ToString());
      if (cache.IsVersionCached(bundleName_, hash_)) {
        LogUtils::LogInfoFormat("CmdLoadAssetBundleOperation: Version has been cached {0}",
                                bundleName_);
        // Other versions are cleared only when the named one is already held. The run that first
        // downloads it leaves them, and a later run that finds it cached removes them.
        for (const platform::BundleHash& version : cache.CachedVersions(bundleName_)) {
          if (version == hash_) continue;
          LogUtils::LogInfoFormat("CmdLoadAssetBundleOperation: Clear cache for bundle {0} hash {1}",
                                  bundleName_, version.ToString());
          cache.ClearCachedVersion(bundleName_, version);
        }
      }
    } else {
      // hash_ stays invalid here: the remembered hash is not tried, and the bundle is fetched
      // without a hash check and not stored.
      platform::Log::Error("CmdLoadAssetBundleOperation: Invalid hash:" + hash_.ToString());
    }
  } else {
    const std::string last = LastCachedVersion();
    LogUtils::LogInfoFormat("CmdLoadAssetBundleOperation: Get last used hash {0} for bundle {1}",
                            last, bundleName_);
    hash_ = platform::BundleHash::Parse(last);
  }
  manifestRequest_.reset();
}

bool CmdLoadSceneFromAssetBundleOperation::StartBundleRequest() {
  LogUtils::LogInfoFormat(
      "CmdLoadAssetBundleOperation: create asset bundle request for bundle {0} with hash {1}",
      bundleName_, hash_.ToString());
  auto& cache = platform::BundleCache::Current();
  const bool cached = hash_.IsValid() && cache.IsVersionCached(bundleName_, hash_);
  downloadRequired_ = !cached;
  if (cached) cachedBytes_ = cache.Load(bundleName_, hash_);
  // Covers both a version that is not cached and one whose load from the cache gave nothing.
  if (!cachedBytes_) {
    downloadRequired_ = true;
    // Without a hash an old copy could not be told from a new one, so the address gets a random
    // query.
    const std::string at = hash_.IsValid() ? url_ : url_ + "?r=" + RandomQuery();
    bundleRequest_ = platform::HttpClient::Current().Get(at);
  }
  phase_ = Phase::Download;
  return DownloadStep();
}

bool CmdLoadSceneFromAssetBundleOperation::DownloadStep() {
  if (bundleRequest_ && !bundleRequest_->IsDone()) {
    // Takes the larger of real progress and a slow creep: 0.25 shown, 0.2 downloaded and a 0.1 s
    // frame give 0.25 + 0.1 * 0.03 = 0.253.
    visualProgress_ = std::clamp(
        std::max(bundleRequest_->Progress(),
                 visualProgress_ + platform::Time::deltaTime * VISUAL_STEP_PER_SECOND),
        0.f, 1.f);
    if (LoadingView* view = view_.Get()) {
      // The download fills the first half of the share: from 0.4 to 0.8 with visualProgress_ at
      // 0.5, the bar stands at 0.4 + 0.5 * 0.4 * 0.5 = 0.5. The last argument is the download's
      // own progress, not scaled to the share.
      view->OnProgressChanged(
          progressStart_ + visualProgress_ * (progressEnd_ - progressStart_) * 0.5f,
          downloadRequired_ ? std::string_view(customLoadingLabel_) : std::string_view(),
          visualProgress_);
    }
    return true;
  }
  std::string bytes;
  bool keep = false;  // a checked download, kept once it proves to hold a scene
  if (bundleRequest_) {
    if (bundleRequest_->IsNetworkError() || bundleRequest_->IsHttpError()) {
      return Fail(Format("CmdLoadAssetBundleOperation:  Error occured {0}", bundleRequest_->Error()),
                  ErrorCode::AssetBundleNetworkError);
    }
    bytes = bundleRequest_->Text();
    if (hash_.IsValid()) {
      // What the manifest names is what may be used, and kept.
      if (platform::BundleHash::Of(bytes) != hash_) {
        return Fail(Format("CmdLoadAssetBundleOperation:  Error occured bundle {0} does not match "
                           "its hash {1}",
                           bundleName_, hash_.ToString()),
                    ErrorCode::AssetBundleNetworkError);
      }
    }
    // Without a valid hash there is no version to store the bytes under. Bytes from the cache
    // leave keep false, as they came from there.
    keep = hash_.IsValid();
    bundleRequest_.reset();
  } else if (cachedBytes_) {
    bytes = std::move(*cachedBytes_);
    cachedBytes_.reset();
  }
  const std::optional<platform::AssetBundle> bundle = platform::AssetBundle::Parse(bytes);
  if (!bundle || bundle->scenes.empty()) {
    return Fail(Format("CmdLoadAssetBundleOperation: Error. Bundle {0} doesn't contain scene {1}",
                       url_, sceneName_),
                ErrorCode::BundleIsNotStreamedScene);
  }
  // Stored after the parse, so a download without a scene does not enter the cache. A failed store
  // is logged and the load goes on.
  if (keep && !platform::BundleCache::Current().Store(bundleName_, hash_, bytes)) {
    platform::Log::Warning("CmdLoadAssetBundleOperation: could not keep " + bundleName_);
  }
  // The bundle's first scene is loaded under its own name; sceneName_ serves the log lines and
  // does not select the scene.
  const platform::AssetBundle::SceneEntry& scene = bundle->scenes.front();
  platform::AssetBundle::Mount(scene);
  sceneOperation_ =
      platform::SceneManager::LoadSceneAsync(scene.name, platform::LoadSceneMode::Additive);
  if (!sceneOperation_) {
    return Fail(
        Format("CmdLoadAssetBundleOperation: Error during loading {0} scene from bundle ",
               sceneName_),
        ErrorCode::BundleIsNotStreamedScene);
  }
  sceneOperation_->SetAllowSceneActivation(true);
  phase_ = Phase::Scene;
  return SceneStep();
}

bool CmdLoadSceneFromAssetBundleOperation::SceneStep() {
  if (!sceneOperation_->IsDone()) {
    // The bundle request is finished, so its progress is whole: the bar shows the end.
    visualProgress_ = 1.f;
    if (LoadingView* view = view_.Get()) {
      const float span = progressEnd_ - progressStart_;
      view->OnProgressChanged(progressStart_ + 0.5f * span + visualProgress_ * 0.5f * span, {},
                              0.f);
    }
    return true;
  }
  sceneOperation_.reset();
  platform::SceneManager::UnloadUnusedAssets();
  phase_ = Phase::Done;
  // Comes last, since the executor may dispose this command inside the call; sceneOperation_ is
  // already reset, so Dispose finds nothing to cancel.
  MarkCompleted();
  return false;
}

// Leaves completed_ false and does not call the executor. The false return travels up through Step
// and ends the routine; Execute, which has not started one yet, ignores it.
bool CmdLoadSceneFromAssetBundleOperation::Fail(std::string_view logLine, ErrorCode code) {
  platform::Log::Error(logLine);
  phase_ = Phase::Done;
  EventManager::Broadcast(EvFatalErrorHappened{code});
  return false;
}

void CmdLoadSceneFromAssetBundleOperation::MarkCompleted() {
  completed_ = true;
  if (executorOrNull_) executorOrNull_->ValidateCompletion();
}

void CmdLoadSceneFromAssetBundleOperation::Dispose() {
  executorOrNull_ = nullptr;
  // The routine reads this command, which its executor frees after disposing it.
  routine_.Stop();
  // The routine has stopped by now, so no step can take an aborted request for a network error and
  // broadcast a fatal one.
  if (manifestRequest_) manifestRequest_->Abort();
  if (bundleRequest_) bundleRequest_->Abort();
  // An abandoned flow must not have its scene turn up later.
  if (sceneOperation_ && !sceneOperation_->IsDone()) sceneOperation_->Cancel();
}

}  // namespace tc
