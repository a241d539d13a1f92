/*
 * Plays a real session without a window to report on special offers. RunOffersCommand checks the
 * offer names, starts the engine on the profile, steps frames until the chapter map is open, then
 * buys or taps as asked. The outcome of a purchase comes back through events into a local string
 * that the frame loop watches. The report lines are collected while the engine and the offer
 * controller still exist, and are printed after both are gone.
 */
#include "app/OffersCommand.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "app/Headless.h"
#include "app/HeadlessBoot.h"
#include "app/ProfileCommands.h"
#include "app/RunContext.h"
#include "app/ShellEvents.h"
#include "events/EventManager.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/SpecialOfferController.h"
#include "gameplay/story/DialogTap.h"
#include "platform/engine/Engine.h"
#include "platform/present/TapDriver.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scene.h"
#include "platform/present/Presenter.h"
#include "runtime/CommandLine.h"
#include "runtime/GameVariable.h"
#include "runtime/GlobalCache.h"
#include "services/IAPHandler.h"
#include "services/IapEvents.h"
#include "services/TrackingEvents.h"
#include "ui/windows/SpecialOfferViews.h"

namespace tc {

namespace {

constexpr float kFrame = 1.f / 60.f;
// Long enough to load the chapter and, from a start in a level, to leave it.
constexpr long kFrameLimit = 20000;
// The icons settle and a window opens and fills within this.
constexpr long kSettleFrames = 60;

// Refuses both unknown names and the enum's own None. The caller turns the empty result into exit
// code 2, before any profile or engine is touched.
std::optional<SpecialOfferId> OfferId(const std::string& name, std::ostream& err) {
  const auto id = EnumUtils::TryParse<SpecialOfferId>(name);
  if (!id || *id == SpecialOfferId::None) {
    err << "tilecase: no special offer named \"" << name << "\"\n";
    return std::nullopt;
  }
  return id;
}

// The stats come from whoever answers the synchronous event, while the countdown comes from the
// live offer. Without an answer the line describes a blank record for the id, and without a
// controller no offer counts as running.
nlohmann::ordered_json Describe(const SpecialOfferGameConfig& desc, const SpecialOfferController* controller) {
  SyncSpecialOfferStats request;
  request.id = desc.id;
  EventManager::SyncBroadcast(request);
  const SpecialOfferStats stats = request.stats ? *request.stats : SpecialOfferStats{desc.id};
  const SpecialOffer* offer = controller ? controller->FindOffer(desc.id) : nullptr;
  const bool running = offer && offer->CountdownRuns();
  // The order decides: a purchase wins even while the countdown runs, and a past activation counts
  // as expired only once nothing runs. For example, an unpurchased offer with an activation time
  // of 5000 and no countdown is expired; with an activation time of 0 it is idle.
  const char* state = stats.purchased ? "purchased"
                      : running       ? "running"
                      : stats.activationTimeInMS > 0 ? "expired"
                                                      : "idle";
  nlohmann::ordered_json line;
  line["id"] = ToString(desc.id);
  line["state"] = state;
  line["triggerIndex"] = stats.triggerIndex;
  line["timeLeftMs"] = running ? offer->TimeLeftMs() : 0;
  line["wasShown"] = stats.wasShown;
  return line;
}

}  // namespace

int RunOffersCommand(const OffersOptions& options, std::ostream& out, std::ostream& err) {
  std::optional<SpecialOfferId> openId;
  std::optional<SpecialOfferId> buyId;
  // The assignment inside the condition keeps the id for later and tests it at once; an empty
  // option skips the check and leaves the id unset.
  if (!options.open.empty() && !(openId = OfferId(options.open, err))) return 2;
  if (!options.buy.empty() && !(buyId = OfferId(options.buy, err))) return 2;
  RunContext context(options.profileDir, options.dataDir, options.serverTimeMs, options.deviceTimeMs);
  if (!context.Error().empty()) {
    err << "tilecase: " << context.Error() << "\n";
    return 1;
  }
  // A fixed seed gives each run the same sequence from the current random source. It is installed
  // before the engine exists and taken out after the engine is gone.
  platform::Random random(1);
  platform::Random* previousRandom = platform::Random::SetCurrent(&random);
  // Only the address matters: together with the address of the outcome string it identifies these
  // subscriptions when they are removed.
  static const char kKey = 0;
  std::string purchase;  // the outcome of --buy
  EventManager::Subscribe<EvIapPurchased>(&kKey, &purchase, [&](const EvIapPurchased&) { purchase = "paid"; });
  EventManager::Subscribe<EvIapFailed>(&kKey, &purchase,
                                       [&](const EvIapFailed& e) { purchase = "failed: " + e.error; });
  int code = 0;
  std::vector<std::string> lines;
  {
    // The engine and presenter live in this inner block so that they are destroyed while the
    // subscriptions, the outcome string and the seeded random source are still in place.
    platform::Engine engine(options.dataDir);
    platform::Presenter presenter(engine, nullptr);
    const auto frames = [&](long n) {
      for (long i = 0; i < n; ++i) engine.Frame(kFrame);
    };
    bool onMap = false;
    if (platform::SceneManager::LoadScene("Application", platform::LoadSceneMode::Single)) {
      ChapterMapEntry entry(CaseId::KZQ, 0);
      // Each round advances the game first, then lets a dialog be tapped, then asks the entry
      // whether the map is reached. The limit of 20000 frames is about 333 seconds of game time,
      // after which the command gives up with exit code 1.
      for (long frame = 1; frame <= kFrameLimit && !onMap; ++frame) {
        engine.Frame(kFrame);
        // A new player's map opens with the case's story: read on through it.
        TapCurrentDialog(engine);
        onMap = entry.Step();
      }
    }
    if (!onMap) {
      err << "tilecase: the map of case KZQ did not open\n";
      code = 1;
    } else {
      frames(kSettleFrames);
      auto* controller = platform::FindObjectOfType<SpecialOfferController>();
      // Buying and opening share this test: the offer must exist and its countdown must run. It
      // prints the reason itself, so callers that get null need only set the exit code.
      const auto offerOf = [&](SpecialOfferId id) -> SpecialOffer* {
        SpecialOffer* offer = controller ? controller->FindOffer(id) : nullptr;
        if (!offer || !offer->CountdownRuns()) {
          err << "tilecase: the special offer " << ToString(id) << " does not run\n";
          return nullptr;
        }
        return offer;
      };
      // Buying comes before opening, so with both options the countdown is tested again after the
      // purchase. A failure here does not stop the run: the icon is still tried and the offers are
      // still listed.
      if (buyId) {
        if (SpecialOffer* offer = offerOf(*buyId)) {
          const auto handlers = platform::FindObjectsOfType<IAPHandler>();
          IAPHandler* handler = handlers.empty() ? nullptr : handlers.front();
          // The store may become ready some frames after the map does, so frames are run until it
          // is. The test after the loop tells readiness from a missing handler or a spent limit.
          for (long i = 0; handler && i < kFrameLimit && !handler->IsInitialized(); ++i) frames(1);
          if (!handler || !handler->IsInitialized()) {
            err << "tilecase: the store did not initialise\n";
            code = 1;
          } else {
            EventManager::Broadcast(EvIapPurchase{offer->Desc().productId});
            // Either event ends the wait by filling the string. If neither arrives within the
            // limit it stays empty, which the comparison below also treats as a failure.
            for (long i = 0; i < kFrameLimit && purchase.empty(); ++i) frames(1);
            // The service's grant and the saved record follow a few frames later.
            frames(kSettleFrames);
            if (purchase != "paid") {
              err << "tilecase: the purchase did not go through (" << purchase << ")\n";
              code = 1;
            }
          }
        } else {
          code = 1;
        }
      }
      if (openId) {
        SpecialOffer* offer = offerOf(*openId);
        // Null covers two cases, an offer that does not run and one without an icon. Only the
        // second still needs a message, because offerOf has reported the first.
        auto* icon = offer && offer->IconOrNull() ? offer->IconOrNull()->GetComponent<SpecialOfferIcon>() : nullptr;
        if (icon) {
          const platform::TapPoint tapped = platform::TapDriver(engine).Tap(&icon->GetGameObject());
          if (!tapped) {
            err << "tilecase: the special offer " << ToString(*openId) << "'s icon cannot be tapped: "
                << tapped.Reason() << "\n";
            code = 1;
          }
          // Runs even after a refused tap, so the listing and the picture are always taken from a
          // settled screen.
          frames(kSettleFrames);
        } else {
          if (offer) err << "tilecase: the special offer " << ToString(*openId) << " has no icon\n";
          code = 1;
        }
      }
      // Read after the purchase and the tap, so the states include what those changed. The text is
      // kept in a list because the controller does not outlive this block.
      for (const SpecialOfferGameConfig& desc : GameConfigController::Current().GetConfig().specialOffers) {
        lines.push_back(Describe(desc, controller).dump());
      }
      if (!options.screenshot.empty() && !WriteScreenshot(presenter, options.screenshot)) code = 1;
    }
  }
  EventManager::Unsubscribe<EvMilestoneAchieved>(&kKey, &kKey);
  EventManager::Unsubscribe<EvLevelStarted>(&kKey, &kKey);
  // The handlers write to the local string by reference, so they must be removed before this
  // function returns.
  EventManager::Unsubscribe<EvIapPurchased>(&kKey, &purchase);
  EventManager::Unsubscribe<EvIapFailed>(&kKey, &purchase);
  platform::Random::SetCurrent(previousRandom);
  for (const std::string& line : lines) out << line << '\n';
  out.flush();
  return code;
}

void RegisterOffersCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  // The options and both time strings are shared with the callback, which runs after this function
  // has returned. The times stay text until then and are converted to milliseconds in the
  // callback.
  auto options = std::make_shared<OffersOptions>();
  options->dataDir = dataDir;
  auto serverTime = std::make_shared<std::string>();
  auto deviceTime = std::make_shared<std::string>();
  CLI::App& offers = cli.AddCommand(
      "offers",
      "run the start-up, enter case KZQ and print one JSON line per special offer: its state, "
      "trigger, time left and whether its window was shown",
      [&cli, options, serverTime, deviceTime] {
        options->serverTimeMs = ParseIsoUtc(*serverTime).value_or(0);
        // Left unset when the option is absent, so that no device time is distinct from a time of
        // 0.
        if (!deviceTime->empty()) options->deviceTimeMs = ParseIsoUtc(*deviceTime);
        // An empty folder means a fresh player in memory, so there is nothing on disk to check.
        if (!options->profileDir.empty()) {
          if (const std::string why = ProfileDirProblem(options->profileDir); !why.empty()) {
            cli.Err() << "tilecase: " << why << "\n";
            return 1;
          }
        }
        return RunOffersCommand(*options, cli.Out(), cli.Err());
      });
  offers.add_option("--profile", options->profileDir, "the profile folder (default: a fresh player)")
      ->type_name("DIR");
  offers.add_option("--server-time", *serverTime, "the server's UTC time, e.g. 2026-12-20T12:00:00Z")
      ->type_name("ISO")
      ->required()
      ->check(IsoUtcValidator());
  offers.add_option("--device-time", *deviceTime, "the device clock's UTC time at the start")
      ->type_name("ISO")
      ->check(IsoUtcValidator());
  offers.add_option("--open", options->open, "tap the icon of this offer (StarterPack_2_0, ...)")
      ->type_name("ID");
  offers.add_option("--buy", options->buy, "buy this offer's product through the store stand-in")
      ->type_name("ID");
  offers.add_option("--screenshot", options->screenshot, "write the last frame as a PNG picture")
      ->type_name("FILE");
}

}  // namespace tc
