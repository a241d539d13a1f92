#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/ObjectRef.h"
#include "runtime/OneArgumentEvents.h"

namespace tc {

class Pin;
class Chapter;
struct SyncLevelsAmountFromConfig;

// The last pin in use once a timed trail's pins are numbered.
struct SyncTCTLocationElements : Request {
  Pin* lastPin = nullptr;
};

// Announces the running timed trail's level list when the location starts.
class TimedChallengeTrailsSetUpLevelsFromConfig : public platform::Component {
 public:
  bool isTCT = false;

 protected:
  void Start() override;
};

// What numbering did: the rooms and pins after the last used pin go, the pins in use carry
// the listed levels. `unplaced` counts the listed levels that found no pin.
struct TCTNumbering {
  int32_t numbered = 0;
  int32_t unplaced = 0;
  Pin* lastUsedOrNull = nullptr;
  bool announced = false;
};

// The rooms ("Room" in their names) of a timed trail's location and their pins (under a
// child named "Pins", in path order).
class TCTDynamicLocationManagement : public platform::Component {
 public:
  std::vector<platform::WeakRef<platform::GameObject>> roomsList;
  std::vector<Pin*> pinList;
  platform::WeakRef<Pin> lastPin;

  std::vector<platform::GameObject*> FindRoomsObjects() const;
  static std::vector<Pin*> FindPinsInRoom(const platform::GameObject& room);
  // Numbers the pins room by room with the listed level numbers (counted from 1) and removes
  // what lies past the last one used.
  TCTNumbering NimbrelChangeLevelsInPins(const std::vector<int32_t>& levels);
  static void RemoveRestOfRooms(const std::vector<platform::GameObject*>& rooms, size_t index);
  static void RemoveRestOfPins(const std::vector<Pin*>& pins, size_t index);
  // The last pin of the last room; null without rooms or pins.
  Pin* GetLastPin();

 protected:
  void Awake() override;
};

// Numbers the location's pins from the running timed trail when it starts.
class TCTLevelsManagement : public platform::Component {
 public:
  std::vector<int32_t> listOfLevels;
  const TCTNumbering& Result() const { return result_; }

  ~TCTLevelsManagement() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void GetListOfLevels(SyncLevelsAmountFromConfig& request);
  platform::WeakRef<TCTDynamicLocationManagement> location_;
  TCTNumbering result_;
};

// Fits the map's scroll bounds to the last pin in use: 3.5 units past it.
class TCTLocationScrollBoundsManagement : public platform::Component {
 public:
  platform::ObjectRef scrollBoundsCollider;
  bool isOnSyncTCTLocationElementsCalled = false;

  ~TCTLocationScrollBoundsManagement() override;
  void ScrollBoundsManagement(const Pin* pin);
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  void OnSyncTCTLocationElements(SyncTCTLocationElements& request);
};

// Sends the player back to the story case after the last listed level.
class TimedChallengeTrailsCaseOnCompleteManagement : public platform::Component {
 public:
  int32_t lastLevelIndexInTCT = -1;

  ~TimedChallengeTrailsCaseOnCompleteManagement() override;
  void SetNoneToAllCaseForOpeningOnComplete();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetCaseForOpeningOnCompleteForLast(SyncLevelsAmountFromConfig& request);
  platform::WeakRef<Chapter> chapter_;
};

// The timed trail's start pop-up stays hidden once confirmed on this device.
class TCTStartPopupShowManager : public platform::Component {
 public:
  static constexpr const char* kPreference = "TCTStartPopup";
  void SaveTCTPopupToPrefs();

 protected:
  void Start() override;
};

// The run's remaining play time; hides itself in a trail without a time budget.
class TimeChallengeTrailsTimer : public platform::Component {
 public:
  ObjectsArrayEvent updateCurrentEventTimer;
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
};

void RegisterTimedTrailLocation();

}  // namespace tc
