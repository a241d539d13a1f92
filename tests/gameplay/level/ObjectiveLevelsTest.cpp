/*
 * Plays the shipped collect and free-item levels through and checks that level data which could
 * not be won is refused. The first fixture opens a LevelSession, steps the engine until a recorded
 * event arrives or a frame limit is hit, then reads the objective's progress or draws the scene
 * and counts coloured pixels. A session is loaded before it is started, and it is dropped before
 * the engine goes. The second fixture plays nothing: it writes small prepared objects to a
 * temporary folder, builds levels from JSON and compares the error text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/FreeItemController.h"
#include "gameplay/level/LevelController.h"
#include "gameplay/level/LevelSession.h"
#include "gameplay/level/PuzzleControllerBase.h"
#include "platform/present/Presenter.h"
#include "platform/present/SdlRenderer.h"

namespace tc {
namespace {

namespace fs = std::filesystem;
using testing::Recorder;

// The shipped levels of the collect and free-item types.
std::vector<fs::path> ObjectiveLevels() {
  std::vector<fs::path> found;
  for (const fs::path& file : LevelFile::LevelFiles(TC_DATA_DIR "/levels")) {
    nlohmann::json j;
    std::string error;
    if (!LevelFile::ReadJsonFile(file, j, error)) continue;
    // A level that names no type reads as 4, which the next line does not accept, so it is left
    // out just like a file that cannot be read.
    const int type = j.value("type", 4);
    if (type == 2 || type == 3 || type == 5 || type == 6) found.push_back(file);
  }
  return found;
}

class ObjectiveLevelsTest : public testing::GameDataWorld {
 protected:
  // The session and the presenter go first, because the presenter is built on the engine that the
  // base class destroys.
  void TearDown() override {
    session.reset();
    presenter.reset();
    GameDataWorld::TearDown();
  }
  // Forgets the recorded completions but not the recorded starts, so a test that opens several
  // levels and waits for each start has to clear those itself. When loading fails, the ASSERT
  // leaves only this helper: Start is not reached, yet the calling test goes on.
  void Open(const fs::path& file, bool skip, bool autoplay) {
    completed.events.clear();
    LevelSession::Options options;
    options.levelFile = file;
    options.skipChoreographies = skip;
    options.autoplay = autoplay;
    session = std::make_unique<LevelSession>(std::move(options));
    std::string error;
    ASSERT_TRUE(session->Load(error)) << error;
    session->Start();
  }
  // The condition is asked before each frame and once more at the end, so one that already holds
  // costs no frame. It may be called twice after it turns true and should therefore have no side
  // effects.
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) engine->Frame(1.f / 60.f);
    return done();
  }
  // The free pair that comes first in the deal's recorded order.
  static std::optional<TilePair> NextRecordedPair() {
    // The map sorts by pair number, so the first entry with both tiles available is the earliest
    // playable pair. With available tiles numbered 3, 5 and 5, the lone 3 is passed over and the
    // two 5s are returned. Tiles without a number are ignored.
    std::map<int32_t, std::vector<Tile*>> byOrder;
    for (Tile* t : platform::FindObjectOfType<Field>()->GetAvailableTiles()) {
      if (const auto order = t->pairingInfo.PairNumber()) byOrder[*order].push_back(t);
    }
    for (const auto& [order, pair] : byOrder) {
      if (pair.size() == 2) return TilePair(pair[0], pair[1]);
    }
    return std::nullopt;
  }

  std::unique_ptr<LevelSession> session;
  std::unique_ptr<platform::Presenter> presenter;
  // The recorders subscribe after the base constructor has emptied the bus, and they keep
  // collecting across all sessions of one test.
  Recorder<EvLevelStarted> started;
  Recorder<EvLevelCompleted> completed;
};

TEST_F(ObjectiveLevelsTest, EveryTypeHasItsLevels) {
  std::map<int, int> byType;
  std::map<std::string, int> panels;
  for (const fs::path& file : ObjectiveLevels()) {
    std::string error;
    auto level = LevelTemplate::Load(file, TC_DATA_DIR, error);
    ASSERT_NE(level, nullptr) << error;
    // Indexing creates a zero for a type not seen yet, so a missing type fails the minimum of two
    // below instead of throwing.
    ++byType[static_cast<int>(level->Data().type)];
    ++panels[level->Data().levelFeatureView];
  }
  EXPECT_GE(byType[2], 2);
  EXPECT_GE(byType[3], 2);
  EXPECT_GE(byType[5], 2);
  EXPECT_GE(byType[6], 2);
  // A map's count is 0 or 1: this asks whether some level shows the panel, not how many do.
  EXPECT_EQ(panels.count("features/boss_words"), 1u);
  EXPECT_EQ(panels.count("features/boss_pictures"), 1u);
}

// Auto-play may lose a level (out of moves), but every level ends, and a won one has its
// objective met.
TEST_F(ObjectiveLevelsTest, EveryLevelEndsUnderAutoPlay) {
  for (const fs::path& file : ObjectiveLevels()) {
    for (uint64_t seed : {1u, 2u, 3u, 17u, 2024u}) {
      SCOPED_TRACE(file.filename().string() + " seed " + std::to_string(seed));
      // Seeded before the session exists, so that its random draws start from the same state on
      // every run.
      random.Seed(seed);
      Open(file, true, true);
      // 6000 frames of a sixtieth of a second are 100 seconds of game time; a level still running
      // by then counts as stuck.
      ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }, 6000));
      const EvLevelCompleted& result = completed.events.front();
      const ObjectiveProgress& objective = session->FirstObjective();
      EXPECT_NE(objective.kind, ObjectiveProgress::Kind::None);
      EXPECT_GT(objective.total, 0);
      // A loss has to name its reason, while a win has to have collected everything: with a total
      // of 5, done must be 5 as well.
      if (result.stats.levelFailed) {
        EXPECT_NE(result.failReason, LevelFailReason::None);
      } else {
        EXPECT_EQ(objective.done, objective.total);
      }
      // Open builds the new session before its assignment releases the old one, so without this
      // reset two sessions would be alive at once.
      session.reset();
    }
  }
}

TEST_F(ObjectiveLevelsTest, EveryLevelIsWonByReplayingItsDealsRecordedOrder) {
  for (const fs::path& file : ObjectiveLevels()) {
    for (uint64_t seed : {1u, 5u, 9u}) {
      SCOPED_TRACE(file.filename().string() + " seed " + std::to_string(seed));
      random.Seed(seed);
      // Without this the previous round's start would still be recorded, and the wait below would
      // pass before the new level had begun.
      started.events.clear();
      Open(file, true, false);
      ASSERT_TRUE(FramesUntil([&] { return started.size() > 0; }, 600));
      // The start alone is not enough: clicks are sent only once the lock on player input is off.
      ASSERT_TRUE(FramesUntil([] { return !ModeOn(Mode::PlayerInputLocked); }, 600));
      // The counter runs once per frame, not per pair. When no recorded pair is available the
      // frame still runs, which gives the field time to move on, and 400 rounds bound the loop if
      // it never does.
      for (int taps = 0; taps < 400 && completed.events.empty(); ++taps) {
        if (const auto pair = NextRecordedPair()) {
          EventManager::Broadcast(EvTileClick{pair->Item1()});
          EventManager::Broadcast(EvTileClick{pair->Item2()});
        }
        engine->Frame(1.f / 60.f);
      }
      // The last pair may be taken before the completion is announced, so up to 600 more frames
      // are allowed for it.
      ASSERT_TRUE(FramesUntil([&] { return completed.size() > 0; }, 600));
      EXPECT_FALSE(completed.events.front().stats.levelFailed);
      const ObjectiveProgress& objective = session->FirstObjective();
      EXPECT_EQ(objective.done, objective.total);
      EXPECT_GT(objective.total, 0);
      session.reset();
    }
  }
}

// Pixels of the frame that pass a test, in a band of rows.
class Picture {
 public:
  // Draws one frame into an offscreen target of 540 by 960 and copies its pixels. Without a
  // renderer the picture stays empty, which Empty reports. The presenter is given back a null
  // renderer because the one made here dies with the constructor.
  explicit Picture(platform::Presenter& presenter) {
    auto sdl = platform::SdlRenderer::Offscreen(540, 960);
    if (!sdl) return;
    presenter.SetRenderer(sdl.get());
    presenter.DrawNow();
    presenter.SetRenderer(nullptr);
    sdl->ReadPixels(rgba_, width_, height_);
  }
  template <class Match>
  int Count(int y0, int y1, Match&& match) const {
    // Rows run from y0 up to but not including y1 and stop at the picture's height, so an empty
    // picture counts 0. y0 must not be negative.
    int n = 0;
    for (int y = y0; y < y1 && y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        // Four bytes per pixel, row after row: at a width of 540, the pixel at x 10, y 2 starts at
        // byte (2 * 540 + 10) * 4 = 4360. The fourth byte is not tested.
        const uint8_t* p = &rgba_[(static_cast<size_t>(y) * width_ + static_cast<size_t>(x)) * 4];
        n += match(p[0], p[1], p[2]) ? 1 : 0;
      }
    }
    return n;
  }
  bool Empty() const { return rgba_.empty(); }

 private:
  std::vector<uint8_t> rgba_;
  int width_ = 0;
  int height_ = 0;
};

TEST_F(ObjectiveLevelsTest, ThePicturesShowThePanelAndTheItems) {
  presenter = std::make_unique<platform::Presenter>(*engine, nullptr);
  // Ranges instead of exact colours let blended edges count too. A pixel of 190, 225, 120 is green
  // here and one of 240, 190, 60 is gold, while plain white is neither.
  const auto green = [](int r, int g, int b) { return g > 200 && r > 150 && r < 235 && b < 215 && g > r + 10; };
  const auto gold = [](int r, int g, int b) { return r > 220 && g > 170 && g < 215 && b < 120; };
  // Choreographies are not skipped here, so the 420 frames, seven seconds, let the opening play
  // before the picture is taken.
  Open(TC_DATA_DIR "/levels/13_lamplight.json", false, true);
  Frames(420);
  {
    const Picture picture(*presenter);
    ASSERT_FALSE(picture.Empty());
    EXPECT_GT(picture.Count(222, 330, green), 1500) << "the hidden letters' slots";
  }
  session.reset();
  Open(TC_DATA_DIR "/levels/21_evidence_run.json", false, true);
  Frames(300);
  const Picture picture(*presenter);
  // No separate check for an empty picture is needed, as it would count 0 and fail here.
  EXPECT_GT(picture.Count(200, 880, gold), 2000) << "the clue items' plates";
}

TEST_F(ObjectiveLevelsTest, TheLevelTypePicksTheObjective) {
  struct Case {
    const char* file;
    bool collect;
    bool openAll;
  };
  // The last entry is no collect level, so its openAll value is not looked at.
  for (const Case& c : {Case{"13_lamplight", true, true}, Case{"15_badge_code", true, false},
                        Case{"17_footprints", true, false}, Case{"21_evidence_run", false, false}}) {
    SCOPED_TRACE(c.file);
    started.events.clear();
    Open(fs::path(TC_DATA_DIR) / "levels" / (std::string(c.file) + ".json"), true, false);
    ASSERT_TRUE(FramesUntil([&] { return started.size() > 0; }, 600));
    MechanicControllerBase* mechanic =
        platform::FindObjectOfType<LevelController>()->MechanicControllerOrNull();
    // The cast gives null for any other kind of controller, so the same pointer serves both as the
    // answer and as the access to the collect setting.
    auto* collect = dynamic_cast<CollectPuzzleController*>(mechanic);
    EXPECT_EQ(collect != nullptr, c.collect);
    if (collect) {
      EXPECT_EQ(collect->openAllCorrespondingElementsOnMatch, c.openAll);
    } else {
      EXPECT_NE(dynamic_cast<FreeItemController*>(mechanic), nullptr);
    }
    session.reset();
  }
}

TEST_F(ObjectiveLevelsTest, WithoutAFeatureZoneTheLevelRunsWithoutItsPanel) {
  // Open is not used because the zone has to be switched off between Load, after which it can be
  // found, and Start, which must already meet it inactive.
  LevelSession::Options options;
  options.levelFile = TC_DATA_DIR "/levels/15_badge_code.json";
  options.skipChoreographies = true;
  session = std::make_unique<LevelSession>(std::move(options));
  std::string error;
  ASSERT_TRUE(session->Load(error)) << error;
  platform::GameObject* zone = platform::GameObject::Find("GameHUD/Top/FeatureZone");
  ASSERT_NE(zone, nullptr);
  zone->SetActive(false);
  session->Start();
  ASSERT_TRUE(FramesUntil([&] { return started.size() > 0; }, 600));
  EXPECT_TRUE(log.Contains("Feature zone not found"));
  EXPECT_EQ(platform::FindObjectOfType<LevelController>()->FeatureUIOrNull(), nullptr);
}

TEST_F(ObjectiveLevelsTest, APanelSitsInTheZoneAndTheFieldKeepsBelowIt) {
  LevelSession::Options options;
  options.levelFile = TC_DATA_DIR "/levels/17_footprints.json";
  options.skipChoreographies = true;
  Open(options.levelFile, true, false);
  ASSERT_TRUE(FramesUntil([&] { return started.size() > 0; }, 600));
  LevelController& controller = *platform::FindObjectOfType<LevelController>();
  platform::GameObject* view = controller.FeatureUIOrNull();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetTransform().Parent()->GetGameObject().Name(), "FeatureZone");
  Frames(2);  // the scaler fits the field at the next frame
  // The field's top edge stays under the zone's bottom (world y 2.8).
  const Level* level = controller.LevelOrNull();
  ASSERT_NE(level, nullptr);
  // Starts far below the field so that the first tile replaces it. A tile centred at y 2 with a
  // half height of 0.5 gives a top of 2.5.
  float top = -100.f;
  for (const Tile* t : platform::FindObjectOfType<Field>()->tiles) {
    const AxisBox box = t->Bounds(false);
    top = std::max(top, box.center.y + box.extents.y);
  }
  // The limit leaves a tenth of a unit above the zone's bottom at 2.8.
  EXPECT_LT(top, 2.9f) << "at scale " << level->GetTransform().LocalScale().x;
}

// A collect panel whose every element starts collected, a free-item level whose items are all
// home already or could never get there: such a level could never be won.
class ObjectiveDataTest : public testing::GameDataWorld {
 protected:
  void SetUp() override {
    GameDataWorld::SetUp();
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    dir = fs::temp_directory_path() / ("tilecase_objectives_" + std::to_string(::getpid()));
    fs::create_directories(dir / "templates");
  }
  void TearDown() override {
    fs::remove_all(dir);
    GameDataWorld::TearDown();
  }
  void Prepare(const std::string& name, const nlohmann::json& object) {
    // The stream is a temporary, so the file is written out and closed by the end of this
    // statement and can be loaded right after.
    std::ofstream(dir / "templates" / (name + ".json")) << object.dump();
  }
  // Returns an empty string for a level that could be built, otherwise the loader's message. The
  // name "lvl" is what such a message starts with.
  std::string Error(const nlohmann::json& level, const fs::path& dataDir) {
    std::string error;
    const auto made = LevelTemplate::FromJson("lvl", level, dataDir, error);
    return made ? "" : error;
  }
  // A field of 12 by 4 cells with two tiles in the middle, at x 5 and 7; the features are placed
  // around them.
  static nlohmann::json FreeItem(const nlohmann::json& features) {
    return {{"type", 3},
            {"fieldCellSize", {12, 4, 1}},
            {"layout", {{{"cell", {5, 1, 0}}}, {{"cell", {7, 1, 0}}}}},
            {"features", features}};
  }
  static nlohmann::json Item(std::vector<int> cell, std::vector<int> size, int target) {
    return {{"type", "ClueItem"}, {"CellCoord", cell}, {"size", size}, {"target", target}};
  }
  static nlohmann::json Target(std::vector<int> cell, std::vector<int> size) {
    return {{"type", "ClueTarget"}, {"CellCoord", cell}, {"size", size}};
  }
  fs::path dir;
};

TEST_F(ObjectiveDataTest, ALevelThatCouldNeverBeWonIsRefused) {
  // The item at x 1 and its target at x 11 have both tiles between them. This level must load, or
  // the refusals below would prove nothing.
  const nlohmann::json sound = FreeItem({Target({11, 1, 0}, {2, 2, 1}), Item({1, 1, 0}, {2, 2, 1}, 0)});
  EXPECT_EQ(Error(sound, TC_DATA_DIR), "");
  struct Case {
    nlohmann::json features;
    std::string error;
  };
  // Each entry changes one thing in the sound level: the item moves to x 9, next to the target;
  // the target becomes 4 by 4 at another cell; the item names target 1 instead of 0; or there are
  // no features at all.
  const std::vector<Case> cases = {
      {{Target({11, 1, 0}, {2, 2, 1}), Item({9, 1, 0}, {2, 2, 1}, 0)}, "every clue item starts at its target"},
      {{Target({11, 3, 0}, {4, 4, 1}), Item({1, 1, 0}, {2, 2, 1}, 0)}, "lvl: features[1]: the clue item"},
      {{Target({11, 1, 0}, {2, 2, 1}), Item({1, 1, 0}, {2, 2, 1}, 1)}, "features[1].target: 1 is not"},
      {nlohmann::json::array(), "needs at least one ClueItem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Only a part of the message is compared, so its remaining wording can change without breaking
    // the test.
    EXPECT_NE(Error(FreeItem(c.features), TC_DATA_DIR).find(c.error), std::string::npos)
        << Error(FreeItem(c.features), TC_DATA_DIR);
  }
}

TEST_F(ObjectiveDataTest, ACollectPanelWithNothingLeftToCollectIsRefused) {
  const auto code = [](const std::string& digits, const std::string& shown) {
    return nlohmann::json{{"name", "Panel"},
                          {"components",
                           {{{"type", "CollectNumbers"},
                             {"settings", {{"code", digits}, {"collectedSymbolsOnStart", shown}}}}}}};
  };
  // Code 105 with 0 shown leaves 1 and 5 to collect and loads. Code 100 with 0 and 1 shown has no
  // digit left and is refused.
  Prepare("open", code("105", "0"));
  Prepare("shut", code("100", "01"));
  Prepare("plain", {{"name", "Nothing"}});
  const auto level = [](const std::string& view) {
    nlohmann::json j = {{"type", 6}, {"fieldCellSize", {4, 2, 1}}, {"layout", {{{"cell", {1, 1, 0}}}, {{"cell", {3, 1, 0}}}}}};
    // An empty view leaves the key out altogether, which is the case of a collect level that names
    // no panel.
    if (!view.empty()) j["levelFeatureView"] = view;
    return j;
  };
  EXPECT_EQ(Error(level("open"), dir), "");
  EXPECT_NE(Error(level("shut"), dir).find("starts collected"), std::string::npos);
  EXPECT_NE(Error(level("plain"), dir).find("holds no collect panel"), std::string::npos);
  EXPECT_NE(Error(level(""), dir).find("a collect level shows a collect panel"), std::string::npos);
  // Nothing was prepared under "gone", so the name is valid but has no file; "../x" is already
  // refused as a name.
  EXPECT_NE(Error(level("gone"), dir).find("no prepared object"), std::string::npos);
  EXPECT_NE(Error(level("../x"), dir).find("not a prepared object's name"), std::string::npos);
}

}  // namespace
}  // namespace tc
