#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameplay/level/LevelEvents.h"
#include "gameplay/story/StoryPoint.h"
#include "platform/engine/Component.h"

namespace tc {

class Level;

// An authored level, read once and checked when its chapter loads. Each play instantiates a
// fresh level object from it; the template itself is never played.
class LevelTemplate {
 public:
  // A level file; null with `error` set when it cannot be used.
  static std::unique_ptr<LevelTemplate> Load(const std::filesystem::path& file,
                                             const std::filesystem::path& dataDir,
                                             std::string& error);
  // `source` names the data in an error (the level's name when empty).
  static std::unique_ptr<LevelTemplate> FromJson(std::string name, nlohmann::json data,
                                                 const std::filesystem::path& dataDir,
                                                 std::string& error,
                                                 std::string_view source = {});
  ~LevelTemplate();

  const std::string& Name() const { return name_; }
  // The authored values, for reading before the level is played.
  const Level& Data() const { return *data_; }
  int32_t LayoutCount() const;
  // A timed challenge-trail level (named so) always has a timer.
  bool HasTimer() const;
  // Marked as one of a timed challenge trail, or named so.
  bool IsTimedChallengeTrailLevel() const;
  // The case opened when the level is won (None: back to the map); set by the trail's map.
  void SetCaseForOpeningOnComplete(int32_t caseId);

  // A new level object under `parent` (null: a root of the active scene).
  Level* Instantiate(platform::Transform* parent) const;

 private:
  LevelTemplate() = default;

  std::string name_;
  nlohmann::json json_;
  std::filesystem::path dataDir_;
  std::unique_ptr<Level> data_;
};

// The loaded chapter's levels: the root of a chapter's levels scene. It answers which level
// object plays a level of the chapter, how many levels it has and their goals.
class Chapter : public platform::Component {
 public:
  // Level files by asset name ("levels/01_footbridge"), in chapter order.
  std::vector<std::string> levels;
  // The LevelId index of the first level; -1: the loaded chapter's, from the configuration.
  int32_t startLevelIndex = -1;
  // The chapter's tutorial settings, as authored.
  nlohmann::json tutorial;
  std::string nextChapterCover;
  // Chapter-wide story points: they answer for every level and win over a level's own.
  std::vector<StoryPointDesc> storyPoints;

  Chapter();
  ~Chapter() override;

  // Adds a level read elsewhere (a level file opened directly).
  void AddLevel(std::unique_ptr<LevelTemplate> level);
  // The story point of a level and moment; null outside the chapter or without one.
  const StoryPointDesc* FindStoryPoint(const LevelId& id, StoryPointType type) const;
  int32_t LevelsCount() const { return static_cast<int32_t>(templates_.size()); }
  const LevelTemplate* Find(const LevelId& id) const;
  // The chapter's level objects in order (null past the end).
  LevelTemplate* LevelAt(int32_t position) const {
    return position >= 0 && position < LevelsCount() ? templates_[static_cast<size_t>(position)].get()
                                                     : nullptr;
  }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncLevelObject(SyncLevelObject& request);
  void OnSyncLevelsCount(SyncLevelsCount& request);
  void OnSyncLevelGoal(SyncLevelGoal& request);
  void OnSyncStoryStoryPointDesc(SyncStoryStoryPointDesc& request);
  void OnSyncTutorialSettings(SyncTutorialSettings& request);
  void OnSyncNextChapterCover(SyncNextChapterCover& request);
  int32_t FirstLevelIndex() const;
  void ReadLevelStoryPoints(const LevelTemplate& level);

  std::vector<std::unique_ptr<LevelTemplate>> templates_;
  // Each level's own story points, index-aligned with the templates.
  std::vector<std::vector<StoryPointDesc>> levelStoryPoints_;
};

}  // namespace tc
