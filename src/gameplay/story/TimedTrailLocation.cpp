/*
 * Fits a map location to the running trail's level list. The list comes from the trail state and
 * is announced to the other components, one of which gives the listed levels to the pins in path
 * order and removes the rooms and pins left over. When rooms go, the last used pin is announced in
 * turn and the scroll bounds shrink to it; without that announcement the bounds component looks
 * for the last pin itself. The same list decides which level leads back to the story. The start
 * pop-up and the timer read the trail state on their own.
 */
#include "gameplay/story/TimedTrailLocation.h"

#include <string>

#include "app/ShellEvents.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/profile/ChallengeTrailEvents.h"
#include "gameplay/profile/PrivateGameState.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/story/Pin.h"
#include "platform/present/EventSystem.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Preferences.h"
#include "runtime/Format.h"
#include "runtime/LogUtils.h"
#include "runtime/TimerUtils.h"

namespace tc {

namespace {

// The running trail's level list; null (with the reason logged) when there is none.
const std::vector<int32_t>* RunningLevelList() {
  SyncChallengeTrailState s;
  EventManager::SyncBroadcast(s);
  if (!s.desc) {
    LogUtils::LogInfo("tct No desc in challengeTrailState: " +
                      std::string(s.hasActiveEvent ? "active" : "no active event"));
    return nullptr;
  }
  if (s.desc->listOfTCTLevels.empty()) {
    LogUtils::LogInfo("tct No listOfTCTLevels in: " + ToString(s.desc->id));
    return nullptr;
  }
  // Points into the trail's desc and not to a copy, so a caller that keeps the list has to copy
  // it.
  return &s.desc->listOfTCTLevels;
}

std::string VectorText(const platform::Vector3& v) {
  return Format("({0:F2}, {1:F2}, {2:F2})", v.x, v.y, v.z);
}

}  // namespace

void TimedChallengeTrailsSetUpLevelsFromConfig::Start() {
  const std::vector<int32_t>* levels = RunningLevelList();
  if (!levels) return;
  SyncLevelsAmountFromConfig announce(*levels);
  EventManager::SyncBroadcast(announce);
  // Set after the broadcast, so listeners still see false while they handle it; without a level
  // list it stays false.
  isTCT = true;
}

// --- rooms and pins ---

void TCTDynamicLocationManagement::Awake() {
  // Starting from an empty list keeps rooms from being listed twice. The references are weak
  // because numbering may destroy some of these rooms later.
  roomsList.clear();
  for (platform::GameObject* room : FindRoomsObjects()) roomsList.emplace_back(room);
}

std::vector<platform::GameObject*> TCTDynamicLocationManagement::FindRoomsObjects() const {
  std::vector<platform::GameObject*> rooms;
  for (const auto& child : GetGameObject().Children()) {
    // Direct children only, and the word may stand anywhere in the name. Child order is kept, and
    // it decides the order in which levels are handed out.
    if (child->Name().find("Room") != std::string::npos) rooms.push_back(child.get());
  }
  return rooms;
}

std::vector<Pin*> TCTDynamicLocationManagement::FindPinsInRoom(const platform::GameObject& room) {
  std::vector<Pin*> pins;
  for (const auto& child : room.Children()) {
    // The name must match exactly, and the search ends at the first match. Children of it without
    // a Pin component are skipped.
    if (child->Name() != "Pins") continue;
    for (const auto& pin : child->Children()) {
      if (Pin* p = pin->GetComponent<Pin>()) pins.push_back(p);
    }
    break;
  }
  return pins;
}

void TCTDynamicLocationManagement::RemoveRestOfRooms(const std::vector<platform::GameObject*>& rooms,
                                                     size_t index) {
  // The room at `index` stays: with four rooms and index 1, rooms 2 and 3 go. At the last index
  // nothing is removed.
  for (size_t i = index + 1; i < rooms.size(); ++i) platform::Destroy(rooms[i]);
}

void TCTDynamicLocationManagement::RemoveRestOfPins(const std::vector<Pin*>& pins, size_t index) {
  // The pin's whole game object goes, not just its component.
  for (size_t i = index + 1; i < pins.size(); ++i) platform::Destroy(&pins[i]->GetGameObject());
}

// Levels fill the pins of one room before the next. With rooms of 3, 3 and 2 pins and levels 5, 6,
// 7, 8, the first room takes 5 to 7 and the second room's first pin takes 8; that room's other two
// pins and the third room are then removed. An empty list changes nothing.
TCTNumbering TCTDynamicLocationManagement::NimbrelChangeLevelsInPins(const std::vector<int32_t>& levels) {
  TCTNumbering result;
  if (levels.empty()) return result;
  std::vector<platform::GameObject*> rooms;
  for (const auto& r : roomsList) {
    if (platform::GameObject* room = r.Get()) rooms.push_back(room);
  }
  if (rooms.empty()) {
    LogTemplate::Warning("TCT; Location; roomList is empty");
    result.unplaced = static_cast<int32_t>(levels.size());
    return result;
  }
  size_t next = 0;
  for (size_t r = 0; r < rooms.size() && next < levels.size(); ++r) {
    pinList = FindPinsInRoom(*rooms[r]);
    for (size_t p = 0; p < pinList.size() && next < levels.size(); ++p) {
      // Listed levels count from 1 and pin indices from 0, so level 5 is stored as 4.
      pinList[p]->levelIndex = levels[next] - 1;
      ++next;
      result.lastUsedOrNull = pinList[p];
      if (next < levels.size()) continue;
      // The last level is placed: what lies after this pin goes.
      RemoveRestOfPins(pinList, p);
      RemoveRestOfRooms(rooms, r);
      // Announced only when a room was removed. If the last level falls in the last room,
      // `announced` stays false and the scroll bounds are left to their own Start.
      if (r + 1 < rooms.size()) {
        SyncTCTLocationElements announce;
        announce.lastPin = pinList[p];
        EventManager::SyncBroadcast(announce);
        result.announced = true;
      }
    }
  }
  result.numbered = static_cast<int32_t>(next);
  // Ten levels on eight pins give 8 numbered and 2 unplaced; nothing is removed or announced then,
  // since the last level was never reached.
  result.unplaced = static_cast<int32_t>(levels.size() - next);
  if (result.unplaced > 0) {
    // Numbering what fits beats skipping levels: the rest cannot be played on this map.
    LogTemplate::ErrorFormat("TCT; Location; {0} listed levels have no pin ({1} pins for {2} levels)",
                             result.unplaced, result.numbered, static_cast<int32_t>(levels.size()));
  }
  return result;
}

Pin* TCTDynamicLocationManagement::GetLastPin() {
  // Reset first, so a failed search leaves the field as empty as the returned pointer.
  lastPin.Reset();
  for (auto it = roomsList.rbegin(); it != roomsList.rend(); ++it) {
    platform::GameObject* room = it->Get();
    // Destroyed rooms and rooms without pins are passed over, so the result can come from an
    // earlier room than the last one listed.
    if (!room) continue;
    const std::vector<Pin*> pins = FindPinsInRoom(*room);
    if (pins.empty()) continue;
    lastPin = pins.back();
    return pins.back();
  }
  LogTemplate::Error("TCT; Location; no room holds a pin");
  return nullptr;
}

// Ends the subscription with the object, so no later broadcast calls into a destroyed component.
TCTLevelsManagement::~TCTLevelsManagement() { OnDisable(); }

void TCTLevelsManagement::Awake() {
  location_ = GetGameObject().GetComponent<TCTDynamicLocationManagement>();
}

void TCTLevelsManagement::OnEnable() {
  EventManager::Subscribe<&TCTLevelsManagement::GetListOfLevels>(this);
}

void TCTLevelsManagement::OnDisable() {
  EventManager::Unsubscribe<&TCTLevelsManagement::GetListOfLevels>(this);
}

void TCTLevelsManagement::GetListOfLevels(SyncLevelsAmountFromConfig& request) {
  // Any announcement of the list replaces this one, including one made by another component.
  listOfLevels = request.listOfLevels;
}

void TCTLevelsManagement::Start() {
  const std::vector<int32_t>* levels = RunningLevelList();
  if (!levels) return;
  listOfLevels = *levels;
  SyncLevelsAmountFromConfig announce(listOfLevels);
  // Listeners hear the list before the pins are numbered or removed.
  EventManager::SyncBroadcast(announce);
  // Without a location component the list is still announced, but result_ keeps its zeros.
  if (TCTDynamicLocationManagement* location = location_.Get()) {
    result_ = location->NimbrelChangeLevelsInPins(listOfLevels);
  }
}

// --- scroll bounds ---

TCTLocationScrollBoundsManagement::~TCTLocationScrollBoundsManagement() { OnDisable(); }

void TCTLocationScrollBoundsManagement::OnEnable() {
  EventManager::Subscribe<&TCTLocationScrollBoundsManagement::OnSyncTCTLocationElements>(this);
}

void TCTLocationScrollBoundsManagement::OnDisable() {
  EventManager::Unsubscribe<&TCTLocationScrollBoundsManagement::OnSyncTCTLocationElements>(this);
}

void TCTLocationScrollBoundsManagement::OnSyncTCTLocationElements(SyncTCTLocationElements& request) {
  ScrollBoundsManagement(request.lastPin);
  // Tells Start that the bounds are already fitted, so it does not measure them again.
  isOnSyncTCTLocationElementsCalled = true;
}

void TCTLocationScrollBoundsManagement::Start() {
  auto* location = GetGameObject().GetComponent<TCTDynamicLocationManagement>();
  // The order of the two may vary: an announcement before Start makes this search unnecessary, and
  // one after it simply fits the bounds anew.
  if (isOnSyncTCTLocationElementsCalled || !location) return;
  const Pin* last = location->GetLastPin();
  ScrollBoundsManagement(last);
  if (!last) return;
  const platform::Transform& t = last->GetGameObject().GetTransform();
  LogUtils::LogInfo(last->GetGameObject().Name());
  LogUtils::LogInfo("lastPinObject.transform.position" + VectorText(t.Position()));
  LogUtils::LogInfo("lastPinObject.transform.localPosition" + VectorText(t.LocalPosition()));
}

void TCTLocationScrollBoundsManagement::ScrollBoundsManagement(const Pin* pin) {
  if (!pin) return;
  auto* box = scrollBoundsCollider.Get<platform::BoxCollider2D>(*this);
  if (!box) return;
  const float x = pin->GetGameObject().GetTransform().Position().x;
  // Half the width around the offset gives edges at -3.5 and x + 3.5, measured from the collider's
  // own origin. For a pin at x = 20 the width is 27 and the centre 10, so the box spans -3.5 to
  // 23.5. The height and vertical offset are kept.
  box->size = {x + 7.f, box->size.y};
  box->offset = {x * 0.5f, box->offset.y};
}

void TCTLocationScrollBoundsManagement::Serialize(platform::Archive& a) {
  a.Field("scrollBoundsCollider", scrollBoundsCollider);
}

// --- the way back to the story ---

TimedChallengeTrailsCaseOnCompleteManagement::~TimedChallengeTrailsCaseOnCompleteManagement() {
  OnDisable();
}

void TimedChallengeTrailsCaseOnCompleteManagement::Awake() {
  chapter_ = GetGameObject().GetComponent<Chapter>();
}

void TimedChallengeTrailsCaseOnCompleteManagement::OnEnable() {
  EventManager::Subscribe<&TimedChallengeTrailsCaseOnCompleteManagement::SetCaseForOpeningOnCompleteForLast>(this);
}

void TimedChallengeTrailsCaseOnCompleteManagement::OnDisable() {
  EventManager::Unsubscribe<&TimedChallengeTrailsCaseOnCompleteManagement::SetCaseForOpeningOnCompleteForLast>(this);
}

void TimedChallengeTrailsCaseOnCompleteManagement::SetNoneToAllCaseForOpeningOnComplete() {
  Chapter* chapter = chapter_.Get();
  if (!chapter) return;
  for (int32_t i = 0; i < chapter->LevelsCount(); ++i) {
    // Clears the last level as well, so its own case must be set after this runs.
    chapter->LevelAt(i)->SetCaseForOpeningOnComplete(static_cast<int32_t>(CaseId::None));
  }
}

void TimedChallengeTrailsCaseOnCompleteManagement::SetCaseForOpeningOnCompleteForLast(
    SyncLevelsAmountFromConfig& request) {
  SyncLastLoadedStoryScene story;
  EventManager::SyncBroadcast(story);
  LogUtils::LogInfo("Current ; SetCaseForOpeningOnCompleteForLast :" + ToString(story.caseId));
  if (request.listOfLevels.empty()) return;
  lastLevelIndexInTCT = request.listOfLevels.back();
  // The value -1 is also the field's initial one and stands for no last level.
  if (lastLevelIndexInTCT == -1) return;
  Chapter* chapter = chapter_.Get();
  if (!chapter) return;
  // The list counts from 1 and the chapter from 0: level 12 is looked up at 11.
  LevelTemplate* last = chapter->LevelAt(lastLevelIndexInTCT - 1);
  if (!last) {
    LogTemplate::ErrorFormat("TCT; the last listed level {0} is not among the chapter's {1} levels",
                             lastLevelIndexInTCT, chapter->LevelsCount());
    return;
  }
  // Reached only once the last level is found, so a list that does not match the chapter leaves
  // its cases as they were.
  SetNoneToAllCaseForOpeningOnComplete();
  // Without a story case to return to, KZQ is opened instead.
  const CaseId target = story.caseId == CaseId::None ? CaseId::KZQ : story.caseId;
  last->SetCaseForOpeningOnComplete(static_cast<int32_t>(target));
}

// --- the start pop-up and the budget timer ---

void TCTStartPopupShowManager::Start() {
  const platform::IPreferences& prefs = platform::IPreferences::Current();
  // Hides the pop-up only for a stored 1; a missing key or another value leaves it as it is.
  if (prefs.HasKey(kPreference) && prefs.GetInt(kPreference) == 1) GetGameObject().SetActive(false);
}

void TCTStartPopupShowManager::SaveTCTPopupToPrefs() {
  SyncChallengeTrailState s;
  EventManager::SyncBroadcast(s);
  if (!s.desc || !s.desc->isTimedChallengeTrail) return;
  platform::IPreferences& prefs = platform::IPreferences::Current();
  // The key holds no trail id, so confirming in one timed trail also hides the pop-up in later
  // ones.
  prefs.SetInt(kPreference, 1);
  prefs.Save();
}

void TimeChallengeTrailsTimer::OnEnable() {
  SyncChallengeTrailState s;
  EventManager::SyncBroadcast(s);
  // Without an active trail the object stays visible and its text is not updated.
  if (!s.hasActiveEvent || !s.desc) return;
  if (!s.desc->isTimedChallengeTrail) {
    GetGameObject().SetActive(false);
    return;
  }
  SyncChallengeTrailsStats stats;
  stats.id = s.desc->id;
  stats.startTime = s.desc->startTimeInSeconds;
  if (!EventManager::SyncBroadcast(stats).stats) return;
  // The text is set once per enabling and does not count down by itself. The cast comes before the
  // multiplication, so the product is computed in 64 bits: 90 becomes 90000.
  updateCurrentEventTimer.Invoke(
      {FormatArg(TimerUtils::CreateTimeString(static_cast<int64_t>(stats.stats->gameplayTimeLeft) * 1000))});
}

void TimeChallengeTrailsTimer::Serialize(platform::Archive& a) {
  a.Field("updateCurrentEventTimer", updateCurrentEventTimer);
}

void RegisterTimedTrailLocation() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<TimedChallengeTrailsSetUpLevelsFromConfig>("TimedChallengeTrailsSetUpLevelsFromConfig");
  registry.Register<TCTDynamicLocationManagement>("TCTDynamicLocationManagement");
  registry.Register<TCTLevelsManagement>("TCTLevelsManagement");
  registry.Register<TCTLocationScrollBoundsManagement>("TCTLocationScrollBoundsManagement");
  registry.Register<TimedChallengeTrailsCaseOnCompleteManagement>(
      "TimedChallengeTrailsCaseOnCompleteManagement");
  // The one component here that also registers a method, which makes the confirmation callable by
  // its name.
  registry.Register<TCTStartPopupShowManager>("TCTStartPopupShowManager")
      .Method<&TCTStartPopupShowManager::SaveTCTPopupToPrefs>("SaveTCTPopupToPrefs");
  registry.Register<TimeChallengeTrailsTimer>("TimeChallengeTrailsTimer");
}

}  // namespace tc
