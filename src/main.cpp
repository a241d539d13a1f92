#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "app/ProfileCommands.h"
#include "gameplay/field/FieldCommands.h"
#include "gameplay/level/LevelCommands.h"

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
      "  --profile DIR  keep the preferences and the publishing service's stand-in (service.db)\n"
      "                 in DIR (default: ~/.local/share/tilecase; a headless run without it\n"
      "                 keeps them in memory)\n"
      "  --play N       with --headless: press Play and let auto-play win N levels, one JSON\n"
      "                 line per level played; the picture is taken during the last one\n"
      "  --seed S       with --play: the random seed (default 1)\n"
      "  --server-time ISO\n"
      "                 with --headless: the server's UTC time, e.g. 2026-03-01T12:00:00Z\n"
      "%s"
      "\n"
      "Without --headless the game opens its window; Escape is the back key.\n"
      "\n"
      "commands:\n"
      "  profile show|reset [--profile DIR]\n"
      "                 print the stand-in service's account, saved record and balances as\n"
      "                 one JSON line (after starting them over, for reset)\n"
      "%s",
      tc::LevelCommands::Help(), tc::FieldCommands::Help());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto code = tc::RunProfileCommandLine(args, TC_DATA_DIR, std::cout, std::cerr)) return *code;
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
    if (arg == "--frames" || arg == "--profile" || arg == "--screenshot" || arg == "--play" ||
        arg == "--seed" || arg == "--server-time") {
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
      if (arg == "--server-time") {
        options.serverTimeMs = tc::ParseIsoUtc(value);
        if (!options.serverTimeMs) {
          std::fprintf(stderr, "tilecase: --server-time wants a UTC time like 2026-03-01T12:00:00Z, not '%s'\n",
                       value.c_str());
          return 2;
        }
        continue;
      }
      if (arg == "--play" || arg == "--seed") {
        long long n = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (ec != std::errc() || end != value.data() + value.size() || n < (arg == "--play" ? 1 : 0)) {
          std::fprintf(stderr, "tilecase: %s wants a whole number%s, not '%s'\n", arg.c_str(),
                       arg == "--play" ? " above 0" : "", value.c_str());
          return 2;
        }
        if (arg == "--play") {
          options.playLevels = static_cast<int>(n);
        } else {
          options.seed = static_cast<uint64_t>(n);
        }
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
  if (!options.screenshot.empty() || options.untilMainMenu || options.playLevels > 0) {
    std::fprintf(stderr, "tilecase: %s needs --headless (see --help)\n",
                 options.untilMainMenu ? "--until-main-menu"
                 : options.playLevels > 0 ? "--play"
                                          : "--screenshot");
    return 2;
  }
  return tc::RunWindowed({options.dataDir, options.profileDir});
}
