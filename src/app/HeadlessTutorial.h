#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "app/ServiceOptions.h"
#include "gameplay/profile/PrivateGameState.h"

namespace tc {

namespace platform {
class Engine;
}
struct EvTutorialStepActivated;
struct EvTutorialCompleted;

// For the length of a headless run, answers that the skip-tutorials cheat is on, so tools that
// drive the game are not held up by a tutorial waiting for a player.
class TutorialsAway {
 public:
  TutorialsAway();
  ~TutorialsAway();
  TutorialsAway(const TutorialsAway&) = delete;
  TutorialsAway& operator=(const TutorialsAway&) = delete;
};

// Plays the tutorials as a player who does what each step says: taps through each hole of the
// step in turn, or anywhere when it has none. With `print`, one JSON line per finished showing:
// {"tutorial", "steps", "shows"}.
class TutorialTapper {
 public:
  TutorialTapper(platform::Engine& engine, bool print);
  ~TutorialTapper();
  TutorialTapper(const TutorialTapper&) = delete;
  TutorialTapper& operator=(const TutorialTapper&) = delete;

  // Once a frame. `hold`: a step of that tutorial and number is to be left on screen.
  void Frame(TutorialId holdId = TutorialId::None, int holdStep = 0);
  // A tutorial step is on screen (tools wait for it to be answered).
  static bool StepShowing();
  // The step on screen, as "tutorial_Pin_step_1"; empty when none.
  const std::string& CurrentStep() const { return current_; }
  long SettledFrames() const { return settledFrames_; }

 private:
  void OnStepActivated(const EvTutorialStepActivated& e);
  void OnCompleted(const EvTutorialCompleted& e);

  platform::Engine& engine_;
  bool print_;
  std::string current_;
  std::map<TutorialId, int> steps_;
  int tapsThisStep_ = 0;
  long settledFrames_ = 0;
};

struct HeadlessTutorialOptions {
  std::filesystem::path dataDir;
  std::string tutorial;  // "Pin"
  int step = 1;          // counted from 1
  long frames = 30;      // the step settled on screen before the picture
  std::filesystem::path screenshot;
  ServiceOptions services;  // the device language above all
};

// Plays a fresh profile as a new player does (Play, the story read on, each tutorial step done
// as it asks, the levels won) until that tutorial of the tutorial case comes, pictures its step
// where the player meets it and prints {"tutorial", "step", "holes", "arrows", "frames"}; the
// exit code.
int RunHeadlessTutorial(const HeadlessTutorialOptions& options);

}  // namespace tc
