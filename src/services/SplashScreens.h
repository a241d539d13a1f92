#pragma once

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/ICommand.h"
#include "runtime/Timer.h"

namespace tc {

struct SyncMapEntryCommands;

// How a splash screen or daily bonus request ended.
enum class ScreenOutcome { Pending, Offline, NotAvailable, Closed, Error, Timeout };
const char* ScreenOutcomeName(ScreenOutcome outcome);

// Sent when a splash-screen or daily-bonus command completes (the headless map run reports it).
struct EvServiceScreenCompleted {
  bool dailyBonus = false;
  ScreenOutcome outcome = ScreenOutcome::Pending;
};

// Asks the publishing service for a screen of its own and completes when the service says it is
// not available, has failed or was closed; offline at once, inside Execute. A service that never
// opens or answers is given up after kAnswerTimeoutMs of real time; an open screen is waited for.
class CmdServiceScreen : public ICommand {
 public:
  static constexpr int64_t kAnswerTimeoutMs = 15000;

  ~CmdServiceScreen() override;
  void Execute(Executor& executor) override;
  bool Completed() const override { return completed_; }
  void Dispose() override;
  ScreenOutcome Outcome() const { return outcome_; }

 protected:
  virtual const char* Name() const = 0;
  virtual bool IsDailyBonus() const = 0;
  virtual void Subscribe(platform::Nimbrel& sdk) = 0;
  virtual void Unsubscribe(platform::Nimbrel& sdk) = 0;
  virtual void Request(platform::Nimbrel& sdk) = 0;

  void Complete(ScreenOutcome outcome);
  void OnOpened();
  void OnError(const platform::NimbrelErrorMessage& error, const char* logLine);

 private:
  Executor* executorOrNull_ = nullptr;
  bool completed_ = false;
  bool subscribed_ = false;
  ScreenOutcome outcome_ = ScreenOutcome::Pending;
  std::unique_ptr<Timer> timeout_;
};

class CmdShowSplashScreen : public CmdServiceScreen {
 protected:
  const char* Name() const override { return "CmdShowSplashScreen"; }
  bool IsDailyBonus() const override { return false; }
  void Subscribe(platform::Nimbrel& sdk) override;
  void Unsubscribe(platform::Nimbrel& sdk) override;
  void Request(platform::Nimbrel& sdk) override;
};

class CmdShowDailyBonus : public CmdServiceScreen {
 protected:
  const char* Name() const override { return "CmdShowDailyBonus"; }
  bool IsDailyBonus() const override { return true; }
  void Subscribe(platform::Nimbrel& sdk) override;
  void Unsubscribe(platform::Nimbrel& sdk) override;
  void Request(platform::Nimbrel& sdk) override;
};

// The service's splash-screen requests: open the shop, buy a product, not enough coins.
// Also answers the map entry with the splash screen and daily bonus flow.
class NimbrelSplashScreenController : public platform::Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnSyncMapEntryCommands(SyncMapEntryCommands& request);
};

class NimbrelDailyBonusController : public platform::Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace tc
