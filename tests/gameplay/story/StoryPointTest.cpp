/*
 * Checks how a chapter finds story points and how CmdShowStoryPoint plays one, with a fake story
 * object in place of real content. The fixture registers the fake as a component and puts small
 * JSON templates into the engine, so a point that shows "test/talk" creates the fake through the
 * normal template path. Each fake enters a static list when activated and stays there until the
 * test calls Finish, which lets the point move on. The fixture also plays the saved record: it
 * keeps the last promoted state in line and answers SyncStoryLineState from it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "StoryWorld.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TutorialEvents.h"
#include "gameplay/story/StoryPoint.h"
#include "platform/engine/ComponentRegistry.h"

namespace tc {
namespace {

// A story object that runs until the test finishes it.
class FakeStoryObject : public StoryObjectBase {
 public:
  // Non-owning pointers in order of activation. The engine creates these objects from templates,
  // so this list is how a test reaches them. Being static, it outlives a single test, and SetUp
  // has to clear it.
  static inline std::vector<FakeStoryObject*> running;
  int32_t steps = 0;
  void Activate(CmdShowStoryObject&, const StoryLineState& state) override {
    started = state;
    running.push_back(this);
  }
  int32_t StepsCount() const override { return steps; }
  // The order matters. The object leaves the list first, because MarkComplete can start the next
  // story object within the same call and that one appends itself; afterwards running[0] is the
  // new object. Destroy comes before MarkComplete, so the component must still be usable after it.
  void Finish() {
    std::erase(running, this);
    platform::Destroy(&GetGameObject());
    MarkComplete();
  }
  void Serialize(platform::Archive& a) override { a.Field("steps", steps); }
  StoryLineState started;
};

class StoryPointTest : public testing::StoryWorld {
 protected:
  void SetUp() override {
    StoryWorld::SetUp();
    FakeStoryObject::running.clear();
    platform::ComponentRegistry::Instance().Register<FakeStoryObject>("FakeStoryObject");
    // The value 3 reaches steps through Serialize and comes back out through StepsCount, so a
    // promoted step of 3 proves the settings were read. The note template leaves steps at 0, and
    // the clue is a bare named object to be looked up by Find.
    engine->PutData("templates/test/talk.json",
                    R"({"name": "Talk", "components": [{"type": "FakeStoryObject", "settings": {"steps": 3}}]})");
    engine->PutData("templates/test/note.json", R"({"name": "Note", "components": [{"type": "FakeStoryObject"}]})");
    engine->PutData("templates/test/clue.json", R"({"name": "Clue"})");
    EventManager::Subscribe<SyncStoryLineState>(this, &kLine, [this](SyncStoryLineState& r) { r.state = line; });
    // Feeds each promotion back into line, so a later SyncStoryLineState sees the progress the
    // point has just reported.
    promoted.onEvent = [this](const EvPromoteStoryLine& e) { line = e.state; };
  }
  void TearDown() override {
    // The handler captures this, so it has to go before the fixture does, under the same owner and
    // key it was subscribed with.
    EventManager::Unsubscribe<SyncStoryLineState>(this, &kLine);
    StoryWorld::TearDown();
  }

  // Builds a descriptor in memory; clues is the number of copies of the same clue template to
  // list.
  static StoryPointDesc Point(StoryPointType type, std::vector<std::string> objects, int clues = 0) {
    StoryPointDesc d;
    d.type = type;
    for (auto& o : objects) d.storyObjects.emplace_back(o);
    for (int i = 0; i < clues; ++i) d.clueItems.emplace_back("test/clue");
    return d;
  }
  // Builds a small level of two cells in which only the story points vary. A parse failure is
  // reported with its error text but does not stop the test, and null is returned.
  static std::unique_ptr<LevelTemplate> LevelWith(const std::string& name, nlohmann::json storyPoints) {
    std::string error;
    auto t = LevelTemplate::FromJson(name,
                                     {{"fieldCellSize", {8, 4, 2}},
                                      {"layout", {{{"cell", {1, 1, 0}}}, {{"cell", {3, 1, 0}}}}},
                                      {"storyPoints", std::move(storyPoints)}},
                                     TC_DATA_DIR, error);
    EXPECT_NE(t, nullptr) << error;
    return t;
  }
  // Asks through the event system, as game code would, so the answer depends on both the running
  // point and the state held in line.
  static bool IsActive(const LevelId& id, StoryPointType type, int32_t index) {
    SyncStoryObjectIsActive r;
    r.storyPoint = ElementId(id, type);
    r.storyObjectIndex = index;
    return EventManager::SyncBroadcast(r).isActive;
  }

  testing::Recorder<EvPromoteStoryLine> promoted;
  StoryLineState line;

 private:
  // Its address serves as the subscription key; the value is not used.
  static inline const char kLine = 0;
};

TEST_F(StoryPointTest, TheChapterFindsLevelsAtTheirIndexMinusItsFirst) {
  auto* chapter = Add<Chapter>(*platform::GameObject::Create("Chapter"), [](Chapter& c) { c.startLevelIndex = 6; });
  chapter->AddLevel(LevelWith("a", nlohmann::json::array()));
  chapter->AddLevel(LevelWith("b", nlohmann::json::array()));
  struct Case {
    LevelId id;
    const char* level;
  };
  // With a first index of 6, level 6 maps to place 0 and level 7 to place 1. Index 5 gives -1 and
  // index 8 gives 2, both outside the two levels. The second row asks with another case id and is
  // still answered.
  for (const Case& c : {Case{{CaseId::TUT, 6}, "a"}, Case{{CaseId::RUV, 7}, "b"}, Case{{CaseId::TUT, 5}, nullptr},
                        Case{{CaseId::TUT, 8}, nullptr}}) {
    SCOPED_TRACE(ToString(c.id));
    log.Clear();
    SyncLevelObject r;
    r.id = c.id;
    const LevelTemplate* found = EventManager::SyncBroadcast(r).level;
    EXPECT_EQ(found ? found->Name() : std::string(), c.level ? c.level : "") << "the case is not compared";
    EXPECT_EQ(log.Contains("Level config not found"), c.level == nullptr);
    // The first request may have logged its miss, so the log is emptied again to judge the
    // story-point request alone.
    log.Clear();
    SyncStoryStoryPointDesc point;
    point.id = c.id;
    point.type = StoryPointType::OnMapAfterLevel;
    EXPECT_EQ(EventManager::SyncBroadcast(point).desc, nullptr);
    EXPECT_FALSE(log.Contains("Level config not found")) << "story-point requests stay silent";
  }
}

TEST_F(StoryPointTest, AChapterWidePointWinsOverTheLevelsOwn) {
  auto* chapter = Add<Chapter>(*platform::GameObject::Create("Chapter"), [](Chapter& c) {
    c.startLevelIndex = 0;
    c.storyPoints.push_back(Point(StoryPointType::OnMapAfterLevel, {"test/talk"}));
  });
  chapter->AddLevel(LevelWith("a", {{{"type", 30}, {"storyObjects", {"test/note"}}},
                                    {{"type", 15}, {"storyObjects", {"test/note"}}}}));
  chapter->AddLevel(LevelWith("b", nlohmann::json::array()));
  auto ask = [](int index, StoryPointType type) {
    SyncStoryStoryPointDesc r;
    r.id = LevelId(CaseId::TUT, index);
    r.type = type;
    return EventManager::SyncBroadcast(r).desc;
  };
  ASSERT_NE(ask(0, StoryPointType::OnMapAfterLevel), nullptr);
  EXPECT_EQ(ask(0, StoryPointType::OnMapAfterLevel)->storyObjects[0].Path(), "test/talk");
  // Compares pointers, so both levels must be given the very same chapter descriptor and not an
  // equal copy.
  EXPECT_EQ(ask(1, StoryPointType::OnMapAfterLevel), ask(0, StoryPointType::OnMapAfterLevel))
      << "for every level of the chapter";
  ASSERT_NE(ask(0, StoryPointType::InLevelBeforeLevel), nullptr);
  EXPECT_EQ(ask(0, StoryPointType::InLevelBeforeLevel)->storyObjects[0].Path(), "test/note");
  EXPECT_EQ(ask(1, StoryPointType::InLevelBeforeLevel), nullptr);
}

TEST_F(StoryPointTest, APointPromotesAfterEachObjectAndMarksItselfShown) {
  const LevelId id(CaseId::TUT, 2);
  Executor executor("Test");
  // The command starts inside AddCommand: the first object is already running on the next line,
  // with no frame in between.
  executor.AddCommand(std::make_unique<CmdShowStoryPoint>(
      id, StoryPointType::OnMapBeforeLevel, Point(StoryPointType::OnMapBeforeLevel, {"test/talk", "test/note"}, 2)));
  ASSERT_EQ(FakeStoryObject::running.size(), 1u);
  EXPECT_EQ(FakeStoryObject::running[0]->started.storyObjectIndex, 0);
  EXPECT_NE(platform::GameObject::Find("Clue"), nullptr) << "clue items appear with the point";
  EXPECT_TRUE(promoted.events.empty());
  // Nothing has been promoted yet, so the state is set by hand to object 0, step 1, not shown.
  // Only then can the activity requests match against it.
  line = StoryLineState(id, StoryPointType::OnMapBeforeLevel, 0, 1, false);
  EXPECT_TRUE(IsActive(id, StoryPointType::OnMapBeforeLevel, 0));
  EXPECT_FALSE(IsActive(id, StoryPointType::OnMapBeforeLevel, 1));
  EXPECT_FALSE(IsActive(id, StoryPointType::OnMapAfterLevel, 0)) << "another point";

  // Finishing object 0 promotes index 0 with its 3 steps and starts object 1 before the call
  // returns, hence the single running entry afterwards.
  FakeStoryObject::running[0]->Finish();
  ASSERT_EQ(promoted.size(), 1u);
  EXPECT_EQ(promoted.back().state.storyObjectIndex, 0);
  EXPECT_EQ(promoted.back().state.storyObjectStep, 3) << "the object's steps";
  ASSERT_EQ(FakeStoryObject::running.size(), 1u);
  EXPECT_EQ(FakeStoryObject::running[0]->started.storyObjectIndex, 1);
  // The last object causes two promotions: its own with index 1 and step 0, then a closing one
  // whose index 2 equals the number of objects and which carries the shown flag. Together with the
  // first, that makes three.
  FakeStoryObject::running[0]->Finish();
  ASSERT_EQ(promoted.size(), 3u);
  EXPECT_EQ(promoted.events[1].state.storyObjectIndex, 1);
  EXPECT_EQ(promoted.events[1].state.storyObjectStep, 0);
  EXPECT_EQ(promoted.back().state.storyObjectIndex, 2);
  EXPECT_EQ(promoted.back().state.storyObjectStep, 0);
  EXPECT_TRUE(promoted.back().state.shown);
  EXPECT_FALSE(IsActive(id, StoryPointType::OnMapBeforeLevel, 1)) << "nothing is active once it ends";
  // Destroyed objects may still be found until a frame has run.
  Frames(1);
  EXPECT_EQ(platform::GameObject::Find("Clue"), nullptr) << "clue items go with the point";
  executor.Dispose();
}

TEST_F(StoryPointTest, AnEmptyPointStillMarksItselfShownAndAnEarlyEndTakesItsClues) {
  Executor executor("Test");
  executor.AddCommand(std::make_unique<CmdShowStoryPoint>(LevelId(CaseId::TUT, 0), StoryPointType::ChapterBegin,
                                                          Point(StoryPointType::ChapterBegin, {})));
  // With no objects the closing promotion comes at once, and its index is 0, the number of
  // objects.
  ASSERT_EQ(promoted.size(), 1u);
  EXPECT_EQ(promoted.back().state.storyObjectIndex, 0);
  EXPECT_TRUE(promoted.back().state.shown);

  executor.AddCommand(std::make_unique<CmdShowStoryPoint>(LevelId(CaseId::TUT, 1), StoryPointType::ChapterBegin,
                                                          Point(StoryPointType::ChapterBegin, {"test/note"}, 1)));
  EXPECT_NE(platform::GameObject::Find("Clue"), nullptr);
  // Ends the second point while its object is still running. The clue goes with it, but no
  // promotion is sent, so the count stays at the one from the empty point.
  executor.Dispose();
  Frames(1);
  EXPECT_EQ(platform::GameObject::Find("Clue"), nullptr);
  // The object finishing late after its point went only sets its own flag.
  ASSERT_EQ(FakeStoryObject::running.size(), 1u);
  FakeStoryObject::running[0]->Finish();
  EXPECT_EQ(promoted.size(), 1u);
}

}  // namespace
}  // namespace tc
