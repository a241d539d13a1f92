/*
 * Gives story tests a map scene whose surroundings are plain fields. SetUp creates the main camera
 * and subscribes handlers that answer requests about the chapter, level stats, the window queue
 * and the feature lock. Those handlers read the fields when a request arrives, so a test can
 * change an answer at any moment without subscribing again. The helpers build locations, markers
 * and pins through Add, which configures a component before attaching it. A derived fixture calls
 * this SetUp first and this TearDown last.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/LevelWorld.h"
#include "gameplay/story/CameraMotionController.h"
#include "gameplay/story/Location.h"
#include "gameplay/story/MapEvents.h"
#include "gameplay/story/Pin.h"
#include "platform/engine/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Screen.h"
#include "ui/Window.h"

namespace tc::testing {

// A map without the game around it: a main camera with its motion controller, and the answers
// the chapter, the saved record and the window manager would give, set by each test.
class StoryWorld : public LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    platform::Screen::Reset();
    platform::GameObject* cameraObject = platform::GameObject::Create("Main Camera");
    cameraObject->GetTransform().SetPosition({0.f, 0.f, -10.f});
    camera = cameraObject->AddComponent<platform::Camera>();
    camera->orthographicSize = 5.12f;
    cameraObject->AddComponent<CameraMotionController>();
    EventManager::Subscribe<SyncCurrentChapter>(this, &kChapter, [this](SyncCurrentChapter& r) {
      // Leaves the request untouched, so the asker sees success at its default, as if no chapter
      // had answered.
      if (!chapterKnown) return;
      r.caseId = caseId;
      r.chapterId = chapterIndex;
      r.minLevelIndex = minLevel;
      r.maxLevelIndex = maxLevel;
      r.success = true;
    });
    EventManager::Subscribe<SyncLevelStats>(this, &kStats, [this](SyncLevelStats& r) {
      // Looks up by level index alone; the case in the request is ignored. A level without an
      // entry is reported as locked, and its stars and wins are left as the asker set them.
      const auto it = stats.find(r.levelId.index);
      if (it == stats.end()) {
        r.locked = true;
        return;
      }
      r.levelStats.stars = it->second.stars;
      r.levelStats.winsCount = it->second.wins;
      r.locked = it->second.locked;
      r.isCurrent = it->second.current;
    });
    EventManager::Subscribe<SyncWindowsQueueState>(this, &kWindows,
                                                   [this](SyncWindowsQueueState& r) { r.isEmpty = !windowOpen; });
    EventManager::Subscribe<SyncFeatureIsLocked>(this, &kFeature, [this](SyncFeatureIsLocked& r) {
      // Requests for other features pass through with their default answer.
      if (r.type == ConsumableType::AutoOpenNextWindow) r.locked = autoOpenLocked;
    });
  }
  void TearDown() override {
    // The handlers capture this, so they are removed before the base fixture takes down the rest.
    EventManager::Unsubscribe<SyncCurrentChapter>(this, &kChapter);
    EventManager::Unsubscribe<SyncLevelStats>(this, &kStats);
    EventManager::Unsubscribe<SyncWindowsQueueState>(this, &kWindows);
    EventManager::Unsubscribe<SyncFeatureIsLocked>(this, &kFeature);
    LevelWorld::TearDown();
  }

  // A component with its settings in place before it wakes.
  template <class T>
  T* Add(platform::GameObject& object, const std::function<void(T&)>& configure = {}) {
    // The object takes ownership in AddComponent; the returned pointer only observes and lasts as
    // long as the object does.
    auto c = std::make_unique<T>();
    if (configure) configure(*c);
    return static_cast<T*>(object.AddComponent(std::move(c)));
  }

  // Turns two edges into a centre and a size: Bound(-10, 30) gives centre 10 and width 40. The
  // height of 10.24 is twice the camera's orthographicSize of 5.12.
  static LocationBound Bound(float minX, float maxX) {
    LocationBound b;
    b.center = {(minX + maxX) / 2.f, 0.f};
    b.size = {maxX - minX, 10.24f};
    return b;
  }

  // A location with these bounds and a scroller set up on it.
  LocationScroller* MapWithBound(float minX, float maxX) {
    platform::GameObject* root = platform::GameObject::Create("Location");
    location = Add<Location>(*root, [&](Location& l) { l.defaultBound = Bound(minX, maxX); });
    scroller = Add<LocationScroller>(*platform::GameObject::Create("Scroll"));
    // Sent last, because the scroller can only hear it once it exists.
    EventManager::Broadcast(EvToggleLocationScroll{true});
    return scroller;
  }

  platform::GameObject* Marker(CameraMarkerID id, float x) {
    platform::GameObject* o = platform::GameObject::Create("Marker");
    o->GetTransform().SetPosition({x, 0.f, 0.f});
    Add<CameraMarker>(*o, [&](CameraMarker& m) { m.markerId = id; });
    return o;
  }

  // The shipped pin templates, for placeholders and grids.
  PinsController* ShippedPinTemplates() {
    // Made once and then reused, so several pins in a test share one controller.
    if (!pinsController) {
      pinsController = Add<PinsController>(*platform::GameObject::Create("Pins"), [](PinsController& p) {
        p.pinsSettings.levelPin3Stars = platform::TemplateRef("map/level_pin_3");
        p.pinsSettings.levelPin5Stars = platform::TemplateRef("map/level_pin_5");
        p.pinsSettings.chapterPin = platform::TemplateRef("map/chapter_pin");
        p.pinsSettings.nextCasePin = platform::TemplateRef("map/next_case_pin");
      });
    }
    return pinsController;
  }

  // A pin placeholder under the shipped pin templates.
  Pin* PlacePin(PinType type, int32_t levelIndex, float x) {
    // The templates are set up before the placeholder is created, so they are in place when the
    // pin wakes.
    ShippedPinTemplates();
    platform::GameObject* o = platform::GameObject::Create("Pin" + std::to_string(levelIndex));
    o->GetTransform().SetPosition({x, 0.f, 0.f});
    return Add<Pin>(*o, [&](Pin& p) {
      p.type = type;
      p.levelIndex = levelIndex;
    });
  }

  float CameraX() const { return camera->GetTransform().Position().x; }

  // The defaults describe an open level without stars. An empty entry in stats therefore unlocks a
  // level, while a missing entry locks it.
  struct Stats {
    int32_t stars = 0;
    int32_t wins = 0;
    bool locked = false;
    bool current = false;
  };

  // Filled in by SetUp and the helpers, and null until then. A second MapWithBound call points
  // location and scroller at the new objects and leaves the old ones in the scene.
  platform::Camera* camera = nullptr;
  Location* location = nullptr;
  LocationScroller* scroller = nullptr;
  PinsController* pinsController = nullptr;
  bool chapterKnown = true;
  CaseId caseId = CaseId::TUT;
  int32_t chapterIndex = 0;
  int32_t minLevel = 0;
  int32_t maxLevel = 5;
  // Keyed by level index.
  std::map<int32_t, Stats> stats;
  bool windowOpen = false;
  bool autoOpenLocked = false;

 private:
  // Four variables, because a subscription is told apart by the address of its key and not by its
  // value.
  static inline const char kChapter = 0, kStats = 0, kWindows = 0, kFeature = 0;
};

}  // namespace tc::testing
