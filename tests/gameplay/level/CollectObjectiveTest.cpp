/*
 * Drives the collect objective without a real panel or field. The fixture answers
 * SyncPuzzleContent itself, starts a CollectPuzzleController on that content, asks for the offered
 * faces as the field would, and broadcasts EvTilesMatched for pairs bearing a chosen face. What
 * the controller sends in return lands in the recorders. A test that starts several objectives in
 * turn has to dispose each one and stop the panel before the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LevelWorld.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/field/Tile.h"
#include "gameplay/level/LevelEvents.h"
#include "gameplay/level/PuzzleControllerBase.h"

namespace tc {
namespace {

using testing::Recorder;

// Faces are numbered from kStart + 1 by first appearance, counting elements that are already
// collected: in "102" the 1 is kStart + 1, the 0 is kStart + 2 and the 2 is kStart + 3.
constexpr int32_t kStart = TileOption::puzzleTileOptionStartIndex;

// The collect objective with a stand-in panel that answers for its content.
class CollectObjectiveTest : public testing::LevelWorld {
 protected:
  void TearDown() override {
    // The handler is registered under this fixture, so it has to go before the fixture does.
    // TearDown also runs when a test stops halfway.
    StopPanel();
    LevelWorld::TearDown();
  }
  void StopPanel() { EventManager::Unsubscribe<SyncPuzzleContent>(this, &key_); }

  CollectPuzzleController& Start(SyncPuzzleContent content, bool openAll) {
    // The content is captured by value because the handler is called after Start has returned.
    // Subscribing comes before Init so that the panel can already answer while the objective sets
    // itself up.
    EventManager::Subscribe<SyncPuzzleContent>(this, &key_, [content](SyncPuzzleContent& r) {
      r.puzzleSprites = content.puzzleSprites;
      r.puzzleLetters = content.puzzleLetters;
    });
    auto* objective = AddComponent<CollectPuzzleController>("Level");
    objective->Init(openAll);
    return *objective;
  }
  CollectPuzzleController& Letters(const std::u16string& text, bool openAll,
                                   const std::u16string& collected = u"") {
    SyncPuzzleContent content;
    content.puzzleLetters.emplace();
    // The mask is read by position and may be shorter than the text; letters past its end count as
    // not collected. Only 'x' marks a collected one.
    for (size_t i = 0; i < text.size(); ++i) {
      content.puzzleLetters->push_back({text[i], i < collected.size() && collected[i] == u'x'});
    }
    return Start(content, openAll);
  }

  // The faces the field would put on tiles.
  static std::vector<int32_t> Offered() {
    SyncPuzzleTileOptions request;
    EventManager::SyncBroadcast(request);
    std::vector<int32_t> ids;
    // Options left unset give an empty list. Repeated faces are kept, in the order offered.
    if (request.puzzleTileOptions) {
      for (const auto& face : *request.puzzleTileOptions) ids.push_back(face->typeId);
    }
    return ids;
  }

  // A pair of tiles bearing that face leaves the field.
  void Match(int32_t typeId, MatchReason reason = MatchReason::None) {
    // This is a new object, not the one the objective offered, so a match cannot be recognised by
    // its address.
    auto face = std::make_shared<TileOption>(typeId, std::vector<Sprite>{"x"}, char16_t{0}, 0.f,
                                             TileSuitType::Puzzle);
    // tiles_ keeps the tiles alive until the test ends. Each has its own allocation, so the
    // references hold even when the vector grows.
    Tile& a = *tiles_.emplace_back(std::make_unique<Tile>());
    Tile& b = *tiles_.emplace_back(std::make_unique<Tile>());
    a.tileOption = face;
    b.tileOption = face;
    EventManager::Broadcast(EvTilesMatched{TilePair(&a, &b), reason});
  }
  std::vector<int32_t> LastCollected() const {
    return matched.events.empty() ? std::vector<int32_t>{} : matched.back().elementIndexes;
  }

  Recorder<EvPuzzleElementsMatched> matched;
  Recorder<EvLastMatchAnimationStarted> lastMatch;
  Recorder<EvStartLevelCompletion> completion;
  std::vector<std::unique_ptr<Tile>> tiles_;

 private:
  // Its address is what counts: together with this it names the subscription, so StopPanel removes
  // the handler that Start added.
  static inline const char key_ = 0;
};

TEST_F(CollectObjectiveTest, LettersShareAFaceAndOnePairCollectsThemAll) {
  Letters(u"EGG", true);
  EXPECT_EQ(Offered(), (std::vector<int32_t>{kStart + 1, kStart + 2}));
  // With openAll set, one pair collects every element with its face. G stands at 1 and 2, so both
  // go and only E is still offered.
  Match(kStart + 2);
  EXPECT_EQ(LastCollected(), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Offered(), (std::vector<int32_t>{kStart + 1}));
}

TEST_F(CollectObjectiveTest, ACodeOffersOneFacePerDigitAndCollectsThemInTurn) {
  Letters(u"1231", false);
  EXPECT_EQ(Offered(), (std::vector<int32_t>{kStart + 1, kStart + 2, kStart + 3, kStart + 1}));
  // Without openAll a pair takes the first open element with its face: index 0, then index 3.
  // After that no 1 is left to offer.
  Match(kStart + 1);
  EXPECT_EQ(LastCollected(), std::vector<int32_t>{0});
  Match(kStart + 1);
  EXPECT_EQ(LastCollected(), std::vector<int32_t>{3});
  EXPECT_EQ(Offered(), (std::vector<int32_t>{kStart + 2, kStart + 3}));
}

TEST_F(CollectObjectiveTest, ADigitShownFromTheStartIsNotOffered) {
  struct Case {
    std::u16string code;
    std::u16string collected;  // 'x' at the digits shown from the start
    std::vector<int32_t> offered;
  };
  const std::vector<Case> cases = {
      {u"102", u".x.", {kStart + 1, kStart + 3}},
      {u"00", u"x.", {kStart + 1}},  // the other 0 still wants its pair
      {u"7", u"x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code.begin(), c.code.end()));
    CollectPuzzleController& objective = Letters(c.code, false, c.collected);
    EXPECT_EQ(Offered(), c.offered);
    // Each case needs the earlier objective and panel gone, or they would still answer the next
    // case's requests.
    objective.Dispose();
    StopPanel();
  }
}

TEST_F(CollectObjectiveTest, APairOfNoElementsFaceChangesNothing) {
  Letters(u"AB", false);
  // The elements of AB have the faces kStart + 1 and kStart + 2, so neither of these two pairs
  // belongs to one.
  Match(kStart + 7);
  Match(42);
  EXPECT_TRUE(matched.events.empty());
  Match(kStart + 1);
  Match(kStart + 1);  // A is collected already
  EXPECT_EQ(matched.size(), 1u);
  EXPECT_TRUE(lastMatch.events.empty());
}

TEST_F(CollectObjectiveTest, RepeatedPicturesShareAFaceAndEachPairTakesOne) {
  SyncPuzzleContent content;
  content.puzzleSprites = std::vector<Sprite>{"A", "B", "A", "B", "A"};
  CollectPuzzleController& objective = Start(content, false);
  ASSERT_EQ(objective.elementStates.size(), 5u);
  EXPECT_EQ(Offered(), (std::vector<int32_t>{kStart + 1, kStart + 2, kStart + 1, kStart + 2,
                                             kStart + 1}));
  EXPECT_EQ(objective.elementStates[2].option->sprites, std::vector<Sprite>{"A"});
  EXPECT_EQ(objective.elementStates[2].option->suitType, TileSuitType::Puzzle);
  for (int32_t expected : {0, 2, 4}) {
    // A stands at 0, 2 and 4, and each pair takes the lowest of these still open.
    Match(kStart + 1);
    EXPECT_EQ(LastCollected(), std::vector<int32_t>{expected});
  }
}

TEST_F(CollectObjectiveTest, PairsTakenByAnyPowerCollectToo) {
  for (MatchReason reason : {MatchReason::Lightning, MatchReason::Gavel, MatchReason::TileBonus}) {
    SCOPED_TRACE(ToString(reason));
    // Every pass expects index 0, so an event left from the pass before would hide a pair that
    // collected nothing.
    matched.events.clear();
    CollectPuzzleController& objective = Letters(u"Q", false);
    Match(kStart + 1, reason);
    EXPECT_EQ(LastCollected(), std::vector<int32_t>{0});
    objective.Dispose();
    StopPanel();
  }
}

TEST_F(CollectObjectiveTest, TheLevelCompletesOnceTheLastPairHasLeft) {
  Letters(u"AB", false);
  // The mode is switched on before the first match, so the last pair leaves while choreography is
  // still playing and completion has to wait for it to be switched off.
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, true});
  Match(kStart + 1);
  EXPECT_TRUE(lastMatch.events.empty()) << "B is still to collect";
  Match(kStart + 2);
  EXPECT_EQ(lastMatch.size(), 1u);
  EXPECT_TRUE(completion.events.empty()) << "the pair is still flying";
  EventManager::Broadcast(EvToggleMode{Mode::FieldChoreographyPlaying, false});
  ASSERT_EQ(completion.size(), 1u);
  EXPECT_TRUE(completion.back().goalReached);
}

TEST_F(CollectObjectiveTest, TilesBearingAnyElementsFaceCountAsPuzzleTiles) {
  CollectPuzzleController& objective = Letters(u"AB", false, u"x.");
  // The probe is a letter tile showing A whatever id is asked for, so only typeId can change the
  // answer.
  const auto ask = [&](int32_t typeId) {
    Tile t;
    t.tileOption = std::make_shared<TileOption>(typeId, std::vector<Sprite>{}, u'A', 0.f,
                                                TileSuitType::Letter);
    Tile* both[] = {&t};
    SyncContainsPuzzleTiles request(both);
    return EventManager::SyncBroadcast(request).contains;
  };
  EXPECT_TRUE(ask(kStart + 1)) << "collected elements count too";
  EXPECT_TRUE(ask(kStart + 2));
  EXPECT_FALSE(ask(5));
  // The mask "x." marks A as collected from the start, so progress is 1 of 2 before any pair has
  // been matched.
  const ObjectiveProgress progress = objective.Progress();
  EXPECT_EQ(progress.done, 1);
  EXPECT_EQ(progress.total, 2);
}

}  // namespace
}  // namespace tc
