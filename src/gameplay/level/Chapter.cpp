#include "gameplay/level/Chapter.h"

#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelMath.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "runtime/LogUtils.h"

namespace tc {

std::unique_ptr<LevelTemplate> LevelTemplate::Load(const std::filesystem::path& file,
                                                   const std::filesystem::path& dataDir,
                                                   std::string& error) {
  nlohmann::json j;
  if (!LevelFile::ReadJsonFile(file, j, error)) return nullptr;
  return FromJson(file.stem().string(), std::move(j), dataDir, error);
}

std::unique_ptr<LevelTemplate> LevelTemplate::FromJson(std::string name, nlohmann::json data,
                                                       const std::filesystem::path& dataDir,
                                                       std::string& error) {
  std::unique_ptr<LevelTemplate> t(new LevelTemplate());
  t->data_ = std::make_unique<Level>();
  if (!LevelFile::Read(data, dataDir, *t->data_, error)) {
    error = name + ": " + error;
    return nullptr;
  }
  t->data_->name = name;
  t->name_ = std::move(name);
  t->json_ = std::move(data);
  t->dataDir_ = dataDir;
  return t;
}

LevelTemplate::~LevelTemplate() = default;

int32_t LevelTemplate::LayoutCount() const { return static_cast<int32_t>(data_->layout.size()); }

bool LevelTemplate::HasTimer() const {
  return data_->name.find("TCT") != std::string::npos || data_->timeToCompleteInSeconds > 0;
}

Level* LevelTemplate::Instantiate(platform::Transform* parent) const {
  platform::GameObject* object = platform::GameObject::Create(name_, parent);
  Level* level = object->AddComponent<Level>();
  level->name = name_;
  std::string error;
  // Read and checked when the template was made: the same data cannot fail now.
  if (!LevelFile::Read(json_, dataDir_, *level, error)) LogUtils::LogError(error);
  return level;
}

Chapter::Chapter() = default;
Chapter::~Chapter() = default;

void Chapter::Serialize(platform::Archive& a) {
  a.Field("levels", levels).Field("startLevelIndex", startLevelIndex);
}

void Chapter::AddLevel(std::unique_ptr<LevelTemplate> level) {
  if (level) templates_.push_back(std::move(level));
}

void Chapter::Awake() {
  const platform::Engine& engine = platform::Engine::Current();
  for (const std::string& name : levels) {
    const auto file = LevelFile::AssetPath(engine.DataDir(), name);
    std::string error;
    auto level = file ? LevelTemplate::Load(*file, engine.DataDir(), error) : nullptr;
    if (!level) {
      platform::Log::Error("Chapter " + GetGameObject().Name() + ": level \"" + name +
                           "\" cannot be read" + (error.empty() ? "" : ": " + error));
      continue;
    }
    templates_.push_back(std::move(level));
  }
}

void Chapter::OnEnable() {
  EventManager::Subscribe<&Chapter::OnSyncLevelObject>(this);
  EventManager::Subscribe<&Chapter::OnSyncLevelsCount>(this);
  EventManager::Subscribe<&Chapter::OnSyncLevelGoal>(this);
}

void Chapter::OnDisable() {
  EventManager::Unsubscribe<&Chapter::OnSyncLevelObject>(this);
  EventManager::Unsubscribe<&Chapter::OnSyncLevelsCount>(this);
  EventManager::Unsubscribe<&Chapter::OnSyncLevelGoal>(this);
}

int32_t Chapter::FirstLevelIndex() const {
  if (startLevelIndex >= 0) return startLevelIndex;
  SyncLoadedChapter loaded;
  EventManager::SyncBroadcast(loaded);
  // Quietly: a chapter the configuration does not list starts at 0.
  const CaseDesc* c = GameConfigController::Current().GetConfig().FindCaseDesc(loaded.caseId);
  if (!c || loaded.chapterIndex < 0 ||
      static_cast<size_t>(loaded.chapterIndex) >= c->chapters.size()) {
    return 0;
  }
  return c->chapters[static_cast<size_t>(loaded.chapterIndex)].startLevelIndex;
}

const LevelTemplate* Chapter::Find(const LevelId& id) const {
  const int64_t at = static_cast<int64_t>(id.index) - FirstLevelIndex();
  if (at < 0 || at >= static_cast<int64_t>(templates_.size())) return nullptr;
  return templates_[static_cast<size_t>(at)].get();
}

void Chapter::OnSyncLevelObject(SyncLevelObject& request) {
  request.level = Find(request.id);
  if (!request.level) LogUtils::LogErrorFormat("Level config not found for {0}", request.id);
}

void Chapter::OnSyncLevelsCount(SyncLevelsCount& request) { request.levelsCount = LevelsCount(); }

void Chapter::OnSyncLevelGoal(SyncLevelGoal& request) {
  const LevelTemplate* level = Find(request.levelId);
  if (!level) return;
  const Level& data = level->Data();
  request.levelGoal = data.levelGoal;
  int32_t first = data.scoresForStars.empty() ? 0 : data.scoresForStars.front();
  if (!data.scoresForStars.empty() && first == 0) {
    const int64_t basic =
        GameConfigController::Current().GetConfig().GetTileScore(TileType::Basic, false);
    first = SaturateToInt32(basic * level->LayoutCount());
  }
  request.scoreForFirstStar = first;
}

}  // namespace tc
