/*
 * Performs one purchase or one rewarded ad through the game's events and prints the outcome as a
 * single JSON line. Both runs advance the engine frame by frame until a condition holds or the
 * frame limit is reached. They subscribe to the outcome events before broadcasting the request,
 * and the handlers fill in the line. The handlers hold references to locals, so they are
 * unsubscribed before the function returns.
 */
#include "app/ServiceRuns.h"

#include <cstdio>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/NimbrelSdkEvents.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/store/LocalStore.h"
#include "services/AdManager.h"
#include "services/IAPHandler.h"

namespace tc {

namespace {

constexpr float kFrame = 1.f / 60.f;
// Without --frames a run gives up after this many frames (two minutes of frame time).
constexpr long kDefaultFrameLimit = 7200;

// A frame count of zero or less selects the default. The limit covers a whole run, since the waits
// of one run share a frame counter; the fixed 30-frame pauses are not counted.
long FrameLimit(const HeadlessOptions& options) {
  return options.frames > 0 ? options.frames : kDefaultFrameLimit;
}

// Frames until `done` or the limit; false at the limit.
bool RunUntil(platform::Engine& engine, long& frame, long limit, const std::function<bool()>& done) {
  // The condition is tested before the first frame and again after the last one, so a condition
  // that already holds costs no frame, and one met by the last allowed frame still counts.
  while (!done()) {
    if (frame >= limit) return false;
    engine.Frame(kFrame);
    ++frame;
  }
  return true;
}

bool SdkUp() {
  SyncNimbrelSdkInitilized r;
  return EventManager::SyncBroadcast(r).initialized;
}

// The line is printed and flushed before the picture is taken, so a failed picture changes the
// exit code to 1 but does not lose the result. An empty `picture` counts as success.
int Finish(const nlohmann::ordered_json& line, const std::function<bool()>& picture) {
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
  return picture && !picture() ? 1 : 0;
}

}  // namespace

// Every balance of the service's account by name.
std::map<std::string, int64_t> ServiceBalances(platform::NimbrelStore& store) {
  std::map<std::string, int64_t> out;
  const auto& catalogue = store.Catalogue();
  for (const auto& [id, amount] : store.Balances(platform::EntityKind::Currency)) {
    const auto* c = catalogue.FindCurrency(id);
    // An id the catalogue does not know is listed under its number.
    out[c ? c->name : std::to_string(id)] = amount;
  }
  for (const auto& [id, amount] : store.Balances(platform::EntityKind::Item)) {
    const auto* i = catalogue.FindItem(id);
    out[i ? i->name : std::to_string(id)] = amount;
  }
  return out;
}

int RunPurchase(platform::Engine& engine, platform::NimbrelLocalService& service,
                platform::LocalStore& store, const HeadlessOptions& options,
                const std::function<bool()>& picture) {
  const long limit = FrameLimit(options);
  long frame = 0;
  // "timeout" stands until a later step or a handler replaces it, so a wait that reaches the limit
  // need not set it.
  nlohmann::ordered_json line = {{"sku", options.buy},     {"result", "timeout"},
                         {"error", nullptr},       {"transactionId", nullptr},
                         {"granted", nlohmann::ordered_json::object()}, {"confirmed", false}};
  const auto handlers = platform::FindObjectsOfType<IAPHandler>();
  if (handlers.empty()) {
    line["result"] = "unavailable";
    line["error"] = "no purchase handler";
    Finish(line, picture);
    return 1;
  }
  IAPHandler* handler = handlers.front();
  if (!RunUntil(engine, frame, limit, SdkUp)) {
    line["error"] = "the publishing service did not start";
    Finish(line, picture);
    return 1;
  }
  handler->Initialize();
  if (!RunUntil(engine, frame, limit, [&] { return handler->IsInitialized(); })) {
    line["result"] = "unavailable";
    line["error"] = "the store did not initialise";
    Finish(line, picture);
    return 1;
  }
  // Orders of an earlier run, delivered again at initialisation, settle first.
  for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
  // A product the store does not offer is refused at once by the purchase handler: there is
  // nothing to wait for.
  const platform::StoreProduct* product = store.FindProduct(options.buy);
  if (!product || !product->availableToPurchase) {
    line["result"] = "unavailable";
    line["error"] = product ? "the store does not offer " + options.buy + " for purchase"
                            : "the store does not sell " + options.buy;
    Finish(line, picture);
    return 1;
  }
  // Taken after the pause above, so that what earlier orders delivered in those frames is not
  // counted as granted by this purchase.
  const auto before = ServiceBalances(service.Store());
  std::string tx;
  bool ended = false;
  bool grantReported = false;
  // Only the address of this variable is used: together with the address of `line` it forms the
  // pair that Unsubscribe is given again below.
  static const char kKey = 0;
  EventManager::Subscribe<EvIapPurchased>(&kKey, &line, [&](const EvIapPurchased& e) {
    // The first transaction for the product is kept. Once `tx` is set, here or by the grant
    // handler, later announcements are ignored.
    if (e.productId != options.buy || !tx.empty()) return;
    tx = e.transactionId;
    line["result"] = "paid";
    line["transactionId"] = tx;
  });
  EventManager::Subscribe<EvIapFailed>(&kKey, &line, [&](const EvIapFailed& e) {
    line["result"] = "failed";
    line["error"] = e.error;
    ended = true;
  });
  EventManager::Subscribe<EvIapGrantCompleted>(&kKey, &line, [&](const EvIapGrantCompleted& e) {
    // The grant may be reported while the purchase is still being announced.
    if (e.transactionId.empty() || (!tx.empty() && e.transactionId != tx)) return;
    // When the grant is reported first, the transaction is taken from it, and the purchase
    // announcement that follows finds `tx` set and changes nothing.
    tx = e.transactionId;
    line["result"] = "paid";
    line["transactionId"] = tx;
    grantReported = true;
    // A failed grant still counts as reported and ends the wait; the result stays "paid" with this
    // error beside it.
    if (!e.success) line["error"] = "the grant failed; the order comes again";
    ended = true;
  });
  EventManager::Broadcast(EvIapPurchase{options.buy});
  // The return value is not needed: at the limit the line still says "timeout", or "paid" if the
  // purchase was announced without its grant.
  RunUntil(engine, frame, limit, [&] { return ended; });
  // The service's last answers arrive a few frames later.
  for (int i = 0; i < 30; ++i) engine.Frame(kFrame);
  EventManager::Unsubscribe<EvIapPurchased>(&kKey, &line);
  EventManager::Unsubscribe<EvIapFailed>(&kKey, &line);
  EventManager::Unsubscribe<EvIapGrantCompleted>(&kKey, &line);
  for (const auto& [name, amount] : ServiceBalances(service.Store())) {
    // A name missing from the first snapshot counts as 0. Coins going from 100 to 150 are listed
    // as 50, a new item with 3 pieces as 3, and unchanged balances are left out.
    const auto it = before.find(name);
    const int64_t was = it == before.end() ? 0 : it->second;
    if (amount != was) line["granted"][name] = amount - was;
  }
  if (const auto order = store.Ledger().Find(tx)) line["confirmed"] = order->state == "confirmed";
  const bool ok = line["result"] == "paid" && grantReported && line["confirmed"] == true;
  if (line["result"] == "paid" && !grantReported) line["error"] = "the grant was not reported";
  const int shot = Finish(line, picture);
  // A purchase that failed is a valid outcome of the run, so it exits with the picture's code, as
  // does one that was paid, reported and confirmed. A timeout, or a paid order lacking its grant
  // report or confirmation, exits with 1.
  return line["result"] == "timeout" ? 1 : (ok || line["result"] == "failed" ? shot : 1);
}

int RunRewardedAd(platform::Engine& engine, const HeadlessOptions& options,
                  const std::function<bool()>& picture) {
  const long limit = FrameLimit(options);
  long frame = 0;
  // "unavailable" is printed when no ad became ready and also when neither ending event came
  // before the limit. The result does not affect the exit code, which depends on the picture
  // alone.
  nlohmann::ordered_json line = {{"result", "unavailable"}, {"loadAttempts", 0},
                         {"retryDelaysS", nlohmann::ordered_json::array()}};
  // The controller is read at the end, so the attempts made while waiting are included; without a
  // controller the initial 0 and empty list stay.
  const auto report = [&] {
    if (auto* c = AdMediationController::Instance()) {
      line["loadAttempts"] = c->LoadAttempts();
      line["retryDelaysS"] = c->RetryDelaysS();
    }
    return Finish(line, picture);
  };
  const auto ready = [] {
    // A missing manager counts as not ready, so the wait goes on until one exists or the limit is
    // reached.
    AdManager* m = AdManager::Instance();
    return m && m->IsAdAvailable(AdType::RewardVideo);
  };
  if (!RunUntil(engine, frame, limit, ready)) return report();
  bool ended = false;
  static const char kKey = 0;
  EventManager::Subscribe<EvAdRewardFinished>(&kKey, &line, [&](const EvAdRewardFinished&) {
    line["result"] = "finished";
    ended = true;
  });
  EventManager::Subscribe<EvAdRewardDismissed>(&kKey, &line, [&](const EvAdRewardDismissed&) {
    line["result"] = "dismissed";
    ended = true;
  });
  EventManager::Broadcast(EvAdRewardStart{"Shop", "Coins", nullptr, nullptr});
  RunUntil(engine, frame, limit, [&] { return ended; });
  EventManager::Unsubscribe<EvAdRewardFinished>(&kKey, &line);
  EventManager::Unsubscribe<EvAdRewardDismissed>(&kKey, &line);
  return report();
}

}  // namespace tc
