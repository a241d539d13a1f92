/*
 * Tests how a level's tiles are dealt into pairs that play can clear, from the helper containers
 * up to complete deals. Tiles wait in a queue ordered by how long a chain of removals opened them;
 * the settings choose candidates from it, weighted choices pick among them, and the finished order
 * is replayed to see whether both tiles of each pair are free together. An order that fails is
 * drawn again, and a level with no solution yields no deal. Special kinds are then put on the
 * pairs, subject to rules about neighbours, covering and partners.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "FieldWorld.h"
#include "gameplay/field/Baskets.h"
#include "gameplay/field/FieldGenerator.h"
#include "gameplay/field/RandomParameter.h"

namespace tc {
namespace {

using platform::LogLevel;
using testing::CellsFromDrawing;

class FieldGeneratorTest : public testing::FieldWorld {
 protected:
  // Builds the tiles and deals them in one call. The result is empty when no clearable deal
  // exists, so callers check it before use. Tests that change tiles between the two steps call
  // Build() and GeneratePairs() themselves.
  std::optional<std::vector<TilePair>> Pair(Level& level,
                                            const SpecialTilesGameConfig& specials = {},
                                            int puzzlePairs = 0) {
    Build(level);
    return level.GeneratePairs(level.Tiles(), settings, specials, puzzlePairs);
  }
};

TEST_F(FieldGeneratorTest, BasketsKeepTheQueueOrderedByOpeningChain) {
  Baskets<int> baskets;
  const auto a = baskets.Add(1);
  const auto b = baskets.Add(2);
  // Naming an opener puts an element one basket deeper: 3 lands at depth 1 because 1 opened it,
  // and 4 at depth 2 because 3 did.
  const auto c = baskets.Add(3, a);
  baskets.Add(4, c);
  auto values = [&](int depth) {
    std::vector<int> out;
    for (const auto& e : baskets.Get(depth)) out.push_back(e.Value);
    return out;
  };
  EXPECT_EQ(values(0), (std::vector<int>{1, 2}));
  EXPECT_EQ(values(1), (std::vector<int>{1, 2, 3}));
  // A depth beyond the last basket is allowed and simply returns everything.
  EXPECT_EQ(values(9), (std::vector<int>{1, 2, 3, 4}));
  baskets.Remove(a);
  baskets.Remove(b);
  EXPECT_EQ(baskets.Count(), 2);
  EXPECT_EQ(baskets.CurrentFirstQueueIndex(), 1);
  // Depth counts from the first basket that still holds something. With 1 and 2 gone that is
  // basket 1, so depth 0 now gives 3.
  EXPECT_EQ(values(0), (std::vector<int>{3}));
  // An element without an opener goes to basket 0 again, so the start of the queue moves back.
  // Depth 1 then covers 5 and 3, but not 4, which sits in basket 2.
  baskets.Add(5);
  EXPECT_EQ(baskets.CurrentFirstQueueIndex(), 0);
  EXPECT_EQ(values(1), (std::vector<int>{5, 3}));
}

TEST_F(FieldGeneratorTest, RandomParameterSpreadsItsCurveOverTheTable) {
  RandomParameter p;
  EXPECT_TRUE(p.Empty());
  EXPECT_EQ(p.GetValue(3), 0.f);
  // The curve runs over times 10 to 20 and not from 0. InitScale(10) spreads that span over 11
  // entries, so entry i is read at time 10 + i and holds i.
  p.curve = platform::AnimationCurve({{10.f, 0.f, 1.f, 1.f}, {20.f, 10.f, 1.f, 1.f}});
  p.InitScale(10);
  ASSERT_EQ(p.values.size(), 11u);
  for (int i = 0; i <= 10; ++i) EXPECT_NEAR(p.GetValue(i), static_cast<float>(i), 1e-4f);
  // Indices outside the table use its nearest end: -4 reads entry 0 and 40 reads entry 10.
  EXPECT_FLOAT_EQ(p.GetValue(-4), 0.f);
  EXPECT_FLOAT_EQ(p.GetValue(40), 10.f);
  p.InitScale(0);
  EXPECT_FLOAT_EQ(p.GetValue(0), 0.f) << "a one-entry table holds the curve's start";
  p.InitScale(10);
  // A dispersion of 0.5 moves the result by up to that much either way, so index 4 gives values
  // from 3.5 to 4.5.
  p.dispersion = 0.5f;
  for (int i = 0; i < 50; ++i) {
    const float v = p.GetValue(4);
    EXPECT_GE(v, 3.5f);
    EXPECT_LE(v, 4.5f);
  }
}

TEST_F(FieldGeneratorTest, ChooseFollowsTheWeights) {
  const std::vector<int> items{0, 1, 2};
  const std::vector<float> weights{3.f, 1.f, 0.f};
  std::map<int, int> counts;
  for (int i = 0; i < 4000; ++i) {
    ++counts[*RandomParameter::Choose(std::span<const int>(items),
                                      [&](int v) { return weights[v]; })];
  }
  // The weights 3 and 1 out of 4 give shares of 0.75 and 0.25. Over 4000 draws the standard
  // deviation is about 0.007, so 0.03 leaves ample room for chance.
  EXPECT_NEAR(counts[0] / 4000.0, 0.75, 0.03);
  EXPECT_NEAR(counts[1] / 4000.0, 0.25, 0.03);
  EXPECT_EQ(counts[2], 0);
  EXPECT_EQ(*RandomParameter::Choose(std::span<const int>(items), [](int) { return 0.f; }), 0)
      << "all weights 0: the first";
  // An empty list gives null and a log entry, so a caller must check the pointer before using it.
  EXPECT_EQ(RandomParameter::Choose(std::span<const int>(), [](int) { return 1.f; }), nullptr);
  EXPECT_TRUE(log.Contains("nothing to choose from"));
}

TEST_F(FieldGeneratorTest, CandidatesNeverRunDryWhileTheQueueHoldsTiles) {
  // Origin tiles alone on the top layer, the others two layers down.
  Level& level = MakeLevel({12, 4, 3}, {{1, 1, 2}, {3, 1, 2}, {5, 1, 0}, {9, 1, 0}});
  auto tiles = Build(level);
  // Marked by hand after building, since no deal is running that would mark them.
  tiles[0]->pairingInfo.IsOrigin = tiles[1]->pairingInfo.IsOrigin = true;
  settings.activeOpenSequenceDepth.curve = platform::AnimationCurve::Constant(0.f);
  // Five layers reach past all three of this level, so the layer limit shuts nothing out. The two
  // lower tiles are chosen only because the top ones are origins.
  settings.activeLayersCount.curve = platform::AnimationCurve::Constant(5.f);
  Baskets<Tile*> queue;
  for (Tile* t : tiles) queue.Add(t);
  auto cells = [](const std::vector<BasketElement<Tile*>>& c) {
    std::vector<VectorInt3> out;
    for (const auto& e : c) out.push_back(e.Value->CellCoord);
    return out;
  };
  EXPECT_EQ(cells(settings.ChoosePossibleTiles(0, queue)),
            (std::vector<VectorInt3>{{5, 1, 0}, {9, 1, 0}}));

  // Only origin tiles: they are picked after all.
  Baskets<Tile*> origins;
  origins.Add(tiles[0]);
  origins.Add(tiles[1]);
  EXPECT_EQ(cells(settings.ChoosePossibleTiles(0, origins)),
            (std::vector<VectorInt3>{{1, 1, 2}, {3, 1, 2}}));

  // The layer under the top one wins when it offers more.
  Level& wide = MakeLevel({12, 4, 2}, {{1, 1, 1}, {5, 1, 0}, {9, 1, 0}});
  auto w = Build(wide);
  Baskets<Tile*> mixed;
  for (Tile* t : w) mixed.Add(t);
  // One layer below the top is allowed, which adds the two ground tiles to the top one and makes
  // three. With 0 only the top layer counts.
  settings.activeLayersCount.curve = platform::AnimationCurve::Constant(1.f);
  EXPECT_EQ(settings.ChoosePossibleTiles(0, mixed).size(), 3u);
  settings.activeLayersCount.curve = platform::AnimationCurve::Constant(0.f);
  EXPECT_EQ(cells(settings.ChoosePossibleTiles(0, mixed)), (std::vector<VectorInt3>{{1, 1, 1}}));
}

TEST_F(FieldGeneratorTest, ATileOnATileCannotBeDealtAsOnePair) {
  Level& level = MakeLevel({4, 4, 2}, {{1, 1, 0}, {1, 1, 1}});
  auto tiles = Build(level);
  // The generator is called directly here, without GeneratePairs(), so the test tells the settings
  // the number of tiles itself.
  settings.InitTilesCount(2);
  // A single attempt does return a pair here, since it may uncover the second tile by taking the
  // first. Only the replay in IsClearable() shows that the two are never free at the same moment.
  const auto once = level.fieldGenerator->GetPairsOnce(settings, *level.fieldGrid, tiles, 0, {});
  ASSERT_TRUE(once.has_value());
  EXPECT_EQ(once->front().Item1(), tiles[1]) << "the top tile first";
  EXPECT_EQ(once->front().Item2(), tiles[0]) << "then the tile it uncovered";
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(log.Contains("Non classic generation for classic settings"));
  EXPECT_FALSE(FieldGenerator::IsClearable(*level.fieldGrid, *once))
      << "play never frees both at once";

  log.Clear();
  Level& again = MakeLevel({4, 4, 2}, {{1, 1, 0}, {1, 1, 1}});
  // GeneratePairs() accepts only a deal that can be cleared, so the same stack now gives none, and
  // the tiles go back to their unpaired state.
  EXPECT_FALSE(Pair(again).has_value());
  EXPECT_TRUE(log.Contains("no clearable pairing for 2 tiles"));
  for (const Tile* t : again.Tiles()) {
    EXPECT_EQ(t->pairingInfo.pairingIndex, -1) << "a failed deal leaves no half pairing";
    EXPECT_TRUE(t->pairingInfo.IsNew());
  }
}

TEST_F(FieldGeneratorTest, AnOrderThatFailsInPlayIsDrawnAgain) {
  // A stack of two and a free pair: taking the free pair first leaves the stack, which no
  // pair of play can clear; any other first pick works.
  settings.activeLayersCount.curve = platform::AnimationCurve::Constant(5.f);
  // Equal weights for all distances keep the choice from favouring any pair by position.
  for (RandomParameter* p : {&settings.pairsDistanceWeightX, &settings.pairsDistanceWeightY,
                             &settings.pairsDistanceWeightZ, &settings.distanceInPairWeightX,
                             &settings.distanceInPairWeightY, &settings.distanceInPairWeightZ}) {
    p->curve = platform::AnimationCurve::Constant(1.f);
  }
  int retried = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    // A fixed seed for each round makes the twenty deals repeatable.
    random.Seed(seed);
    log.Clear();
    Level& level = MakeLevel({10, 4, 2}, {{1, 1, 0}, {1, 1, 1}, {5, 1, 1}, {9, 1, 1}});
    const auto pairs = Pair(level);
    ASSERT_TRUE(pairs.has_value()) << "seed " << seed;
    EXPECT_TRUE(FieldGenerator::IsClearable(*level.fieldGrid, *pairs));
    // The log was emptied for this seed, so a seed counts once however often its deal was redrawn.
    // At least one seed has to take the bad first pick, or the retry would go untested.
    if (log.Contains("gave no order that play can clear")) ++retried;
  }
  EXPECT_GT(retried, 0);
}

TEST_F(FieldGeneratorTest, AnEmbeddedObjectOverATileLeavesNoDeal) {
  // The object starts at (9, 1, 1) and covers the tile at (9, 1, 0). It never leaves, so even the
  // plainest rule finds no order and the deal stays empty.
  Level& level =
      MakeLevel({10, 4, 2}, {{1, 1, 0}, {5, 1, 0}, {9, 1, 0}, {3, 3, 0}}, {{{9, 1, 1}, {2, 2, 1}}});
  const auto pairs = Pair(level);
  EXPECT_FALSE(pairs.has_value()) << "the covered tile can never be taken";
  EXPECT_TRUE(log.Contains("falling back to the plainest rule"));
}

TEST_F(FieldGeneratorTest, PuzzlePairsAreSpreadEvenly) {
  struct Case {
    int tilesPerRow;
    int puzzlePairs;
    std::vector<int> expected;
  };
  // The expected indices are multiples of pairs divided by puzzle pairs in whole numbers. Ten
  // pairs and 3 puzzles give a step of 3, hence 3, 6 and 9; three pairs and 5 puzzles give a step
  // of 0, so only pair 0 is marked.
  for (const Case& c : {Case{10, 3, {3, 6, 9}}, Case{3, 5, {0}}}) {
    std::vector<VectorInt3> cells;
    for (int x = 0; x < c.tilesPerRow; ++x) {
      // Tiles are two cells wide, so centres at 1, 3, 5 and so on stand side by side, in two rows
      // at y 1 and 3.
      cells.push_back({2 * x + 1, 1, 0});
      cells.push_back({2 * x + 1, 3, 0});
    }
    Level& level = MakeLevel({2 * c.tilesPerRow, 4, 1}, cells);
    const auto pairs = Pair(level, {}, c.puzzlePairs);
    ASSERT_TRUE(pairs.has_value());
    std::vector<int> puzzle;
    for (size_t k = 0; k < pairs->size(); ++k) {
      const bool first = (*pairs)[k].Item1()->IsPuzzle();
      // A puzzle always marks both tiles of a pair or neither.
      EXPECT_EQ(first, (*pairs)[k].Item2()->IsPuzzle());
      if (first) puzzle.push_back(static_cast<int>(k));
    }
    EXPECT_EQ(puzzle, c.expected) << c.tilesPerRow * 2 << " tiles";
  }
}

class SpecialTilesTest : public FieldGeneratorTest {
 protected:
  // Two full layers and a half layer: plenty of covered and side-blocked tiles.
  Level& Pyramid() {
    // The drawn areas shrink from 16 by 8 to 12 by 4 to 8 by 2 cells, each centred on the one
    // below.
    return MakeLevel({16, 8, 3}, CellsFromDrawing({
                                     {"################", "################", "################",
                                      "################", "################", "################",
                                      "################", "################"},
                                     {"................", "................", "..############..",
                                      "..############..", "..############..", "..############.."},
                                     {"................", "................", "................",
                                      "....########....", "....########...."},
                                 }));
  }
  // Counts tiles and not pairs, by the kind the deal gave them. Looking up a kind that was not
  // dealt yields 0.
  std::map<TileType, int> Kinds(const std::vector<TilePair>& pairs) {
    std::map<TileType, int> count;
    for (const TilePair& p : pairs) {
      ++count[p.Item1()->pairingInfo.tileType];
      ++count[p.Item2()->pairingInfo.tileType];
    }
    return count;
  }
};

TEST_F(SpecialTilesTest, FlowersComeInPairs) {
  Level& level = Pyramid();
  SpecialTilesGameConfig specials;
  specials.flowerTilesCount = 2;
  specials.freezingTilesCount = 1;
  const auto pairs = Pair(level, specials);
  ASSERT_TRUE(pairs.has_value());
  auto kinds = Kinds(*pairs);
  // Flowers are requested in pairs, so a count of 2 means 4 tiles; the single freezing tile is
  // counted as one.
  EXPECT_EQ(kinds[TileType::Flower], 4);
  EXPECT_EQ(kinds[TileType::Freezing], 1);
  for (const TilePair& p : *pairs) {
    const TileType a = p.Item1()->pairingInfo.tileType;
    const TileType b = p.Item2()->pairingInfo.tileType;
    if (a == TileType::Flower || b == TileType::Flower) {
      EXPECT_EQ(a, b) << "a flower's partner is a flower";
    }
    if (a == TileType::Locked) {
      EXPECT_EQ(b, TileType::Basic);
    }
    if (b == TileType::Locked) {
      EXPECT_EQ(a, TileType::Basic);
    }
    for (const Tile* t : {p.Item1(), p.Item2()}) {
      if (t->pairingInfo.tileType == TileType::Locked) {
        EXPECT_TRUE(t->pairingInfo.IsLastOfNeighbors);
      }
      if (t->pairingInfo.tileType == TileType::Flower) {
        // Only tiles that are blocked at the start of play may become flowers.
        EXPECT_TRUE(t->Blocked());
      }
    }
  }
}

TEST_F(SpecialTilesTest, LocksGoOnePerPairToTilesWhoseNeighboursLeftFirst) {
  // Tiles a tile apart have no flat neighbours: every one may be locked.
  Level& sparse =
      MakeLevel({16, 8, 1}, {{1, 1, 0}, {5, 1, 0}, {9, 1, 0}, {13, 1, 0}, {1, 5, 0}, {5, 5, 0}});
  SpecialTilesGameConfig specials;
  specials.lockedTilesCount = 2;
  const auto pairs = Pair(sparse, specials);
  ASSERT_TRUE(pairs.has_value());
  // Six tiles make three pairs, and a pair takes one lock at most, so two locks must fall on two
  // different pairs.
  EXPECT_EQ(Kinds(*pairs)[TileType::Locked], 2);
  for (const TilePair& p : *pairs) {
    const TileType a = p.Item1()->pairingInfo.tileType;
    const TileType b = p.Item2()->pairingInfo.tileType;
    if (a == TileType::Locked) {
      EXPECT_EQ(b, TileType::Basic);
    }
    if (b == TileType::Locked) {
      EXPECT_EQ(a, TileType::Basic);
    }
  }

  // Two touching tiles: each one's only neighbour is its own partner.
  Level& two = MakeLevel({4, 2, 1}, {{1, 1, 0}, {3, 1, 0}});
  specials.lockedTilesCount = 1;
  const auto pair = Pair(two, specials);
  ASSERT_TRUE(pair.has_value());
  // Both tiles leave together, so neither has lost its neighbour beforehand. The requested lock is
  // dropped, and the deal still succeeds.
  EXPECT_FALSE(two.Tiles()[0]->pairingInfo.IsLastOfNeighbors);
  EXPECT_EQ(Kinds(*pair)[TileType::Locked], 0);
}

TEST_F(SpecialTilesTest, MoreThanTheEligiblePairsPlacesWhatThereIs) {
  Level& level = Pyramid();
  SpecialTilesGameConfig specials;
  specials.hiddenTilesCount = 500;
  const auto pairs = Pair(level, specials);
  ASSERT_TRUE(pairs.has_value());
  // Far more are asked for than fit. One hidden tile per pair is the limit, so the number placed
  // equals the number of pairs.
  EXPECT_EQ(Kinds(*pairs)[TileType::Hidden], static_cast<int>(pairs->size()));
}

TEST_F(SpecialTilesTest, APresetKindGoesToTheTileThatCanCarryIt) {
  Level& level = MakeLevel({10, 4, 1}, {{1, 1, 0}, {5, 1, 0}});
  auto tiles = Build(level);
  tiles[0]->predefinedTileType = TileType::Locked;  // but a neighbour is still there
  tiles[1]->predefinedTileType = TileType::Locked;
  // Set by hand because no deal is run here to work it out. The first tile lacks it and so cannot
  // carry a lock, although it is preset too.
  tiles[1]->pairingInfo.IsLastOfNeighbors = true;
  const TilePair pair(tiles[0], tiles[1]);
  // One tile that can carry the kind is enough for the pair to qualify; the assignment then has to
  // find that tile, here the second.
  ASSERT_TRUE(FieldGenerator::CanBeSpecial(pair, TileType::Locked, true));
  FieldGenerator::AssignSpecialBehaviour(TileType::Locked, pair, true);
  EXPECT_EQ(tiles[0]->pairingInfo.tileType, TileType::Basic);
  EXPECT_EQ(tiles[1]->pairingInfo.tileType, TileType::Locked);
}

TEST_F(SpecialTilesTest, PresetPairsAreServedFirstAndThoseBeyondTheCountAreLeftAlone) {
  Level& level = Pyramid();
  auto tiles = Build(level);
  settings.InitTilesCount(static_cast<int>(tiles.size()));
  // Mark every covered tile as an authored freezing spot; ask for one.
  int preset = 0;
  for (Tile* t : tiles) {
    if (t->Blocked()) {
      t->predefinedTileType = TileType::Freezing;
      ++preset;
    }
  }
  // More preset tiles than the one requested are needed, or the test could not show that the rest
  // stay unfrozen.
  ASSERT_GT(preset, 2);
  SpecialTilesGameConfig specials;
  specials.freezingTilesCount = 1;
  // Pair() is not used, because it builds the level itself and the presets must be set between
  // building and dealing.
  const auto pairs = level.GeneratePairs(tiles, settings, specials, 0);
  ASSERT_TRUE(pairs.has_value());
  int frozen = 0;
  for (const Tile* t : tiles) {
    if (t->pairingInfo.tileType == TileType::Freezing) {
      ++frozen;
      EXPECT_EQ(t->predefinedTileType, TileType::Freezing);
    }
  }
  EXPECT_EQ(frozen, 1);
}

}  // namespace
}  // namespace tc
