/*
 * Declares the controllers that pass game events on to tracking services. The base class owns the
 * shared subscriptions and turns simple events into custom events, which a subclass delivers by
 * implementing SendCustomEvent. Level and purchase events go through private Handle methods to
 * pure virtual reactions, so a subclass has to decide what to do with each. Subclasses add further
 * subscriptions in their own Awake and OnDestroy, which must call the base's versions.
 */
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Component.h"

namespace tc {

// Forward declarations are enough, as the events are passed by reference alone; the source file
// includes their definitions.
struct EvTrackPointInGame;
struct EvLevelStarted;
struct EvLevelCompleted;
struct EvIapPurchased;
struct EvIapFailed;
struct EvTrackShareComplete;
struct EvTrackSendGift;
struct EvTrackMilestone;
struct EvTrackUIElementClick;
struct EvRateUIElementClick;
struct EvSetTileSetType;
struct EvFacebookInviteRequest;
struct EvTutorialStepActivated;
struct EvChapterUnlocked;
struct EvTrackUserSegment;
struct EvConsumableAdded;
struct EvConsumableSpent;
struct EvTrackMilestoneCompleted;

// The local time as purchases report it: "2026-03-01T14:05:09.1230000+02:00".
std::string PurchaseDateText(int64_t localMs, int64_t utcOffsetMs);

// Listens to what the game reports and forwards it to one tracking service; the shared events
// become custom events of the subclass's service.
class AnalyticsControllerBase : public platform::Component {
 public:
  // The delivery point for the base's shared events. Names and keys arrive ready-made; the
  // subclass chooses only how its service receives them.
  virtual void SendCustomEvent(const std::string& name, const nlohmann::json& parameters) = 0;

 protected:
  // An override has to call this one, and likewise OnDestroy, or the shared subscriptions are not
  // made or not removed.
  void Awake() override;
  void OnDestroy() override;
  virtual void OnIapFailed(const EvIapFailed& ev) = 0;
  virtual void OnLevelStarted(const EvLevelStarted& ev) = 0;
  virtual void OnLevelCompleted(const EvLevelCompleted& ev) = 0;
  virtual void OnIapPurchased(const EvIapPurchased& ev) = 0;

  // Both subclasses ask this before adding "userSkill" to a finished level's report.
  static bool AdaptiveDifficulty();

 private:
  void OnTrackPointInGame(const EvTrackPointInGame& ev);
  void OnTrackShareComplete(const EvTrackShareComplete& ev);
  void OnTrackSendGift(const EvTrackSendGift& ev);
  // The base subscribes these wrappers in its own name; the virtual call inside picks the
  // subclass's reaction, so subclasses must not subscribe to these four events again.
  void HandleLevelStarted(const EvLevelStarted& ev) { OnLevelStarted(ev); }
  void HandleLevelCompleted(const EvLevelCompleted& ev) { OnLevelCompleted(ev); }
  void HandleIapPurchased(const EvIapPurchased& ev) { OnIapPurchased(ev); }
  void HandleIapFailed(const EvIapFailed& ev) { OnIapFailed(ev); }
};

// The publishing service's tracking and the attribution service.
class NimbrelAnalyticsController : public AnalyticsControllerBase {
 public:
  void SendCustomEvent(const std::string& name, const nlohmann::json& parameters) override;
  // Static, so that the static OnChapterUnlocked can use it and other code can report a milestone
  // without holding a controller.
  static void TrackMilestone(const std::string& name);
  // "chapterUnlocked_CaseRURCh01" for chapter index 0 of RUR.
  static std::string ChapterUnlockedName(const EvChapterUnlocked& ev);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnIapFailed(const EvIapFailed& ev) override;
  void OnLevelStarted(const EvLevelStarted& ev) override;
  void OnLevelCompleted(const EvLevelCompleted& ev) override;
  void OnIapPurchased(const EvIapPurchased& ev) override;

 private:
  void OnTrackMilestone(const EvTrackMilestone& ev);
  void OnTrackUIElementClick(const EvTrackUIElementClick& ev);
  void OnRateUIElementClick(const EvRateUIElementClick& ev);
  void OnSetTileSetType(const EvSetTileSetType& ev);
  void OnFacebookInviteRequest(const EvFacebookInviteRequest& ev);
  void OnTutorialStepActivated(const EvTutorialStepActivated& ev);
  // Uses no member data, and is subscribed and unsubscribed without an object.
  static void OnChapterUnlocked(const EvChapterUnlocked& ev);
};

// The engine's analytics service.
class EngineAnalyticsController : public AnalyticsControllerBase {
 public:
  void SendCustomEvent(const std::string& name, const nlohmann::json& parameters) override;

 protected:
  void Awake() override;
  void OnDestroy() override;
  // Purchases, failed or completed, are not sent to this service. The empty bodies are needed
  // because the base declares both reactions pure virtual.
  void OnIapFailed(const EvIapFailed&) override {}
  void OnLevelStarted(const EvLevelStarted& ev) override;
  void OnLevelCompleted(const EvLevelCompleted& ev) override;
  void OnIapPurchased(const EvIapPurchased&) override {}

 private:
  void OnTrackUserSegment(const EvTrackUserSegment& ev);
  void OnConsumableAdded(const EvConsumableAdded& ev);
  void OnConsumableSpent(const EvConsumableSpent& ev);
  void OnTrackMilestoneCompleted(const EvTrackMilestoneCompleted& ev);
};

}  // namespace tc
