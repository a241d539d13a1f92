/*
 * Checks how a leaderboard shows a new score: which place the player's row takes, how it climbs
 * there and how its number counts up. The first fixture drives a plain panel with exact clock
 * times and bare rows, and the table test checks the place calculation alone. The last fixture
 * loads the shipped panel, where the row's animator has to finish lifting before the climb steps
 * and lowers the row afterwards. In both, the panel asks for its rows with a synchronous event
 * answered from the fixture's fields.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/present/Animator.h"
#include "platform/present/Canvas.h"
#include "runtime/ClockWorld.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Ticks.h"
#include "services/FacebookEvents.h"
#include "services/LeaderBoardPanel.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::RectTransform;

// A fixed row height of 100 against the 350 high viewport of Make keeps the layout predictable
// without a row template.
class TestPanel : public LeaderBoardPanel {
 protected:
  float MeasureRow() override { return 100.f; }
  LeaderBoardElement* CreateRow(platform::Transform& parent) override {
    GameObject* o = GameObject::Create("Row", &parent);
    o->AddComponent<RectTransform>();
    return o->AddComponent<LeaderBoardElement>();
  }
};

struct Row {
  int32_t score;
  bool me = false;
  bool fake = false;
};

class LeaderBoardPanelTest : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    engine.emplace();
    // Answered afresh for each query, so a test can change rows and have the panel update. Ids
    // follow the position, id0, id1 and so on, and the own row starts with its gift already
    // disallowed.
    EventManager::Subscribe<SyncLeaderboardForLevel>(this, &rows, [this](SyncLeaderboardForLevel& r) {
      int n = 0;
      for (const Row& row : rows) {
        r.leaderBoardInfos.emplace_back("id" + std::to_string(n++), row.score, "Name", row.me, !row.me,
                                        row.fake ? "👤" : "");
      }
      r.newScore = newScore;
    });
    EventManager::Subscribe<EvSendLifeTo>(this, &sent, [this](const EvSendLifeTo& e) { sent.push_back(e.userId); });
  }
  void TearDown() override {
    engine.reset();
    ClockWorld::TearDown();
  }
  // The panel stays inactive until its references are set. It shows nothing until a test calls
  // Initialize.
  TestPanel& Make() {
    GameObject* root = GameObject::Create("Panel");
    root->SetActive(false);
    root->AddComponent<RectTransform>();
    GameObject* viewport = GameObject::Create("Viewport", &root->GetTransform());
    viewport->AddComponent<RectTransform>()->sizeDelta = {300.f, 350.f};
    GameObject* content = GameObject::Create("Content", &viewport->GetTransform());
    content->AddComponent<RectTransform>();
    GameObject* group = GameObject::Create("Rows", &content->GetTransform());
    group->AddComponent<RectTransform>();
    auto* panel = root->AddComponent<TestPanel>();
    panel->viewPort.Set(viewport);
    panel->content.Set(content);
    panel->layoutGroup.Set(group);
    root->SetActive(true);
    return *panel;
  }
  // Reads the score from the panel's items, which the animation changes as it runs; -1 means there
  // is no own row.
  static int32_t OwnScore(const TestPanel& p) {
    for (const auto& u : p.Items()) {
      if (u->isMe) return u->score;
    }
    return -1;
  }
  static int OwnIndex(const TestPanel& p) {
    for (size_t i = 0; i < p.Items().size(); ++i) {
      if (p.Items()[i]->isMe) return static_cast<int>(i);
    }
    return -1;
  }

  // Optional so that it can be created after the base fixture's clock is set up and destroyed
  // before that clock is torn down.
  std::optional<platform::Engine> engine;
  std::vector<Row> rows;
  int32_t newScore = 0;
  std::vector<std::string> sent;
};

// The score of 800 passes 700 but not 900, so the row climbs one place. A step takes 300 ms and
// brings the score from 500 to the passed row's 700; the remaining 100 points are then counted in
// 200 ms.
TEST_F(LeaderBoardPanelTest, ANewBestClimbsOnePlaceThenCountsToTheNewScore) {
  rows = {{900}, {700}, {500, true}, {300}};
  newScore = 800;
  TestPanel& panel = Make();
  panel.Initialize(LevelId(CaseId::RUV, 2));
  EXPECT_TRUE(panel.IsNewHiscore());
  EXPECT_TRUE(panel.IsPlaceGrowUp());
  // Frame takes the time since the start, not a step, so the sum is carried along: 150, 300, 400,
  // 500 and 516 ms.
  int64_t t = 0;
  Frame(t += 150);
  EXPECT_EQ(OwnScore(panel), 600) << "halfway from 500 to the passed row's 700";
  Frame(t += 150);
  EXPECT_EQ(OwnIndex(panel), 1);
  EXPECT_EQ(OwnScore(panel), 700);
  EXPECT_TRUE(panel.Counting());
  Frame(t += 100);
  EXPECT_EQ(OwnScore(panel), 750);
  Frame(t += 100);
  // One more frame after the 200 ms are over, so that the counting is finished when it is checked.
  Frame(t += 16);
  EXPECT_EQ(OwnScore(panel), 800);
  EXPECT_FALSE(panel.Counting());
  for (const auto& [i, row] : panel.VisibleElements()) {
    // After two rows change places, each must know its new index, or a press would act on the
    // wrong entry. The row of 700 has moved from index 1 to 2.
    EXPECT_EQ(row->IndexInArray(), i);
    if (i == 2) {
      EXPECT_EQ(row->data()->score, 700) << "the passed row keeps its score";
    }
  }
}

TEST_F(LeaderBoardPanelTest, APlaceKeptCentresTheOwnRowAndRaisesNoFlag) {
  rows = {{900}, {800, true}, {300}};
  newScore = 800;
  TestPanel& panel = Make();
  panel.Initialize(LevelId(CaseId::RUV, 2));
  EXPECT_FALSE(panel.IsNewHiscore());
  EXPECT_FALSE(panel.IsPlaceGrowUp());
  EXPECT_FALSE(panel.Climbing());
  // Three rows of 100 are shorter than the 350 high viewport, so there is nothing to scroll and
  // centring leaves the content at 0.
  EXPECT_FLOAT_EQ(panel.ContentPosition(), 0.f);
  // Without an own row the flags keep their values and nothing is focused.
  rows = {{900}, {300}};
  panel.UpdateContent();
  EXPECT_FALSE(panel.IsPlaceGrowUp());
  EXPECT_EQ(panel.VisibleElements().size(), 2u);
}

TEST_F(LeaderBoardPanelTest, AGiftSendsALifeToARealFriendOnlyAndMarksTheRow) {
  rows = {{900, false, true}, {700}, {500, true}};
  newScore = 500;
  TestPanel& panel = Make();
  panel.Initialize(LevelId(CaseId::RUV, 2));
  // Presses the rows in one pass: id0 is a fake friend, id1 a real one and id2 the player. Just
  // id1 causes a life to be sent, yet the fake row is marked as used too.
  for (const auto& [i, row] : panel.VisibleElements()) row->OnClick();
  EXPECT_EQ(sent, (std::vector<std::string>{"id1"}));
  for (const auto& u : panel.Items()) EXPECT_FALSE(u->allowedToPresent) << u->userId;
  for (const auto& [i, row] : panel.VisibleElements()) row->OnClick();
  EXPECT_EQ(sent.size(), 1u) << "a marked row sends nothing more";
}

TEST(LeaderboardPlaces, PlacesFollowTheNewScore) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, bool>> rows;
    int32_t newScore;
    int own, target;
    bool hiscore, grow;
  };
  // Own is the row's present index and target the one it will have with the new score. For 800
  // against 900 and 700 the target is 1, below the larger score. An equal score is no new best,
  // and without an own row both indexes are -1.
  const Case cases[] = {
      {"climb one place", {{900, false}, {700, false}, {500, true}, {300, false}}, 800, 2, 1, true, true},
      {"place kept", {{900, false}, {800, true}, {300, false}}, 800, 1, 1, false, false},
      {"to the top", {{900, false}, {500, true}}, 1000, 1, 0, true, true},
      {"no own row", {{900, false}}, 100, -1, -1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LeaderboardUser> rows;
    for (const auto& [s, me] : c.rows) rows.emplace_back("x", s, "n", me, false);
    const auto p = FindLeaderboardPlaces(rows, c.newScore);
    EXPECT_EQ(p.own, c.own);
    EXPECT_EQ(p.target, c.target);
    EXPECT_EQ(p.isNewHiscore, c.hiscore);
    EXPECT_EQ(p.isPlaceGrowUp, c.grow);
  }
}

// The shipped panel and rows: the climbing row's animator lifts it before the first step and
// lowers it after the last, its state behaviours telling the list; a row taken from the pool
// climbs again in a later update.
class ShippedLeaderBoardTest : public ::testing::Test {
 protected:
  // Sends the update event from the engine's own frame, which the first fixture leaves to its
  // clock helper.
  class Ticker : public platform::Component {
   protected:
    void Update() override { EventManager::Broadcast(EvUpdate{}); }
  };
  void SetUp() override {
    EventManager::CleanUp();
    platform::Time::Reset();
    RegisterAppComponents();
    // The engine exists before the timer and outlives it; TearDown takes them down in the reverse
    // order.
    engine.emplace(TC_DATA_DIR);
    timer.emplace();
    GameObject::Create("ticker")->AddComponent<Ticker>();
    EventManager::Subscribe<SyncLeaderboardForLevel>(
        this, &scores, [this](SyncLeaderboardForLevel& r) {
          for (size_t i = 0; i < scores.size(); ++i) {
            r.leaderBoardInfos.emplace_back("id" + std::to_string(i), scores[i], "Name",
                                            static_cast<int>(i) == me, false, "👤");
          }
          r.newScore = newScore;
        });
  }
  void TearDown() override {
    timer.reset();
    engine.reset();
    EventManager::CleanUp();
  }
  // Runs at 60 frames a second, so 12 frames are 200 ms and a 300 ms step is 18 frames.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Frame(1.f / 60.f);
  }
  static std::string State(const LeaderBoardElement& row) {
    return std::string(row.GetGameObject()
                           .GetComponent<platform::Animator>()
                           ->GetCurrentAnimatorStateInfo(0)
                           .name);
  }

  std::optional<platform::Engine> engine;
  std::optional<GlobalTimer> timer;
  std::vector<int32_t> scores;
  int me = -1;
  int32_t newScore = 0;
};

TEST_F(ShippedLeaderBoardTest, TheClimbingRowIsLiftedFirstAndLoweredLastByItsAnimator) {
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<platform::Canvas>();
  GameObject* object =
      platform::Instantiate(engine->LoadTemplate("templates/services/LeaderBoardPanel.json", false),
                            &canvas->GetTransform());
  auto* panel = object->GetComponent<LeaderBoardPanel>();
  ASSERT_NE(panel, nullptr);
  // The second round sets the same scores and starts from an update event instead of Initialize,
  // to show that the first climb left no animator state or held row behind that would stop
  // another.
  for (int climb = 0; climb < 2; ++climb) {
    SCOPED_TRACE(climb);
    // The own row has 600 at index 3. A score of 850 passes 700 and 800 but not 900, so it takes
    // two steps and ends at index 1.
    scores = {900, 800, 700, 600, 500};
    me = 3;
    newScore = 850;
    if (climb == 0) {
      panel->Initialize(LevelId(CaseId::RUV, 2));
    } else {
      EventManager::Broadcast(EvLeaderBoardUpdated{});
    }
    LeaderBoardElement* row = panel->AnimatedElementOrNull();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->data()->isMe);
    EXPECT_FALSE(panel->Climbing()) << "the first step waits for the lift";
    Frames(2);
    EXPECT_EQ(State(*row), "Lift");
    Frames(10);
    EXPECT_TRUE(panel->Climbing()) << "lifted: the climb steps";
    EXPECT_GT(row->GetTransform().LocalScale().x, 1.03f);
    // Two steps of 300 ms, then the row is set back and lowered.
    int frames = 0;
    // The bound of 60 frames ends the loop if the climb does not stop. Two steps last about 36
    // frames, some of which were already spent in the ten above, so the lower limit is 24.
    for (; frames < 60 && panel->Climbing(); ++frames) Frames(1);
    EXPECT_GE(frames, 24) << "two steps of 300 ms";
    EXPECT_EQ(row->IndexInArray(), 1);
    // The lowering starts after the climb has ended, so the animator gets a frame to change its
    // state.
    Frames(1);
    EXPECT_EQ(State(*row), "Lower");
    EXPECT_EQ(panel->AnimatedElementOrNull(), row) << "held until lowered";
    Frames(10);
    EXPECT_EQ(State(*row), "Idle");
    // The panel lets go of the row when the lowering is done, and the scale must be back at 1 by
    // then, since the row may be reused for another entry.
    EXPECT_EQ(panel->AnimatedElementOrNull(), nullptr);
    EXPECT_FLOAT_EQ(row->GetTransform().LocalScale().x, 1.f);
  }
  // Five entries and at most one row more; making new rows for the second climb would bring the
  // number to ten.
  EXPECT_LE(panel->RowsMade(), 6) << "the second climb reuses the pooled rows";
}

}  // namespace
}  // namespace tc
