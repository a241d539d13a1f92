#pragma once

#include <functional>
#include <vector>

#include "app/Headless.h"
#include "platform/engine/WeakRef.h"

namespace tc {

namespace platform {
class Engine;
}
class Window;

// Answers the level's windows as a player in a hurry would: the results and the reward box
// go on, a trail's intro is closed, the failed window tries again unless `retry` is off.
void AnswerWindows(std::vector<platform::WeakRef<Window>>& answered, bool retry);
// On the map with nothing open: taps the pin of the level the record calls current.
void TapCurrentPin();
// Presses Play on an open pre-level window; false when there is none to press.
bool PressPreLevelPlay();
// Presses the main menu's Play button once it is there; true once pressed.
bool PressPlay();

// Takes over each level once it has started and input is released: auto-play, or giving the
// level up at once.
class AutoPlayer {
 public:
  AutoPlayer(platform::Engine& engine, bool giveUp);
  ~AutoPlayer();
  AutoPlayer(const AutoPlayer&) = delete;
  AutoPlayer& operator=(const AutoPlayer&) = delete;
  void LevelStarted() { due_ = true; }
  // While it answers true the level waits (a tutorial step on screen).
  std::function<bool()> hold;

 private:
  platform::Engine& engine_;
  int hook_ = 0;
  bool due_ = false;
};

// Plays the game headless as a player would: presses Play in the main menu and lets auto-play
// play, choreographies skipped, until `options.playLevels` levels are won; a lost level is
// tried again. One JSON line per level played on standard output; `picture` is taken while the
// last level is under way. The exit code.
int PlayLevels(platform::Engine& engine, const HeadlessOptions& options,
               const std::function<bool()>& picture);

// Presses Play and runs until the first map entry's splash screen and daily bonus are over
// (at most `options.frames` frames), then prints {"splash", "dailyBonus", "milestones",
// "frames"}; `picture` is taken at the end. The exit code: 1 when they did not end.
int RunUntilMap(platform::Engine& engine, const HeadlessOptions& options,
                const std::function<bool()>& picture);

}  // namespace tc
