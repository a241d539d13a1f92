/*
 * Plays the part of the game services in memory, under a test's control. The test fills the
 * achievements map first, since no call adds an entry, then lets FinishSignIn or FailSignIn report
 * a sign-in result. Changes to an achievement go through Live, so a call made while signed out or
 * with an unlisted id alters nothing and leaves no line in the call list. Reads work in either
 * state.
 */
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/GameServices.h"

namespace tc::platform {

// Game services a test drives by hand: records what it is asked, drops achievement calls
// while signed out like the real ones, and signs in only when told.
class FakeGameServices : public IGameServices {
 public:
  struct Entry {
    bool unlocked = false;
    bool revealed = false;
    double percent = 0.0;
  };
  std::map<std::string, Entry, std::less<>> achievements;
  std::vector<std::string> calls;  // "unlock ID", "reveal ID", "increment ID 3/5"
  int authenticateCalls = 0;
  int signOutCalls = 0;
  int overlayShows = 0;
  bool signedIn = false;

  void Authenticate(bool) override { ++authenticateCalls; }
  void SignOut() override {
    ++signOutCalls;
    if (!signedIn) return;
    signedIn = false;
    // Raised after the flag changes, so a listener that asks SignedIn already gets false.
    OnSignInChanged.Raise(false);
  }
  bool SignedIn() const override { return signedIn; }
  bool HasAchievement(std::string_view id) const override { return achievements.contains(id); }
  bool IsUnlocked(std::string_view id) const override {
    const auto it = achievements.find(id);
    return it != achievements.end() && it->second.unlocked;
  }
  double Progress(std::string_view id) const override {
    const auto it = achievements.find(id);
    return it == achievements.end() ? 0.0 : it->second.percent;
  }
  void Unlock(std::string_view id) override {
    if (Entry* e = Live(id)) {
      e->unlocked = true;
      e->percent = 100.0;
      calls.push_back("unlock " + std::string(id));
    }
  }
  void Reveal(std::string_view id) override {
    if (Entry* e = Live(id)) {
      e->revealed = true;
      calls.push_back("reveal " + std::string(id));
    }
  }
  void Increment(std::string_view id, int32_t current, int32_t target) override {
    if (Entry* e = Live(id)) {
      // The 100.0 makes this a floating-point division: 3 of 5 gives 60, and 7 of 5 is held at
      // 100. The new figure replaces the old one, even a higher one.
      e->percent = target > 0 ? std::min(100.0, 100.0 * current / target) : 0.0;
      if (e->percent >= 100.0) e->unlocked = true;
      calls.push_back("increment " + std::string(id) + " " + std::to_string(current) + "/" +
                      std::to_string(target));
    }
  }
  void ShowAchievementsUI() override { ++overlayShows; }

  // --- the services' reports ---
  void FinishSignIn() {
    if (signedIn) return;
    signedIn = true;
    OnSignInChanged.Raise(true);
  }
  void FailSignIn() { OnSignInFailed.Raise(); }

 private:
  // The pointer leads into the map, so it lasts as long as the entry does.
  Entry* Live(std::string_view id) {
    if (!signedIn) return nullptr;
    const auto it = achievements.find(id);
    return it == achievements.end() ? nullptr : &it->second;
  }
};

}  // namespace tc::platform
