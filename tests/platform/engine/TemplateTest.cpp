/*
 * Checks how JSON data becomes objects with configured components and bound event handlers. Load
 * parses a template, lays its fields over those of the parts it uses and validates everything; a
 * failure gives null and a logged message. Instantiate then builds independent objects from the
 * result. Templates and parts are kept after the first read, until their data is put in memory
 * again. Component types and methods must be registered first, since the data refers to them by
 * name.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"

namespace tc::platform {
namespace {

// A nested record: its Serialize is called for a field of this type, and for each element of a
// list of them.
struct Span {
  float min = 0.f;
  float max = 1.f;
  void Serialize(Archive& a) { a.Field("min", min).Field("max", max); }
};

// Stored in the data as its number, so 1 reads as Square. Changing the values would change the
// meaning of existing data.
enum class Shape { Round = 0, Square = 1 };

// A component with one setting of every kind data can give.
class Gauge : public Component {
 public:
  // Static, so that it also counts objects a test has no pointer to, such as any built during
  // validation.
  static inline int awakened = 0;

  int count = 3;
  float speed = 1.5f;
  std::string label = "none";
  bool visible = true;
  Vector3 offset;
  std::vector<int> marks;
  Span span;
  Shape shape = Shape::Round;
  // Null in the data means no value, which is not the same as an empty list.
  std::optional<std::vector<Span>> extra;
  BindableEvent<float> onValue;

  // Neither this nor resets is part of the data. They record calls, and -1 is a value no test
  // sends.
  float lastValue = -1.f;
  int resets = 0;
  void SetValue(float v) { lastValue = v; }
  void Reset() { ++resets; }

  // One function both reads and writes, as the round trip shows. The names are the keys in the
  // data: after a rename, the old key would be ignored and the default kept, with no error.
  void Serialize(Archive& a) override {
    a.Field("count", count)
        .Field("speed", speed)
        .Field("label", label)
        .Field("visible", visible)
        .Field("offset", offset)
        .Field("marks", marks)
        .Field("span", span)
        .Field("shape", shape)
        .Field("extra", extra)
        .Field("onValue", onValue);
  }

 protected:
  void Awake() override { ++awakened; }
};

// SetText takes a string, which makes it the wrong kind of handler for a Gauge's float event.
class Caption : public Component {
 public:
  std::string text;
  void SetText(const std::string& t) { text = t; }
};

// One method name for two kinds of value, as controls bound to either kind call it.
class Switch : public Component {
 public:
  bool on = false;
  float level = 0.f;
  BindableEvent<bool> onToggle;
  BindableEvent<float> onSlide;
  // No SetValue takes a string, so binding that method here has to fail.
  BindableEvent<std::string> onName;
  void SetValue(bool v) { on = v; }
  void SetValue(float v) { level = v; }
  void Serialize(Archive& a) override {
    a.Field("onToggle", onToggle).Field("onSlide", onSlide).Field("onName", onName);
  }
};

// Lists every Gauge setting, even those equal to their defaults, because saving writes them all
// and the result is compared with this text. Object fields left at their defaults are not written,
// so "Tip" has nothing but its name.
constexpr const char* kPanel = R"({
  "name": "Panel",
  "position": [1, 2, 0],
  "components": [{"type": "Gauge", "settings": {
    "count": 7, "speed": 0.25, "label": "fuel", "visible": false, "offset": [1, 2, 3],
    "marks": [1, 2, 3], "span": {"min": -1, "max": 2}, "shape": 1,
    "extra": [{"min": 0, "max": 5}],
    "onValue": [{"target": "Needle", "component": "Gauge", "method": "SetValue"},
                {"target": ".", "component": "Gauge", "method": "Reset"}]}}],
  "children": [{
    "name": "Needle", "active": false, "rotation": 45, "scale": [2, 2, 1],
    "components": [{"type": "Gauge", "enabled": false, "settings": {
      "count": 1, "speed": 2, "label": "", "visible": true, "offset": [0, 0, 0], "marks": [],
      "span": {"min": 0, "max": 1}, "shape": 0, "extra": null, "onValue": []}}],
    "children": [{"name": "Tip"}]
  }]
})";

class TemplateTest : public ::testing::Test {
 protected:
  // Runs before any test loads data, because validation looks up types and methods in the
  // registry.
  static void SetUpTestSuite() {
    auto& registry = ComponentRegistry::Instance();
    registry.Register<Gauge>("Gauge")
        .Method<&Gauge::SetValue>("SetValue")
        .Method<&Gauge::Reset>("Reset");
    registry.Register<Caption>("Caption").Method<&Caption::SetText>("SetText");
    // The casts pick one overload each. Both go under the same name, and the event's value type
    // later chooses between them.
    registry.Register<Switch>("Switch")
        .Method<static_cast<void (Switch::*)(bool)>(&Switch::SetValue)>("SetValue")
        .Method<static_cast<void (Switch::*)(float)>(&Switch::SetValue)>("SetValue");
  }
  void SetUp() override { Gauge::awakened = 0; }

  // Puts a prepared object in memory and loads it.
  std::shared_ptr<const Template> Load(const std::string& path, const std::string& text) {
    // FileOf turns a name such as "bad" into "templates/bad.json". Putting data there also makes
    // Load read it again, even if an earlier text under that name failed.
    engine.PutData(Template::FileOf(path), text);
    return Template::Load(path);
  }

  Engine engine;
  LogCapture log;
};

TEST_F(TemplateTest, APreparedObjectRoundTripsThroughInstantiate) {
  const auto panel = Load("panel", kPanel);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Gauge::awakened, 0);  // checking it built nothing that woke

  GameObject* parent = GameObject::Create("Canvas");
  GameObject* copy = Instantiate(panel, &parent->GetTransform());
  ASSERT_NE(copy, nullptr);
  // The copy hangs below the given parent, while its local position comes from the data.
  EXPECT_EQ(copy->GetTransform().Parent(), &parent->GetTransform());
  EXPECT_EQ(GameObject::Find("Canvas/Panel"), copy);
  EXPECT_EQ(Gauge::awakened, 1);  // the needle is inactive and stays asleep

  auto* gauge = copy->GetComponent<Gauge>();
  ASSERT_NE(gauge, nullptr);
  EXPECT_EQ(gauge->count, 7);
  EXPECT_EQ(gauge->label, "fuel");
  EXPECT_EQ(gauge->span.min, -1.f);
  EXPECT_EQ(gauge->shape, Shape::Square);
  ASSERT_TRUE(gauge->extra.has_value());
  EXPECT_EQ(gauge->extra->at(0).max, 5.f);
  // Compared as parsed JSON, so the layout of the text does not matter.
  EXPECT_EQ(SaveObject(*copy), Json::parse(kPanel));

  // Bound handlers run in binding order, on the copy's own objects.
  auto* needle = copy->GetTransform().Find("Needle")->GetGameObject().GetComponent<Gauge>();
  // "Needle" is looked up from the object that holds the event, and "." is that object itself.
  // Reset takes no argument and simply ignores the value. The needle receives the call although it
  // is inactive and its gauge disabled.
  gauge->onValue.Invoke(0.75f);
  EXPECT_EQ(needle->lastValue, 0.75f);
  EXPECT_EQ(gauge->resets, 1);

  // A second copy is independent of the first.
  GameObject* second = Instantiate(panel);
  // The second copy's event must reach its own needle: the first keeps 0.75 and its single reset.
  second->GetComponent<Gauge>()->onValue.Invoke(0.5f);
  EXPECT_EQ(needle->lastValue, 0.75f);
  EXPECT_EQ(gauge->resets, 1);
}

TEST_F(TemplateTest, MissingSettingsKeepTheirDefaultsAndUnknownOnesAreIgnored) {
  // "colour" is no setting of a Gauge and is passed over without an error, unlike a known setting
  // with a wrong value.
  const auto t = Load("sparse", R"({"components": [{"type": "Gauge",
      "settings": {"count": 9, "colour": "red"}}]})");
  ASSERT_NE(t, nullptr);
  auto* g = Instantiate(t)->GetComponent<Gauge>();
  EXPECT_EQ(g->count, 9);
  EXPECT_EQ(g->speed, 1.5f);
  EXPECT_EQ(g->label, "none");
  EXPECT_TRUE(g->visible);
  EXPECT_FALSE(g->extra.has_value());
  // An object without a name in the data is called "GameObject".
  EXPECT_EQ(g->GetGameObject().Name(), "GameObject");
}

TEST_F(TemplateTest, BadDataIsAnErrorNamingTheFileAndTheField) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // A message gives the file, then the path to the field with array indexes, then the reason. A
  // binding without a target means its own object. The Caption in one case stands after the Gauge
  // that binds to it, so its method is looked up only once the whole component list is known.
  const Case cases[] = {
      {"misspelt component type", R"({"children": [{"components": [{"type": "Guage"}]}]})",
       "templates/bad.json: children[0].components[0].type: unknown component type \"Guage\""},
      {"wrong kind of value", R"({"components": [{"type": "Gauge", "settings": {"count": "7"}}]})",
       "templates/bad.json: components[0].settings.count: expected a whole number"},
      {"fraction for a whole number",
       R"({"components": [{"type": "Gauge", "settings": {"count": 1.5}}]})",
       "templates/bad.json: components[0].settings.count: expected a whole number"},
      {"nested record",
       R"({"components": [{"type": "Gauge", "settings": {"span": {"max": true}}}]})",
       "templates/bad.json: components[0].settings.span.max: expected a number"},
      {"array element", R"({"components": [{"type": "Gauge", "settings": {"marks": [1, "x"]}}]})",
       "templates/bad.json: components[0].settings.marks[1]: expected a whole number"},
      {"binding to a missing object",
       R"({"components": [{"type": "Gauge", "settings": {"onValue": [
          {"target": "Nedle", "component": "Gauge", "method": "SetValue"}]}}]})",
       "templates/bad.json: components[0].settings.onValue[0].target: no object at \"Nedle\""},
      {"binding to a method of another argument",
       R"({"components": [{"type": "Gauge", "settings": {"onValue": [
          {"component": "Caption", "method": "SetText"}]}}, {"type": "Caption"}]})",
       "templates/bad.json: components[0].settings.onValue[0].method: Caption.SetText takes "
       "another kind of value"},
      {"binding to an unknown method",
       R"({"components": [{"type": "Gauge", "settings": {"onValue": [
          {"component": "Gauge", "method": "Explode"}]}}]})",
       "onValue[0].method: Gauge has no method \"Explode\""},
      {"children not an array", R"({"children": {"name": "x"}})",
       "templates/bad.json: children: expected an array"},
      {"not JSON", R"({"name": )", "templates/bad.json: not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing, a case could pass on the message of an earlier one.
    log.Clear();
    EXPECT_EQ(Load("bad", c.text), nullptr);
    EXPECT_TRUE(log.Contains(c.message)) << (log.Lines().empty() ? "" : log.Lines()[0].text);
  }
  // Even the cases where only a later part is wrong must not have woken anything.
  EXPECT_EQ(Gauge::awakened, 0);
}

// A look written once: the object that uses a part says only how it differs from it.
TEST_F(TemplateTest, AnObjectUsingAPartGetsThePartWithItsOwnFieldsLaidOver) {
  // The part's binding names "Cap" by a path relative to the knob, so it can be resolved anew
  // inside each user.
  engine.PutData(Template::FileOf("parts/knob"), R"({
    "name": "Knob",
    "components": [
      {"type": "Gauge", "settings": {"count": 3, "label": "knob", "speed": 2,
        "onValue": [{"target": "Cap", "component": "Gauge", "method": "SetValue"}]}},
      {"type": "Caption"}],
    "children": [{"name": "Cap", "components": [{"type": "Gauge", "settings": {"count": 1}}]},
                 {"name": "Rim"}]
  })");
  // Components are matched with the part's by type and children by name. A match is laid over
  // field by field, and whatever has no match is added at the end.
  const auto data = Load("panel", R"({"name": "Panel", "children": [
    {"use": "parts/knob", "name": "Left",
     "components": [{"type": "Gauge", "settings": {"count": 9}}, {"type": "Switch"}],
     "children": [{"name": "Cap", "active": false}, {"name": "Extra"}]},
    {"use": "parts/knob"}]})");
  ASSERT_NE(data, nullptr) << (log.Lines().empty() ? "" : log.Lines()[0].text);
  // A null parent makes the panel a root object.
  GameObject* panel = TemplateBuilder::Instantiate(*data, nullptr);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->Children().size(), 2u);
  const GameObject& left = *panel->Children()[0];
  EXPECT_EQ(left.Name(), "Left");
  // Gauge is matched by type and merged, Caption comes from the part and Switch is new, which
  // makes three instead of four.
  ASSERT_EQ(left.Components().size(), 3u) << "the part's two and the added one";
  auto* gauge = left.GetComponent<Gauge>();
  EXPECT_EQ(gauge->count, 9) << "the object's own setting";
  EXPECT_EQ(gauge->label, "knob") << "the part's, not laid over";
  EXPECT_EQ(gauge->speed, 2.f);
  EXPECT_NE(left.GetComponent<Caption>(), nullptr);
  EXPECT_NE(left.GetComponent<Switch>(), nullptr);
  std::vector<std::string> names;
  for (const auto& c : left.Children()) names.push_back(c->Name());
  // Cap keeps its place in the part although the user mentions it, Rim is untouched, and Extra
  // follows.
  EXPECT_EQ(names, (std::vector<std::string>{"Cap", "Rim", "Extra"}));
  const GameObject& cap = *left.Children()[0];
  EXPECT_FALSE(cap.ActiveSelf());
  EXPECT_EQ(cap.GetComponent<Gauge>()->count, 1) << "the part's child keeps what is not said";
  // The part's binding names its own child, inside each object that uses it.
  gauge->onValue.Invoke(4.f);
  // Both knobs have a child called Cap, and the event reaches the one in its own object.
  EXPECT_EQ(cap.GetComponent<Gauge>()->lastValue, 4.f);
  EXPECT_EQ(panel->Children()[1]->Name(), "Knob");
  // The second use says nothing of its own, so it has the part's name and count, untouched by what
  // Left changed.
  EXPECT_EQ(panel->Children()[1]->GetComponent<Gauge>()->count, 3);
}

TEST_F(TemplateTest, APartThatCannotBeUsedIsAnErrorNamingTheFile) {
  engine.PutData(Template::FileOf("parts/loop"), R"({"use": "parts/loop"})");
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // A part that uses itself is not recognised as such; it is stopped by the nesting limit, which
  // is why the message speaks of depth. For a missing part the message names both the user's file
  // and the part's.
  const Case cases[] = {
      {"missing part", R"({"children": [{"use": "parts/none"}]})",
       "templates/user.json: use: templates/parts/none.json"},
      {"not a path", R"({"use": 5})", "templates/user.json: use: expected the path of a template"},
      {"a part that uses itself", R"({"use": "parts/loop"})", "parts nest deeper than 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    EXPECT_EQ(Load("user", c.text), nullptr);
    EXPECT_TRUE(log.Contains(c.message)) << (log.Lines().empty() ? "" : log.Lines()[0].text);
  }
}

// A part is read once per engine: each user still gets a copy of its own to lay over, and a
// part (or a part it uses) put in memory anew is what the next template gets.
TEST_F(TemplateTest, APartReadOnceIsEveryUsersOwnAndGivesWayToNewData) {
  engine.PutData(Template::FileOf("parts/knob"),
                 R"({"name": "Knob", "components": [{"type": "Gauge", "settings": {"count": 3}}],
                     "children": [{"name": "Cap"}]})");
  engine.PutData(Template::FileOf("parts/dial"), R"({"use": "parts/knob", "name": "Dial"})");
  engine.PutData(Template::FileOf("first"), R"({"use": "parts/knob", "children": [{"name": "Extra"}],
      "components": [{"type": "Gauge", "settings": {"count": 9}}]})");
  engine.PutData(Template::FileOf("second"), R"({"use": "parts/knob"})");
  engine.PutData(Template::FileOf("outer"), R"({"use": "parts/dial"})");
  // Reads the merged data without building an object. A missing count gives 0, which matches none
  // of the expected numbers.
  const auto count = [](const std::shared_ptr<const Template>& data) {
    return data->Roots()[0].components[0].settings.value("count", 0);
  };
  // The order matters: if first wrote its changes into the kept part, second, loaded after it,
  // would show 9 and two children.
  const auto first = Template::Load("first");
  const auto second = Template::Load("second");
  const auto outer = Template::Load("outer");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(count(first), 9);
  EXPECT_EQ(count(second), 3) << "the first user's settings stay its own";
  EXPECT_EQ(second->Roots()[0].children.size(), 1u) << "and so do its children";
  // Two levels: outer uses dial, which uses knob but sets its own name.
  EXPECT_EQ(outer->Roots()[0].name, "Dial");

  engine.PutData(Template::FileOf("parts/knob"),
                 R"({"name": "Knob", "components": [{"type": "Gauge", "settings": {"count": 5}}]})");
  // New template names, because first and outer were already read and would be answered from what
  // was kept.
  engine.PutData(Template::FileOf("third"), R"({"use": "parts/knob"})");
  engine.PutData(Template::FileOf("outer2"), R"({"use": "parts/dial"})");
  EXPECT_EQ(count(Template::Load("third")), 5);
  // Only knob's data was replaced. The kept dial was merged from the old knob, so it has to go as
  // well, or this would still give 3.
  EXPECT_EQ(count(Template::Load("outer2")), 5) << "a part that uses the new one is read again";
}

// Parts kept from a shallow use must not let a deeper use pass the nesting limit.
TEST_F(TemplateTest, APartReadBeforeStillCountsTowardsTheNestingLimit) {
  engine.PutData(Template::FileOf("parts/c0"), R"({"name": "Leaf"})");
  // Builds a chain in which each part uses the one before. For i = 1 the pieces join to {"use":
  // "parts/c0"}.
  for (int i = 1; i <= 7; ++i) {
    engine.PutData(Template::FileOf("parts/c" + std::to_string(i)),
                   R"({"use": "parts/c)" + std::to_string(i - 1) + R"("})");
  }
  engine.PutData(Template::FileOf("parts/wrap"), R"({"use": "parts/c7"})");
  engine.PutData(Template::FileOf("shallow"), R"({"children": [{"use": "parts/c7"}]})");
  engine.PutData(Template::FileOf("deep"), R"({"use": "parts/wrap"})");
  // Must be loaded first, so that the chain is already kept when deep asks for it. It uses c7 down
  // to c0, eight parts, which is just allowed.
  EXPECT_NE(Template::Load("shallow"), nullptr) << (log.Lines().empty() ? "" : log.Lines()[0].text);
  // Here wrap comes on top of the same eight and makes nine.
  EXPECT_EQ(Template::Load("deep"), nullptr);
  // The ninth level is reached where c1 uses c0, so the message names the file of c1 and not the
  // template that was asked for.
  EXPECT_TRUE(log.Contains("templates/parts/c1.json: use: parts nest deeper than 8 (does "
                           "\"parts/c0\" use itself?)"))
      << (log.Lines().empty() ? "" : log.Lines()[0].text);
}

TEST_F(TemplateTest, AFileThatCannotBeUsedIsReportedOnceUntilItIsReplaced) {
  EXPECT_EQ(Load("broken", R"({"components": [{"type": "Nonesuch"}]})"), nullptr);
  EXPECT_EQ(Template::Load("broken"), nullptr);
  EXPECT_EQ(Template::Load("missing"), nullptr);
  EXPECT_EQ(Template::Load("missing"), nullptr);
  // Four loads, two files: a failure is remembered, whether the data was wrong or not there at
  // all.
  EXPECT_EQ(log.Lines().size(), 2u) << "one error per file, not per load";
  EXPECT_NE(Load("broken", R"({"name": "Mended"})"), nullptr) << "new data is read again";
}

TEST_F(TemplateTest, AnEventBindsToTheMethodTakingItsKindOfValue) {
  const auto data = Load("switch", R"({"components": [{"type": "Switch", "settings": {
      "onToggle": [{"component": "Switch", "method": "SetValue"}],
      "onSlide": [{"component": "Switch", "method": "SetValue"}]}}]})");
  ASSERT_NE(data, nullptr);
  auto* s = Instantiate(data)->GetComponent<Switch>();
  // Both events name "SetValue". The bool one sets on and the float one sets level, each through
  // its own overload.
  s->onToggle.Invoke(true);
  s->onSlide.Invoke(0.75f);
  EXPECT_TRUE(s->on);
  EXPECT_FLOAT_EQ(s->level, 0.75f);

  // The name exists but takes no string, so the message is about the kind of value and not about
  // an unknown method.
  EXPECT_EQ(Load("badswitch", R"({"components": [{"type": "Switch", "settings": {
      "onName": [{"component": "Switch", "method": "SetValue"}]}}]})"),
            nullptr);
  EXPECT_TRUE(log.Contains("Switch.SetValue takes another kind of value"));
}

TEST_F(TemplateTest, AMalformedSceneLeavesNothingHalfBuilt) {
  // Only the last object is wrong, so a loader that built while reading would already have made
  // the first two.
  engine.PutData("scenes/Broken.json", R"({"objects": [
      {"name": "a", "components": [{"type": "Gauge"}]},
      {"name": "b", "components": [{"type": "Gauge"}]},
      {"name": "c", "components": [{"type": "Gauge", "settings": {"count": []}}]}]})");
  // The data is checked at the call itself, so the asynchronous form also fails at once with null,
  // not some frames later.
  EXPECT_EQ(SceneManager::LoadSceneAsync("Broken", LoadSceneMode::Additive), nullptr);
  EXPECT_FALSE(SceneManager::LoadScene("Broken", LoadSceneMode::Additive));
  EXPECT_TRUE(log.Contains("scenes/Broken.json: objects[2].components[0].settings.count"));
  // Gives anything that was left pending a chance to show up before the checks.
  engine.Frame(0.01f);
  EXPECT_EQ(SceneManager::SceneCount(), 0);
  // Passing true includes inactive objects, so a half-built one that never woke would be found
  // too.
  EXPECT_EQ(FindObjectOfType<Gauge>(true), nullptr);
  EXPECT_EQ(Gauge::awakened, 0);
}

TEST_F(TemplateTest, PreparedObjectsAreReadFromTheDataDirectory) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tc_template_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "templates" / "ui");
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before it is read.
  std::ofstream(dir / "templates" / "ui" / "label.json")
      << R"({"name": "Label", "components": [{"type": "Caption"}]})";
  {
    // From here the static Template::Load reads from this engine's directory, although the
    // fixture's engine still exists. The inner scope ends it before the directory is removed.
    Engine onDisk(dir);
    const auto t = Template::Load("ui/label");
    ASSERT_NE(t, nullptr);
    // The same pointer, not just equal content.
    EXPECT_EQ(t, Template::Load("ui/label"));  // read once and kept
    EXPECT_NE(Instantiate(t)->GetComponent<Caption>(), nullptr);
    EXPECT_EQ(Template::Load("ui/missing"), nullptr);
    EXPECT_TRUE(log.Contains("templates/ui/missing.json"));
    // Names may come from remote configuration: they stay inside the data directory.
    EXPECT_EQ(Template::Load("../templates/ui/label"), nullptr);
    EXPECT_TRUE(log.Contains("not a path inside the data directory"));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tc::platform
