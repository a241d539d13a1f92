/*
 * Turns one command line into one run of the game. RegisterCommands sets up the component types
 * and lets each tool declare itself; RegisterRunModes declares the root options and the handler
 * that runs when no tool is named. Parsing fills shared value blocks, the option rules turn away
 * combinations that cannot go together, and the handler then tests the modes in a fixed order and
 * hands a filled options struct to the first that fits. The handler returns 2 for a wrong mix of
 * options and 1 for a folder or service setup that fails; otherwise the mode's own result is the
 * exit code.
 */
#include "app/Commands.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/AchievementsCommand.h"
#include "app/AppComponents.h"
#include "app/Explorer.h"
#include "app/FeaturesCommand.h"
#include "app/Headless.h"
#include "app/HeadlessStory.h"
#include "app/HeadlessTutorial.h"
#include "app/OffersCommand.h"
#include "app/NotificationsCommand.h"
#include "app/ProfileCommands.h"
#include "app/ScreenOptions.h"
#include "app/ServiceOptions.h"
#include "app/LeaderboardRun.h"
#include "app/ShareLinkCommand.h"
#include "app/StatisticsReceiver.h"
#include "app/TextsCommand.h"
#include "app/TrailCommand.h"
#include "app/WindowCommands.h"
#include "gameplay/field/FieldCommands.h"
#include "gameplay/level/BotCommands.h"
#include "gameplay/level/LevelCommands.h"
#include "platform/services/Translation.h"
#include "runtime/CommandLine.h"
#include "services/ServicesComponents.h"

namespace tc {

namespace fs = std::filesystem;

void RegisterCommands(CommandLine& cli, const fs::path& dataDir) {
  // Every mode and tool loads scenes and windows that hold the game's components.
  RegisterAppComponents();
  // The run modes put their options on the root command and their handler in the default slot,
  // while a tool such as explore adds a command of its own with separate options. The same option
  // name, --seed for one, can therefore exist in both without sharing a value.
  RegisterRunModes(cli, dataDir);
  FieldCommands::Register(cli, dataDir);
  BotCommands::Register(cli, dataDir);
  RegisterProfileCommand(cli, dataDir);
  RegisterFeaturesCommand(cli, dataDir);
  RegisterTextsCommand(cli, dataDir);
  RegisterOffersCommand(cli, dataDir);
  RegisterTrailCommand(cli, dataDir);
  RegisterAchievementsCommand(cli, dataDir);
  StatisticsReceiver::Register(cli);
  RegisterNotificationsCommand(cli, dataDir);
  RegisterShareLinkCommand(cli, dataDir);
  RegisterExploreCommand(cli, dataDir);
}

// This does more than look: a folder that is absent is created, parents included, and stays there
// after the call. The callers skip it when no --profile was given, so an empty path is not
// expected here. The answer is a sentence fragment that starts with the folder, which the callers
// put after "the profile folder".
std::string ProfileDirProblem(const fs::path& dir) {
  std::error_code ec;
  const fs::file_status status = fs::status(dir, ec);
  // The decision rests on the status and not on ec, because a path that does not exist is an
  // ordinary case here and goes on to be created below.
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return dir.string() + " is not a folder";
    // Opening an iterator is the test for reading: a folder can exist and still refuse to be
    // listed. The entries themselves are not looked at, so an empty folder passes.
    fs::directory_iterator it(dir, ec);
    if (ec) return dir.string() + " cannot be read: " + ec.message();
    return {};
  }
  // create_directories can return false without setting ec, so both are tested. In that case there
  // is no system message to quote and the fixed text takes its place.
  if (!fs::create_directories(dir, ec) || ec) {
    return dir.string() + " cannot be made: " +
           (ec ? ec.message() : std::string("a part of it is not a folder"));
  }
  return {};
}

void RegisterRunModes(CommandLine& cli, const fs::path& dataDir) {
  // The defaults double as "not given" for several options: an empty string, a rate of 0 and a
  // frame of 0 for the background pair cannot come from a valid use of those options. Where the
  // default is also a valid value, as with frames, the handler asks the option's count() instead.
  struct Values {
    bool headless = false;
    long frames = 0;
    bool untilMainMenu = false;
    std::string screenshot;
    std::string profile;
    std::string level;
    bool autoplay = false;
    uint64_t seed = 1;
    int play = 0;
    std::string serverTime;
    std::string deviceTime;
    bool fail = false;
    std::vector<std::string> powerUps;
    // Zero is a real interval, so -1 marks the option as absent. It is handed on to LevelCommands
    // unchanged.
    int32_t matchInterval = -1;
    std::string buy;
    bool rewardedAd = false;
    bool untilMap = false;
    std::string leaderboard;
    std::vector<std::string> presses;
    int rate = 0;
    long backgroundAt = 0;
    long foregroundAt = 0;
    bool windows = false;
    std::string screenshotEach;
    bool socialLogin = false;
    std::string takeGifts;
  };
  // The options keep references to these fields and the handler reads them after this function has
  // returned, so the block lives on the heap and the handler's copy of the pointer keeps it alive.
  // A plain local would leave the parser writing into a dead stack frame.
  auto v = std::make_shared<Values>();
  CLI::App& root = cli.Root();
  root.set_version_flag("--version", std::string("tilecase ") + TC_VERSION,
                        "print the version and exit");
  root.footer(
      "Without --headless the game opens its window; Escape is the back key.\n"
      "With --level FILE one level file is played on its own.");

  // The returned pointer is kept because needs() and excludes() link options by pointer. With
  // needs(headless), an option given without --headless fails during parsing and the handler is
  // not reached.
  CLI::Option* headless = root.add_flag("--headless", v->headless, "run without a window");
  CLI::Option* frames =
      root.add_option("--frames", v->frames,
                      "run N frames, then exit (the application: default 0, 3600 with "
                      "--until-main-menu; a level with --screenshot: 300)")
          ->type_name("N")
          ->check(CommandLine::WholeNumber())
          ->needs(headless);
  CLI::Option* untilMenu =
      root.add_flag("--until-main-menu", v->untilMainMenu,
                    "stop when the main menu opens and print when that was (within --frames)")
          ->needs(headless);
  root.add_option("--screenshot", v->screenshot, "write the last frame to FILE as a PNG picture")
      ->type_name("FILE")
      ->needs(headless);
  CLI::Option* profile =
      root.add_option("--profile", v->profile,
                      "keep the preferences and the publishing service's stand-in (service.db) "
                      "in DIR (default: ~/.local/share/tilecase; a headless run without it "
                      "keeps them in memory)")
          ->type_name("DIR");

  const char* kLevel = "Level file";
  // The handler takes an empty v->level to mean that no level was asked for. The validator
  // therefore refuses --level "", which would otherwise start the application as if the option
  // were missing.
  CLI::Option* level =
      root.add_option("--level", v->level,
                      "play one level file: in the window, or headless to its end (every "
                      "animation skipped, its result one JSON line); with --screenshot at its "
                      "real pace for --frames frames")
          ->type_name("FILE")
          ->check(CLI::Validator(
              [](std::string& text) { return text.empty() ? std::string("wants a level file") : std::string(); },
              ""))
          ->group(kLevel);
  root.add_flag("--autoplay", v->autoplay, "auto-play plays the level")->needs(level)->group(kLevel);
  // There is no needs() here because either --level or --play will do, and chained needs() calls
  // would demand both. The parse-complete callback further down makes that either-or test.
  CLI::Option* seed =
      root.add_option("--seed", v->seed,
                      "the random seed of the level's deal, or of --play (default 1)")
          ->type_name("S")
          ->check(CommandLine::WholeNumber())
          ->group(kLevel);
  CLI::Option* play =
      root.add_option("--play", v->play,
                      "press Play and let auto-play win N levels, one JSON line per level "
                      "played; the picture is taken during the last one")
          ->type_name("N")
          ->check(CLI::PositiveNumber)
          ->needs(headless);
  // The ISO check runs at parsing, so the handler can convert the text with ParseIsoUtc later
  // without an error path of its own. The same holds for --device-time.
  CLI::Option* serverTime =
      root.add_option("--server-time", v->serverTime,
                      "the server's UTC time of a headless run, e.g. 2026-03-01T12:00:00Z")
          ->type_name("ISO")
          ->check(IsoUtcValidator())
          ->needs(headless);
  CLI::Option* deviceTime =
      root.add_option("--device-time", v->deviceTime,
                      "the device clock's UTC time at the start of a headless run (lives come "
                      "back by it), e.g. 2026-03-01T10:00:00Z")
          ->type_name("ISO")
          ->check(IsoUtcValidator())
          ->needs(headless);
  // Needing --play is enough to demand --headless too, since --play itself needs it. The same
  // chain covers --rate and --tutorials.
  root.add_flag("--fail", v->fail, "with --play: give up each level, so N levels are lost")
      ->needs(play);
  root.add_option("--rate", v->rate,
                  "with --play: answer the rate-the-app prompt with R stars and print "
                  "{\"rating\": R, \"opened\": URL} (without it the prompt is cancelled)")
      ->type_name("R")
      ->check(CLI::Range(1, 5))
      ->needs(play);
  // A validator returns an empty string to accept the text and the error message to refuse it.
  static const CLI::Validator kPress(
      [](std::string& text) -> std::string {
        // The split is at the last '@', so the key part may itself be that character: "F8@30"
        // gives F8 and 30, and "@@5" gives "@" and 5.
        const size_t at = text.rfind('@');
        long frame = 0;
        // The order of the tests matters: the missing '@' is caught first, because npos + 1 wraps
        // to 0 and the whole text would then be read as the frame. Frame 0 is refused, as frames
        // count from 1.
        if (at == std::string::npos || !HeadlessKeyCode(text.substr(0, at)) ||
            !CLI::detail::lexical_cast(text.substr(at + 1), frame) || frame < 1) {
          return "wants KEY@FRAME (F1 to F12, Up, Down or one character; a frame from 1), not '" +
                 text + "'";
        }
        return {};
      },
      "");
  CLI::Option* press =
      root.add_option("--press", v->presses,
                      "release that key at that frame of the run (repeatable), e.g. F8@30")
          ->type_name("KEY@FRAME")
          ->check(kPress)
          ->needs(frames);
  const char* kStoreAds = "Store and ads";
  CLI::Option* buy =
      root.add_option("--buy", v->buy,
                      "buy this store product once the service is up; one JSON line tells "
                      "what was paid, granted and confirmed")
          ->type_name("SKU")
          ->needs(headless)
          ->group(kStoreAds);
  CLI::Option* rewardedAd =
      root.add_flag("--rewarded-ad", v->rewardedAd,
                    "watch one rewarded video; one JSON line tells how it ended")
          ->needs(headless)
          ->group(kStoreAds);
  // Buying and watching a video are runs of their own, so neither mixes with the modes that decide
  // when a run ends. An exclusion works in both directions in CLI11, so each pair is stated once,
  // on whichever option is at hand.
  for (CLI::Option* o : {buy, rewardedAd}) {
    o->excludes(level);
    o->excludes(play);
    o->excludes(untilMenu);
  }
  buy->excludes(rewardedAd);
  play->excludes(level);
  press->excludes(level);
  press->excludes(play);
  play->excludes(untilMenu);
  serverTime->excludes(level);
  deviceTime->excludes(level);
  static const CLI::Validator kPowerUp(
      [](std::string& text) -> std::string {
        // The text is parsed here only to accept or refuse it, and the result is thrown away. The
        // handler parses it again for the level and relies on this check when it dereferences the
        // result.
        return PowerUpScript::Parse(text)
                   ? std::string()
                   : "wants NAME@MOVES (lightning, shuffle, gavel, timestop, highlight, "
                     "timeboost or comboboost), not '" + text + "'";
      },
      "");
  root.add_option("--power-up", v->powerUps,
                  "use that power-up after that many of the player's moves (repeatable); the "
                  "result line then tells what each did")
      ->type_name("NAME@MOVES")
      ->check(kPowerUp)
      ->needs(level)
      ->needs(headless)
      ->group(kLevel);
  root.add_option("--match-interval", v->matchInterval,
                  "let MS of game time pass before each auto-play move, so the special tiles' "
                  "countdowns run out headless too")
      ->type_name("MS")
      ->check(CommandLine::WholeNumber())
      ->needs(level)
      ->group(kLevel);
  CLI::Option* windows =
      root.add_flag("--windows", v->windows,
                    "with --autoplay: play at the real pace with the level's windows live, each "
                    "answered with its default button; the line lists them in order")
          ->needs(level)
          ->needs(headless)
          ->group(kLevel);
  root.add_option("--screenshot-each", v->screenshotEach,
                  "with --windows: a picture of each window once it has opened, in DIR")
      ->type_name("DIR")
      ->needs(windows)
      ->group(kLevel);
  untilMenu->excludes(level);
  profile->excludes(level);

  const char* kServices = "Services";
  // The services' options are shared by nearly all the modes, so they sit in a block apart from
  // the run values. The language stays a plain name until the run starts, because it has to be
  // parsed into the type ServiceOptions holds.
  auto services = std::make_shared<ServiceOptions>();
  auto languageName = std::make_shared<std::string>();
  AddLanguageOption(root, *languageName)->group(kServices);
  root.add_flag("--offline", services->offline, "the device has no network")->group(kServices);
  AddScreenOptions(root);
  root.add_option("--services", services->servicesDir,
                  "read the stand-ins' behaviour files (publishing.json, translation.json) from "
                  "DIR instead of data/services")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory)
      ->group(kServices);
  root.add_option("--social-account", services->socialAccount,
                  "the local social network's account that logs in (digits, from social.json)")
      ->type_name("ID")
      ->group(kServices);
  root.add_option("--device", services->device, "this device's name, for account leases")
      ->type_name("NAME")
      ->group(kServices);
  root.add_option("--store", services->storeFile,
                  "read the store stand-in's products, delays and outcomes from FILE instead of "
                  "data/services/store.json")
      ->type_name("FILE")
      ->check(CLI::ExistingFile)
      ->group(kServices);
  root.add_option("--ads", services->adsFile,
                  "read the ads stand-in's fill, delays and viewer from FILE instead of "
                  "data/services/ads.json")
      ->type_name("FILE")
      ->check(CLI::ExistingFile)
      ->group(kServices);
  root.add_option("--track", services->track,
                  "write every tracked event to FILE as JSON lines (\"-\": standard output)")
      ->type_name("FILE")
      ->group(kServices);
  CLI::Option* untilMap =
      root.add_flag("--until-map", v->untilMap,
                    "press Play and stop once the map entry's splash screen and daily bonus are "
                    "over; one JSON line says how each ended (within --frames, default 7200)")
          ->needs(headless);
  CLI::Option* leaderboard =
      root.add_option("--leaderboard", v->leaderboard,
                      "print the level's friends leaderboard (e.g. RUV-003) as one JSON line")
          ->type_name("LEVEL")
          ->needs(headless)
          ->check([](const std::string& text) {
            return ParseLevelIdText(text) ? std::string() : "no level named \"" + text + "\"";
          });
  // The leaderboard is a run of its own, so it is kept apart from every other mode declared up to
  // this point. A mode added later has to be added to this list and to the similar loops below, or
  // the two could be given together.
  for (CLI::Option* o : {level, play, untilMenu, untilMap, buy, rewardedAd}) leaderboard->excludes(o);
  untilMap->excludes(level);
  untilMap->excludes(play);
  untilMap->excludes(untilMenu);
  const char* kSocial = "Social network";
  CLI::Option* socialLogin =
      root.add_flag("--social-login", v->socialLogin,
                    "play to the map and connect the social account, answering what comes; one "
                    "JSON line tells how it went (within --frames, default 7200; with "
                    "--screenshot the panel or window reached at the last frame)")
          ->needs(headless)
          ->group(kSocial);
  CLI::Option* takeGifts =
      root.add_option("--take-gifts", v->takeGifts,
                      "connect, then take every app request (all) or send a life to every "
                      "friend who plays (friends); one JSON line tells what was taken and sent")
          ->type_name("all|friends")
          ->check(CLI::IsMember({"all", "friends"}))
          ->needs(headless)
          ->group(kSocial);
  for (CLI::Option* o : {level, play, untilMenu, untilMap, buy, rewardedAd}) {
    socialLogin->excludes(o);
    takeGifts->excludes(o);
  }
  socialLogin->excludes(takeGifts);
  const char* kPause = "Background";
  // Frame 0 is refused by the positive check, which leaves 0 free to mean that the game stays in
  // front. --frames is demanded as well, so a run that goes to the background has an explicit
  // length.
  CLI::Option* backgroundAt =
      root.add_option("--background-at", v->backgroundAt,
                      "at frame F the game goes to the background: no frame runs and the device "
                      "clock moves on by each skipped frame; one JSON line lists the device's "
                      "notifications at the end")
          ->type_name("F")
          ->check(CLI::PositiveNumber)
          ->needs(headless)
          ->needs(frames)
          ->group(kPause);
  root.add_option("--foreground-at", v->foregroundAt,
                  "at frame G (after F) the game comes back to the front; delivered "
                  "notifications show as a banner")
      ->type_name("G")
      ->check(CLI::PositiveNumber)
      ->needs(backgroundAt)
      ->group(kPause);
  for (CLI::Option* o : {level, play, untilMenu, untilMap, buy, rewardedAd}) backgroundAt->excludes(o);
  // Called by the handler, after parsing, so it sees the final values. Each call makes a fresh
  // copy, and the parsed language goes into that copy only. With no --language the field keeps the
  // default of ServiceOptions.
  auto withServices = [services, languageName] {
    ServiceOptions s = *services;
    if (!languageName->empty()) s.language = platform::ParseSystemLanguage(*languageName);
    return s;
  };

  const char* kWindows = "Window pictures";
  auto w = std::make_shared<WindowShowOptions>();
  CLI::Option* list =
      root.add_flag("--list-windows", w->listWindows, "a JSON line per window id")
          ->needs(headless)
          ->group(kWindows);
  CLI::Option* show =
      root.add_option("--show", w->show,
                      "open one window by name (or all, with --screenshot DIR) and picture it where its "
                      "sample stands; --level FILE opens it over that level in play; map and cases picture a chapter's map "
                      "and its case carousel")
          ->type_name("NAME")
          ->needs(headless)
          ->group(kWindows);
  root.add_option("--context", w->context, "the window's context as JSON")
      ->type_name("JSON")
      ->needs(show)
      ->group(kWindows);
  // Without needs(), since the tap works with --show or with --level. The callback below refuses
  // it when both are absent, and the handler adds the demand for --headless in the case of a
  // level.
  CLI::Option* tap =
      root.add_option("--tap", w->taps,
                      "tap this object of the window, or with --level alone an object by its "
                      "path from a scene's root (repeatable)")
          ->type_name("PATH")
          ->group(kWindows);
  root.add_flag("--back", w->back, "press the back key")->needs(show)->group(kWindows);
  CLI::Option* grant =
      root.add_option("--grant", w->grants,
                      "set a balance of the run's throwaway profile before the window opens (or "
                      "the --level taps begin), e.g. Coins=500 (repeatable); the JSON line then "
                      "holds the balances")
          ->type_name("TYPE=N")
          ->group(kWindows);
  // One callback holds every check that a single option's needs cannot say.
  root.parse_complete_callback([seed, level, play, show, tap, grant] {
    if (seed->count() > 0 && level->count() == 0 && play->count() == 0) {
      throw CLI::RequiresError("--seed", "--level or --play");
    }
    // The exception joins its two parts into the message, so --tap given alone reports that --tap
    // requires --show or --level.
    for (const CLI::Option* o : {tap, grant}) {
      if (o->count() > 0 && show->count() == 0 && level->count() == 0) {
        throw CLI::RequiresError(o->get_name(), "--show or --level");
      }
    }
  });
  auto map = std::make_shared<HeadlessMapOptions>();
  root.add_option("--case", map->caseName, "with --show map or cases: the case whose map to show (default TUT)")
      ->type_name("CASE")
      ->needs(show)
      ->group(kWindows);
  root.add_option("--chapter", map->chapter,
                  "with --show map: the chapter's index in its case (default 0, the first)")
      ->type_name("N")
      ->check(CommandLine::WholeNumber())
      ->needs(show)
      ->group(kWindows);
  // Kept outside the map options because 0 is a real position, the left end. The handler copies it
  // over only when --scroll was given, and so keeps "left end" apart from "do not scroll".
  auto mapScroll = std::make_shared<float>(0.f);
  CLI::Option* scroll =
      root.add_option("--scroll", *mapScroll, "with --show map: scroll the map there (0 left end, 1 right end) once it is up")
          ->type_name("V")
          ->check(CLI::Range(0.0, 1.0))
          ->needs(show)
          ->group(kWindows);
  list->excludes(show);
  list->excludes(level);
  untilMenu->excludes(show);
  auto story = std::make_shared<HeadlessStoryOptions>();
  root.add_option("--point", story->point, "with --show story: the story point to play, e.g. TUT-001-ChapterBegin")
      ->type_name("POINT")
      ->needs(show)
      ->group(kWindows);
  root.add_option("--taps", story->taps, "with --show story: tap the dialog this many times before the picture")
      ->type_name("K")
      ->check(CommandLine::WholeNumber())
      ->needs(show)
      ->group(kWindows);
  // Writes the same field as --point. The two cannot collide, because --point needs --show and
  // this option excludes it; the handler later tells them apart by whether a window name was
  // given.
  CLI::Option* playStory =
      root.add_option("--play-story", story->point,
                      "play that story point, tapping through; one JSON line tells its promotions")
          ->type_name("POINT")
          ->needs(headless)
          ->group(kWindows);
  playStory->excludes(show);
  playStory->excludes(level);
  auto tutorial = std::make_shared<HeadlessTutorialOptions>();
  root.add_option("--tutorial", tutorial->tutorial,
                  "with --show tutorial: the tutorial of the tutorial case to picture, e.g. Pin")
      ->type_name("NAME")
      ->needs(show)
      ->group(kWindows);
  root.add_option("--step", tutorial->step, "with --show tutorial: its step to picture, from 1 (default 1)")
      ->type_name("K")
      ->check(CLI::PositiveNumber)
      ->needs(show)
      ->group(kWindows);
  auto tutorials = std::make_shared<std::string>();
  root.add_option("--tutorials", *tutorials,
                  "with --play: \"tap\" plays each tutorial step as it asks and prints a JSON line "
                  "per finished tutorial (without it tutorials keep away)")
      ->type_name("MODE")
      ->check(CLI::IsMember({"tap"}))
      ->needs(play);
  backgroundAt->excludes(show);
  backgroundAt->excludes(list);

  // The order of the branches is part of the behaviour: special names of --show come before the
  // general window, taps on a level before plain play, and the application last. A new mode must
  // stand before any branch that would also match its options. The shared blocks and dataDir are
  // captured by value, while cli is a reference and the option pointers belong to it, so it must
  // outlive the handler.
  cli.SetDefault([&cli, v, w, map, story, tutorial, tutorials, dataDir, frames, withServices, scroll,
                  mapScroll] {
    // Stands before every branch, so the test holds whichever window was named: --show cases
    // --scroll 0.5 ends here with 2.
    if (scroll->count() > 0 && w->show != "map") {
      cli.Err() << "tilecase: --scroll goes with --show map only\n";
      return 2;
    }
    if (w->listWindows) return WindowCommands::ListWindows(dataDir, cli.Out(), cli.Err());
    if (w->show == "tutorial") {
      if (tutorial->tutorial.empty()) {
        cli.Err() << "tilecase: --show tutorial needs --tutorial\n";
        return 2;
      }
      HeadlessTutorialOptions options = *tutorial;
      options.dataDir = dataDir;
      // Copied only when --frames was given, so the default of the options struct stands
      // otherwise; v->frames would put 0 in its place. The story, map and level branches follow
      // the same rule.
      if (frames->count() > 0) options.frames = v->frames;
      options.screenshot = v->screenshot;
      options.services = withServices();
      return RunHeadlessTutorial(options);
    }
    if (w->show == "story" || !story->point.empty()) {
      // Two ways lead here: --show story pictures the story at a point, and --play-story runs it
      // through. An empty window name means the second.
      const bool playing = w->show.empty();
      if (!playing && story->point.empty()) {
        cli.Err() << "tilecase: --show story needs --point\n";
        return 2;
      }
      HeadlessStoryOptions options = *story;
      options.dataDir = dataDir;
      options.play = playing;
      if (frames->count() > 0) options.frames = v->frames;
      options.screenshot = v->screenshot;
      options.services = withServices();
      return RunHeadlessStory(options);
    }
    if (w->show == "map" || w->show == "cases") {
      // The map and the case carousel are drawn without a level, taps, a back press or a context.
      // Naming any of these ends the run with 2 instead of leaving the option unheeded.
      if (!v->level.empty() || !w->taps.empty() || w->back || !w->context.empty()) {
        cli.Err() << "tilecase: --show map takes --case, --chapter, --scroll, --profile, --frames and --screenshot\n";
        return 2;
      }
      if (!v->profile.empty()) {
        if (const std::string why = ProfileDirProblem(v->profile); !why.empty()) {
          cli.Err() << "tilecase: the profile folder " << why << '\n';
          return 1;
        }
      }
      HeadlessMapOptions options = *map;
      options.dataDir = dataDir;
      options.profileDir = v->profile;
      if (frames->count() > 0) options.frames = v->frames;
      options.screenshot = v->screenshot;
      if (scroll->count() > 0) options.scroll = *mapScroll;
      if (!v->serverTime.empty()) options.serverTimeMs = ParseIsoUtc(v->serverTime);
      options.services = withServices();
      return w->show == "cases" ? RunHeadlessCases(options) : RunHeadlessMap(options);
    }
    // Map and cases have returned by now, so a window opened by name is what remains, and it takes
    // no profile folder.
    if (!v->profile.empty() && !w->show.empty()) {
      cli.Err() << "tilecase: --profile goes with --show map only\n";
      return 2;
    }
    if (!w->show.empty()) {
      WindowShowOptions options = *w;
      options.level = v->level;
      options.frames = v->frames;
      options.screenshot = v->screenshot;
      options.services = withServices();
      return WindowCommands::Show(options, dataDir, cli.Out(), cli.Err());
    }
    // --show was dealt with above, so these taps and grants go to the level itself. The same
    // WindowCommands::Show serves them, with an empty window name. This has to come before plain
    // level play, whose arguments carry neither taps nor grants.
    if (!v->level.empty() && (!w->taps.empty() || !w->grants.empty())) {
      if (!v->headless) {
        cli.Err() << "tilecase: --tap and --grant with --level need --headless\n";
        return 2;
      }
      WindowShowOptions options = *w;
      options.level = v->level;
      options.frames = v->frames;
      options.screenshot = v->screenshot;
      options.services = withServices();
      return WindowCommands::Show(options, dataDir, cli.Out(), cli.Err());
    }
    if (!v->level.empty()) {
      LevelCommands::Args args;
      args.level = v->level;
      args.headless = v->headless;
      args.autoplay = v->autoplay;
      args.windows = v->windows;
      args.screenshotEach = v->screenshotEach;
      if (args.windows && !args.autoplay) {
        cli.Err() << "tilecase: --windows needs --autoplay\n";
        return 2;
      }
      args.seed = v->seed;
      args.matchInterval = v->matchInterval;
      if (frames->count() > 0) args.frames = v->frames;
      args.screenshot = v->screenshot;
      const ServiceOptions services = withServices();
      // The analytics components join the level only when --track asks for them. They are
      // registered first and then named as extras for the level's run; without --track the list
      // stays empty.
      if (!services.track.empty()) {
        RegisterServicesComponents();
        args.extraComponents = {"NimbrelAnalyticsController", "EngineAnalyticsController"};
      }
      // The setup is a local of this branch, so it lasts until Play has returned. A failure in it
      // ends the run with 1 before the level starts.
      ServiceSetup setup(services, dataDir, {});
      if (!setup.Error().empty()) {
        cli.Err() << "tilecase: " << setup.Error() << '\n';
        return 1;
      }
      for (const std::string& text : v->powerUps) args.powerUps.push_back(*PowerUpScript::Parse(text));
      return LevelCommands::Play(args, dataDir, cli.Out(), cli.Err());
    }
    if (!v->profile.empty()) {
      if (const std::string why = ProfileDirProblem(v->profile); !why.empty()) {
        cli.Err() << "tilecase: the profile folder " << why << '\n';
        return 1;
      }
    }
    // Both frames are 0 when not given, and --foreground-at cannot be given alone, so a positive
    // value here always has a background frame to compare with. Equal frames are refused too: 100
    // and 100 ends with 2, 100 and 101 goes on.
    if (v->headless) {
      if (v->foregroundAt > 0 && v->foregroundAt <= v->backgroundAt) {
        cli.Err() << "tilecase: --foreground-at must come after --background-at\n";
        return 2;
      }
      HeadlessOptions options;
      options.processStart = std::chrono::steady_clock::now();
      options.dataDir = dataDir;
      options.profileDir = v->profile;
      options.untilMainMenu = v->untilMainMenu;
      options.untilMap = v->untilMap;
      const bool social = v->socialLogin || !v->takeGifts.empty();
      // An explicit --frames wins, even when it is 0. Otherwise the goal sets the bound: 3600 for
      // the main menu, 7200 for the map or a social run, and 0 for the rest. The goals exclude one
      // another at parsing, so the order of the tests does not decide between two of them.
      options.frames = frames->count() > 0 ? v->frames
                                           : (v->untilMainMenu ? 3600 : (v->untilMap || social ? 7200 : 0));
      options.socialLogin = v->socialLogin;
      options.takeGifts = v->takeGifts;
      options.services = withServices();
      options.screenshot = v->screenshot;
      options.playLevels = v->play;
      options.tutorials = *tutorials;
      options.failLevels = v->fail;
      options.buy = v->buy;
      options.rewardedAd = v->rewardedAd;
      options.leaderboardLevel = v->leaderboard;
      options.seed = v->seed;
      // With no --rate the field is left as it was, so the run can tell "no answer" from a number
      // of stars.
      if (v->rate > 0) options.rate = v->rate;
      for (const std::string& text : v->presses) {
        const size_t at = text.rfind('@');
        // The key lookup is dereferenced without a test because the validator of --press has
        // already refused texts whose key is unknown. Loosening that validator would break this
        // line.
        options.presses.emplace_back(*HeadlessKeyCode(text.substr(0, at)), std::stol(text.substr(at + 1)));
      }
      options.backgroundAt = v->backgroundAt;
      options.foregroundAt = v->foregroundAt;
      if (!v->serverTime.empty()) options.serverTimeMs = ParseIsoUtc(v->serverTime);
      if (!v->deviceTime.empty()) options.deviceTimeMs = ParseIsoUtc(v->deviceTime);
      return RunHeadless(options);
    }
    // What is left is the game in its window, which needs only the data folder, the profile (empty
    // when not given) and the services.
    return RunWindowed({dataDir, v->profile, withServices()}, cli.Err());
  });
}

}  // namespace tc
