/*
 * Counts load and show requests per ad unit and keeps a ready flag for each. The report methods
 * change that flag before raising their event, so a handler that asks IsReady sees the new state.
 * Show uses up the ready ad but raises nothing; display, reward and hidden events have to be
 * raised through Events.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/ads/AdMediation.h"

namespace tc::platform {

// Mediation a test drives by hand: it records what it was asked and reports only when told.
class FakeAdMediation : public IAdMediation {
 public:
  std::string sdkKey;
  std::string userId;
  int initializeCalls = 0;
  std::map<AdUnit, int> loads;
  std::map<AdUnit, int> shows;
  std::map<AdUnit, bool> ready;

  void SetSdkKey(const std::string& key) override { sdkKey = key; }
  void SetUserId(const std::string& id) override { userId = id; }
  void Initialize() override { ++initializeCalls; }
  void Load(AdUnit unit, const std::string&) override { ++loads[unit]; }
  // A unit without an entry is not ready; find avoids inserting one, which a const method could
  // not do.
  bool IsReady(AdUnit unit, const std::string&) const override {
    const auto it = ready.find(unit);
    return it != ready.end() && it->second;
  }
  void Show(AdUnit unit, const std::string&) override {
    ++shows[unit];
    ready[unit] = false;
  }

  // --- the mediation's reports ---
  void FinishInitialize() { OnSdkInitialized.Raise(); }
  void Loaded(AdUnit unit) {
    ready[unit] = true;
    Events(unit).OnLoaded.Raise();
  }
  void LoadFailed(AdUnit unit, int code = 204) {
    ready[unit] = false;
    Events(unit).OnLoadFailed.Raise(code);
  }
};

}  // namespace tc::platform
