#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "events/EventManager.h"
#include "gameplay/story/Location.h"
#include "gameplay/story/LocationEffects.h"
#include "gameplay/story/MapEvents.h"
#include "gameplay/story/Pin.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"
#include "platform/present/Renderers.h"
#include "platform/present/TapDriver.h"
#include "ui/windows/ChallengeTrailsViews.h"

namespace tc {
namespace {

bool Overlap(const platform::ScreenRect& a, const platform::ScreenRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct Placed {
  std::string pin;
  bool trailView = false;   // drawn by the trail's pin view
  bool onItsPoint = false;  // the view sits where the pin was placed
  bool inTheMap = false;    // inside the location's rectangle
  bool drawn = false;       // on the screen now
  std::string overlaps;     // the bars it lies under, when drawn
  std::string starSprite;
  std::string where;        // the view's and the pin's points, for the message
};

// The trail's map as a player first sees it: every level pin, where and how it is drawn.
std::vector<Placed> PinsOf(const char* caseName, int64_t serverTimeMs) {
  EventManager::CleanUp();
  std::vector<Placed> placed;
  HeadlessMapOptions options;
  options.dataDir = TC_DATA_DIR;
  options.caseName = caseName;
  options.serverTimeMs = serverTimeMs;
  options.onMap = [&](long frames) {
    if (frames < 60) return false;
    const Location* location = platform::FindObjectOfType<Location>();
    EXPECT_NE(location, nullptr);
    if (!location) return true;
    // The map's whole rectangle: its first stretch and those its doors open.
    float minX = location->defaultBound.Box().MinX(), maxX = location->defaultBound.Box().MaxX();
    float minY = location->defaultBound.center.y - location->defaultBound.size.y / 2.f;
    float maxY = location->defaultBound.center.y + location->defaultBound.size.y / 2.f;
    for (const LocationBound& b : location->bounds) {
      minX = std::min(minX, b.Box().MinX());
      maxX = std::max(maxX, b.Box().MaxX());
      minY = std::min(minY, b.center.y - b.size.y / 2.f);
      maxY = std::max(maxY, b.center.y + b.size.y / 2.f);
    }
    std::vector<platform::ScreenRect> bars;
    std::vector<std::string> barNames;
    for (const char* path : {"LocationHUD/Bars", "LocationHUD/Bottom/Content", "LocationHUD/TrailPanel"}) {
      const platform::GameObject* bar = platform::GameObject::Find(path);
      platform::ScreenRect r;
      if (bar && bar->ActiveInHierarchy() && platform::DrawnRect(*bar, r)) {
        bars.push_back(r);
        barNames.push_back(path);
      }
    }
    EXPECT_GE(bars.size(), 2u) << "the map's bars are not drawn";
    for (const Pin* pin : platform::FindObjectsOfType<Pin>()) {
      if (pin->type != PinType::Level || !pin->GetGameObject().ActiveInHierarchy()) continue;
      Placed p;
      p.pin = pin->GetGameObject().Name();
      const PinBase* view = pin->View();
      const auto* trail = view ? view->GetComponent<ChallengeTrailsPinView>() : nullptr;
      p.trailView = trail != nullptr;
      if (view) {
        const platform::Vector3 at = view->GetTransform().Position();
        const platform::Vector3 point = pin->GetTransform().Position();
        // The view sways sideways as the camera passes, by at most its parallax's offset.
        const auto* sway = view->GetComponent<PinParallax>();
        const float slack = (sway ? sway->maxOffset : 0.f) + 1e-3f;
        p.onItsPoint = std::abs(at.x - point.x) <= slack && std::abs(at.y - point.y) < 1e-3f;
        p.where = "view (" + std::to_string(at.x) + ", " + std::to_string(at.y) + "), pin (" +
                  std::to_string(point.x) + ", " + std::to_string(point.y) + "), map x " +
                  std::to_string(minX) + ".." + std::to_string(maxX);
        p.inTheMap = at.x >= minX && at.x <= maxX && at.y >= minY && at.y <= maxY;
        platform::ScreenRect r;
        p.drawn = platform::DrawnRect(view->GetGameObject(), r) && r.x + r.w > 0.f && r.x < 540.f;
        for (size_t i = 0; p.drawn && i < bars.size(); ++i) {
          if (Overlap(r, bars[i])) p.overlaps += barNames[i] + " ";
        }
        const platform::Transform* star = view->GetTransform().Find("Stars/Star0");
        const auto* sprite = star ? star->GetGameObject().GetComponent<platform::SpriteRenderer>() : nullptr;
        if (sprite) p.starSprite = sprite->Sprite();
      }
      placed.push_back(p);
    }
    return true;
  };
  options.resultJson = [] { return std::string("{}"); };
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunHeadlessMap(options), 0);
  ::testing::internal::GetCapturedStdout();
  EventManager::CleanUp();
  return placed;
}

// Both trails' maps: each pin is the trail's own, on its point inside the map, clear of the bars.
TEST(TrailPinsPictureTest, TrailPinsSitOnTheirPointsInsideTheMapAndClearOfTheBars) {
  struct Trail {
    const char* caseName;
    int64_t serverTimeMs;
    size_t pins;  // the timed trail keeps the pins of its listed levels only
  } trails[] = {{"CT_CT001", 1'798'761'600'000, 6}, {"TCT_CT001", 1'830'686'400'000, 4}};
  for (const Trail& t : trails) {
    SCOPED_TRACE(t.caseName);
    const std::vector<Placed> pins = PinsOf(t.caseName, t.serverTimeMs);
    EXPECT_EQ(pins.size(), t.pins);
    int drawn = 0;
    for (const Placed& p : pins) {
      SCOPED_TRACE(p.pin + ": " + p.where);
      EXPECT_TRUE(p.trailView);
      EXPECT_TRUE(p.onItsPoint);
      EXPECT_TRUE(p.inTheMap);
      EXPECT_EQ(p.overlaps, "");
      EXPECT_EQ(p.starSprite, "star");
      drawn += p.drawn;
    }
    EXPECT_GT(drawn, 0) << "no pin on the screen";
  }
}

}  // namespace
}  // namespace tc
