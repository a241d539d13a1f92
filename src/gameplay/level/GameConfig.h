#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/level/CaseId.h"
#include "platform/engine/Archive.h"
#include "runtime/ConsumableType.h"

namespace tc {

// One chapter of a case: its first level and the scenes that hold its levels and its map.
struct ChapterDesc {
  int32_t startLevelIndex = 0;
  std::string levelsScene;
  bool useEmbeddedLevelsScene = false;  // load the built-in scene even when a bundle exists
  std::string locationScene;
  bool useEmbeddedLocationScene = false;

  void Serialize(platform::Archive& a);
};

struct CaseDesc {
  CaseId id = CaseId::None;
  ConsumableType type{};  // owning it (with the feature not locked) unlocks the case
  int32_t levelsCount = 0;
  int32_t totalStarsCount = 0;
  bool comingSoon = false;
  ConsumableType freePurchaseId{};
  bool isChallengeTrail = false;  // played in loaderSettings.challengeTrailsSceneName
  std::vector<ChapterDesc> chapters;

  void Serialize(platform::Archive& a);
};

// A scene delivered as a remote bundle: `bundleName` is the lower-cased scene name.
struct AssetBundleDesc {
  std::string bundleName;
  std::string androidUrl;  // empty: no remote bundle on this platform
  std::string iosUrl;

  const std::string& CurrentPlatformUrl() const { return androidUrl; }

  void Serialize(platform::Archive& a);
};

struct ContentLoaderSettings {
  std::string levelsLoadingLabel;
  std::string locationLoadingLabel;
  std::string gameSceneName;
  std::string challengeTrailsSceneName;

  void Serialize(platform::Archive& a);
};

// The tunable configuration: the built-in record authored with the game, and the remote one
// the publishing service delivers as "gameVariables". JSON keys are the field names; an
// absent key keeps the default below. These are the fields the application shell reads;
// level play adds the rest.
struct GameConfig {
  int32_t version = 1;
  std::string segmentName;
  bool isUpdateAvailable = false;
  bool isUpdateRequired = false;
  std::string androidStoreUrl = "https://play.google.com/store/apps/details?id=com.dazarazovo.qzr";
  std::vector<CaseDesc> cases;
  std::vector<AssetBundleDesc> assetBundles;
  ContentLoaderSettings loaderSettings;

  void Serialize(platform::Archive& a);

  // The first case with that id; null when none.
  const CaseDesc* FindCaseDesc(CaseId id) const;
  // Chapter `chapterIndex` of the first case with that id; null (with a tracked error) when
  // the case or the chapter is missing.
  const ChapterDesc* FindChapterDesc(CaseId id, int32_t chapterIndex) const;
  // The first bundle entry named exactly so; null when none.
  const AssetBundleDesc* FindBundleDesc(std::string_view bundleName) const;
};

// Holds the built-in and the remote configuration and hands out the one in force.
class GameConfigController {
 public:
  static constexpr const char* kBuiltInPath = "config/game_config.json";
  static constexpr const char* GameConfigName = "gameVariables";

  explicit GameConfigController(GameConfig local = {});

  // The remote record when there is one whose version is not lower than the built-in one.
  const GameConfig& GetConfig() const;
  const GameConfig& LocalGameConfig() const { return gameConfig_; }
  const GameConfig* RemoteConfigOrNull() const { return remoteConfig_.get(); }

  // The publishing service says its configuration changed: reads "gameVariables" from it.
  void OnConfigUpdated();
  // The same with the text in hand. A missing or broken text keeps the last good record.
  void ApplyRemoteText(std::string_view text);

  // The built-in record from the current engine's data; its defaults (with the error logged)
  // when the file is missing or broken.
  static GameConfig LoadBuiltIn();

  // The holder the game uses; made from the built-in file on first use unless one is set.
  static GameConfigController& Current();
  // Installs a holder (null: back to the built-in one) and returns the previous.
  static GameConfigController* SetCurrent(GameConfigController* controller);

 private:
  GameConfig gameConfig_;
  std::shared_ptr<const GameConfig> remoteConfig_;
};

// Installs a holder for its lifetime (tests).
class ScopedGameConfig {
 public:
  explicit ScopedGameConfig(GameConfig local = {})
      : controller_(std::move(local)), previous_(GameConfigController::SetCurrent(&controller_)) {}
  ~ScopedGameConfig() { GameConfigController::SetCurrent(previous_); }
  ScopedGameConfig(const ScopedGameConfig&) = delete;
  ScopedGameConfig& operator=(const ScopedGameConfig&) = delete;
  GameConfigController& operator*() { return controller_; }
  GameConfigController* operator->() { return &controller_; }

 private:
  GameConfigController controller_;
  GameConfigController* previous_;
};

}  // namespace tc
