#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ServiceOptions.h"

namespace tc {

namespace platform {
class Presenter;
}

// The frame as a PNG picture, rendered in software at the portrait size; false when it cannot
// be written.
bool WriteScreenshot(platform::Presenter& presenter, const std::filesystem::path& path);
// In map mode with input released: the map entry has run to its end.
bool MapIsUp();

struct HeadlessOptions {
  long frames = 0;
  std::filesystem::path dataDir;
  std::filesystem::path profileDir;  // empty: preferences stay in memory
  // Stop at the "main_menu_opened" milestone and print when it came (frames is the limit).
  bool untilMainMenu = false;
  std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
  std::filesystem::path screenshot;  // empty: no picture; else the last frame as PNG
  // Press Play and let auto-play win this many levels (0: no playing); one JSON line each.
  int playLevels = 0;
  // With playLevels: give each level up instead, so that many are lost.
  bool failLevels = false;
  uint64_t seed = 1;
  // Server time for the run: UTC milliseconds (the device clock when not set).
  std::optional<int64_t> serverTimeMs;
  // The device clock's UTC milliseconds at the start of the run (the system's when not set).
  std::optional<int64_t> deviceTimeMs;
  // Buy this store product once the service is up and print the outcome as one JSON line.
  std::string buy;
  // Watch one rewarded video and print the outcome as one JSON line.
  bool rewardedAd = false;
  ServiceOptions services;
  // Press Play and stop once the map entry's splash screen and daily bonus are over; one JSON
  // line tells how each ended (frames is the limit).
  bool untilMap = false;
  // Keys released at given frames of the run: (key code, frame).
  std::vector<std::pair<int, long>> presses;
  // With playLevels: answer the rate-the-app prompt with this rating (none: cancel it).
  std::optional<int> rate;
  // Frames at which the game goes to the background and comes back (0: never). While in the
  // background no frame runs and the device clock moves on by each skipped frame.
  long backgroundAt = 0;
  long foregroundAt = 0;
  // Connect the social account and print how it went as one JSON line.
  bool socialLogin = false;
  // After connecting, take the gifts: "all" app requests or "friends" (a life to each).
  std::string takeGifts;
  // Print this level's friends leaderboard ("RUV-003") once the services are up.
  std::string leaderboardLevel;
  // "tap": tutorials are played through (with playLevels, a JSON line per showing); otherwise
  // they keep away.
  std::string tutorials;
};

// A key's code from its name: F1 to F12, Up, Down, or one character; none for anything else.
std::optional<int> HeadlessKeyCode(std::string_view name);

// Runs the application without a window for a number of frames; the exit code.
int RunHeadless(const HeadlessOptions& options);

struct HeadlessMapOptions {
  std::filesystem::path dataDir;
  std::filesystem::path profileDir;  // empty: everything in memory
  std::string caseName = "TUT";
  int chapter = 0;                   // the chapter's index in its case
  long frames = 60;                  // on the map before the picture
  std::filesystem::path screenshot;  // empty: no picture
  std::optional<float> scroll;       // where the map is scrolled to once it is up (0..1)
  std::optional<int64_t> serverTimeMs;
  ServiceOptions services;
  // Once the map is up, called every frame (with the frames since) until it says the picture
  // may be taken; and the JSON line printed in place of the pins. Empty: `frames`, the pins.
  std::function<bool(long framesOnMap)> onMap;
  std::function<std::string()> resultJson;
};

// Loads a chapter, goes to its map (leaving a level silently if the start went into one),
// waits, pictures it and prints the pins as one JSON line; the exit code.
int RunHeadlessMap(const HeadlessMapOptions& options);
// The same map, then the case tab: pictures the carousel once its focus chain has played and
// prints the cards as one JSON line.
int RunHeadlessCases(HeadlessMapOptions options);

struct WindowOptions {
  std::filesystem::path dataDir;
  std::filesystem::path profileDir;  // empty: the default profile directory
  ServiceOptions services;
};

// Opens the game window and runs the application scene until the window is closed; the exit
// code. Without a display to show the window it says so on `err` and gives 1.
int RunWindowed(const WindowOptions& options, std::ostream& err);

}  // namespace tc
