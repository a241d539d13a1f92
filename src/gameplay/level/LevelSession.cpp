/*
 * Plays one level in the game scene from loading to its first result, supplying what the
 * application would otherwise provide around that scene. The constructor subscribes to the level's
 * events, makes the cache and the timer, and adds two engine hooks that broadcast the fixed and
 * per-frame updates; Load then builds the objects the scene expects, and Start broadcasts the
 * event that begins play. Handlers add to `counts_` as events arrive, and the first completed
 * level copies those counts beside its result. The destructor takes it all down in a fixed order:
 * hooks, objects, subscriptions, timer, cache.
 */
#include "gameplay/level/LevelSession.h"

#include "gameplay/field/BotSettings.h"
#include "gameplay/field/ChangePairsOptionsHandler.h"
#include "gameplay/field/FieldRuleEvents.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/LevelController.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "runtime/CommandReaper.h"
#include "runtime/Format.h"
#include "runtime/GlobalCache.h"
#include "runtime/GlobalTimer.h"
#include "runtime/BackKey.h"
#include "runtime/Ticks.h"
#include "ui/WindowsManager.h"

namespace tc {

LevelSession::LevelSession(Options options)
    : options_(std::move(options)), engine_(&platform::Engine::Current()) {
  // The subscriptions hold the bare `this`, so each has its counterpart in the destructor; one
  // added here alone would call into a destroyed session.
  EventManager::Subscribe<&LevelSession::OnSyncLoadedChapter>(this);
  EventManager::Subscribe<&LevelSession::OnLevelStarted>(this);
  EventManager::Subscribe<&LevelSession::OnLevelCompleted>(this);
  EventManager::Subscribe<&LevelSession::OnPairsAdded>(this);
  EventManager::Subscribe<&LevelSession::OnTileFreezed>(this);
  EventManager::Subscribe<&LevelSession::OnRefillTimer>(this);
  EventManager::Subscribe<&LevelSession::OnOutOfTime>(this);
  EventManager::Subscribe<&LevelSession::OnFieldActivationFailed>(this);
  // Both exist before the hooks are added and are disposed of last, so no tick of this session
  // runs without them.
  cache_ = std::make_unique<GlobalCache>();
  timer_ = std::make_unique<GlobalTimer>();
  // What the application object does for the whole game: the ticks every part runs on.
  fixedHook_ = engine_->AddHook(platform::LoopHook::FixedStep, [this] {
    RetireScope scope;
    EventManager::Broadcast(EvFixedUpdate{});
    // The level is started and the player's input released by now: auto-play's taps count.
    if (autoplayDue_) {
      // Cleared before the broadcast, so one level start gives one EvAutoPlay, and a start caused
      // by the broadcast itself can set the flag again.
      autoplayDue_ = false;
      EventManager::Broadcast(EvAutoPlay{});
    }
  });
  updateHook_ = engine_->AddHook(platform::LoopHook::Update, [] {
    RetireScope scope;
    EventManager::Broadcast(EvUpdate{});
    BroadcastBackKeyOnRelease();
  });
  if (options_.skipChoreographies) {
    EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
  }
}

LevelSession::~LevelSession() {
  // With the hooks gone, the frame run below cannot broadcast another tick into objects being torn
  // down.
  engine_->RemoveHook(fixedHook_);
  engine_->RemoveHook(updateHook_);
  // The game scene goes with the session, and at once: flows still queued in it must not
  // run on in whatever comes next.
  if (platform::GameObject* root = root_.Get()) engine_->Destroy(root);
  // The root was taken out of any scene by DontDestroyOnLoad, so it is destroyed separately above
  // and this loop takes the game scene's own objects.
  const platform::Scene scene = platform::SceneManager::GetSceneByName(options_.gameScene);
  for (platform::GameObject* object : scene.GetRootGameObjects()) engine_->Destroy(object);
  // Runs while the subscriptions, the timer and the cache still stand, so whatever the objects do
  // on their way out can still reach them. The zero length lets no game time pass.
  engine_->Frame(0.f);
  EventManager::Unsubscribe<&LevelSession::OnSyncLoadedChapter>(this);
  EventManager::Unsubscribe<&LevelSession::OnLevelStarted>(this);
  EventManager::Unsubscribe<&LevelSession::OnLevelCompleted>(this);
  EventManager::Unsubscribe<&LevelSession::OnPairsAdded>(this);
  EventManager::Unsubscribe<&LevelSession::OnTileFreezed>(this);
  EventManager::Unsubscribe<&LevelSession::OnRefillTimer>(this);
  EventManager::Unsubscribe<&LevelSession::OnOutOfTime>(this);
  EventManager::Unsubscribe<&LevelSession::OnFieldActivationFailed>(this);
  timer_->Dispose();
  cache_->Dispose();
}

// A failure after the level has been read leaves the objects made so far in place; `root_` is set
// early, so the destructor still finds them.
bool LevelSession::Load(std::string& error) {
  // A file wins over inline data: with both given, `levelData` and `levelName` are not read.
  auto level = options_.levelFile.empty()
                   ? LevelTemplate::FromJson(options_.levelName, options_.levelData,
                                             engine_->DataDir(), error)
                   : LevelTemplate::Load(options_.levelFile, engine_->DataDir(), error);
  if (!level) return false;
  // What the game scene expects around it: the windows, and the chapter with its levels,
  // there before the game controller first asks for them.
  platform::GameObject* root = platform::GameObject::Create("LevelSession");
  // Loading the game scene in Single mode replaces what is loaded; this keeps the windows and the
  // chapter alive through it.
  engine_->DontDestroyOnLoad(root);
  root_ = root;
  root->AddComponent<WindowsManager>()->LoadCatalog(WindowsManager::kCatalog);
  // An interval of 0 is a real setting and adds the component; the default of -1 adds none.
  if (options_.matchInterval >= 0) root->AddComponent<BotSettings>()->matchInterval = options_.matchInterval;
  for (const std::string& name : options_.extraComponents) {
    const platform::ComponentType* type = platform::ComponentRegistry::Instance().Find(name);
    // An unregistered name fails the whole load, before the game scene is loaded.
    if (!type) {
      error = "no component " + name;
      return false;
    }
    root->AddComponent(type->Create());
  }
  Chapter* chapter = platform::GameObject::Create("Chapter", &root->GetTransform())
                         ->AddComponent<Chapter>();
  // The chapter's one level sits at index 0. AddLevel takes it over, so `level` must not be used
  // afterwards.
  chapter->startLevelIndex = 0;
  chapter->AddLevel(std::move(level));
  if (!platform::SceneManager::LoadScene(options_.gameScene, platform::LoadSceneMode::Single)) {
    error = "the game scene \"" + options_.gameScene + "\" cannot be loaded";
    return false;
  }
  return true;
}

void LevelSession::Start() {
  RetireScope scope;
  // Noted before the broadcast, so frames are counted from the moment the game is told to start.
  startFrame_ = platform::Time::frameCount;
  EventManager::Broadcast(EvStartGame{});
}

// The asker reads the answer out of `request` after its broadcast; the values must go on naming
// the chapter that Load builds.
void LevelSession::OnSyncLoadedChapter(SyncLoadedChapter& request) {
  request.caseId = kCase;
  request.chapterIndex = 0;
}

// Sets the flag again at every level start, so with auto-play on, a later level is also taken
// over, at the next fixed step.
void LevelSession::OnLevelStarted(const EvLevelStarted&) { autoplayDue_ = options_.autoplay; }

void LevelSession::OnLevelCompleted(const EvLevelCompleted& ev) {
  ++levelsCompleted_;
  // Later completions are still counted above but leave the recorded first result alone.
  if (firstResult_) return;
  firstResult_ = ev;
  framesToFirstResult_ = platform::Time::frameCount - startFrame_;
  if (const auto* controller = platform::FindObjectOfType<LevelController>()) {
    firstObjective_ = controller->LastObjectiveProgress();
  }
  // Changed pairs come from the handlers' own totals, not from events, and are added once; running
  // this for a second result would add the same totals again.
  for (const ChangePairsOptionsHandler* handler :
       platform::FindObjectsOfType<ChangePairsOptionsHandler>()) {
    counts_.changed += handler->ChangedPairsCount();
  }
  // `counts_` keeps growing if play goes on, so the first level's figures are kept as a copy.
  firstCounts_ = counts_;
}

void LevelSession::OnFieldActivationFailed(const EvFieldActivationFailed& ev) {
  // The first failure is kept. An empty reason gets a fixed text, so a non-empty DealError
  // reliably means that a deal failed.
  if (dealError_.empty()) dealError_ = ev.reason.empty() ? "no playable deal" : ev.reason;
}

void LevelSession::OnPairsAdded(const EvPairsAdded& ev) {
  counts_.added += static_cast<int32_t>(ev.pairs.size());
}

void LevelSession::OnTileFreezed(const EvTileFreezed&) { ++counts_.frozen; }

void LevelSession::OnRefillTimer(const EvRefillTimer& ev) {
  // Adds seconds, not refills: two bonus tiles of 10 seconds give 20. Refills for other reasons
  // are left out.
  if (ev.reason == RefillTimerReason::TimeBonusTile) counts_.timeBonus += ev.secondsCount;
}

void LevelSession::OnOutOfTime(const EvOutOfTime&) { ++counts_.timeOuts; }

std::string LevelSession::ResultJson(const EvLevelCompleted& result, long frames,
                                     const ObjectiveProgress& objective,
                                     const PlayCounts& counts) {
  // The doubled brace prints as one. The object stays open here so the objective's keys can still
  // be appended before the return closes it.
  std::string line = Format(
      R"({{"result": "{0}", "reason": {1}, "score": {2}, "stars": {3}, "moves": {4}, "frames": {5}, )"
      R"("added": {6}, "changed": {7}, "frozen": {8}, "timeBonus": {9}, "timeOuts": {10})",
      result.stats.levelFailed ? "failed" : "won", static_cast<int32_t>(result.failReason),
      result.stats.score, result.stats.stars, result.stats.moves, static_cast<int64_t>(frames),
      counts.added, counts.changed, counts.frozen, counts.timeBonus, counts.timeOuts);
  if (objective.kind == ObjectiveProgress::Kind::Collect) {
    line += Format(R"(, "collected": {0}, "elements": {1})", objective.done, objective.total);
  } else if (objective.kind == ObjectiveProgress::Kind::FreeItem) {
    line += Format(R"(, "itemsAtGoal": {0}, "items": {1})", objective.done, objective.total);
  }
  return line + "}";
}

}  // namespace tc
