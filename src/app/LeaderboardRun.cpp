#include "app/LeaderboardRun.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ShowLevelChapter.h"
#include "app/ShowSocial.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "platform/engine/Engine.h"
#include "runtime/EnumUtils.h"
#include "services/LeaderBoardPanel.h"
#include "services/LeaderboardController.h"
#include "services/NimbrelSdkServices.h"

namespace tc {

std::optional<LevelId> ParseLevelIdText(const std::string& text) {
  const size_t dash = text.rfind('-');
  if (dash == std::string::npos || dash == 0 || dash + 1 >= text.size()) return std::nullopt;
  std::string caseName = text.substr(0, dash);
  for (char& c : caseName) {
    if (c == '-') c = '_';
  }
  const std::string number = text.substr(dash + 1);
  if (number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const auto caseId = EnumUtils::TryParse<CaseId>(caseName);
  const int index = std::stoi(number) - 1;
  if (!caseId || *caseId == CaseId::None || index < 0) return std::nullopt;
  return LevelId(*caseId, index);
}

int RunLeaderboard(platform::Engine& engine, const LevelId& level, long frameLimit, bool logIn,
                   const std::function<bool()>& picture) {
  constexpr float kFrame = 1.f / 60.f;
  bool updated = false;
  bool up = false;
  static const char kKey = 0;
  EventManager::Subscribe<EvLeaderBoardUpdated>(&kKey, &kKey, [&](const EvLeaderBoardUpdated&) { updated = true; });
  EventManager::Subscribe<EvNimbrelSdkInitialized>(&kKey, &kKey, [&](const EvNimbrelSdkInitialized&) { up = true; });
  long frame = 0;
  long upAt = -1;
  // Friends' scores come a little after the gate opens; without friends none come at all.
  while (frame < frameLimit && !updated && (upAt < 0 || frame - upAt < 120)) {
    engine.Frame(kFrame);
    ++frame;
    if (up && upAt < 0) upAt = frame;
  }
  EventManager::Unsubscribe<EvLeaderBoardUpdated>(&kKey, &kKey);
  EventManager::Unsubscribe<EvNimbrelSdkInitialized>(&kKey, &kKey);
  if (!up) {
    std::fprintf(stderr, "tilecase: the publishing service did not open within %ld frames\n", frameLimit);
    return 1;
  }
  // The configuration in force knows the levels; fake rows for a level nobody can play would
  // be made up.
  const CaseDesc* caseDesc = GameConfigController::Current().GetConfig().FindCaseDesc(level.caseId);
  if (!caseDesc || level.index >= caseDesc->levelsCount) {
    std::fprintf(stderr, "tilecase: --leaderboard: no level %s (%s has %d levels)\n",
                 ToString(level).c_str(), ToString(level.caseId).c_str(),
                 caseDesc ? caseDesc->levelsCount : 0);
    return 2;
  }
  SyncNimbrelLoginStatus status;
  const bool guest = EventManager::SyncBroadcast(status).status != NimbrelLoginStatus::Social;
  bool connected = false;
  if (logIn && guest) {
    // Friends' rows need a login: a throwaway run logs in the network's account, as the picture
    // of a window with friends does. Without one (offline, a refused login) the rows stay a guest's.
    std::string error;
    connected = ConnectForPicture([&engine] { engine.Frame(kFrame); }, error);
    if (!connected) std::fprintf(stderr, "tilecase: no friends' rows: %s\n", error.c_str());
  }
  // The fake players' scores follow the level's star thresholds, which come with its chapter.
  nlohmann::json chapterContext = {{"levelId", {{"caseId", static_cast<int32_t>(level.caseId)}, {"index", level.index}}}};
  int32_t firstLevel = 0;
  std::string chapterError;
  if (LoadChapterForLevelWindow(chapterContext, "levelId", firstLevel, chapterError)) {
    engine.Frame(kFrame);
    NumberLoadedChapter(firstLevel);
  } else {
    std::fprintf(stderr, "tilecase: %s\n", chapterError.c_str());
  }
  SyncLeaderboardForLevel r;
  r.levelId = level;
  EventManager::SyncBroadcast(r);
  const LeaderboardPlaces places = FindLeaderboardPlaces(r.leaderBoardInfos, r.newScore);
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (size_t i = 0; i < r.leaderBoardInfos.size(); ++i) {
    const auto& u = r.leaderBoardInfos[i];
    rows.push_back({{"place", i + 1}, {"name", u.name}, {"score", u.score}, {"isMe", u.isMe},
                    {"isFake", u.isFake}, {"heart", u.allowedToPresent && !u.isMe}});
  }
  nlohmann::ordered_json line;
  line["rows"] = rows;
  line["newScore"] = r.newScore;
  line["isNewHiscore"] = places.isNewHiscore;
  line["isPlaceGrowUp"] = places.isPlaceGrowUp;
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
  const int code = picture && !picture() ? 1 : 0;
  if (connected) DisconnectAfterPicture([&engine] { engine.Frame(kFrame); });
  return code;
}

}  // namespace tc
