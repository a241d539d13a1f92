#include "app/HeadlessStory.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "app/Headless.h"
#include "app/HeadlessBoot.h"
#include "app/RunContext.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/Dialog.h"
#include "gameplay/story/StoryPoint.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CommandReaper.h"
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
  const size_t first = text.find('-');
  const size_t last = text.rfind('-');
  if (first == std::string::npos || last == first) return std::nullopt;
  const auto caseId = EnumUtils::TryParse<CaseId>(text.substr(0, first));
  const auto type = EnumUtils::TryParse<StoryPointType>(text.substr(last + 1));
  const std::string number = text.substr(first + 1, last - first - 1);
  if (!caseId || !type || number.empty() || number.size() > 4 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int index = std::stoi(number) - 1;
  if (index < 0) return std::nullopt;
  return PointId{LevelId(*caseId, index), *type};
}

std::string JsonList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "\"" : ", \"") + s + "\"";
  return "[" + out + "]";
}

}  // namespace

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
  platform::Random random(1);
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  static const char kKey = 0;
  // On the way to the map the story keeps away, as it does for tools; the point is played here.
  bool holdStory = true;
  std::vector<std::string> promotions;
  EventManager::Subscribe<SyncEditorModeOptions>(&kKey, &kKey, [&](SyncEditorModeOptions& r) {
    if (holdStory) r.enabled = true;
  });
  EventManager::Subscribe<EvPromoteStoryLine>(&kKey, &kKey, [&](const EvPromoteStoryLine& e) {
    if (!holdStory) promotions.push_back(ToString(e.state));
  });
  int code = 1;
  {
    platform::Engine engine(options.dataDir);
    platform::Presenter presenter(engine, nullptr);
    const GameConfig config = GameConfigController::LoadBuiltIn();
    const CaseDesc* caseDesc = config.FindCaseDesc(point->levelId.caseId);
    int chapter = -1;
    for (size_t i = 0; caseDesc && i < caseDesc->chapters.size(); ++i) {
      if (caseDesc->chapters[i].startLevelIndex <= point->levelId.index) chapter = static_cast<int>(i);
    }
    Executor executor("HeadlessStory");
    bool completed = false;
    bool started = false;
    long frame = 0;
    long playedFrames = 0;
    int tapsLeft = options.taps;
    long settle = -1;
    if (chapter < 0) {
      std::fprintf(stderr, "tilecase: no chapter holds %s\n", ToString(point->levelId).c_str());
    } else if (platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      constexpr long kFrameLimit = 30000;
      ChapterMapEntry entry(point->levelId.caseId, chapter);
      for (frame = 1; frame <= kFrameLimit; ++frame) {
        engine.Frame(1.f / 60.f);
        if (!started && entry.Step()) {
          SyncStoryStoryPointDesc request;
          request.id = point->levelId;
          request.type = point->type;
          EventManager::SyncBroadcast(request);
          if (!request.desc) {
            std::fprintf(stderr, "tilecase: %s has no story point\n", options.point.c_str());
            break;
          }
          started = true;
          holdStory = false;
          RetireScope scope;
          executor.AddCommand(std::make_unique<CmdShowStoryPoint>(point->levelId, point->type, *request.desc));
          executor.AddCommand(std::make_unique<CmdInvokeAction<>>([&completed] { completed = true; }));
          continue;
        }
        if (!started) continue;
        ++playedFrames;
        // A player reads a little, then taps; windows the story opens are closed the same way.
        if (playedFrames % 20 == 0) {
          DialogView* view = CurrentDialogView();
          if (view && tapsLeft != 0 &&
              (view->CurrentState() == DialogView::State::Appear || view->CurrentState() == DialogView::State::Idle)) {
            view->OnDialogTap();
            if (tapsLeft > 0) --tapsLeft;
          } else if (options.play && !view) {
            for (Window* window : platform::FindObjectsOfType<Window>()) {
              if (window->Opened() && !window->Closed()) window->Close();
            }
          }
        }
        if (completed && settle < 0) settle = 1;
        if (!options.play && tapsLeft == 0 && settle < 0) settle = options.frames;
        if (settle >= 0 && settle-- == 0) break;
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
    RetireScope scope;
    executor.Dispose();
  }
  EventManager::Unsubscribe<SyncEditorModeOptions>(&kKey, &kKey);
  EventManager::Unsubscribe<EvPromoteStoryLine>(&kKey, &kKey);
  platform::Random::SetCurrent(previousRandom);
  return code;
}

}  // namespace tc
