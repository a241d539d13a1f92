/*
 * Tests how symbols are handed to pairs of tiles. Suits and weights are first turned into options,
 * the pairs are then visited outward from a start pair, and both tiles of a pair receive the same
 * option. Choices are random, so the tests use extreme weights, reuse chances of 0 and 1, or many
 * repetitions to get dependable results. The last tests cover preset suits and missing input.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "FieldWorld.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/TileSetSettings.h"

namespace tc {
namespace {

using platform::LogLevel;

// Gives a set type from a bare number, so the tests can ask for types that no set in the list has.
constexpr ConsumableType TileSet(int n) { return static_cast<ConsumableType>(n); }

// Three entries, two entries, and one entry with four pictures, so the suits differ both in the
// number of symbols and in pictures per symbol.
TileSetDesc ThreeSuits() {
  TileSetDesc set;
  set.type = TileSet(9);
  set.backgroundFace = "face";
  set.backgroundFaceGreen = "green";
  set.tileSuits = {{TileSuitType::Dragons, {{{"red"}, 0}, {{"green"}, 0}, {{"white"}, 0}}},
                   {TileSuitType::Winds, {{{"east"}, 0}, {{"south"}, 0}}},
                   {TileSuitType::Seasons, {{{"spring", "summer", "autumn", "winter"}, 0}}}};
  return set;
}

class TileSymbolsTest : public testing::FieldWorld {
 protected:
  // Tiles far apart on one layer, paired in layout order.
  std::vector<TilePair> IsolatedPairs(Level*& made, int pairs) {
    std::vector<VectorInt3> cells;
    // For three pairs x runs 1, 5, 9, 13, 17, 21. The gaps keep the tiles from touching, so no
    // symbol is ruled out by a tile underneath.
    for (int i = 0; i < 2 * pairs; ++i) cells.push_back({4 * i + 1, 1, 0});
    Level& level = MakeLevel({8 * pairs, 2, 1}, cells);
    // The level is handed back through the reference because callers also need its grid.
    made = &level;
    auto tiles = Build(level);
    std::vector<TilePair> out;
    for (int i = 0; i < pairs; ++i) out.emplace_back(tiles[2 * i], tiles[2 * i + 1]);
    return out;
  }
  // Id and weight are the parts that vary: the sprite name follows from the id, and the suit is
  // the same for all.
  static TileOptionPtr Option(int32_t id, float weight) {
    return std::make_shared<TileOption>(id, std::vector<Sprite>{"s" + std::to_string(id)}, u'\0',
                                        weight, TileSuitType::Dragons);
  }
  // Initialised tiles point to this object instead of holding a copy, as the reuse test checks by
  // address.
  TileSetDesc set = ThreeSuits();
};

// The start value is a share of the way through the pairs. With five pairs 0.5 starts at index 2,
// then goes one step right, one left, and so on. With four the middle falls between 1 and 2 and
// the lower one is expected. When one side runs out, the visit goes on along the other.
TEST_F(TileSymbolsTest, PairsAreVisitedOutwardFromTheStartPair) {
  struct Case {
    int count;
    float startPair;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {5, 0.5f, {2, 3, 1, 4, 0}},
      {5, 0.f, {0, 1, 2, 3, 4}},
      {5, 1.f, {4, 3, 2, 1, 0}},
      {4, 0.5f, {1, 2, 0, 3}},
      {1, 0.7f, {0}},
      {0, 0.5f, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TileSetSettings::VisitingOrder(c.count, c.startPair), c.expected)
        << c.count << " pairs from " << c.startPair;
  }
}

TEST_F(TileSymbolsTest, OptionsAreMadePerEntryAndPictureSet) {
  TileSetSettings symbols;
  // The id is the entry's index times 65536 plus the symbol's index, and the weight is the product
  // of both weights. The first entry gives ids 0 and 1 with 2 * 1 = 2 and 2 * 3 = 6. The third is
  // Winds again but starts at 131072, so its symbols never match those. The last yields no options
  // because the set lacks that suit.
  symbols.tileSuitWeights = {{TileSuitType::Winds, 2.f, {1.f, 3.f}},
                             {TileSuitType::Dragons, 1.f, {0.5f}},
                             {TileSuitType::Winds, 1.f, {1.f, 1.f}},
                             {TileSuitType::Points, 1.f, {1.f}}};
  symbols.InitTileOptions(set);
  std::map<int32_t, float> weights;
  for (const auto& o : symbols.tileOptions) weights[o->typeId] = o->weight;
  const std::map<int32_t, float> expected{{0, 2.f},     {1, 6.f},      {65536, 0.5f}, {65537, 1.f},
                                          {65538, 1.f}, {131072, 1.f}, {131073, 1.f}};
  EXPECT_EQ(weights, expected) << "the same suit in two entries gives symbols that do not match";
  EXPECT_TRUE(log.Contains("1 weights for 3 picture sets of Dragons, the rest weigh 1"));
  EXPECT_TRUE(log.Contains("the tile set 9 has no suit Points"));
}

TEST_F(TileSymbolsTest, APairAvoidsTheSymbolsUnderIt) {
  // A pair on top of a tile showing symbol 1, beside another tile.
  Level& level = MakeLevel({12, 2, 2}, {{3, 1, 0}, {3, 1, 1}, {9, 1, 1}});
  auto tiles = Build(level);
  TileSetSettings symbols;
  // By weight alone symbol 2 would win about once in 101 draws, so getting it forty times in a row
  // shows that the symbol underneath is excluded.
  const std::vector<TileOptionPtr> options{Option(1, 100.f), Option(2, 1.f)};
  tiles[0]->Init(options[0], &set);
  for (int i = 0; i < 40; ++i) {
    // Cleared so that each round chooses as if neither symbol had been used before.
    for (const auto& o : options) o->pairsCount = 0;
    symbols.InitOptions(TilePair(tiles[1], tiles[2]), options, &set, *level.fieldGrid, 0.f);
    EXPECT_EQ(tiles[1]->TypeId(), 2);
    EXPECT_EQ(tiles[2]->TypeId(), 2);
  }
  // Avoiding the symbol below is a preference: when it is the only option left, the pair still
  // gets it.
  const std::vector<TileOptionPtr> only{options[0]};
  symbols.InitOptions(TilePair(tiles[1], tiles[2]), only, &set, *level.fieldGrid, 0.f);
  EXPECT_EQ(tiles[1]->TypeId(), 1) << "no other symbol left: the one below after all";
}

TEST_F(TileSymbolsTest, WeightsDecideHowOftenASymbolIsChosen) {
  Level* level = nullptr;
  const auto pairs = IsolatedPairs(level, 1);
  TileSetSettings symbols;
  const std::vector<TileOptionPtr> options{Option(1, 3.f), Option(2, 1.f), Option(3, 0.f)};
  std::map<int32_t, int> picked;
  for (int i = 0; i < 4000; ++i) {
    // Without this the symbol drawn last would count as used, and the shares would no longer
    // follow the weights.
    for (const auto& o : options) o->pairsCount = 0;
    symbols.InitOptions(pairs[0], options, &set, *level->fieldGrid, 0.f);
    ++picked[pairs[0].Item1()->TypeId()];
  }
  // The share expected is 3 / (3 + 1 + 0) = 0.75. Over 4000 draws the standard deviation is about
  // 0.007, so the tolerance of 0.03 leaves more than four of them. A weight of 0 must never be
  // drawn.
  EXPECT_NEAR(picked[1] / 4000.0, 0.75, 0.03);
  EXPECT_EQ(picked[3], 0);
}

TEST_F(TileSymbolsTest, TheReuseChanceDecidesHowOftenSymbolsRepeat) {
  TileSetSettings symbols;
  symbols.tileSuitWeights = {{TileSuitType::Dragons, 1.f, {1.f, 1.f, 1.f}}};
  {
    Level* level = nullptr;
    const auto pairs = IsolatedPairs(level, 6);
    // Starting at 0 visits the pairs in list order, so the first three are served first and must
    // use up the three symbols. The other three pairs have to repeat some.
    symbols.InitTilesPairOptions(&set, pairs, 0.f, 0.f, *level->fieldGrid);
    std::set<int32_t> firstThree;
    for (int i = 0; i < 3; ++i) firstThree.insert(pairs[i].Item1()->TypeId());
    EXPECT_EQ(firstThree.size(), 3u) << "never reused while a fresh symbol is left";
    for (const TilePair& p : pairs) {
      EXPECT_EQ(p.Item1()->TypeId(), p.Item2()->TypeId());
      EXPECT_EQ(p.Item1()->tileSet, &set);
    }
  }
  {
    Level* level = nullptr;
    const auto pairs = IsolatedPairs(level, 6);
    // With a reuse chance of 1 the first pair's symbol is repeated for all the others.
    symbols.InitTilesPairOptions(&set, pairs, 0.f, 1.f, *level->fieldGrid);
    for (const TilePair& p : pairs) EXPECT_EQ(p.Item1()->TypeId(), pairs[0].Item1()->TypeId());
  }
}

TEST_F(TileSymbolsTest, PresetSuitsAreServedFromTheirSuit) {
  TileSetSettings symbols;
  symbols.tileSuitWeights = {{TileSuitType::Dragons, 1.f, {1.f, 1.f, 1.f}},
                             {TileSuitType::Winds, 1.f, {1.f, 1.f}}};
  Level* level = nullptr;
  const auto pairs = IsolatedPairs(level, 3);
  // Presetting one tile is enough: its partner receives the same symbol.
  pairs[0].Item1()->tileSuitType = TileSuitType::Winds;
  // No options exist for this suit, so it is logged as a single error and the pair falls back to
  // the full choice.
  pairs[1].Item1()->tileSuitType = TileSuitType::Letter;
  symbols.InitTilesPairOptions(&set, pairs, 0.5f, 0.f, *level->fieldGrid);
  EXPECT_EQ(pairs[0].Item1()->tileOption->suitType, TileSuitType::Winds);
  EXPECT_EQ(pairs[0].Item2()->TypeId(), pairs[0].Item1()->TypeId());
  EXPECT_TRUE(log.Contains("Unexpected Tile Suit Type Letter"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(pairs[1].Item1()->tileOption) << "served from every symbol";
  EXPECT_TRUE(pairs[2].Item1()->tileOption);
}

TEST_F(TileSymbolsTest, NothingToHandOutIsLoggedNotRead) {
  TileSetSettings symbols;
  symbols.tileSuitWeights = {{TileSuitType::Dragons, 1.f, {1.f, 1.f, 1.f}}};
  Level* level = nullptr;
  const auto pairs = IsolatedPairs(level, 1);
  symbols.InitTilesPairOptions(&set, std::vector<TilePair>{}, 0.5f, 0.f, *level->fieldGrid);
  EXPECT_TRUE(log.Contains("no pairs to give symbols to"));
  symbols.InitTilesPairOptions(nullptr, pairs, 0.5f, 0.f, *level->fieldGrid);
  EXPECT_TRUE(log.Contains("no tile set"));
  // With no tile set the call logs and leaves the tiles as they were, without an option.
  EXPECT_FALSE(pairs[0].Item1()->tileOption);

  FieldSettings field;
  // With an empty list there is nothing to fall back on, so the result is null.
  EXPECT_EQ(field.GetTileSet(TileSet(9)), nullptr);
  field.tileSets = {set, set};
  field.tileSets[1].type = TileSet(10);
  EXPECT_EQ(field.GetTileSet(TileSet(10)), &field.tileSets[1]);
  // An unknown type falls back to the first set in the list and logs the substitution. The result
  // points into the list, which is why addresses are compared.
  EXPECT_EQ(field.GetTileSet(TileSet(15)), &field.tileSets[0]);
  EXPECT_TRUE(log.Contains("no tile set 15, using 9"));
}

}  // namespace
}  // namespace tc
