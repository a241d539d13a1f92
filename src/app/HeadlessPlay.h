#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "platform/engine/WeakRef.h"

namespace tc {

namespace platform {
class Engine;
class GameObject;
}
class Window;

// Everything here acts as a player's hand does: a press and a release where the control is
// drawn, through the engine's input, or the back key. Each tap runs the frames it takes, so
// call these between frames, never from inside one.

// Taps the object at `path` below `root` (`root` itself when empty); false when no point of it
// takes the tap, with nothing sent.
bool TapPath(platform::Engine& engine, const platform::GameObject& root, const std::string& path);
// Answers one of the level's windows as a player in a hurry would: the results and the reward
// box go on, a trail's intro is closed, the failed window tries again unless `retry` is off;
// and reads on through a dialog.
void AnswerWindows(platform::Engine& engine, std::vector<platform::WeakRef<Window>>& answered,
                   bool retry);
// On the map with nothing open: taps the pin of the level the record calls current.
void TapCurrentPin(platform::Engine& engine);
// Taps the close button of the service's own screen while it shows; false when none shows.
bool CloseServiceScreen(platform::Engine& engine);
// Taps Play on an open pre-level window; false when there is none to tap.
bool PressPreLevelPlay(platform::Engine& engine);
// Taps the main menu's Play button once it is there; true once tapped.
bool PressPlay(platform::Engine& engine);
// Gives up the level in play the way a player does: the back key opens the pause window, whose
// Leave asks to confirm, and Leave again ends the level as lost. One step a call; true once the
// level is over.
bool GiveUpLevel(platform::Engine& engine);

// Takes over each level once it has started and input is released: auto-play, or giving the
// level up through its pause window (the tool's loop calls Step between frames).
class AutoPlayer {
 public:
  AutoPlayer(platform::Engine& engine, bool giveUp);
  ~AutoPlayer();
  AutoPlayer(const AutoPlayer&) = delete;
  AutoPlayer& operator=(const AutoPlayer&) = delete;
  void LevelStarted() { due_ = true; }
  // Between frames: the taps of giving up.
  void Step();
  // While it answers true the level waits (a tutorial step on screen).
  std::function<bool()> hold;

 private:
  platform::Engine& engine_;
  int hook_ = 0;
  bool due_ = false;
  bool quitting_ = false;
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
