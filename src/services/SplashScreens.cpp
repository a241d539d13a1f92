/*
 * Runs the service's splash screen and daily bonus as commands on entering the map, and answers
 * what those screens ask of the game. A command subscribes to the service, sends its request and
 * waits; a callback, the timeout or a missing network leads to Complete, which records the outcome
 * and tells the executor. The controllers stay subscribed while enabled: one adds the commands to
 * the map entry and handles shop, purchase and currency callbacks, the other logs daily bonus
 * errors.
 */
#include "services/SplashScreens.h"

#include "app/NimbrelSdkEvents.h"
#include "gameplay/level/MapEntryEvents.h"
#include "gameplay/profile/ProfileEvents.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reachability.h"
#include "runtime/Executor.h"
#include "runtime/Format.h"
#include "services/NimbrelSdkServices.h"
#include "ui/Window.h"

namespace tc {

using platform::Log;
using platform::Nimbrel;
using platform::NimbrelErrorMessage;

const char* ScreenOutcomeName(ScreenOutcome outcome) {
  switch (outcome) {
    case ScreenOutcome::Pending: return "pending";
    case ScreenOutcome::Offline: return "offline";
    case ScreenOutcome::NotAvailable: return "notAvailable";
    case ScreenOutcome::Closed: return "closed";
    case ScreenOutcome::Error: return "error";
    case ScreenOutcome::Timeout: return "timeout";
  }
  // Reached only for a value outside the enumeration, which is reported as pending.
  return "pending";
}

CmdServiceScreen::~CmdServiceScreen() { Dispose(); }

// Subscribes before requesting, so an answer given during the request itself is not missed. The
// timer is also set up first, because such an answer may already have to stop it. Offline, the
// command completes without sending anything.
void CmdServiceScreen::Execute(Executor& executor) {
  executorOrNull_ = &executor;
  Subscribe(Nimbrel::Instance());
  subscribed_ = true;
  if (platform::Reachability::Current() == platform::NetworkReachability::NotReachable) {
    Complete(ScreenOutcome::Offline);
    return;
  }
  timeout_ = std::make_unique<Timer>(TimerType::RealLogic, kAnswerTimeoutMs, [this] {
    // The 15 s are fixed text; change them together with kAnswerTimeoutMs.
    Log::Warning(std::string(Name()) + ": the service did not answer within 15 s");
    Complete(ScreenOutcome::Timeout);
  });
  Request(Nimbrel::Instance());
}

// May be called repeatedly: the flag lets Unsubscribe run once per subscription. With the executor
// pointer cleared, a later Complete has nobody to notify.
void CmdServiceScreen::Dispose() {
  executorOrNull_ = nullptr;
  timeout_.reset();
  if (subscribed_) {
    subscribed_ = false;
    Unsubscribe(Nimbrel::Instance());
  }
}

void CmdServiceScreen::OnOpened() {
  // The screen is up: it is waited for until it closes.
  timeout_.reset();
}

// An error ends the wait like any other outcome, so a failing service does not hold up the
// command.
void CmdServiceScreen::OnError(const NimbrelErrorMessage& error, const char* logLine) {
  Log::Error(std::string(logLine) + " " + error.name + ": " + error.message);
  Complete(ScreenOutcome::Error);
}

// The first outcome stays: if Closed follows Error, outcome_ remains Error and no second event is
// broadcast.
void CmdServiceScreen::Complete(ScreenOutcome outcome) {
  const bool first = !completed_;
  completed_ = true;
  if (first) {
    outcome_ = outcome;
    timeout_.reset();
    EventManager::Broadcast(EvServiceScreenCompleted{IsDailyBonus(), outcome});
  }
  if (Executor* executor = executorOrNull_) {
    // Cleared before the call, so a nested Complete does not notify the executor twice. No member
    // is used after ValidateCompletion.
    executorOrNull_ = nullptr;
    executor->ValidateCompletion();
  }
}

// The command's address is the key of its callbacks, and Unsubscribe removes them by it. A
// callback added here needs its counterpart there, since its lambda holds this command.
void CmdShowSplashScreen::Subscribe(Nimbrel& sdk) {
  auto& cb = sdk.SplashScreenCallbacks;
  cb.OnSplashScreenNotAvailable.Add(this, [this] { Complete(ScreenOutcome::NotAvailable); });
  cb.OnSplashScreenClosed.Add(this, [this] { Complete(ScreenOutcome::Closed); });
  cb.OnSplashScreenError.Add(this, [this](const NimbrelErrorMessage& e) {
    OnError(e, "CmdShowSplashScreen.OnSplashScreenError");
  });
  cb.OnSplashScreenOpen.Add(this, [this] { OnOpened(); });
}

void CmdShowSplashScreen::Unsubscribe(Nimbrel& sdk) {
  auto& cb = sdk.SplashScreenCallbacks;
  cb.OnSplashScreenNotAvailable.Remove(this);
  cb.OnSplashScreenClosed.Remove(this);
  cb.OnSplashScreenError.Remove(this);
  cb.OnSplashScreenOpen.Remove(this);
}

void CmdShowSplashScreen::Request(Nimbrel& sdk) { sdk.RequestSplashScreen(""); }

// The bonus takes two steps: Request asks for it, and the Available callback then has it shown.
// Availability completes nothing and leaves the timeout running; OnDailyBonusOpen is what stops
// it.
void CmdShowDailyBonus::Subscribe(Nimbrel& sdk) {
  auto& cb = sdk.DailyBonusCallbacks;
  cb.OnDailyBonusClosed.Add(this, [this] { Complete(ScreenOutcome::Closed); });
  cb.OnDailyBonusError.Add(this, [this](const NimbrelErrorMessage& e) {
    OnError(e, "CmdShowDailyBonus.OnDailyBonusError");
  });
  cb.OnDailyBonusNotAvailable.Add(this, [this] { Complete(ScreenOutcome::NotAvailable); });
  cb.OnDailyBonusAvailable.Add(this, [] { Nimbrel::Instance().ShowDailyBonus(); });
  cb.OnDailyBonusOpen.Add(this, [this] { OnOpened(); });
}

void CmdShowDailyBonus::Unsubscribe(Nimbrel& sdk) {
  auto& cb = sdk.DailyBonusCallbacks;
  cb.OnDailyBonusClosed.Remove(this);
  cb.OnDailyBonusError.Remove(this);
  cb.OnDailyBonusNotAvailable.Remove(this);
  cb.OnDailyBonusAvailable.Remove(this);
  cb.OnDailyBonusOpen.Remove(this);
}

void CmdShowDailyBonus::Request(Nimbrel& sdk) { sdk.RequestDailyBonus(); }

// These callbacks serve the splash screen's wishes independently of the command that shows it, and
// do not complete it. An error is logged here even when no command is waiting.
void NimbrelSplashScreenController::OnEnable() {
  auto& sdk = Nimbrel::Instance();
  const LifeToken life = Life();
  sdk.SplashScreenCallbacks.OnSplashScreenOpenShop.Add(this, [] {
    Log::Debug("SplashScreenController.OnSplashScreenOpenShop");
    SyncOpenWindow open;
    open.id = WindowID::SimpleShopBundles;
    EventManager::SyncBroadcast(open);
  }, life);
  sdk.SplashScreenCallbacks.OnSplashScreenError.Add(this, [](const NimbrelErrorMessage& e) {
    Log::Error(Format("SplashScreenController.OnSplashScreenError {0}: {1}", e.name, e.message));
  }, life);
  sdk.IAPValidationCallbacks.OnIAPRequestPurchase.Add(
      this, [](const std::string& productId, const std::string&) {
        Log::Debug(Format("SplashScreenController.OnIAPRequestPurchase {0}", productId));
        // Only the product id is passed on; the second text of the callback is not used.
        EventManager::Broadcast(EvIapPurchase{productId});
      }, life);
  sdk.UserDataCallbacks.OnUserDataError.Add(this, [](const NimbrelErrorMessage& e) {
    // Other user data errors are ignored here; a lack of currency opens the NoCoins window.
    if (e.name != "NotEnoughCurrency") return;
    SyncGetOrOpenWindow open;
    open.id = WindowID::NoCoins;
    EventManager::SyncBroadcast(open);
  }, life);
  EventManager::Subscribe<&NimbrelSplashScreenController::OnSyncMapEntryCommands>(this);
}

void NimbrelSplashScreenController::OnDisable() {
  EventManager::Unsubscribe<&NimbrelSplashScreenController::OnSyncMapEntryCommands>(this);
  auto& sdk = Nimbrel::Instance();
  sdk.SplashScreenCallbacks.OnSplashScreenOpenShop.Remove(this);
  sdk.SplashScreenCallbacks.OnSplashScreenError.Remove(this);
  sdk.IAPValidationCallbacks.OnIAPRequestPurchase.Remove(this);
  sdk.UserDataCallbacks.OnUserDataError.Remove(this);
}

// Hands over ownership of six commands in a fixed order, the splash screen before the bonus, with
// a milestone on either side of both. Offline, error and timeout complete a screen command too, so
// they do not keep the following milestone from its turn.
void NimbrelSplashScreenController::OnSyncMapEntryCommands(SyncMapEntryCommands& request) {
  request.commands.push_back(std::make_unique<CmdMilestoneComplete>("splash_screen_started"));
  request.commands.push_back(std::make_unique<CmdShowSplashScreen>());
  request.commands.push_back(std::make_unique<CmdMilestoneComplete>("splash_screen_completed"));
  request.commands.push_back(std::make_unique<CmdMilestoneComplete>("daily_bonus_started"));
  request.commands.push_back(std::make_unique<CmdShowDailyBonus>());
  request.commands.push_back(std::make_unique<CmdMilestoneComplete>("daily_bonus_completed"));
}

// Only logs. Ending the wait for the bonus is left to CmdShowDailyBonus, which listens to the same
// error under its own key.
void NimbrelDailyBonusController::OnEnable() {
  Nimbrel::Instance().DailyBonusCallbacks.OnDailyBonusError.Add(
      this, [](const NimbrelErrorMessage& e) {
        Log::Error(Format("NimbrelDailyBonusController. Error received: {0}",
                          "{" + e.name + ": " + e.message + "}"));
      }, Life());
}

void NimbrelDailyBonusController::OnDisable() {
  Nimbrel::Instance().DailyBonusCallbacks.OnDailyBonusError.Remove(this);
}

}  // namespace tc
