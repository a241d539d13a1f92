/*
 * Runs tutorial steps headlessly and checks where the holes in the shade fall, once by pixels and
 * once by geometry. Both tests capture the standard output of RunHeadlessTutorial and parse it as
 * one JSON document. The picture test also loads the saved PNG and compares the brightness at the
 * first hole's centre with a point beside it. The placement test runs once per listed step and
 * compares the reported rectangles of holes, targets, arrows and texts. EventManager is used
 * through static calls, so each run is preceded by CleanUp.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/HeadlessTutorial.h"
#include "events/EventManager.h"

namespace tc {
namespace {

// The brightness of a 5 × 5 patch of the picture, 0 to 255.
double Light(SDL_Surface* s, int cx, int cy) {
  double sum = 0.0;
  int n = 0;
  for (int y = cy - 2; y <= cy + 2; ++y) {
    for (int x = cx - 2; x <= cx + 2; ++x) {
      if (x < 0 || y < 0 || x >= s->w || y >= s->h) continue;
      // Reads four bytes per pixel in R, G, B, A order, so the caller must convert to RGBA32
      // first; pitch is the row length in bytes and may exceed w * 4.
      const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      ++n;
    }
  }
  // A patch cut by an edge averages the pixels that are left; one wholly off the picture gives 0.
  return n ? sum / n : 0.0;
}

// Pictures of a tutorial step show what the hole is over and darken the rest.
TEST(TutorialPictureTest, TheHoleShowsItsTargetAndTheRestIsDarkened) {
  struct Case {
    const char* tutorial;
    size_t holes;
    int outsideDx;  // a point beside the first hole, under the fader
    int outsideDy;
  };
  const Case cases[] = {{"Pin", 1, 170, 0}, {"DetectiveTiles", 2, 190, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tutorial);
    EventManager::CleanUp();
    const std::filesystem::path png =
        std::filesystem::path(::testing::TempDir()) / (std::string("tutorial-") + c.tutorial + ".png");
    HeadlessTutorialOptions options;
    options.dataDir = TC_DATA_DIR;
    options.tutorial = c.tutorial;
    options.screenshot = png;
    ::testing::internal::CaptureStdout();
    const int code = RunHeadlessTutorial(options);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(code, 0) << out;
    const nlohmann::json line = nlohmann::json::parse(out);
    ASSERT_EQ(line["holeCentres"].size(), c.holes);
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    const int x = line["holeCentres"][0][0];
    const int y = line["holeCentres"][0][1];
    const double inside = Light(rgba, x, y);
    const double outside = Light(rgba, x + c.outsideDx, y + c.outsideDy);
    EXPECT_GT(inside, 90.0) << "the target shows through the hole";
    // The bound is relative: with 120 inside, the point beside the hole must stay below 72.
    EXPECT_LT(outside, inside * 0.6) << "the rest lies under the fader";
    SDL_FreeSurface(rgba);
    std::filesystem::remove(png);
  }
  EventManager::CleanUp();
}

struct Box {
  int x, y, w, h;  // pixels from the picture's top left
};
Box BoxOf(const nlohmann::json& j) { return {j[0], j[1], j[2], j[3]}; }
// The comparisons are strict, so boxes that merely touch do not overlap: x 0 with w 10 ends where
// x 10 begins.
bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

struct StepCase {
  const char* tutorial;
  int step;
};

class TutorialStepPlacementTest : public ::testing::TestWithParam<StepCase> {};

// Every shipped step that points at something: each hole lies over what its anchor draws, all
// of it and little more, inside the screen, and no arrow covers the bubble's words.
TEST_P(TutorialStepPlacementTest, EveryHoleCoversItsTargetAndNoArrowCoversTheText) {
  const StepCase& c = GetParam();
  constexpr int kSlack = 1;    // rounding of the layout
  constexpr int kMargin = 16;  // the most a hole may show beyond its target, per side
  EventManager::CleanUp();
  HeadlessTutorialOptions options;
  options.dataDir = TC_DATA_DIR;
  options.tutorial = c.tutorial;
  options.step = c.step;
  ::testing::internal::CaptureStdout();
  const int code = RunHeadlessTutorial(options);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EventManager::CleanUp();
  ASSERT_EQ(code, 0) << out;
  const nlohmann::json line = nlohmann::json::parse(out);
  // An empty list would skip the loop's checks and pass.
  ASSERT_FALSE(line["over"].empty());
  for (const auto& o : line["over"]) {
    SCOPED_TRACE(o.dump());
    ASSERT_FALSE(o["target"].is_null()) << "the anchor is drawn";
    const Box hole = BoxOf(o["rect"]);
    const Box target = BoxOf(o["target"]);
    // Each value is how far the hole reaches past its target on that side, negative where it falls
    // short: a hole at x 90, w 70 over a target at x 100, w 50 gives left 10 and right 160 - 150 =
    // 10.
    const int left = target.x - hole.x;
    const int top = target.y - hole.y;
    const int right = hole.x + hole.w - (target.x + target.w);
    const int bottom = hole.y + hole.h - (target.y + target.h);
    for (int side : {left, top, right, bottom}) {
      EXPECT_GE(side, -kSlack) << "the hole leaves part of its target under the shade";
      EXPECT_LE(side, kMargin) << "the hole shows much beside its target";
    }
    // With the slack, a hole may run from -1 to 541 across and from -1 to 961 down.
    EXPECT_TRUE(hole.x >= -kSlack && hole.y >= -kSlack && hole.x + hole.w <= 540 + kSlack &&
                hole.y + hole.h <= 960 + kSlack)
        << "the hole lies inside the screen";
  }
  ASSERT_FALSE(line["texts"].empty());
  // A step without arrows passes here; the texts must exist, or an arrow would be compared with
  // nothing.
  for (const auto& a : line["arrowRects"]) {
    for (const auto& t : line["texts"]) {
      EXPECT_FALSE(Overlap(BoxOf(a), BoxOf(t))) << "the arrow " << a << " covers the text " << t;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedSteps, TutorialStepPlacementTest,
                         ::testing::Values(StepCase{"Pin", 1}, StepCase{"DetectiveTiles", 1},
                                           StepCase{"LockedTile", 1}, StepCase{"Timer", 1},
                                           StepCase{"Timer", 2}, StepCase{"Combo", 1}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           // Gives names such as Timer2; the step number keeps the two Timer cases
                           // apart, as gtest needs unique names.
                           return std::string(info.param.tutorial) + std::to_string(info.param.step);
                         });

}  // namespace
}  // namespace tc
