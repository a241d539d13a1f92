/*
 * Runs the Animator through controllers written as JSON and checks which state it reaches, how far
 * into it, and which events and parameters took effect. The fixture registers the probe component
 * and the state behaviours first, because parsing a controller rejects a behaviour type it doesn't
 * know. Most tests then build one animated object and move it with Advance, while the window test
 * loads a template and runs whole frames. Probes and behaviours report through one static journal
 * pointer, so the order of clip events against state changes can be compared in a single list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PresentWorld.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/present/Animator.h"

namespace tc::platform::testing {
namespace {

// Receives the window's clip events.
class WindowProbe : public Component {
 public:
  // Static because templates and controllers create the probes and behaviours, leaving no place to
  // hand them a target. It is null outside a fixture's life, so each writer tests it first.
  static inline std::vector<std::string>* journal = nullptr;
  int opened = 0;
  void OnOpenClipEnd() {
    ++opened;
    if (journal) journal->push_back("event:OnOpenClipEnd");
  }
};

// Destroys the animator's object once its state has played through.
class DestroyWhenDone : public StateMachineBehaviour {
 public:
  void OnStateEnter(Animator&, const AnimatorStateInfo& info, int) override { Note("enter", info); }
  void OnStateUpdate(Animator& animator, const AnimatorStateInfo& info, int) override {
    // normalizedTime counts in clip lengths, so for the 0.25 s Closing state the value 1 is
    // reached after 0.25 s. The transition test keeps a state that is already being left from
    // destroying the object.
    if (info.normalizedTime >= 1.f && !animator.IsInTransition(0))
      Destroy(&animator.GetGameObject());
  }
  void OnStateExit(Animator&, const AnimatorStateInfo& info, int) override { Note("exit", info); }

 private:
  // The name is copied into a new string, so the journal entry doesn't depend on the state info
  // that was passed in.
  static void Note(const char* what, const AnimatorStateInfo& info) {
    if (WindowProbe::journal)
      WindowProbe::journal->push_back(std::string(what) + ":" + std::string(info.name));
  }
};

// Notes entering and leaving the states it sits on.
class StateJournal : public DestroyWhenDone {
 public:
  // The empty body switches off the inherited destruction while keeping the inherited enter and
  // exit notes. Without it, Opening could destroy the window on reaching its end instead of moving
  // on to Opened.
  void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override {}
};

// Opening leaves by time alone, at exitTime 1.0, while Opened loops until the Closed parameter is
// set. Closing has no way out, so its behaviour has to end the object.
constexpr const char* kWindowController = R"({
  "parameters": [{"name": "Closed", "type": "Bool"}],
  "layers": [{"states": [
    {"name": "Opening", "length": 0.3,
     "events": [{"method": "OnOpenClipEnd"}],
     "behaviours": [{"type": "StateJournal"}],
     "curves": [{"property": "scale", "keys": [[0, 0.8], [0.3, 1]]}],
     "transitions": [{"to": "Opened", "exitTime": 1.0}]},
    {"name": "Opened", "loop": true,
     "behaviours": [{"type": "StateJournal"}],
     "transitions": [{"to": "Closing", "conditions": [{"parameter": "Closed", "mode": "If"}]}]},
    {"name": "Closing", "length": 0.25,
     "behaviours": [{"type": "DestroyWhenDone"}],
     "curves": [{"property": "alpha", "keys": [[0, 1], [0.25, 0]]}]}
  ]}]
})";

class AnimatorTest : public PresentWorld {
 protected:
  AnimatorTest() {
    // The method is registered by the same name the controllers use in their events, which is how
    // a clip event finds OnOpenClipEnd.
    ComponentRegistry::Instance()
        .Register<WindowProbe>("WindowProbe")
        .Method<&WindowProbe::OnOpenClipEnd>("OnOpenClipEnd");
    StateBehaviourRegistry::Register<DestroyWhenDone>("DestroyWhenDone");
    StateBehaviourRegistry::Register<StateJournal>("StateJournal");
    WindowProbe::journal = &journal;
  }
  // Runs before the journal vector and the PresentWorld base are destroyed, so an event or exit
  // raised during teardown finds null instead of a dead vector.
  ~AnimatorTest() override { WindowProbe::journal = nullptr; }

  static std::shared_ptr<const AnimatorController> Controller(const std::string& json) {
    return AnimatorController::Parse(ParseJson(json, "test"), "test");
  }
  // The returned reference belongs to a live game object that the caller doesn't free. Components
  // added to that object afterwards still receive events and curve values.
  Animator& Make(const std::string& controllerJson) {
    GameObject* o = GameObject::Create("Animated");
    auto* a = o->AddComponent<Animator>();
    a->SetController(Controller(controllerJson));
    return *a;
  }

  std::vector<std::string> journal;
};

TEST_F(AnimatorTest, AWindowTemplateOpensThenClosesAndIsDestroyed) {
  // The template's controller setting names this entry without folder or extension, so both must
  // be stored before the template is loaded.
  engine.PutData("animators/TestWindow.json", kWindowController);
  engine.PutData("templates/TestWindow.json", R"({"name": "Window", "components": [
      {"type": "Animator", "settings": {"controller": "TestWindow"}},
      {"type": "WindowProbe"}, {"type": "CanvasGroup"}]})");
  GameObject* window = Instantiate(Template::Load("TestWindow"));
  ASSERT_NE(window, nullptr);
  auto* animator = window->GetComponent<Animator>();
  auto* probe = window->GetComponent<WindowProbe>();
  // Taken while the window exists, since the window, animator and probe pointers can't be used
  // once it is destroyed. The token is what tells the loop below when to stop.
  const LifeToken life = window->Life();

  std::vector<std::string> states;
  // Adds a name only when it differs from the last one, so forty samples shrink to the sequence of
  // states. It reads the animator, so the window must still be alive.
  auto note = [&] {
    const std::string name(animator->GetCurrentAnimatorStateInfo(0).name);
    if (states.empty() || states.back() != name) states.push_back(name);
  };
  // Forty frames at 60 a second are about 0.67 s, well past the 0.3 s of Opening.
  for (int frame = 0; frame < 40; ++frame) {
    Frames(1);
    note();
  }
  EXPECT_EQ(probe->opened, 1);
  // The scale curve's last key is 1, and the value stays after Opening has been left.
  EXPECT_FLOAT_EQ(window->GetTransform().LocalScale().x, 1.f);

  animator->SetBool("Closed", true);
  int framesToGo = 0;
  // The limit of 100 frames makes a window that never closes fail the test instead of hanging it.
  while (life.Alive() && framesToGo < 100) {
    Frames(1);
    if (life.Alive()) note();
    ++framesToGo;
  }
  EXPECT_FALSE(life.Alive());
  EXPECT_EQ(states, (std::vector<std::string>{"Opening", "Opened", "Closing"}));
  // 0.25 s of closing at 60 frames a second, and the frame that removes it.
  EXPECT_GE(framesToGo, 15);
  EXPECT_LE(framesToGo, 17);
  // There is no exit:Closing at the end, although DestroyWhenDone would note one: destroying the
  // object doesn't count as leaving the state.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"enter:Opening", "event:OnOpenClipEnd", "exit:Opening",
                                      "enter:Opened", "exit:Opened", "enter:Closing"}));
}

TEST_F(AnimatorTest, FastForwardTakesEveryTransitionOnTheWay) {
  Animator& a = Make(R"({"layers": [{"states": [
      {"name": "A", "length": 0.5, "events": [{"method": "OnOpenClipEnd"}],
       "transitions": [{"to": "B", "exitTime": 1}]},
      {"name": "B", "length": 0.5, "transitions": [{"to": "C", "exitTime": 1}]},
      {"name": "C", "length": 1, "loop": true}]}]})");
  auto* probe = a.GetGameObject().AddComponent<WindowProbe>();
  ComponentRegistry::Instance().Register<WindowProbe>("WindowProbe");
  // One call crosses two transitions and carries the remainder along: 1.25 - 0.5 in A - 0.5 in B
  // leaves 0.25 s in C, whose length is 1.
  a.Advance(1.25f);
  const AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(info.name, "C");
  EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-4f);
  EXPECT_EQ(probe->opened, 1);

  // Speed scales the clip's time.
  a.speed = 2.f;
  // 0.25 s at speed 2 adds 0.5 s of clip time to the 0.25 already played, giving 0.75.
  a.Advance(0.25f);
  EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-4f);
}

TEST_F(AnimatorTest, TransitionsFollowTheirConditions) {
  struct Case {
    const char* type;
    const char* mode;
    float threshold;
    const char* set;  // the parameter's value, as the setter takes it
    bool taken;
  };
  // The equal values pin the borders: Greater is strict, so 2 against a threshold of 2 stays in
  // Idle.
  const Case cases[] = {
      {"Bool", "If", 0, "true", true},        {"Bool", "If", 0, "false", false},
      {"Bool", "IfNot", 0, "false", true},    {"Int", "Greater", 2, "3", true},
      {"Int", "Greater", 2, "2", false},      {"Int", "Equals", 2, "2", true},
      {"Int", "NotEqual", 2, "2", false},     {"Float", "Less", 0.5f, "0.25", true},
      {"Float", "Less", 0.5f, "0.75", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.mode + " " + c.set);
    Animator& a =
        Make(std::string(R"({"parameters": [{"name": "p", "type": ")") + c.type +
             R"("}], "layers": [{"states": [{"name": "Idle", "transitions": [{"to": "Next",
        "conditions": [{"parameter": "p", "mode": ")" +
             c.mode + R"(", "threshold": )" + std::to_string(c.threshold) +
             R"(}]}]}, {"name": "Next"}]}]})");
    const std::string type = c.type;
    // The setter has to match the declared type, because a setter of another kind only logs a
    // warning and leaves the value alone.
    if (type == "Bool") a.SetBool("p", std::string(c.set) == "true");
    if (type == "Int") a.SetInteger("p", std::stoi(c.set));
    if (type == "Float") a.SetFloat("p", std::stof(c.set));
    a.Advance(0.1f);
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, c.taken ? "Next" : "Idle");
  }
}

TEST_F(AnimatorTest, ATriggerIsUsedUpByTheTransitionItFires) {
  Animator& a = Make(R"({"parameters": [{"name": "Shake", "type": "Trigger"}],
      "layers": [{"states": [{"name": "Idle"},
        {"name": "Shaking", "length": 0.2, "transitions": [{"to": "Idle", "exitTime": 1}]}],
        "anyState": [{"to": "Shaking", "conditions": [{"parameter": "Shake", "mode": "If"}]}]}]})");
  a.SetTrigger("Shake");
  a.Advance(0.1f);
  EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, "Shaking");
  a.Advance(0.2f);
  EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, "Idle");
  // A trigger still set would let the anyState transition start Shaking again, so staying in Idle
  // shows it was spent.
  a.Advance(0.2f);
  EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, "Idle");
}

TEST_F(AnimatorTest, PlayJumpsToAPointOfAStateAndShowsItAtOnce) {
  Animator& a = Make(R"({"layers": [{"states": [{"name": "Idle"},
      {"name": "Fade", "length": 2, "curves": [{"property": "alpha", "keys": [[0, 1], [2, 0]]}]}]}]})");
  auto* image = a.GetGameObject().AddComponent<Image>();
  // The third argument is a fraction of the length: 0.25 of 2 s is 0.5 s, where alpha has fallen
  // from 1 to 0.75. No Advance follows, so Play itself must apply the curve.
  a.Play("Fade", 0, 0.25f);
  EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, "Fade");
  EXPECT_NEAR(image->color.a, 0.75f, 1e-5f);

  LogCapture log;
  a.Play("Missing");
  EXPECT_TRUE(log.Contains("state \"Missing\" not found"));
  EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).name, "Fade");
}

TEST_F(AnimatorTest, ALoopingClipCallsItsEventOnEveryPass) {
  Animator& a = Make(R"({"layers": [{"states": [{"name": "Spin", "length": 0.5, "loop": true,
      "events": [{"method": "OnOpenClipEnd", "time": 0.25}]}]}]})");
  auto* probe = a.GetGameObject().AddComponent<WindowProbe>();
  // The event time is in seconds within each 0.5 s pass; the next call would come at 1.75.
  a.Advance(1.3f);  // passes at 0.25, 0.75 and 1.25
  EXPECT_EQ(probe->opened, 3);
}

TEST_F(AnimatorTest, ControllerDataIsCheckedWhenRead) {
  struct Case {
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "B"}]}]}]})",
       "layers[0].states[0].transitions[0].to: no state \"B\""},
      {R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "A",
           "conditions": [{"parameter": "Open"}]}]}]}]})",
       "conditions[0].parameter: no parameter \"Open\""},
      {R"({"layers": [{"states": [{"name": "A", "behaviours": [{"type": "Nope"}]}]}]})",
       "unknown state behaviour \"Nope\""},
      {R"({"layers": [{"defaultState": "Z", "states": [{"name": "A"}]}]})", "no state \"Z\""},
      {R"({"layers": []})", "needs at least one layer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      // Only the exception matters here. Reaching the line after it means the bad data was
      // accepted.
      Controller(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(AnimatorTest, AnUnknownParameterIsReportedAndChangesNothing) {
  Animator& a = Make(R"({"parameters": [{"name": "Open", "type": "Bool"}],
      "layers": [{"states": [{"name": "A"}]}]})");
  LogCapture log;
  a.SetBool("Opne", true);
  a.SetInteger("Open", 3);  // the wrong kind
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);
  // Still the initial false: the 3 was not converted to true.
  EXPECT_FALSE(a.GetBool("Open"));
}

}  // namespace
}  // namespace tc::platform::testing
