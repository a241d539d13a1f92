#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "gameplay/field/SpecialTileEvents.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/ObjectiveEvents.h"
#include "platform/engine/WeakRef.h"

namespace tc {

class Chapter;
class GlobalCache;
class GlobalTimer;

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

// One level file played in the game scene without the rest of the application: the clocks,
// the mode locks, the ticks and a window manager, a chapter holding just that level, and the
// game scene itself. Used by `tilecase --level`, the benchmark and the tests. The engine must
// be current for the whole life of the session.
class LevelSession {
 public:
  struct Options {
    std::filesystem::path levelFile;
    // In place of a file: the level's data and its name.
    nlohmann::json levelData;
    std::string levelName = "Level";
    // Every animation completes at once, as for the balancing bot.
    bool skipChoreographies = false;
    // Auto-play takes over as soon as the level starts.
    bool autoplay = false;
    // The game scene to play in.
    std::string gameScene = "Game";
    // Components by registered name added beside the windows.
    std::vector<std::string> extraComponents;
    // Game time auto-play lets pass before each move, in milliseconds; negative keeps the
    // scene's own bot settings.
    int32_t matchInterval = -1;
  };

  // What the special tiles did in the first level played, and how often its time ran out.
  struct PlayCounts {
    int32_t added = 0;
    int32_t changed = 0;
    int32_t frozen = 0;
    int32_t timeBonus = 0;
    int32_t timeOuts = 0;
  };

  // Every level a session plays belongs to this case.
  static constexpr CaseId kCase = CaseId::LevelEditor;

  explicit LevelSession(Options options);
  ~LevelSession();
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  // Reads the level and loads the game scene; false with `error` set when that fails.
  bool Load(std::string& error);
  // Starts the game: the game controller goes straight into the level.
  void Start();

  // Why the level could not be dealt (its layout can never be played); empty until then.
  const std::string& DealError() const { return dealError_; }
  // The first level result, once there is one.
  const std::optional<EvLevelCompleted>& FirstResult() const { return firstResult_; }
  int LevelsCompleted() const { return levelsCompleted_; }
  // Engine frames since Start when the first result came.
  long FramesToFirstResult() const { return framesToFirstResult_; }
  // How far the objective had come when the first result came.
  const ObjectiveProgress& FirstObjective() const { return firstObjective_; }

  const PlayCounts& FirstResultCounts() const { return firstCounts_; }

  // {"result": "won" | "failed", "reason": N, "score": N, "stars": N, "moves": N, "frames": N,
  //  "added": N, "changed": N, "frozen": N, "timeBonus": S, "timeOuts": N}, then "collected" and "elements"
  // for a collect level, "itemsAtGoal" and "items" for a free-item level.
  static std::string ResultJson(const EvLevelCompleted& result, long frames,
                                const ObjectiveProgress& objective,
                                const PlayCounts& counts);
  static std::string ResultJson(const EvLevelCompleted& result, long frames) {
    return ResultJson(result, frames, ObjectiveProgress(), PlayCounts());
  }

 private:
  void OnSyncLoadedChapter(SyncLoadedChapter& request);
  void OnLevelStarted(const EvLevelStarted& ev);
  void OnLevelCompleted(const EvLevelCompleted& ev);
  void OnPairsAdded(const EvPairsAdded& ev);
  void OnTileFreezed(const EvTileFreezed& ev);
  void OnRefillTimer(const EvRefillTimer& ev);
  void OnOutOfTime(const EvOutOfTime& ev);
  void OnFieldActivationFailed(const EvFieldActivationFailed& ev);

  Options options_;
  platform::Engine* engine_;
  std::unique_ptr<GlobalCache> cache_;
  std::unique_ptr<GlobalTimer> timer_;
  platform::WeakRef<platform::GameObject> root_;
  std::optional<EvLevelCompleted> firstResult_;
  ObjectiveProgress firstObjective_;
  PlayCounts counts_;
  PlayCounts firstCounts_;
  std::string dealError_;
  int levelsCompleted_ = 0;
  long startFrame_ = 0;
  long framesToFirstResult_ = 0;
  bool autoplayDue_ = false;
  int fixedHook_ = 0;
  int updateHook_ = 0;
};

}  // namespace tc
