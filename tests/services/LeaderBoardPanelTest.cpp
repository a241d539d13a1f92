#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "runtime/ClockWorld.h"
#include "services/FacebookEvents.h"
#include "services/LeaderBoardPanel.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::RectTransform;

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

  std::optional<platform::Engine> engine;
  std::vector<Row> rows;
  int32_t newScore = 0;
  std::vector<std::string> sent;
};

TEST_F(LeaderBoardPanelTest, ANewBestClimbsOnePlaceThenCountsToTheNewScore) {
  rows = {{900}, {700}, {500, true}, {300}};
  newScore = 800;
  TestPanel& panel = Make();
  panel.Initialize(LevelId(CaseId::RUV, 2));
  EXPECT_TRUE(panel.IsNewHiscore());
  EXPECT_TRUE(panel.IsPlaceGrowUp());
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
  Frame(t += 16);
  EXPECT_EQ(OwnScore(panel), 800);
  EXPECT_FALSE(panel.Counting());
  for (const auto& [i, row] : panel.VisibleElements()) {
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

}  // namespace
}  // namespace tc
