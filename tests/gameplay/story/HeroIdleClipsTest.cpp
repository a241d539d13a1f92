#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "StoryWorld.h"
#include "platform/present/Skeleton.h"

namespace tc {
namespace {

using platform::PixelRect;

// A character's skeleton and the idle clips its poses play, read from the shipped templates.
struct Hero {
  std::string file;
  std::string skeleton;
  std::set<std::string> idleClips;
};

std::vector<Hero> ShippedHeroes() {
  std::vector<Hero> heroes;
  const std::filesystem::path dir = std::filesystem::path(TC_DATA_DIR) / "templates/story/heroes";
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    const nlohmann::json t = nlohmann::json::parse(in);
    Hero hero{entry.path().filename().string(), {}, {}};
    std::vector<const nlohmann::json*> open{&t};
    while (!open.empty()) {
      const nlohmann::json& o = *open.back();
      open.pop_back();
      for (const auto& c : o.value("components", nlohmann::json::array())) {
        const auto& s = c.value("settings", nlohmann::json::object());
        if (s.contains("skeletonData")) hero.skeleton = s["skeletonData"];
        for (const auto& pose : s.value("posesDesc", nlohmann::json::array())) {
          for (const auto& clip : pose.value("idleAnimations", nlohmann::json::array())) hero.idleClips.insert(clip);
        }
      }
      for (const auto& child : o.value("children", nlohmann::json::array())) open.push_back(&child);
    }
    if (!hero.skeleton.empty()) heroes.push_back(hero);
  }
  return heroes;
}

bool Contains(const PixelRect& r, float x, float y) {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

class HeroIdleClipsTest : public testing::StoryWorld {};

// Every idle clip of every character played for ten seconds: each part of the body stays over
// the place it has at rest (the head on the neck), and the face stays on the head. Position
// keys move a part from where it rests; a clip that keys where it should be instead throws
// the head off the body.
TEST_F(HeroIdleClipsTest, EveryPartStaysOverItsRestPlaceAndTheFaceOnTheHead) {
  const std::vector<Hero> heroes = ShippedHeroes();
  ASSERT_GE(heroes.size(), 3u);
  const platform::Vector2 origin{300.f, 500.f};
  const platform::Vector2 unit{110.f, 110.f};
  for (const Hero& hero : heroes) {
    SCOPED_TRACE(hero.file);
    auto data = platform::SkeletonData::Load(hero.skeleton);
    ASSERT_NE(data, nullptr);
    ASSERT_FALSE(hero.idleClips.empty());
    platform::Skeleton skeleton(data);
    std::map<std::string, PixelRect> rest;
    platform::ForEachPlacedSlot(skeleton, origin, unit, 0.f, [&](const platform::Slot& s, const PixelRect& r, float) {
      rest[s.name] = r;
    });
    ASSERT_TRUE(rest.count("head") && rest.count("face"));
    for (const std::string& clip : hero.idleClips) {
      SCOPED_TRACE(clip);
      skeleton.SetToSetupPose();
      platform::AnimationState state(data);
      ASSERT_NE(state.SetAnimation(0, clip, true), nullptr);
      int strays = 0;
      for (int frame = 1; frame <= 600 && strays == 0; ++frame) {
        state.Update(1.f / 60.f);
        state.Apply(skeleton);
        std::map<std::string, PixelRect> now;
        platform::ForEachPlacedSlot(skeleton, origin, unit, 0.f, [&](const platform::Slot& s, const PixelRect& r, float) {
          now[s.name] = r;
        });
        for (const auto& [name, r] : now) {
          const float cx = r.x + r.w * 0.5f;
          const float cy = r.y + r.h * 0.5f;
          if (!rest.count(name) || Contains(rest[name], cx, cy)) continue;
          ADD_FAILURE() << name << " strays from its rest place at frame " << frame;
          ++strays;
        }
        const PixelRect& face = now["face"];
        if (now.count("head") && !Contains(now["head"], face.x + face.w * 0.5f, face.y + face.h * 0.5f)) {
          ADD_FAILURE() << "the face leaves the head at frame " << frame;
          ++strays;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tc
