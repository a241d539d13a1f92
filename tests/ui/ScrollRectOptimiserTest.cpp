/*
 * Drives a virtualised scroll list through a small list of integers whose rows record the calls
 * they get. The fixture builds the root, viewport, content and row group by hand, fills the list
 * with Init, then scrolls, focuses or animates it and compares the rows shown, the positions set
 * and the recorded moves with worked numbers. Rows are 100 units along the scroll axis and the
 * view is 350 unless a test passes something else. Wiring must be complete before the root object
 * is switched on.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/present/Canvas.h"
#include "runtime/ClockWorld.h"
#include "ui/ScrollRectOptimiser.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::RectTransform;

class TestRow : public IListOptimisedElement<int> {
 public:
  const int& data() const override { return item; }
  bool Up() const override { return up; }
  void SetUp(bool u) override { up = u; }
  void Refresh(int i, const int& it) override {
    index = i;
    item = it;
    ++refreshes;
  }
  void Refresh() override { ++redraws; }
  void Animate(float p, const int& target) override {
    lastProgress = p;
    lastTarget = target;
  }
  // Stores the pair before overwriting index, so moves keeps the old and the new index of each
  // step, such as {5, 4}.
  void UpdateIndexInArray(int i) override {
    moves.push_back({index, i});
    index = i;
  }
  // Index and item start at -1, which no list position has, so Shown exposes a row that became
  // visible without a refresh.
  int item = -1, index = -1, refreshes = 0, redraws = 0, lastTarget = -1;
  float lastProgress = 0.f;
  bool up = false;
  std::vector<std::pair<int, int>> moves;
};

class TestList : public ScrollRectOptimiser<int, TestRow> {
 public:
  float size = 100.f;

 protected:
  float MeasureRow() override { return size; }
  TestRow* CreateRow(platform::Transform& parent) override {
    GameObject* o = GameObject::Create("Row", &parent);
    o->AddComponent<RectTransform>();
    return o->AddComponent<TestRow>();
  }
};

class ScrollListTest : public testing::ClockWorld {
 protected:
  void SetUp() override {
    ClockWorld::SetUp();
    engine.emplace();
  }
  void TearDown() override {
    engine.reset();
    ClockWorld::TearDown();
  }
  TestList& Make(float elementSize = 100.f, float view = 350.f) {
    GameObject* root = GameObject::Create("List");
    // The root stays inactive while the size and the three references are filled in; switching it
    // on last lets the list start with all of them.
    root->SetActive(false);
    root->AddComponent<RectTransform>();
    GameObject* viewport = GameObject::Create("Viewport", &root->GetTransform());
    viewport->AddComponent<RectTransform>()->sizeDelta = {300.f, view};
    content = GameObject::Create("Content", &viewport->GetTransform());
    content->AddComponent<RectTransform>();
    group = GameObject::Create("Rows", &content->GetTransform());
    group->AddComponent<RectTransform>();
    auto* list = root->AddComponent<TestList>();
    list->size = elementSize;
    list->viewPort.Set(viewport);
    list->content.Set(content);
    list->layoutGroup.Set(group);
    root->SetActive(true);
    return *list;
  }
  // Returns the visible indices in the order the list keeps them, and on the way checks that each
  // row carries the index and item of its place.
  static std::vector<int> Shown(const TestList& list) {
    std::vector<int> out;
    for (const auto& [i, row] : list.VisibleElements()) {
      EXPECT_EQ(row->index, i);
      EXPECT_EQ(row->item, list.Items()[static_cast<size_t>(i)]);
      out.push_back(i);
    }
    return out;
  }
  static std::vector<int> Count(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
  }

  std::optional<platform::Engine> engine;
  GameObject* content = nullptr;
  GameObject* group = nullptr;
};

TEST_F(ScrollListTest, ShowsTheRowsInViewAndPlacesTheLayoutGroup) {
  struct Case {
    const char* name;
    int items;
    float position;
    std::vector<int> shown;
    float groupAt;
  };
  // At position 250 the view spans 250 to 600: row 2 is the first touched (250 / 100) and row 6
  // the last, as 600 / 100 is 6. The group moves to -200, the start of row 2. With five items the
  // last index is cut to 4.
  const Case cases[] = {
      {"empty", 0, 0.f, {}, 0.f},
      {"top of a long list", 20, 0.f, {0, 1, 2, 3}, 0.f},
      {"position 250", 10, 250.f, {2, 3, 4, 5, 6}, -200.f},
      {"position 250, clamped to the last index", 5, 250.f, {2, 3, 4}, -200.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestList& list = Make();
    list.Init(Count(c.items));
    EXPECT_FLOAT_EQ(list.ContentSize(), 100.f * static_cast<float>(c.items));
    EXPECT_FLOAT_EQ(content->GetComponent<RectTransform>()->sizeDelta.y, 100.f * static_cast<float>(c.items));
    list.SetScrollPosition(c.position);
    EXPECT_EQ(Shown(list), c.shown);
    EXPECT_FLOAT_EQ(group->GetComponent<RectTransform>()->anchoredPosition.y, c.groupAt);
    // The shown rows lie in index order under the group.
    int previous = -1;
    for (const auto& child : group->Children()) {
      if (!child->ActiveSelf()) continue;
      const int index = child->GetComponent<TestRow>()->index;
      EXPECT_GT(index, previous);
      previous = index;
    }
  }
}

TEST_F(ScrollListTest, FocusCentresARowWithinTheContent) {
  struct Case {
    int items, focus;
    float expected;
  };
  // Row 10 has its centre at 1050; less half the view, 175, that gives 875. Row 19 would give
  // 1775, cut to the last position 2000 - 350 = 1650. Row 0 would fall below 0, and two items are
  // shorter than the view, so those cases stay at 0.
  const Case cases[] = {{20, 0, 0.f}, {2, 0, 0.f}, {2, 1, 0.f}, {20, 10, 875.f}, {20, 19, 1650.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, focus " + std::to_string(c.focus));
    TestList& list = Make();
    list.Init(Count(c.items));
    list.SetFocusOn(c.focus);
    EXPECT_FLOAT_EQ(list.ContentPosition(), c.expected);
  }
}

TEST_F(ScrollListTest, AClimbFromFiveToTwoSwapsStepByStepAndActsOnce) {
  TestList& list = Make();
  list.Init({10, 11, 12, 13, 14, 15, 16, 17});
  int actions = 0;
  TestRow* climbed = nullptr;
  list.Animate(5, 2, [&](TestRow& row) {
    ++actions;
    climbed = &row;
  });
  TestRow* lifted = list.AnimatedElementOrNull();
  ASSERT_NE(lifted, nullptr);
  EXPECT_EQ(lifted->item, 15);
  EXPECT_TRUE(lifted->up);
  EXPECT_EQ(lifted->GetTransform().Parent(), &content->GetTransform()) << "lifted out of the layout";
  int64_t t = 0;
  // Each of the three steps, 5 to 4, 4 to 3 and 3 to 2, takes 300 ms. Halfway through the first,
  // the target is item 14, which sits at index 4.
  Frame(t += 150);
  EXPECT_NEAR(lifted->lastProgress, 0.5f, 0.01f);
  EXPECT_EQ(lifted->lastTarget, 14);
  Frame(t += 150);
  EXPECT_EQ(lifted->moves, (std::vector<std::pair<int, int>>{{5, 4}}));
  Frame(t += 300);
  // 899 ms in all, one short of the end of the third step, so the action has not run yet.
  Frame(t += 299);
  EXPECT_EQ(actions, 0);
  Frame(t += 1);
  Frame(t += 16);
  EXPECT_EQ(lifted->moves, (std::vector<std::pair<int, int>>{{5, 4}, {4, 3}, {3, 2}}));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(climbed, lifted);
  EXPECT_FALSE(lifted->up);
  EXPECT_EQ(list.Items(), (std::vector<int>{10, 11, 15, 12, 13, 14, 16, 17}));
  EXPECT_EQ(lifted->GetTransform().Parent(), &group->GetTransform());
  Shown(list);
  for (int i = 0; i < 10; ++i) Frame(t += 300);
  EXPECT_EQ(actions, 1);
  EXPECT_FALSE(list.Climbing());
}

TEST_F(ScrollListTest, ScrollingAThousandRowsMakesNoMoreRowsThanFitPlusOne) {
  TestList& list = Make();
  list.Init(Count(1000));
  // Steps of 37 and 53 do not divide the row size of 100, so the views start at varied offsets
  // within a row.
  for (float p = 0.f; p <= list.ContentSize(); p += 37.f) list.SetScrollPosition(p);
  for (float p = list.ContentSize(); p >= 0.f; p -= 53.f) list.SetScrollPosition(p);
  // 350 units of view over rows of 100 show at most five rows at once.
  EXPECT_LE(list.RowsMade(), 6);
  EXPECT_GE(list.RowsMade(), 5);
}

TEST_F(ScrollListTest, ARowTemplateWithoutSizeIsRefused) {
  platform::LogCapture log;
  TestList& list = Make(0.f);
  EXPECT_FALSE(list.Usable());
  EXPECT_TRUE(log.Contains("no size along the scroll axis"));
  list.Init(Count(5));
  EXPECT_TRUE(list.VisibleElements().empty());
}

}  // namespace
}  // namespace tc
