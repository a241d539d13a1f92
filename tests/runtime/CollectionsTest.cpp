/*
 * Pins down the exact results of the small collection, tuple, clamp and byte-packing helpers,
 * including their edge cases. Tests of random behaviour install a seeded source as the engine's
 * current one for their duration. The shuffle tests also keep a second generator with the same
 * state and replay the expected draws on it, so that equal next numbers show the code drew just as
 * often as expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Random.h"
#include "runtime/ArrayExtensions.h"
#include "runtime/BitUtils.h"
#include "runtime/EnumerableExtensions.h"
#include "runtime/ListExtensions.h"
#include "runtime/MathUtils.h"
#include "runtime/Tuple2.h"
#include "runtime/VectorInt3.h"

namespace tc {
namespace {

struct Tile {
  int id = 0;
};

// Supplies a hash of the test's choosing, so the tuple's combining formula can be checked with
// known inputs.
struct Hashed {
  int32_t hash;
  int32_t GetHashCode() const { return hash; }
  bool operator==(const Hashed&) const = default;
};

// A seeded engine random source for the test's lifetime.
class SeededRandom {
 public:
  explicit SeededRandom(uint64_t seed) : random_(seed) { previous_ = platform::Random::SetCurrent(&random_); }
  ~SeededRandom() { platform::Random::SetCurrent(previous_); }

 private:
  platform::Random random_;
  platform::Random* previous_;
};

TEST(Tuple2Test, EqualityNeedsBothItemsOfTheLeftPairPresent) {
  Tile a{1};
  Tile b{2};
  using TilePair = Tuple2<Tile*, Tile*>;
  const std::optional<TilePair> none;
  const std::optional<TilePair> ab = TilePair(&a, &b);
  const std::optional<TilePair> ab2 = TilePair(&a, &b);
  const std::optional<TilePair> ba = TilePair(&b, &a);
  const TilePair half(&a, nullptr);

  EXPECT_TRUE(ab == ab2);  // two pair objects with the same items
  EXPECT_FALSE(ab != ab2);
  EXPECT_FALSE(ab == ba);
  EXPECT_TRUE(none == std::optional<TilePair>());
  EXPECT_FALSE(none == ab);
  EXPECT_FALSE(ab == none);
  // A null item makes a pair unequal to everything, itself included, and the inequality operator
  // is the plain opposite. Two absent pairs, by contrast, are equal.
  EXPECT_FALSE(half == half);
  EXPECT_TRUE(half != half);
  EXPECT_FALSE(TilePair(&a, &b) == half);

  using Texts = Tuple2<std::string, std::string>;
  EXPECT_TRUE(Texts("x", "y").Equals(Texts("x", "y")));
  EXPECT_FALSE(Texts("x", "y").Equals(Tuple2<std::string, int>("x", 1)));
  using Cells = Tuple2<VectorInt3, VectorInt3>;
  EXPECT_TRUE(Cells({1, 2, 3}, {0, 0, 0}) == Cells({1, 2, 3}, {0, 0, 0}));
}

TEST(Tuple2Test, HashAndText) {
  // The hash starts at 17 and for each item multiplies by 23 and adds the item's hash, with null
  // counting as 0. Two nulls give 17 * 23 * 23 = 8993; items 1 and 2 give 8993 + 23 * 1 + 2 =
  // 9018.
  EXPECT_EQ((Tuple2<Tile*, Tile*>(nullptr, nullptr).GetHashCode()), 8993);
  EXPECT_EQ((Tuple2<Hashed, Hashed>({1}, {2}).GetHashCode()), 9018);
  EXPECT_EQ((Tuple2<int, int>(1, 2).GetHashCode()), 9018);
  // Computed in unsigned arithmetic, where overflow is defined: 24 * 2147483647 wraps to -24, so
  // the expected hash is 8969.
  EXPECT_EQ((Tuple2<int, int>(2147483647, 2147483647).GetHashCode()),
            static_cast<int32_t>(8993u + 24u * 2147483647u));  // wraps

  EXPECT_EQ(ToString(Tuple2<std::string, int>("abc", 7)), "Tuple2(abc, 7)");
  EXPECT_EQ(ToString(Tuple2<Tile*, VectorInt3>(nullptr, {1, 2, 3})), "Tuple2(, (1, 2, 3))");
}

TEST(ArrayExtensionsTest, RemovalsTakeOnlyTheFirstMatch) {
  std::vector<int> v{1, 2, 3, 2};
  EXPECT_TRUE(ArrayExtensions::Remove(v, 2));
  EXPECT_EQ(v, (std::vector<int>{1, 3, 2}));
  EXPECT_FALSE(ArrayExtensions::Remove(v, 9));
  EXPECT_EQ(v, (std::vector<int>{1, 3, 2}));
  // Index 3 equals the size, so it is already out of range; a bad index returns false and leaves
  // the list alone.
  EXPECT_FALSE(ArrayExtensions::RemoveAt(v, 3));
  EXPECT_FALSE(ArrayExtensions::RemoveAt(v, -1));
  EXPECT_TRUE(ArrayExtensions::RemoveAt(v, 0));
  EXPECT_EQ(v, (std::vector<int>{3, 2}));
}

TEST(ArrayExtensionsTest, DistinctInsertionAndSearch) {
  const auto sameLetter = [](const std::string& a, const std::string& b) {
    return std::tolower(a[0]) == std::tolower(b[0]);
  };
  std::vector<std::string> list{"x"};
  // The result is true only if no item was refused. Here "x" is a duplicate, which gives false,
  // yet "y" is still appended; an empty range refuses nothing and gives true.
  EXPECT_FALSE(ArrayExtensions::AddRangeDistinct(list, std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(ArrayExtensions::AddRangeDistinct(list, std::vector<std::string>{}));
  // By first letter "Yes" collides with "y" and is refused; by plain equality it is new and lands
  // at index 2.
  EXPECT_FALSE(ArrayExtensions::AddDistinct(list, std::string("Yes"), sameLetter));
  EXPECT_TRUE(ArrayExtensions::AddDistinct(list, std::string("Yes")));
  EXPECT_EQ(ArrayExtensions::IndexOf(list, [](const std::string& s) { return s.size() == 3; }), 2);
  EXPECT_EQ(ArrayExtensions::IndexOf(list, [](const std::string& s) { return s.empty(); }), -1);
  EXPECT_EQ(ArrayExtensions::IndexOf(list, std::string("Y"), sameLetter), 1);
  EXPECT_TRUE(ArrayExtensions::ContainsValue(list, std::string("X"), sameLetter));
  EXPECT_FALSE(ArrayExtensions::ContainsValue(list, std::string("X")));

  const std::vector<int>* absent = nullptr;
  EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(absent));
  EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(std::vector<int>{}));
  EXPECT_FALSE(ArrayExtensions::IsNullOrEmpty(list));
}

TEST(ArrayExtensionsTest, RandomElementCoversTheWholeArrayAndNeverRunsPastIt) {
  SeededRandom seeded(42);
  const std::vector<int> v{10, 20, 30};
  std::vector<int> seen;
  // With three values, 200 draws make a missed one very unlikely, and the fixed seed makes the
  // outcome repeatable.
  for (int i = 0; i < 200; ++i) seen.push_back(ArrayExtensions::Random(v));
  for (int value : v) EXPECT_NE(std::find(seen.begin(), seen.end(), value), seen.end());
  const std::vector<int> one{7};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ArrayExtensions::Random(one), 7);
}

TEST(ListExtensionsTest, FullfillGrowsOnlyAShortList) {
  std::vector<std::string> list{"a", "b", "c"};
  // A target size below the current one never shortens the list; a target of 5 pads three items
  // with two fillers.
  ListExtensions::Fullfill(list, 2, std::string("-"));
  EXPECT_EQ(list.size(), 3u);
  ListExtensions::Fullfill(list, 5, std::string("-"));
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c", "-", "-"}));
  ListExtensions::Swap(list, 0, 3);
  EXPECT_EQ(list.front(), "-");
  EXPECT_EQ(list[3], "a");
}

TEST(ShuffleTest, DrawsOneNumberPerElementTakenAndReadsTheSourceLate) {
  SeededRandom seeded(7);
  platform::Random reference(7);
  std::vector<std::string> source{"a", "b", "c", "d", "e"};
  auto shuffled = EnumerableExtensions::Shuffle(source);
  static_assert(std::ranges::input_range<decltype(shuffled)>);

  source.push_back("f");  // read when enumeration begins, not when Shuffle was called
  std::vector<std::string> firstTwo;
  for (const auto& s : shuffled) {
    firstTwo.push_back(s);
    if (firstTwo.size() == 2) break;
  }
  // Leaving the loop after two elements must have cost two draws. The upper bound is 6, not 5,
  // because "f" was added before enumeration began.
  reference.Range(0, 6);
  reference.Range(1, 6);
  // Comparing the next number takes one from each generator, so the two stay in step for the
  // second half.
  EXPECT_EQ(platform::Random::Current().NextU32(), reference.NextU32());

  std::vector<std::string> all;
  std::ranges::copy(shuffled, std::back_inserter(all));
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  // Enumerating the same view again starts a full new shuffle: six draws, from [0, 6) down to [5,
  // 6).
  for (int i = 0; i < 6; ++i) reference.Range(i, 6);
  EXPECT_EQ(platform::Random::Current().NextU32(), reference.NextU32());
}

TEST(ShuffleTest, FollowsTheFisherYatesStepsAndEdgeSizes) {
  // Replaying the draws by hand gives the same order.
  SeededRandom seeded(11);
  platform::Random reference(11);
  const std::vector<int> source{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<int> expected = source;
  std::vector<int> want;
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t j = static_cast<size_t>(reference.Range(static_cast<int>(i), 8));
    want.push_back(expected[j]);
    // Slot i is not read again, so moving its element into the hole at j is enough and no full
    // swap is needed.
    expected[j] = expected[i];
  }
  std::vector<int> got;
  for (int v : EnumerableExtensions::Shuffle(source)) got.push_back(v);
  EXPECT_EQ(got, want);

  // Nothing to shuffle: no draw. One element: one draw from [0, 1).
  platform::Random before = platform::Random::Current();
  for (int v : EnumerableExtensions::Shuffle(std::vector<int>{})) ADD_FAILURE() << v;
  // The copy was taken before the loop, so an equal next number means the empty shuffle left the
  // source untouched.
  EXPECT_EQ(platform::Random::Current().NextU32(), before.NextU32());
  before = platform::Random::Current();
  std::vector<int> single;
  for (int v : EnumerableExtensions::Shuffle(std::vector<int>{5})) single.push_back(v);
  EXPECT_EQ(single, std::vector<int>{5});
  before.Range(0, 1);
  EXPECT_EQ(platform::Random::Current().NextU32(), before.NextU32());
}

TEST(MathUtilsTest, ClampTestsMinFirst) {
  EXPECT_EQ(MathUtils::Clamp(5, 1, 3), 3);
  EXPECT_EQ(MathUtils::Clamp(0, 1, 3), 1);
  EXPECT_EQ(MathUtils::Clamp(2, 1, 3), 2);
  // With min above max: below min gives min, anything else max.
  EXPECT_EQ(MathUtils::Clamp(2, 3, 1), 3);
  EXPECT_EQ(MathUtils::Clamp(4, 3, 1), 1);
  EXPECT_EQ(MathUtils::Clamp(std::string("m"), std::string("a"), std::string("k")), "k");
}

TEST(BitUtilsTest, PacksFourBytesTopFirst) {
  constexpr int32_t packed = BitUtils::PackBytesToInt(1, 2, 3, 4);
  EXPECT_EQ(packed, 0x01020304);
  // Index 0 is the lowest byte, so the last argument packed is the first one read.
  EXPECT_EQ(BitUtils::GetByte(packed, 0), 4);
  EXPECT_EQ(BitUtils::GetByte(packed, 5), 3);  // 5 AND 3 = 1
  // A top byte of 200 sets the sign bit and turns the whole integer negative. Reading it back must
  // still give 200, not -56, and the other three bytes must be unchanged.
  const int32_t changed = BitUtils::SetByte(packed, 3, 200);
  EXPECT_LT(changed, 0);
  EXPECT_EQ(BitUtils::GetByte(changed, 3), 200);
  EXPECT_EQ(BitUtils::GetByte(changed, 2), 2);
  EXPECT_EQ(BitUtils::GetByte(changed, 1), 3);
  EXPECT_EQ(BitUtils::GetByte(changed, 0), 4);
  EXPECT_EQ(BitUtils::PackBytesToInt(255, 255, 255, 255), -1);
}

}  // namespace
}  // namespace tc
