/*
 * Builds field objects from JSON templates and checks what the components make of their data and
 * of events. The first tests load a level and a tile template, deal tiles and compare their
 * transforms with their cells. The feature tests put an object under a level, advance a
 * hand-driven clock and follow it after the level ends. The last one subscribes rule handlers to a
 * field and shows which broadcasts reach them. Component types have to be registered before a
 * template that names them is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldWorld.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldComponents.h"
#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldFeature.h"
#include "gameplay/field/FieldSettings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "runtime/GlobalTimer.h"
#include "runtime/Ticks.h"

namespace tc {
namespace {

using platform::Engine;
using platform::GameObject;
using platform::Template;
using platform::Vector3;

// The box spans x from -1.14 to 0 and y from 0 to 1.74, so its right-bottom corner is the tile's
// own origin. A tile whose origin sits on the cell's point therefore has that corner there too.
constexpr const char* kTile = R"({"name": "Tile", "components": [{"type": "Tile", "settings": {
  "localBounds": {"center": [-0.57, 0.87, 0], "extents": [0.57, 0.87, 0.05]}}}]})";

// Six cells give three pairs. The ground row lies at z 0 and two more tiles at z 1, next to an
// embedded object that takes up a cell but is no tile.
constexpr const char* kLevel =
    R"({"name": "Level_TCT_007", "components": [{"type": "Level", "settings": {
  "scoresForStars": [100], "fieldCellSize": [8, 4, 2],
  "layout": [{"cell": [1, 1, 0]}, {"cell": [3, 1, 0], "blocked": true}, {"cell": [5, 1, 0], "blocked": true},
             {"cell": [7, 1, 0]}, {"cell": [3, 3, 1]}, {"cell": [5, 3, 1]}],
  "features": [{"type": "EmbeddedFieldObject", "CellCoord": [7, 3, 1], "size": [1, 1, 1]}],
  "fieldGenerationSettings": {"symbolsFillingCenter": 0.5}}}]})";

class FieldComponentsTest : public testing::FieldWorld {
 protected:
  // Runs once for the whole suite, before any test reads a template with these component types.
  static void SetUpTestSuite() { RegisterFieldComponents(); }
  // Stores the text as the data file that belongs to the path and then loads by path, so the tests
  // go through file loading and not only through parsing.
  std::shared_ptr<const Template> Load(const std::string& path, const std::string& text) {
    engine.PutData(Template::FileOf(path), text);
    return Template::Load(path);
  }
  Engine engine;
};

TEST_F(FieldComponentsTest, ALevelObjectMakesItsTilesFromThePreparedTile) {
  GameObject* object = platform::Instantiate(Load("levels/level", kLevel));
  ASSERT_NE(object, nullptr) << (log.Lines().empty() ? "" : log.Lines().back().text);
  Level* level = object->GetComponent<Level>();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->name, "Level_TCT_007");
  EXPECT_TRUE(level->HasTimer()) << "a timed trail level by its name";
  EXPECT_EQ(level->layout.size(), 6u);
  EXPECT_FLOAT_EQ(level->fieldGenerationSettings.symbolsFillingCenter, 0.5f);

  TileSettings tileSettings;
  const TileTemplate tileTemplate{Load("tile", kTile), &tileSettings};
  const auto pairs = level->InstantiateTiles(tileTemplate, settings, {}, 0, 0, false);
  // The deal is optional, so it has to be checked before IsClearable() below dereferences it.
  ASSERT_TRUE(pairs.has_value());
  ASSERT_EQ(level->Tiles().size(), 6u);
  for (const Tile* t : level->Tiles()) {
    ASSERT_NE(t->TransformOrNull(), nullptr);
    EXPECT_EQ(t->GetTransform().Parent(), &object->GetTransform())
        << "tiles are the level's children";
    EXPECT_EQ(t->tileSettings, &tileSettings);
    // A round trip: the cell worked out from the tile's position has to be the one it was placed
    // by.
    EXPECT_EQ(t->ComputeCellCord(), t->CellCoord) << "placed where its cell says";
    const Vector3 p = t->GetTransform().LocalPosition();
    const Vector3 cell = Field::ToLocalCoord(t->CellCoord);
    EXPECT_NEAR(p.x, cell.x, 1e-5f);
    EXPECT_NEAR(p.y, cell.y, 1e-5f) << "the box's right-bottom corner on the cell's point";
  }
  EXPECT_TRUE(FieldGenerator::IsClearable(*level->fieldGrid, *pairs));
  const AxisBox box = level->Tiles()[0]->Bounds(true);
  EXPECT_NEAR(box.extents.x, 0.57f, 1e-5f);

  // Setting up again replaces the tiles; the old ones leave with the frame.
  std::vector<platform::WeakRef<GameObject>> old;
  // Weak references are needed here, because the objects are destroyed during the frame and plain
  // pointers would dangle.
  for (Tile* t : level->Tiles()) old.emplace_back(&t->GetGameObject());
  level->InstantiateTiles(tileTemplate, settings, {}, 0, 1, false);
  engine.Frame(0.016f);
  for (const auto& o : old) EXPECT_FALSE(o.Get());
  EXPECT_EQ(object->GetTransform().ChildCount(), 6);
}

TEST_F(FieldComponentsTest, APreparedTileWithoutATileFallsBackToAPlainOne) {
  GameObject* object = platform::Instantiate(Load("levels/level", kLevel));
  Level* level = object->GetComponent<Level>();
  // This template loads well but carries no Tile component. The level logs that and still makes
  // all six tiles, only without transforms.
  const TileTemplate wrong{Load("lamp", R"({"name": "Lamp"})"), nullptr};
  level->InstantiateTiles(wrong, settings, {}, 0, 0, false);
  EXPECT_TRUE(log.Contains("the tile template templates/lamp.json has no Tile"));
  EXPECT_EQ(level->Tiles().size(), 6u);
  EXPECT_EQ(level->Tiles()[0]->TransformOrNull(), nullptr);
}

TEST_F(FieldComponentsTest, ABrokenLevelObjectIsReportedWithItsField) {
  try {
    // Width 2 leaves no room for x = 3. The message leads from the file through the component
    // index to the layout entry, so an author can find the bad cell.
    Template::Parse(R"({"components": [{"type": "Level", "settings": {
        "fieldCellSize": [2, 2, 1], "layout": [{"cell": [3, 1, 0]}]}}]})",
                    "templates/bad.json", false);
    FAIL() << "a tile outside the grid was accepted";
  } catch (const platform::DataError& e) {
    EXPECT_STREQ(e.what(),
                 "templates/bad.json: components[0].settings: layout[0]: cell (3, 1, 0) lies "
                 "outside fieldCellSize");
  }
}

TEST_F(FieldComponentsTest, SettingsComponentsReadTheirData) {
  const auto t = Load("settings", R"({"components": [
      {"type": "FieldSettings", "settings": {"appearInterval": 12,
        "tileSets": [{"type": 10, "backgroundFace": "face", "tileSuits": [{"type": 5, "tileOptions": [{"sprites": ["x"]}]}]}]}},
      {"type": "TileSettings", "settings": {"lightningDisappearDelay": 250,
        "flowerTileOption": {"typeId": 16777216, "sprites": ["f"], "suitType": 8}}}]})");
  GameObject* object = platform::Instantiate(t);
  const auto* field = object->GetComponent<FieldSettings>();
  const auto* tile = object->GetComponent<TileSettings>();
  ASSERT_TRUE(field && tile);
  EXPECT_FLOAT_EQ(field->appearInterval, 12.f);
  ASSERT_EQ(field->tileSets.size(), 1u);
  // The suit is looked up by its enum value; the 5 in the data reads as Dragons.
  EXPECT_EQ(field->tileSets[0].GetSuit(TileSuitType::Dragons).tileOptions.size(), 1u);
  EXPECT_EQ(tile->lightningDisappearDelay, 250);
  // The 16777216 in the data has to equal the first index kept for special tile options.
  EXPECT_EQ(tile->flowerTileOption->typeId, TileOption::specialTileOptionStartIndex);
  EXPECT_EQ(tile->effectIdle, "idle") << "defaults stand";
}

class FieldFeatureTest : public FieldComponentsTest {
 protected:
  void SetUp() override {
    FieldComponentsTest::SetUp();
    // The clock starts from its reset state before the timer is made, so time left over from
    // another test plays no part.
    platform::Time::Reset();
    clocks.emplace();
  }
  void TearDown() override {
    // The timer goes before the clock is set back, so it never lives through a jump backwards.
    clocks.reset();
    platform::Time::Reset();
    FieldComponentsTest::TearDown();
  }
  // Time is summed in whole milliseconds and only then turned into seconds, so rounding errors do
  // not pile up. The update event lets movers take their step at the new time.
  void Advance(int64_t ms) {
    now += ms;
    platform::Time::time = static_cast<float>(now) / 1000.f;
    EventManager::Broadcast(EvUpdate{});
  }
  // The parent stands at x = 10 and the feature at (1, 2, 0) within it, so its world position is
  // (11, 2, 0). The scale of 2 matters for the destination test.
  GameObject* Feature(const std::string& settings, const char* type = "FieldFeature") {
    GameObject* level = GameObject::Create("Level");
    level->GetTransform().SetLocalPosition({10.f, 0.f, 0.f});
    const auto t = Template::Parse(
        std::string(R"({"name": "Feature", "position": [1, 2, 0], "scale": [2, 2, 1],
        "components": [{"type": ")") +
            type + R"(", "settings": )" + settings + "}]}",
        "templates/feature.json", false);
    return platform::Instantiate(t, &level->GetTransform());
  }
  std::optional<GlobalTimer> clocks;
  int64_t now = 0;
};

TEST_F(FieldFeatureTest, AWonLevelTakesItsFeaturesAlong) {
  GameObject* stays = Feature(R"({"savePosition": true})");
  GameObject* flies = Feature(R"({"destinationOnComplete": [0, 5, 0], "saveScale": true})");
  EventManager::Broadcast(EvMoveFieldLevelFeature{});
  for (GameObject* f : {stays, flies})
    EXPECT_EQ(f->GetTransform().Parent(), nullptr) << "off the level";
  EXPECT_EQ(stays->GetTransform().Position(), (Vector3{11.f, 2.f, 0.f}))
      << "where it was in the world";
  EXPECT_FALSE(stays->GetComponent<FieldFeature>()->Moving());

  auto* mover = flies->GetComponent<FieldFeature>();
  EXPECT_TRUE(mover->Moving());
  // Half way from (11, 2) to the scaled destination (0, 10) is (5.5, 6), so the flight lasts 500
  // ms. The next step goes on to 550 ms and must stop at the destination without overshooting.
  Advance(250);
  const Vector3 half = flies->GetTransform().LocalPosition();
  EXPECT_NEAR(half.x, 5.5f, 1e-4f);
  EXPECT_NEAR(half.y, 6.f, 1e-4f);
  Advance(300);
  EXPECT_EQ(flies->GetTransform().LocalPosition(), (Vector3{0.f, 10.f, 0.f}))
      << "destination times its scale";
  EXPECT_EQ(flies->GetTransform().LocalScale(), (Vector3{2.f, 2.f, 1.f}));
  EXPECT_FALSE(mover->Moving());

  // Deactivation only becomes visible after a frame, so one is run before the search by name.
  EventManager::Broadcast(EvDeactivateLevelFeatures{});
  engine.Frame(0.016f);
  EXPECT_EQ(GameObject::Find("Feature"), nullptr);
}

TEST_F(FieldFeatureTest, AnAnimatedFeatureCountsWonLevelsOnly) {
  GameObject* f =
      Feature(R"({"incAnimatorParamererOnComplete": "Solved"})", "FieldFeatureAnimated");
  auto* feature = f->GetComponent<FieldFeatureAnimated>();
  // The flag is true for a lost level, so this broadcast leaves the counter at 0; the two with
  // false below raise it to 2.
  EventManager::Broadcast(EvCompleteLevel{true});
  EXPECT_EQ(feature->animator.GetInteger("Solved"), 0);
  EventManager::Broadcast(EvCompleteLevel{false});
  EventManager::Broadcast(EvCompleteLevel{false});
  EXPECT_EQ(feature->animator.GetInteger("Solved"), 2);
  EXPECT_EQ(f->GetTransform().Parent()->GetGameObject().Name(), "Level")
      << "a lost level moves nothing";
}

TEST_F(FieldFeatureTest, TheFeatureZoneAnswersWhileEnabled) {
  SyncFeatureZoneTransform none;
  EXPECT_EQ(EventManager::SyncBroadcast(none).transformOrNull, nullptr);
  GameObject* zone = GameObject::Create("Zone");
  auto* component = zone->AddComponent<FeatureZone>();
  // Every question uses a new request, because an answer left in an old one would hide that nobody
  // replied.
  SyncFeatureZoneTransform ask;
  EXPECT_EQ(EventManager::SyncBroadcast(ask).transformOrNull, &zone->GetTransform());
  component->SetEnabled(false);
  SyncFeatureZoneTransform again;
  EXPECT_EQ(EventManager::SyncBroadcast(again).transformOrNull, nullptr);
}

// The number tells the broadcasts apart, so the test can list exactly which ones arrived.
struct EvPing {
  int n = 0;
};
// Deriving from Request makes it a question: the handler gets it by non-const reference and writes
// the answer into it. A value still at 0 means nobody answered.
struct SyncAnswer : Request {
  int value = 0;
};

class PingHandler : public FieldEventHandler<EvPing> {
 public:
  std::vector<int> seen;
  // Exposes the field pointer of the base class, which is set on subscribing and null again after
  // unsubscribing.
  Field* Served() const { return field; }
  void OnEvent(const EvPing& ev) override { seen.push_back(ev.n); }
};

class AnswerHandler : public FieldEventHandler<SyncAnswer> {
 public:
  void OnEvent(SyncAnswer& request) override { request.value = 42; }
};

TEST_F(FieldComponentsTest, RuleHandlersListenOnlyWhileSubscribed) {
  GameObject* object = GameObject::Create("Field");
  auto* ping = object->AddComponent<PingHandler>();
  auto* answer = object->AddComponent<AnswerHandler>();
  // The handlers keep a pointer to this local, so both are unsubscribed before it goes out of
  // scope.
  Field field;
  EventManager::Broadcast(EvPing{1});
  SyncAnswer before;
  EXPECT_EQ(EventManager::SyncBroadcast(before).value, 0) << "nobody answers an idle field";
  EXPECT_EQ(ping->Served(), nullptr);

  ping->SubscribeToEvents(field);
  answer->SubscribeToEvents(field);
  EXPECT_EQ(ping->Served(), &field);
  EventManager::Broadcast(EvPing{2});
  SyncAnswer during;
  EXPECT_EQ(EventManager::SyncBroadcast(during).value, 42);

  // A second subscription is not filtered out: ping 3 arrives twice. Ping 1 came too early and
  // ping 4 comes too late, which leaves {2, 3, 3}.
  ping->SubscribeToEvents(field);
  EventManager::Broadcast(EvPing{3});
  // Dispose() ends the subscriptions just as UnsubscribeFromEvents() does for the other handler,
  // and clears the served field.
  ping->Dispose();
  answer->UnsubscribeFromEvents();
  EventManager::Broadcast(EvPing{4});
  EXPECT_EQ(ping->seen, (std::vector<int>{2, 3, 3}))
      << "twice subscribed, twice called; one unsubscription ends both";
  EXPECT_EQ(ping->Served(), nullptr);
  SyncAnswer after;
  EXPECT_EQ(EventManager::SyncBroadcast(after).value, 0);
}

}  // namespace
}  // namespace tc
