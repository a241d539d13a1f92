/*
 * Drives a headless game from the application scene to one story point, then through its dialogs.
 * Two milestone events steer the run: their handlers set `started` and `completed`, which the
 * frame loop reads after each engine frame. Until `started`, the loop enters the point's chapter,
 * checks that the point exists there and plays on through windows, pins and auto-play. From then
 * on it taps dialogs and counts down to the end. The handlers hold references to locals, so they
 * are unsubscribed before those locals go.
 */
#include "app/HeadlessStory.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/Headless.h"
#include "app/HeadlessBoot.h"
#include "app/HeadlessPlay.h"
#include "app/HeadlessTutorial.h"
#include "app/RunContext.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/DialogTap.h"
#include "gameplay/story/StoryPoint.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"
#include "runtime/Format.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "runtime/Ticks.h"
#include "services/TrackingEvents.h"
#include "ui/Window.h"

namespace tc {

namespace {

struct PointId {
  LevelId levelId;
  StoryPointType type = StoryPointType::None;
};

// "TUT-001-ChapterBegin": a case, a level counted from 1 and a moment.
std::optional<PointId> ParsePoint(const std::string& text) {
  // The first and last dash split the text: in "TUT-001-ChapterBegin" they stand at 3 and 7,
  // leaving "TUT", "001" and "ChapterBegin". With a single dash both searches find the same place
  // and the text is refused.
  const size_t first = text.find('-');
  const size_t last = text.rfind('-');
  if (first == std::string::npos || last == first) return std::nullopt;
  const auto caseId = EnumUtils::TryParse<CaseId>(text.substr(0, first));
  const auto type = EnumUtils::TryParse<StoryPointType>(text.substr(last + 1));
  const std::string number = text.substr(first + 1, last - first - 1);
  // One to four characters, all digits, so std::stoi below can neither throw nor overflow.
  if (!caseId || !type || number.empty() || number.size() > 4 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  // Levels are written from 1 but held from 0: "001" gives index 0, while "000" gives -1 and is
  // refused.
  const int index = std::stoi(number) - 1;
  if (index < 0) return std::nullopt;
  return PointId{LevelId(*caseId, index), *type};
}

// The items "a" and "b" give ["a", "b"], an empty list gives []. Nothing is escaped, so the items
// must hold no quotes or backslashes.
std::string JsonList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "\"" : ", \"") + s + "\"";
  return "[" + out + "]";
}

}  // namespace

// Returns 2 when the point's text does not parse, 1 when the setup or the picture fails or the
// point does not start, else 0. With `play` the point must also complete to give 0.
int RunHeadlessStory(const HeadlessStoryOptions& options) {
  const auto point = ParsePoint(options.point);
  if (!point) {
    std::fprintf(stderr, "tilecase: \"%s\" names no story point (write it as TUT-001-ChapterBegin)\n",
                 options.point.c_str());
    return 2;
  }
  RegisterAppComponents();
  RunContext context({}, options.dataDir, std::nullopt, std::nullopt, options.services);
  if (!context.Error().empty()) {
    std::fprintf(stderr, "tilecase: %s\n", context.Error().c_str());
    return 1;
  }
  // The fixed seed gives each run the same sequence of draws. The generator is a local, so the
  // previous one is put back before returning.
  platform::Random random(1);
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  static const char kKey = 0;
  // A new player on the way to the point: tutorials keep away, as for every tool but their own.
  const TutorialsAway away;
  const std::string name = ToString(point->levelId) + "_" + ToString(point->type);
  bool started = false;
  bool completed = false;
  std::vector<std::string> promotions;
  EventManager::Subscribe<EvMilestoneAchieved>(&kKey, &kKey, [&](const EvMilestoneAchieved& e) {
    started = started || e.name == name + "_story_point_started";
    completed = completed || e.name == name + "_story_point_completed";
  });
  EventManager::Subscribe<EvPromoteStoryLine>(&kKey, &kKey, [&](const EvPromoteStoryLine& e) {
    if (e.state.levelId == point->levelId && e.state.type == point->type) promotions.push_back(ToString(e.state));
  });
  const bool afterWin =
      point->type == StoryPointType::InLevelAfterLevel || point->type == StoryPointType::OnMapAfterLevel;
  int code = 1;
  {
    platform::Engine engine(options.dataDir);
    platform::Presenter presenter(engine, nullptr);
    const GameConfig config = GameConfigController::LoadBuiltIn();
    const CaseDesc* caseDesc = config.FindCaseDesc(point->levelId.caseId);
    int chapter = -1;
    // The last chapter that starts at or before the level is kept, which counts on ascending
    // starts: with 0, 10 and 20, index 12 gives chapter 1. An unknown case leaves -1.
    for (size_t i = 0; caseDesc && i < caseDesc->chapters.size(); ++i) {
      if (caseDesc->chapters[i].startLevelIndex <= point->levelId.index) chapter = static_cast<int>(i);
    }
    // The levels before the point's are won by auto-play, and the point's own when the point
    // comes after its win.
    AutoPlayer autoplay(engine, false);
    // For a point at index 4, auto-play takes levels 0 to 3, and level 4 only when `afterWin`
    // holds.
    EventManager::Subscribe<EvLevelStarted>(&kKey, &kKey, [&](const EvLevelStarted& e) {
      if (!started && (e.id.index < point->levelId.index || (e.id == point->levelId && afterWin))) {
        autoplay.LevelStarted();
      }
    });
    long playedFrames = 0;
    int tapsLeft = options.taps;
    long settle = -1;
    if (chapter < 0) {
      std::fprintf(stderr, "tilecase: no chapter holds %s\n", ToString(point->levelId).c_str());
    } else if (platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      constexpr long kFrameLimit = 200000;
      const MainMenuWatch menu;
      // The point's chapter, as a new player enters it: the first one from the main menu's Play,
      // any other as the case selection switches to it.
      const bool firstChapter = point->levelId.caseId == CaseId::TUT && chapter == 0;
      bool entered = false;
      bool checked = false;
      std::vector<platform::WeakRef<Window>> answered;
      for (long frame = 1; frame <= kFrameLimit; ++frame) {
        engine.Frame(1.f / 60.f);
        if (menu.Open() && !entered) {
          entered = firstChapter ? PressPlay(engine) : true;
          if (!firstChapter) {
            EventManager::Broadcast(EvSetVariable<bool>{GameVariable::SkipChoreographies, true});
            EventManager::Broadcast(EvSwitchChapter{point->levelId.caseId, static_cast<uint8_t>(chapter)});
          }
          continue;
        }
        if (!entered) continue;
        if (!checked) {
          SyncCurrentChapter loaded;
          EventManager::SyncBroadcast(loaded);
          if (loaded.success && loaded.caseId == point->levelId.caseId && loaded.chapterId == chapter) {
            checked = true;
            SyncStoryStoryPointDesc request;
            request.id = point->levelId;
            request.type = point->type;
            if (!EventManager::SyncBroadcast(request).desc) {
              std::fprintf(stderr, "tilecase: %s has no story point\n", options.point.c_str());
              break;
            }
          }
        }
        if (!started) {
          // On the way: the story before the point is read through, levels are played.
          autoplay.Step();
          AnswerWindows(engine, answered, true);
          SyncGameState state;
          EventManager::SyncBroadcast(state);
          // The order matters: PressPreLevelPlay itself taps, and a pin is tapped only when no
          // tutorial step shows and there was no Play to tap.
          if (state.isLocation && !TutorialTapper::StepShowing() && !PressPreLevelPlay(engine)) {
            TapCurrentPin(engine);
          }
          continue;
        }
        ++playedFrames;
        // A player reads a little, then taps; the windows the story opens are answered alike.
        if (playedFrames % 20 == 0 && tapsLeft != 0) {
          DialogView* view = CurrentDialogView();
          if (view && (view->CurrentState() == DialogView::State::Appear ||
                       view->CurrentState() == DialogView::State::Idle)) {
            if (TapCurrentDialog(engine) && tapsLeft > 0) --tapsLeft;
          } else if (options.play && !view) {
            AnswerWindows(engine, answered, true);
          }
        }
        // Completion leaves one more frame to run: `settle` drops from 1 to 0 in this frame, and
        // the next one breaks.
        if (completed && settle < 0) settle = 1;
        // With `options.frames` at 30, the last tap is followed by 30 more frames. Completion
        // during that countdown does not shorten it.
        if (!options.play && tapsLeft == 0 && settle < 0) settle = options.frames;
        if (settle >= 0 && settle-- == 0) break;
      }
      if (checked && !started) {
        std::fprintf(stderr, "tilecase: %s did not come within the run\n", options.point.c_str());
      }
    }
    if (started) {
      code = 0;
      if (!options.screenshot.empty() && !WriteScreenshot(presenter, options.screenshot)) code = 1;
      if (options.play) {
        std::printf("%s\n", Format(R"({{"point": "{0}", "completed": {1}, "promotions": {2}, "frames": {3}}})",
                                   options.point, completed ? "true" : "false", JsonList(promotions), playedFrames)
                                .c_str());
        std::fflush(stdout);
        if (!completed) code = 1;
      }
    }
    // The handler captures `autoplay`, which dies with this block, so it has to be unsubscribed
    // inside it.
    EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  }
  EventManager::Unsubscribe<EvMilestoneAchieved>(&kKey, &kKey);
  EventManager::Unsubscribe<EvPromoteStoryLine>(&kKey, &kKey);
  platform::Random::SetCurrent(previousRandom);
  return code;
}

}  // namespace tc
