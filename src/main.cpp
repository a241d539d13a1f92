#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "gameplay/field/FieldCommands.h"
#include "gameplay/level/LevelCommands.h"
#include "gameplay/level/LevelComponents.h"

namespace {

void PrintHelp() {
  std::printf(
      "usage: tilecase [options]\n"
      "\n"
      "A mahjong-solitaire detective game.\n"
      "\n"
      "options:\n"
      "  --help         show this text and exit\n"
      "  --version      print the version and exit\n"
      "  --headless     run without a window\n"
      "  --frames N     with --headless: run N frames of the application scene, then exit\n"
      "  --until-main-menu\n"
      "                 with --headless: stop when the main menu opens and print when that\n"
      "                 was (within --frames, default 3600)\n"
      "  --screenshot FILE\n"
      "                 with --headless: write the last frame to FILE as a PNG picture\n"
      "  --profile DIR  keep the preferences in DIR (default: ~/.local/share/tilecase;\n"
      "                 a headless run without it keeps them in memory)\n"
      "%s"
      "\n"
      "Without --headless the game opens its window; Escape is the back key.\n"
      "\n"
      "commands:\n"
      "%s",
      tc::LevelCommands::Help(), tc::FieldCommands::Help());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The level tools read clue items too.
  tc::RegisterLevelFeatureKinds();
  if (const auto code = tc::FieldCommands::Run(args, TC_DATA_DIR, std::cout, std::cerr)) return *code;
  if (const auto code = tc::LevelCommands::Run(args, TC_DATA_DIR, std::cout, std::cerr)) return *code;
  tc::HeadlessOptions options;
  options.processStart = std::chrono::steady_clock::now();
  bool headless = false;
  bool framesGiven = false;
  options.dataDir = TC_DATA_DIR;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--headless") {
      headless = true;
      continue;
    }
    if (arg == "--until-main-menu") {
      options.untilMainMenu = true;
      continue;
    }
    if (arg == "--frames" || arg == "--profile" || arg == "--screenshot") {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "tilecase: %s needs a value (see --help)\n", arg.c_str());
        return 2;
      }
      const std::string value = argv[++i];
      if (arg == "--profile") {
        options.profileDir = value;
        continue;
      }
      if (arg == "--screenshot") {
        options.screenshot = value;
        continue;
      }
      const auto [end, ec] =
          std::from_chars(value.data(), value.data() + value.size(), options.frames);
      framesGiven = true;
      if (ec != std::errc() || end != value.data() + value.size() || options.frames < 0) {
        std::fprintf(stderr, "tilecase: --frames wants a whole number of frames, not '%s'\n",
                     value.c_str());
        return 2;
      }
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::printf("tilecase %s\n", TC_VERSION);
      return 0;
    }
    std::fprintf(stderr, "tilecase: unknown option '%s' (see --help)\n", arg.c_str());
    return 2;
  }
  if (options.untilMainMenu && !framesGiven) options.frames = 3600;
  if (headless) return tc::RunHeadless(options);
  if (!options.screenshot.empty() || options.untilMainMenu) {
    std::fprintf(stderr, "tilecase: %s needs --headless (see --help)\n",
                 options.untilMainMenu ? "--until-main-menu" : "--screenshot");
    return 2;
  }
  return tc::RunWindowed({options.dataDir, options.profileDir});
}
