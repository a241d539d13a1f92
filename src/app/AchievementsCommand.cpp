/*
 * Runs the real start-up against a profile, waits for the sign-in, and reports each achievement as
 * a line of JSON. RunStartUp is given two callbacks: one steps frames until the sign-in is done,
 * the other collects the lines and, if asked, draws the overlay off screen. Results are held in
 * locals and printed only once the start-up has returned successfully. The exit code is 0 only if
 * the start-up, the sign-in and any requested picture all succeeded.
 */
#include "app/AchievementsCommand.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/RunContext.h"
#include "app/StartUp.h"
#include "gameplay/profile/Achievements.h"
#include "platform/engine/Engine.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/SdlRenderer.h"
#include "platform/services/GameServices.h"
#include "runtime/CommandLine.h"
#include "runtime/EnumUtils.h"

namespace tc {

namespace {
// The sign-in's account chooser stays up for a moment: this many frames at most.
constexpr int kSignInFrames = 600;
}  // namespace

int RunAchievementsCommand(const std::filesystem::path& profileDir, const std::filesystem::path& dataDir,
                           const std::filesystem::path& screenshot, std::ostream& out, std::ostream& err) {
  // A profile that does not exist yet is a fresh player, and showing creates nothing.
  std::filesystem::path dir = profileDir;
  // The test is for the database file, not the folder: an existing folder without it also counts
  // as a fresh player, and the empty path is passed on.
  if (!dir.empty() && !std::filesystem::exists(dir / platform::NimbrelLocalService::kDatabaseName)) {
    dir.clear();
  }
  RunContext context(dir, dataDir, std::nullopt);
  if (!context.Error().empty()) {
    err << "tilecase: " << context.Error() << "\n";
    return 1;
  }
  platform::GameServices& services = platform::GameServices::Instance();
  std::vector<std::string> lines;
  // Starts true so that a run without a screenshot isn't reported as a failed picture.
  bool pictured = true;
  const bool started = RunStartUp(
      dataDir,
      [&] {
        platform::Engine& engine = platform::Engine::Current();
        // At most 600 frames of 1/60 s, which is ten seconds of game time; the loop ends early
        // once signed in, and running out isn't an error here.
        for (int i = 0; i < kSignInFrames && !services.SignedIn(); ++i) engine.Frame(1.f / 60.f);
      },
      [&] {
        for (AchievementBase* a : platform::FindObjectsOfType<AchievementBase>()) {
          nlohmann::ordered_json line;
          line["id"] = ToString(a->id);
          line["counter"] = a->CurrentValue();
          line["target"] = a->TargetValue();
          const auto& handle = a->Achievement();
          // An achievement without a handle is still listed, as locked and with progress 0.
          line["unlocked"] = handle && handle->Unlocked();
          line["progress"] = handle ? handle->Progress() : 0.0;
          lines.push_back(line.dump());
        }
        if (screenshot.empty()) return;
        platform::Engine& engine = platform::Engine::Current();
        services.ShowAchievementsUI();
        // Half a second of game time for the overlay before it is drawn.
        for (int i = 0; i < 30; ++i) engine.Frame(1.f / 60.f);
        platform::Presenter presenter(engine, nullptr);
        auto renderer = platform::SdlRenderer::Offscreen(platform::Screen::outputWidth,
                                                         platform::Screen::outputHeight);
        pictured = renderer != nullptr;
        if (!renderer) return;
        presenter.SetRenderer(renderer.get());
        presenter.DrawNow();
        // The renderer is declared after the presenter and so destroyed first; detaching it keeps
        // the presenter from holding a dangling pointer.
        presenter.SetRenderer(nullptr);
        pictured = renderer->SavePng(screenshot.string());
      });
  if (!started) {
    err << "tilecase: the publishing service did not start\n";
    return 1;
  }
  // A missing sign-in is only reported at this point: the lines are still printed, and the last
  // return turns it into exit code 1.
  if (!services.SignedIn()) err << "tilecase: the game services did not sign in\n";
  for (const std::string& line : lines) out << line << '\n';
  out.flush();
  if (!pictured) {
    err << "tilecase: could not write " << screenshot.string() << "\n";
    return 1;
  }
  return services.SignedIn() ? 0 : 1;
}

void RegisterAchievementsCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  // The options are filled in when the command line is parsed, after this function has returned,
  // so the strings live on the heap and the callback shares their ownership. The command line
  // itself is captured by reference and must outlive the callback.
  auto profileDir = std::make_shared<std::string>();
  auto screenshot = std::make_shared<std::string>();
  CLI::App& command = cli.AddCommand(
      "achievements",
      "run the start-up and the game services' sign-in, then print one JSON line per achievement: "
      "its counter, target, whether it is unlocked and its progress in percent",
      [&cli, profileDir, screenshot, dataDir] {
        return RunAchievementsCommand(*profileDir, dataDir, *screenshot, cli.Out(), cli.Err());
      });
  command.add_option("--profile", *profileDir, "the profile folder (default: a fresh player)")
      ->type_name("DIR");
  command.add_option("--screenshot", *screenshot, "picture the achievements overlay in FILE (PNG)")
      ->type_name("FILE");
}

}  // namespace tc
