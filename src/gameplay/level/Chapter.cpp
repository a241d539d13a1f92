/*
 * Reads level files into checked templates, stamps playable levels out of them, and answers event
 * requests about the levels of the loaded chapter. Awake loads each listed level and AddLevel
 * stores it with its parsed story points; from then on a level is found by its index less the
 * chapter's first level index. Instantiate copies a template's parsed data into a new game object
 * and goes back to the kept JSON only when a feature cannot be cloned. The request handlers answer
 * only between OnEnable and OnDisable, and do so by filling in the request they are given.
 */
#include "gameplay/level/Chapter.h"

#include "gameplay/field/Level.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/level/FreeItemController.h"
#include "gameplay/level/LevelObjectiveCheck.h"
#include "gameplay/level/MechanicControllerBase.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelMath.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "runtime/LogUtils.h"

namespace tc {

namespace {

// The authored objects a level file places: made again from their kind.
std::unique_ptr<FieldObject> CloneFeature(const FieldObject& feature) {
  // The first cast that matches decides the kind. Each branch copies the fields of its own kind,
  // and the cell and bounds are copied once at the end for all of them.
  std::unique_ptr<FieldObject> copy;
  if (const auto* clue = dynamic_cast<const ClueItem*>(&feature)) {
    auto made = std::make_unique<ClueItem>();
    made->size = clue->size;
    made->fixedZCoord = clue->fixedZCoord;
    made->targetIndex = clue->targetIndex;
    made->glyph = clue->glyph;
    made->soundMovementStart = clue->soundMovementStart;
    made->soundMovement = clue->soundMovement;
    copy = std::move(made);
  } else if (const auto* target = dynamic_cast<const ClueTarget*>(&feature)) {
    auto made = std::make_unique<ClueTarget>();
    made->size = target->size;
    made->fixedZCoord = target->fixedZCoord;
    copy = std::move(made);
  } else if (const auto* item = dynamic_cast<const HiddenItem*>(&feature)) {
    auto made = std::make_unique<HiddenItem>();
    made->size = item->size;
    made->fixedZCoord = item->fixedZCoord;
    copy = std::move(made);
  } else if (const auto* embedded = dynamic_cast<const EmbeddedFieldObject*>(&feature)) {
    auto made = std::make_unique<EmbeddedFieldObject>();
    made->size = embedded->size;
    made->fixedZCoord = embedded->fixedZCoord;
    copy = std::move(made);
  } else if (dynamic_cast<const FieldBounds*>(&feature)) {
    copy = std::make_unique<FieldBounds>();
  } else {
    // Null means an unknown kind. It makes CopyLevelData fail, which sends Instantiate back to the
    // JSON.
    return nullptr;
  }
  copy->CellCoord = feature.CellCoord;
  copy->localBounds = feature.localBounds;
  return copy;
}

// Playing a level makes a fresh copy of its template; reading the file again at every start
// would cost more than the rest of the set-up.
bool CopyLevelData(const LevelData& from, LevelData& to) {
  // A member added to the level's data must be copied here too.
  static_assert(sizeof(LevelData) == 1288, "LevelData changed: copy its new members below");
  // The level's name is not copied here; Instantiate sets it before calling.
  to.storyPoints = from.storyPoints;
  to.timeToCompleteInSeconds = from.timeToCompleteInSeconds;
  to.scoresForStars = from.scoresForStars;
  to.specialTiles = from.specialTiles;
  to.hasKey = from.hasKey;
  to.rewardBoxType = from.rewardBoxType;
  to.mysteryBoxRewards = from.mysteryBoxRewards;
  to.timeBonusCoef = from.timeBonusCoef;
  to.type = from.type;
  to.isTimedChallengeTrailLevel = from.isTimedChallengeTrailLevel;
  to.levelGoal = from.levelGoal;
  to.hideBackground = from.hideBackground;
  to.caseForOpeningOnComplete = from.caseForOpeningOnComplete;
  to.musicTheme = from.musicTheme;
  to.musicThemeAtEndOfLevel = from.musicThemeAtEndOfLevel;
  to.overrideMusicThemeOnTimeLeft = from.overrideMusicThemeOnTimeLeft;
  to.percentageOfTimeLeftForMusicSwitch = from.percentageOfTimeLeftForMusicSwitch;
  to.overrideMusicThemeOnTilesLeft = from.overrideMusicThemeOnTilesLeft;
  to.percentageOfTilesLeftForMusicSwitch = from.percentageOfTilesLeftForMusicSwitch;
  to.fieldCellSize = from.fieldCellSize;
  to.layout = from.layout;
  // Features are objects held by pointer, so each one is cloned to give the new level its own. A
  // failure stops here with the members below still uncopied, so a false result means the target
  // is only partly filled.
  to.features.clear();
  for (const auto& feature : from.features) {
    auto copy = CloneFeature(*feature);
    if (!copy) return false;
    to.features.push_back(std::move(copy));
  }
  to.tutorialInfos = from.tutorialInfos;
  to.predefinedLayoutIndex = from.predefinedLayoutIndex;
  to.tileSetSettings = from.tileSetSettings;
  to.fieldGenerationSettings = from.fieldGenerationSettings;
  to.levelFeatureView = from.levelFeatureView;
  to.objects = from.objects;
  to.difficultyModificator = from.difficultyModificator;
  return true;
}

}  // namespace

// The level takes its name from the file name without extension: "levels/abc.json" gives "abc".
// The full path is passed along only to label errors.
std::unique_ptr<LevelTemplate> LevelTemplate::Load(const std::filesystem::path& file,
                                                   const std::filesystem::path& dataDir,
                                                   std::string& error) {
  nlohmann::json j;
  if (!LevelFile::ReadJsonFile(file, j, error)) return nullptr;
  return FromJson(file.stem().string(), std::move(j), dataDir, error, file.string());
}

std::unique_ptr<LevelTemplate> LevelTemplate::FromJson(std::string name, nlohmann::json data,
                                                       const std::filesystem::path& dataDir,
                                                       std::string& error,
                                                       std::string_view source) {
  std::unique_ptr<LevelTemplate> t(new LevelTemplate());
  t->data_ = std::make_unique<Level>();
  // The objective check runs only if the read succeeded, since it works on the data just read.
  if (!LevelFile::Read(data, dataDir, *t->data_, error) ||
      !CheckLevelObjective(*t->data_, dataDir, error)) {
    // With source "a/b.json" and error "bad" the caller gets "a/b.json: bad"; without a source the
    // level's name takes its place.
    error = std::string(source.empty() ? std::string_view(name) : source) + ": " + error;
    return nullptr;
  }
  // Copied before the next line moves the string away; swapping the two would leave the data
  // without its name.
  t->data_->name = name;
  t->name_ = std::move(name);
  // Settings named by their file are read once, here, not at every play.
  for (const char* key : {"tileSetSettings", "fieldGenerationSettings"}) {
    // The key is tested first because indexing a missing key would insert a null entry. The
    // resolved JSON is what Instantiate's fallback reads.
    if (data.contains(key)) data[key] = LevelFile::ResolveAsset(data[key], dataDir);
  }
  t->json_ = std::move(data);
  t->dataDir_ = dataDir;
  return t;
}

// Defined here, where Level is a complete type, as a unique_ptr needs in order to delete it.
LevelTemplate::~LevelTemplate() = default;

int32_t LevelTemplate::LayoutCount() const { return static_cast<int32_t>(data_->layout.size()); }

// "TCT" anywhere in the name is enough: such a level has a timer even when its time is 0.
bool LevelTemplate::HasTimer() const {
  return data_->name.find("TCT") != std::string::npos || data_->timeToCompleteInSeconds > 0;
}

bool LevelTemplate::IsTimedChallengeTrailLevel() const {
  return data_->isTimedChallengeTrailLevel || data_->name.find("TCT") != std::string::npos;
}

// Makes a new game object under the parent and fills its Level from the template, which stays
// unchanged and can be used again.
Level* LevelTemplate::Instantiate(platform::Transform* parent) const {
  platform::GameObject* object = platform::GameObject::Create(name_, parent);
  Level* level = object->AddComponent<Level>();
  level->name = name_;
  if (CopyLevelData(*data_, *level)) return level;
  // A kind of feature the copy does not know: the level is read again from its data, which
  // was checked when the template was made.
  std::string error;
  // A failed read is only logged, so the caller still gets a level, filled as far as the read
  // came.
  if (!LevelFile::Read(json_, dataDir_, *level, error)) LogUtils::LogError(error);
  return level;
}

Chapter::Chapter() = default;
Chapter::~Chapter() = default;

void Chapter::Serialize(platform::Archive& a) {
  a.Field("levels", levels)
      .Field("startLevelIndex", startLevelIndex)
      .Field("nextChapterCover", nextChapterCover)
      .Field("storyPoints", storyPoints);
  if (a.IsReading()) {
    // The tutorial is kept as raw JSON and handed on unparsed. When the key is absent the member
    // keeps its value.
    if (const platform::Json* raw = a.Raw("tutorial")) tutorial = *raw;
  }
}

// Adds one entry to levelStoryPoints_ and one to templates_, so both lists keep the same length
// and order; FindStoryPoint checks an index against one and uses it on the other. A null level
// adds to neither.
void Chapter::AddLevel(std::unique_ptr<LevelTemplate> level) {
  if (!level) return;
  ReadLevelStoryPoints(*level);
  templates_.push_back(std::move(level));
}

void Chapter::ReadLevelStoryPoints(const LevelTemplate& level) {
  std::vector<StoryPointDesc> points;
  const nlohmann::json& raw = level.Data().storyPoints;
  if (raw.is_array()) {
    for (size_t i = 0; i < raw.size(); ++i) {
      StoryPointDesc desc;
      try {
        platform::FromJson(raw[i], desc, level.Name() + ".storyPoints[" + std::to_string(i) + "]");
      } catch (const std::exception& e) {
        LogUtils::LogError(e.what());
        // A bad entry costs only itself: it is logged with its place, such as
        // "abc.storyPoints[2]", and the rest are still read.
        continue;
      }
      points.push_back(std::move(desc));
    }
  }
  // Pushed even when empty, or the lists of later levels would slip out of step with their
  // templates.
  levelStoryPoints_.push_back(std::move(points));
}

// The chapter's own points win over the level's for the same type. An index outside this chapter
// gives null before either list is searched. The pointer refers to an entry this chapter holds.
const StoryPointDesc* Chapter::FindStoryPoint(const LevelId& id, StoryPointType type) const {
  const int64_t at = static_cast<int64_t>(id.index) - FirstLevelIndex();
  if (at < 0 || at >= static_cast<int64_t>(templates_.size())) return nullptr;
  for (const StoryPointDesc& point : storyPoints) {
    if (point.type == type) return &point;
  }
  for (const StoryPointDesc& point : levelStoryPoints_[static_cast<size_t>(at)]) {
    if (point.type == type) return &point;
  }
  return nullptr;
}

void Chapter::Awake() {
  const platform::Engine& engine = platform::Engine::Current();
  for (const std::string& name : levels) {
    const auto file = LevelFile::AssetPath(engine.DataDir(), name);
    std::string error;
    // When no file is found the error stays empty, and the message below then leaves out its last
    // part.
    auto level = file ? LevelTemplate::Load(*file, engine.DataDir(), error) : nullptr;
    if (!level) {
      platform::Log::Error("Chapter " + GetGameObject().Name() + ": level \"" + name +
                           "\" cannot be read" + (error.empty() ? "" : ": " + error));
      // An unreadable level does not stop the chapter from loading; templates_ just ends up
      // shorter than levels.
      continue;
    }
    AddLevel(std::move(level));
  }
}

// Every handler subscribed here needs its counterpart in OnDisable, or events would still reach a
// chapter that is switched off.
void Chapter::OnEnable() {
  EventManager::Subscribe<&Chapter::OnSyncLevelObject>(this);
  EventManager::Subscribe<&Chapter::OnSyncLevelsCount>(this);
  EventManager::Subscribe<&Chapter::OnSyncLevelGoal>(this);
  EventManager::Subscribe<&Chapter::OnSyncStoryStoryPointDesc>(this);
  EventManager::Subscribe<&Chapter::OnSyncTutorialSettings>(this);
  EventManager::Subscribe<&Chapter::OnSyncNextChapterCover>(this);
}

void Chapter::OnDisable() {
  EventManager::Unsubscribe<&Chapter::OnSyncLevelObject>(this);
  EventManager::Unsubscribe<&Chapter::OnSyncLevelsCount>(this);
  EventManager::Unsubscribe<&Chapter::OnSyncLevelGoal>(this);
  EventManager::Unsubscribe<&Chapter::OnSyncStoryStoryPointDesc>(this);
  EventManager::Unsubscribe<&Chapter::OnSyncTutorialSettings>(this);
  EventManager::Unsubscribe<&Chapter::OnSyncNextChapterCover>(this);
}

void Chapter::OnSyncStoryStoryPointDesc(SyncStoryStoryPointDesc& request) {
  request.desc = FindStoryPoint(request.id, request.type);
}

void Chapter::OnSyncTutorialSettings(SyncTutorialSettings& request) {
  // Points at the member itself, so the settings must not be used after the chapter is gone.
  // Without a tutorial the request stays as it came.
  if (!tutorial.is_null()) request.settings = &tutorial;
}

void Chapter::OnSyncNextChapterCover(SyncNextChapterCover& request) {
  request.sprite = nextChapterCover;
}

// An index set on the chapter itself, 0 included, wins; a negative one means it is looked up in
// the configuration by the loaded case and chapter.
int32_t Chapter::FirstLevelIndex() const {
  if (startLevelIndex >= 0) return startLevelIndex;
  SyncLoadedChapter loaded;
  // The answer is read right after this call, so the broadcast has to fill it in before returning.
  EventManager::SyncBroadcast(loaded);
  // Quietly: a chapter the configuration does not list starts at 0.
  const CaseDesc* c = GameConfigController::Current().GetConfig().FindCaseDesc(loaded.caseId);
  if (!c || loaded.chapterIndex < 0 ||
      static_cast<size_t>(loaded.chapterIndex) >= c->chapters.size()) {
    return 0;
  }
  return c->chapters[static_cast<size_t>(loaded.chapterIndex)].startLevelIndex;
}

// Changes the template, so levels copied from it afterwards carry the value while those already
// made keep theirs.
void LevelTemplate::SetCaseForOpeningOnComplete(int32_t caseId) {
  data_->caseForOpeningOnComplete = caseId;
}

const LevelTemplate* Chapter::Find(const LevelId& id) const {
  // Level indices run on across chapters: with a first index of 40 and 10 templates, 43 is
  // position 3, while 39 and 50 give null. The 64-bit type keeps the subtraction from overflowing.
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
  // For an unknown level the request keeps the values it came with.
  if (!level) return;
  const Level& data = level->Data();
  request.levelGoal = data.LevelGoal();
  // An empty score list gives 0. A list that starts with 0 asks for a computed score instead: the
  // basic tile score times the number of layouts, so 10 points and 72 layouts give 720.
  int32_t first = data.scoresForStars.empty() ? 0 : data.scoresForStars.front();
  if (!data.scoresForStars.empty() && first == 0) {
    const int64_t basic =
        GameConfigController::Current().GetConfig().GetTileScore(TileType::Basic, false);
    // The product is formed in 64 bits and then clamped, so a large score stops at the int32 limit
    // instead of wrapping round.
    first = SaturateToInt32(basic * level->LayoutCount());
  }
  request.scoreForFirstStar = first;
}

}  // namespace tc
