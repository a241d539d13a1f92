#include "gameplay/level/GameConfig.h"

#include <string>

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "services/TrackingEvents.h"

namespace tc {

void ChapterDesc::Serialize(platform::Archive& a) {
  a.Field("startLevelIndex", startLevelIndex)
      .Field("levelsScene", levelsScene)
      .Field("useEmbeddedLevelsScene", useEmbeddedLevelsScene)
      .Field("locationScene", locationScene)
      .Field("useEmbeddedLocationScene", useEmbeddedLocationScene);
}

void CaseDesc::Serialize(platform::Archive& a) {
  a.Field("id", id)
      .Field("type", type)
      .Field("levelsCount", levelsCount)
      .Field("totalStarsCount", totalStarsCount)
      .Field("comingSoon", comingSoon)
      .Field("freePurchaseId", freePurchaseId)
      .Field("isChallengeTrail", isChallengeTrail)
      .Field("chapters", chapters);
}

void AssetBundleDesc::Serialize(platform::Archive& a) {
  a.Field("bundleName", bundleName).Field("androidUrl", androidUrl).Field("iosUrl", iosUrl);
}

void ContentLoaderSettings::Serialize(platform::Archive& a) {
  a.Field("levelsLoadingLabel", levelsLoadingLabel)
      .Field("locationLoadingLabel", locationLoadingLabel)
      .Field("gameSceneName", gameSceneName)
      .Field("challengeTrailsSceneName", challengeTrailsSceneName);
}

void GameConfig::Serialize(platform::Archive& a) {
  a.Field("version", version)
      .Field("segmentName", segmentName)
      .Field("isUpdateAvailable", isUpdateAvailable)
      .Field("isUpdateRequired", isUpdateRequired)
      .Field("androidStoreUrl", androidStoreUrl)
      .Field("cases", cases)
      .Field("assetBundles", assetBundles)
      .Field("loaderSettings", loaderSettings);
}

const CaseDesc* GameConfig::FindCaseDesc(CaseId id) const {
  for (const CaseDesc& c : cases) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

const ChapterDesc* GameConfig::FindChapterDesc(CaseId id, int32_t chapterIndex) const {
  const CaseDesc* c = FindCaseDesc(id);
  if (c && chapterIndex >= 0 && static_cast<size_t>(chapterIndex) < c->chapters.size()) {
    return &c->chapters[static_cast<size_t>(chapterIndex)];
  }
  EventManager::Broadcast(EvTrackError{
      "Chapter not found", Format("Chapter desc not found {0} {1}", id, chapterIndex), ""});
  return nullptr;
}

const AssetBundleDesc* GameConfig::FindBundleDesc(std::string_view bundleName) const {
  for (const AssetBundleDesc& b : assetBundles) {
    if (b.bundleName == bundleName) return &b;
  }
  return nullptr;
}

GameConfigController::GameConfigController(GameConfig local) : gameConfig_(std::move(local)) {}

const GameConfig& GameConfigController::GetConfig() const {
  if (remoteConfig_ && remoteConfig_->version >= gameConfig_.version) return *remoteConfig_;
  return gameConfig_;
}

void GameConfigController::OnConfigUpdated() {
  ApplyRemoteText(platform::Nimbrel::Instance().GetConfigValue(GameConfigName));
}

void GameConfigController::ApplyRemoteText(std::string_view text) {
  if (text.empty()) {
    LogUtils::LogError("Game Config not found");
    return;
  }
  try {
    auto parsed = std::make_shared<GameConfig>();
    platform::FromJson(platform::ParseJson(text, GameConfigName), *parsed, GameConfigName);
    remoteConfig_ = std::move(parsed);
    LogUtils::LogTraceGreenFormat("GameConfig.OnConfigUpdated updated succesfully. Version: {0}",
                                  remoteConfig_->version);
  } catch (const std::exception& e) {
    LogUtils::LogError(std::string("Game Config parsing error ") + e.what());
  }
}

GameConfig GameConfigController::LoadBuiltIn() {
  GameConfig config;
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) {
    platform::Log::Error(std::string(kBuiltInPath) + ": no engine to read it from");
    return config;
  }
  std::string error;
  const auto text = engine->ReadData(kBuiltInPath, &error);
  if (!text) {
    platform::Log::Error(error);
    return config;
  }
  try {
    GameConfig read;
    platform::FromJson(platform::ParseJson(*text, kBuiltInPath), read, kBuiltInPath);
    config = std::move(read);
  } catch (const std::exception& e) {
    platform::Log::Error(e.what());
  }
  return config;
}

namespace {
GameConfigController* installed = nullptr;
}  // namespace

GameConfigController& GameConfigController::Current() {
  if (installed) return *installed;
  static GameConfigController builtIn(LoadBuiltIn());
  return builtIn;
}

GameConfigController* GameConfigController::SetCurrent(GameConfigController* controller) {
  GameConfigController* previous = installed;
  installed = controller;
  return previous;
}

}  // namespace tc
