/*
 * Checks how a text expression over condition tags becomes a tree that can be evaluated, calls
 * back on changes and is disposed. The fixture answers cheat queries from a map, so a test flips
 * bits with Set and the tree sees them when Completed is asked or EvCheatsChanged is broadcast. A
 * built tree stays registered on the event bus until Dispose, so a test has to dispose its root
 * before TearDown counts what is left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "gameplay/profile/ConditionContainer.h"
#include "gameplay/profile/ConditionController.h"
#include "platform/engine/Log.h"

namespace tc {
namespace {

// Tags A, B, C read cheats 1, 2, 3; the test sets which are on.
class CheatWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // The owner and the address of key_ identify this handler; TearDown must pass the same pair to
    // remove it.
    EventManager::Subscribe<SyncCheatState>(this, &key_, [this](SyncCheatState& r) {
      // Indexing the map inserts false for an id that was not set, so every cheat reads as off
      // until Set is called.
      r.active = on_[static_cast<int>(r.id)];
    });
    for (int i = 0; i < 3; ++i) {
      ConditionDesc d;
      d.conditionTag = std::string(1, static_cast<char>('A' + i));
      d.type = ConditionType::CheatEnabled;
      d.cheatId = static_cast<CheatId>(i + 1);
      descs_.push_back(d);
    }
  }
  void TearDown() override {
    EventManager::Unsubscribe<SyncCheatState>(this, &key_);
    // The count is static and not tied to this fixture, so a tree that a test forgot to dispose
    // shows up here.
    EXPECT_EQ(BusCondition::LiveRegistrations(), 0);
  }
  void Set(int mask) {
    // Bit i drives cheat i + 1: mask 5 has bits 0 and 2, which turns on cheats 1 and 3, so A and C
    // are true and B is false.
    for (int i = 0; i < 3; ++i) on_[i + 1] = (mask >> i) & 1;
  }
  // The callback captures the fixture and records each value in calls_, so a built tree must be
  // disposed while the fixture is alive.
  ExpressionBuild Build(const std::string& e) {
    return ConditionBuilder::Build(e, descs_, [this](bool v) { calls_.push_back(v); });
  }

  std::vector<ConditionDesc> descs_;
  std::vector<bool> calls_;
  std::map<int, bool> on_;
  platform::LogCapture log_;
  char key_ = 0;
};

// Renders a tree as text by recursing through the containers; anything that is not a container
// prints as "leaf", so the shape does not tell which tag a leaf reads.
std::string Shape(const ConditionBase& c) {
  const auto* box = dynamic_cast<const ConditionContainer*>(&c);
  if (!box) return "leaf";
  // Indexed by the operation's numeric value, so the order here must follow the enum: Or is 0, And
  // is 1, Not is 2.
  static const char* names[] = {"Or", "And", "Not"};
  std::string s = names[static_cast<int>(box->Operation())];
  s += "(";
  for (size_t i = 0; i < box->Children().size(); ++i) {
    if (i) s += ",";
    s += Shape(*box->Children()[i]);
  }
  return s + ")";
}

TEST_F(CheatWorld, EachExpressionBuildsItsTreeAndTruthTable) {
  struct Case {
    std::string expression;
    std::string shape;  // an And or Or lists its right operand first
    std::function<bool(bool, bool, bool)> truth;
  };
  // The first row proves precedence: "&" binds tighter than "|", so the Or becomes the root and
  // holds the And. The second row shows that parentheses turn this round.
  const std::vector<Case> cases = {
      {"A | B & ! C", "Or(And(Not(leaf),leaf),leaf)",
       [](bool a, bool b, bool c) { return a || (b && !c); }},
      {"( A | B ) & C", "And(leaf,Or(leaf,leaf))",
       [](bool a, bool b, bool c) { return (a || b) && c; }},
      {"! A & B", "And(leaf,Not(leaf))", [](bool a, bool b, bool) { return !a && b; }},
      {"! ! A", "Not(Not(leaf))", [](bool a, bool, bool) { return a; }},
      {"A & ! A", "And(Not(leaf),leaf)", [](bool, bool, bool) { return false; }},
      {"A", "leaf", [](bool a, bool, bool) { return a; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    ExpressionBuild built = Build(c.expression);
    ASSERT_EQ(built.status, ExpressionBuild::Status::Built);
    EXPECT_EQ(Shape(*built.root), c.shape);
    // Eight masks cover all on and off combinations of A, B and C. Mask 6 on the first row gives a
    // false, b true, c true, so false || (true && false) is false.
    for (int mask = 0; mask < 8; ++mask) {
      Set(mask);
      EXPECT_EQ(built.root->Completed(), c.truth(mask & 1, mask & 2, mask & 4)) << "mask " << mask;
    }
    // The callback reaches the root's holder, whether the root is a leaf or a container.
    calls_.clear();
    EventManager::Broadcast(EvCheatsChanged{});
    EXPECT_FALSE(calls_.empty());
    built.root->Dispose();
  }
  EXPECT_EQ(log_.Count(platform::LogLevel::Error), 0);
}

TEST_F(CheatWorld, MalformedExpressionsAreInvalidWithOneErrorNamingExpressionAndToken) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A &", "\"&\""},   {"A B", "\"B\""},          {"( A", "\"(\""},
      {"A )", "\")\""},   {"A&B", "add blanks"},     {"A & D", "\"D\""},
      {"A ^ B", "\"^\""}, {"! ( A | )", "\")\""},
  };
  // "A&B" is one token because tokens are split at blanks, and "A & D" is well formed but D has no
  // description in the fixture.
  for (const auto& [expression, token] : cases) {
    SCOPED_TRACE(expression);
    log_.Clear();
    ExpressionBuild built = Build(expression);
    EXPECT_EQ(built.status, ExpressionBuild::Status::Invalid);
    EXPECT_EQ(built.root, nullptr);
    EXPECT_EQ(log_.Count(platform::LogLevel::Error), 1);
    EXPECT_NE(built.error.find("\"" + expression + "\""), std::string::npos) << built.error;
    EXPECT_NE(built.error.find(token), std::string::npos) << built.error;
    // A failed build must also take back the leaves it had already made, since the caller gets no
    // root to dispose.
    EXPECT_EQ(BusCondition::LiveRegistrations(), 0);
  }
}

// A remote rule can be nested arbitrarily deep; one the evaluator's recursion cannot hold is
// refused when read, with a message that does not repeat the whole rule.
TEST_F(CheatWorld, DeeplyNestedExpressionsBuildOrAreRefusedNeverCrash) {
  struct Case {
    int depth;
    bool built;
  } cases[] = {{100, true}, {10'000, false}, {1'000'000, false}};
  // Inside this test the enum hides the Shape function declared above.
  enum Shape { kNegations, kGroups, kChain };
  for (const Case& c : cases) {
    for (const Shape shape : {kNegations, kGroups, kChain}) {
      // A chain is measured only once read whole: the million row is left to the other shapes,
      // which are refused at their first thousand tokens, to keep the test quick.
      if (shape == kChain && c.depth > 10'000) continue;
      SCOPED_TRACE(testing::Message() << c.depth << " deep, shape " << shape);
      std::string e;
      if (shape == kNegations) {  // ! ! ... A
        for (int i = 0; i < c.depth; ++i) e += "! ";
        e += "A";
      } else if (shape == kGroups) {  // ( ( ... A & B ) & B ) ...
        // Depth 2 gives "( ( A & B ) & B )".
        for (int i = 0; i < c.depth; ++i) e += "( ";
        e += "A";
        for (int i = 0; i < c.depth; ++i) e += " & B )";
      } else {  // A & B & ... B: no group, yet each "&" holds the one before
        e = "A";
        for (int i = 0; i < c.depth; ++i) e += " & B";
      }
      const bool grouped = shape != kNegations;
      log_.Clear();
      // With A and B on, each And is true at any depth, while the negations flip A once per "!",
      // so only an even depth such as 100 gives true.
      Set(1 | 2);
      ExpressionBuild built = Build(e);
      if (c.built) {
        ASSERT_EQ(built.status, ExpressionBuild::Status::Built);
        EXPECT_EQ(built.root->Completed(), grouped || c.depth % 2 == 0);
        built.root->Dispose();
        continue;
      }
      EXPECT_EQ(built.status, ExpressionBuild::Status::Invalid);
      EXPECT_EQ(built.root, nullptr);
      EXPECT_NE(built.error.find("nest deeper than 1000"), std::string::npos) << built.error.substr(0, 300);
      // Ten thousand negations make a rule of 20,001 characters, so a message under 400 cannot
      // contain it.
      EXPECT_LT(built.error.size(), 400u);
      EXPECT_EQ(log_.Count(platform::LogLevel::Error), 1);
    }
  }
}

// Blank input has its own status, apart from Invalid, and logs nothing at any level, so an absent
// rule is not reported as a mistake.
TEST_F(CheatWorld, EmptyBuildsNothingAndDoubleBlanksBuildWithAWarning) {
  for (const std::string e : {"", " ", "   "}) {
    ExpressionBuild built = Build(e);
    EXPECT_EQ(built.status, ExpressionBuild::Status::Empty);
    EXPECT_EQ(built.root, nullptr);
  }
  EXPECT_TRUE(log_.Lines().empty());

  ExpressionBuild built = Build("A &  B");
  ASSERT_EQ(built.status, ExpressionBuild::Status::Built);
  EXPECT_EQ(Shape(*built.root), "And(leaf,leaf)");
  EXPECT_EQ(log_.Count(platform::LogLevel::Warning), 1);
  built.root->Dispose();
}

TEST_F(CheatWorld, DisposeLeavesNoRegistrationAndNoCallback) {
  ExpressionBuild built = Build("A | B & ! C");
  // One registration per leaf: the three tags count, the Or, And and Not containers do not.
  EXPECT_EQ(BusCondition::LiveRegistrations(), 3);
  built.root->Dispose();
  EXPECT_EQ(BusCondition::LiveRegistrations(), 0);
  EventManager::Broadcast(EvCheatsChanged{});
  EXPECT_TRUE(calls_.empty());
}

TEST_F(CheatWorld, TheRuntimeWaitBuildsThroughTheInstalledBuilder) {
  ConditionBuilder builder;
  // SetCurrent returns the controller it replaces. It is put back at the end because builder is a
  // local, and the static pointer must not outlive it.
  IConditionController* previous = IConditionController::SetCurrent(&builder);
  ConditionDescs descs;
  for (const ConditionDesc& d : descs_) descs.push_back(std::make_shared<ConditionDesc>(d));
  std::vector<bool> seen;
  auto root = IConditionController::CurrentOrNull()->CreateExpression(
      "A & B", descs, [&](bool v) { seen.push_back(v); });
  ASSERT_NE(root, nullptr);
  Set(3);
  EventManager::Broadcast(EvCheatsChanged{});
  EXPECT_EQ(seen.back(), true);
  root->Dispose();
  // This entry point has no status to return, so an invalid expression shows up as a null pointer.
  EXPECT_EQ(IConditionController::CurrentOrNull()->CreateExpression("A &", descs, nullptr), nullptr);
  IConditionController::SetCurrent(previous);
}

TEST_F(CheatWorld, TheComponentRaisesOnceAtStartThenOnEveryChange) {
  std::vector<bool> raised;
  {
    ConditionController component;
    component.conditions = descs_;
    component.expression = "A & ! B";
    component.onChanged.AddListener([&](const bool& v) { raised.push_back(v); });
    component.Awake();
    component.Start();
    Set(1);
    EventManager::Broadcast(EvCheatsChanged{});
    // Start raises false because A is off. Set(1) turns on A alone, which makes "A & ! B" true,
    // and the broadcast reaches both leaves, so true is raised twice.
    EXPECT_EQ(raised, (std::vector<bool>{false, true, true}));  // one leaf per tag calls
  }
  EXPECT_EQ(BusCondition::LiveRegistrations(), 0);

  ConditionController broken;
  broken.conditions = descs_;
  broken.expression = "A &";
  broken.onChanged.AddListener([&](const bool& v) { raised.push_back(v); });
  broken.Awake();
  broken.Start();
  // The size is still 3 from the first component: a component whose expression is invalid raises
  // nothing, not even at Start.
  EXPECT_EQ(raised.size(), 3u);
}

}  // namespace
}  // namespace tc
