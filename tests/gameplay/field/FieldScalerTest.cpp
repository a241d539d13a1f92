/*
 * Checks how the scaler fits a level's tiles into a view port and when it does so again. Start
 * plays a level and advances past the first fit; the tests then broadcast events, advance the time
 * and look at trajectoryOrNull, which is set while the field is moving. The expected scales come
 * from the width: a column is 0.57 wide, so the row of four tiles measures 4.56 and fits a view
 * port 10 wide at 10 / 4.56 = 2.19.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/FieldScaler.h"
#include "gameplay/field/TileMatchingController.h"

namespace tc {
namespace {

using platform::Vector3;

// Four tiles in a row over two on the left: free are both ends of the row and both tiles
// below.
const std::vector<VectorInt3> kCells = testing::CellsFromDrawing({{"########", "########",
                                                                   "####    ", "####    "}});

class FieldScalerTest : public testing::PlayWorld {
 protected:
  // May run several times in one test. The field, the controller and the scaler are made by the
  // first call and kept, so limits that one round sets on the scaler still hold during the first
  // fit of the next.
  void Start(Level& level) {
    if (!field) {
      Skip(true);
      MakeField();
      AddHandler<TileMatchingController>();
      scaler = platform::GameObject::Create("Scaler")->AddComponent<FieldScaler>();
      scaler->viewPort = {{0.f, -1.f, 0.f}, {10.f, 12.f}};
      // Well above the fits expected here, so the limit does not interfere until a test lowers it.
      scaler->scaleMax = 10.f;
    }
    this->level = &level;
    Play(level);
    Advance(10);  // the first fit comes one frame after activation
  }
  Vector3 Centre() const { return scaler->GetLevelBounds().center; }
  // Extents are half sizes, so they are doubled to compare with the view port's full width and
  // height.
  Vector3 Size() const { return scaler->GetLevelBounds().extents * 2.f; }
  platform::Transform& LevelTransform() const { return level->GetTransform(); }

  FieldScaler* scaler = nullptr;
  Level* level = nullptr;
};

TEST_F(FieldScalerTest, TheFirstFitCentresTheTilesAndFillsTheViewPort) {
  Start(MakeLevel({8, 4, 1}, kCells));
  EXPECT_NEAR(Centre().x, 0.f, 1e-4f);
  EXPECT_NEAR(Centre().y, -1.f, 1e-4f);
  EXPECT_NEAR(Size().x, 10.f, 1e-3f) << "the width is what limits it";
  EXPECT_LE(Size().y, 12.f);
  EXPECT_NEAR(LevelTransform().LocalScale().x, 10.f / 4.56f, 1e-3f);
}

TEST_F(FieldScalerTest, TheScaleStaysWithinItsBoundsAndTheLowerBoundWins) {
  struct Case {
    float scaleMin, scaleMax;
    // Limits of 0.9 and 1.5 cut the fit to 1.5, and limits of 3 and 10 raise it to 3. With the
    // limits crossed, 3 and 2, the result is still 3.
    float expected;
  };
  // The row fits at 10 / 4.56 = 2.19.
  for (const Case& c : std::vector<Case>{{0.9f, 1.5f, 1.5f}, {3.f, 10.f, 3.f}, {3.f, 2.f, 3.f}}) {
    SCOPED_TRACE(c.expected);
    Start(MakeLevel({8, 4, 1}, kCells));
    // Start has already scaled the level, using the limits of the round before, so the scale goes
    // back to one before the placement is worked out.
    LevelTransform().SetLocalScale(Vector3::One());
    scaler->scaleMin = c.scaleMin;
    scaler->scaleMax = c.scaleMax;
    const auto placement = scaler->ComputeDesiredTransform(true);
    ASSERT_TRUE(placement.has_value());
    EXPECT_NEAR(placement->scale.x, c.expected, 1e-4f);
    // These events end the round, so that the next Start can play another level.
    EventManager::Broadcast(testing::EvTestLevelEnded{false});
    EventManager::Broadcast(EvCompleteLevel{false});
    EventManager::Broadcast(EvDeactivateField{});
  }
}

TEST_F(FieldScalerTest, AfterAMatchTheFieldRefitsLaterAndEveryTapPostponesIt) {
  Start(MakeLevel({8, 4, 1}, kCells));
  const Vector3 fitted = LevelTransform().LocalPosition();
  const float fittedScale = LevelTransform().LocalScale().x;
  // Without (7, 1, 0) the tiles span six columns, 3.42 wide, so the next fit is 10 / 3.42 = 2.92.
  // The four rows then take about 10.2 of the 12 available, and the width still decides.
  EventManager::Broadcast(EvMatchTiles{TilePair(At(*field, {7, 1, 0}), At(*field, {3, 3, 0}))});
  NextFixedStep();
  Advance(2000);
  EXPECT_EQ(scaler->trajectoryOrNull, nullptr);
  // The tap comes 2000 after the match. Another 2990 would be far past a wait of 3000 counted from
  // the match, but not past one counted from the tap; the 20 that follow complete it.
  EventManager::Broadcast(EvTileClick{At(*field, {1, 1, 0})});
  Advance(2990);
  EXPECT_EQ(scaler->trajectoryOrNull, nullptr) << "the tap started the wait again";
  Advance(20);
  ASSERT_NE(scaler->trajectoryOrNull, nullptr);
  Advance(2100);
  EXPECT_EQ(scaler->trajectoryOrNull, nullptr);
  EXPECT_GT(LevelTransform().LocalScale().x, fittedScale) << "the smaller field grew back";
  EXPECT_NE(LevelTransform().LocalPosition(), fitted);
  EXPECT_NEAR(Centre().x, 0.f, 1e-3f);
  EXPECT_NEAR(Size().x, 10.f, 1e-3f);

  scaler->Scale();
  EXPECT_EQ(scaler->trajectoryOrNull, nullptr) << "a field already in place does not move";
}

TEST_F(FieldScalerTest, ALevelWithAFixedFrameIsFittedToItOnceAndNeverMoves) {
  Level& framed = MakeLevel({8, 4, 1}, kCells);
  auto frame = std::make_unique<FieldBounds>();
  // Half sizes of 5 and 6 make a frame of 10 by 12, the same as the view port. The scale is
  // therefore 1, not the 2.19 that the tiles alone would give.
  frame->CellCoord = {4, 2, 0};
  frame->localBounds = {{0.f, 0.f, 0.f}, {5.f, 6.f, 0.f}};
  framed.features.push_back(std::move(frame));
  Start(framed);
  EXPECT_NEAR(LevelTransform().LocalScale().x, 1.f, 1e-4f) << "the frame fills the view port";
  const Vector3 fitted = LevelTransform().LocalPosition();
  EXPECT_FALSE(scaler->Listening());

  EventManager::Broadcast(EvMatchTiles{TilePair(At(*field, {7, 1, 0}), At(*field, {3, 3, 0}))});
  NextFixedStep();
  // Longer than the wait and the move of a refit together, so a refit would have shown by now.
  Advance(6000);
  EXPECT_EQ(LevelTransform().LocalPosition(), fitted);
}

}  // namespace
}  // namespace tc

namespace tc {
namespace {

TEST_F(FieldScalerTest, PairsGrownOntoTheFieldAreFittedAtOnce) {
  Start(MakeLevel({12, 4, 2}, kCells));
  // The new tiles fill columns 10 and 11, which widens the tiles from 8 columns to 12, or 6.84,
  // and lowers the fit from 2.19 to 10 / 6.84 = 1.46. Their indices -2 and -3 form pair -1.
  const float fittedScale = LevelTransform().LocalScale().x;
  // Beside the row's free end, outside what was fitted.
  Tile* a = level->InstantiateTile(field->MakeTileTemplate(), VectorInt3(11, 1, 0), -2);
  Tile* b = level->InstantiateTile(field->MakeTileTemplate(), VectorInt3(11, 3, 0), -3);
  EventManager::Broadcast(EvPairsAdded{{TilePair(a, b)}});
  ASSERT_NE(scaler->trajectoryOrNull, nullptr) << "the fit starts at once";
  Advance(2100);
  EXPECT_LT(LevelTransform().LocalScale().x, fittedScale) << "the wider field is made smaller";
  EXPECT_NEAR(Centre().x, 0.f, 1e-3f);
  EXPECT_LE(Size().x, 10.f + 1e-3f);
}

}  // namespace
}  // namespace tc
