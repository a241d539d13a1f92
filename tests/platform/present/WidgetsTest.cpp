/*
 * Drives buttons, toggles, data-bound events and a scroll list with simulated pointers and frames,
 * then reads the components back. Most scenes are built under the fixture's one canvas; the data
 * binding test loads its own from a JSON template, in which the fixture's registered Feed
 * component is named by type. Results that take time, such as the disabled tint and scroll motion,
 * are read after Frames has run.
 */
#include <gtest/gtest.h>

#include <string>

#include "PresentWorld.h"
#include "platform/engine/Template.h"
#include "platform/present/Widgets.h"

namespace tc::platform::testing {
namespace {

// Hands a text and a flag to what data binds it to.
class Feed : public Component {
 public:
  BindableEvent<std::string> onText;
  BindableEvent<bool> onShown;
  BindableEvent<float> onLevel;
  // These names are the keys under "settings" in the template, so renaming one cuts the event off
  // from its binding.
  void Serialize(Archive& a) override {
    a.Field("onText", onText).Field("onShown", onShown).Field("onLevel", onLevel);
  }
};

class WidgetsTest : public PresentWorld {
 protected:
  WidgetsTest() : canvas(MakeCanvas("Canvas", 0)) {
    ComponentRegistry::Instance().Register<Feed>("Feed");
  }
  // The listener keeps a reference to clicks, so the counter must outlive every tap on the button.
  // The rect of 540 by 960 puts a tap at (270, 480) in its middle.
  Button* MakeButton(const std::string& name, GameObject* parent, int& clicks) {
    GameObject* o = MakeRect(name, parent, {0.f, 0.f}, {540.f, 960.f});
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    b->onClick.AddListener([&clicks] { ++clicks; });
    return b;
  }

  GameObject* canvas;
};

TEST_F(WidgetsTest, AButtonClicksOnlyWhileInteractable) {
  GameObject* group = MakeRect("Group", canvas, {0.f, 0.f}, {540.f, 960.f});
  auto* g = group->AddComponent<CanvasGroup>();
  int clicks = 0;
  Button* b = MakeButton("Ok", group, clicks);
  Tap({270.f, 480.f});
  EXPECT_EQ(clicks, 1);
  b->SetInteractable(false);
  Tap({270.f, 480.f});
  // The button's own flag is restored before the group's is cleared, so the last tap is refused by
  // the group alone.
  b->SetInteractable(true);
  g->interactable = false;
  Tap({270.f, 480.f});
  EXPECT_EQ(clicks, 1);
  // Not interactable shows as the disabled tint.
  Frames(1);
  EXPECT_EQ(b->GetComponent<Image>()->stateTint, b->disabledColor);
}

TEST_F(WidgetsTest, TogglesOfAGroupSwitchEachOtherOff) {
  GameObject* tabs = MakeRect("Tabs", canvas, {0.f, 0.f}, {540.f, 100.f});
  tabs->AddComponent<ToggleGroup>();
  Toggle* toggles[2];
  GameObject* marks[2];
  std::vector<std::pair<int, bool>> changes;
  for (int i = 0; i < 2; ++i) {
    // Tab 0 spans x from 0 to 270 and tab 1 from 270 to 540, so the taps at x 400 land on tab 1.
    GameObject* o = MakeRect("Tab" + std::to_string(i), tabs, {270.f * static_cast<float>(i), 0.f},
                             {270.f, 100.f});
    o->AddComponent<Image>();
    marks[i] = MakeRect("Mark", o, {0.f, 0.f}, {20.f, 20.f});
    marks[i]->AddComponent<Image>();
    toggles[i] = o->AddComponent<Toggle>();
    toggles[i]->graphic.Set(marks[i]);
    toggles[i]->group.Set(tabs);
    toggles[i]->onValueChanged.AddListener([&changes, i](const bool& on) { changes.emplace_back(i, on); });
  }
  // Sets the starting state silently, so that changes holds just what the tap causes.
  toggles[0]->SetIsOnWithoutNotify(true);
  Tap({400.f, 50.f});
  EXPECT_FALSE(toggles[0]->IsOn());
  EXPECT_TRUE(toggles[1]->IsOn());
  EXPECT_FALSE(marks[0]->GetComponent<Image>()->Enabled());
  EXPECT_TRUE(marks[1]->GetComponent<Image>()->Enabled());
  // The order counts too: the toggle going off reports before the one going on.
  EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}}));
  // The one that is on stays on when tapped again: a group keeps one tab chosen.
  Tap({400.f, 50.f});
  EXPECT_TRUE(toggles[1]->IsOn());
}

TEST_F(WidgetsTest, DataBindsEventsToWidgetProperties) {
  // Each binding names a child, a component and a method but no value; the value is whatever
  // Invoke passes.
  engine.PutData("templates/Counter.json", R"({"name": "Counter",
    "components": [{"type": "RectTransform"}, {"type": "Canvas"},
      {"type": "Feed", "settings": {
        "onText": [{"target": "Label", "component": "Text", "method": "SetText"}],
        "onShown": [{"target": "Badge", "component": "RectTransform", "method": "SetActive"}],
        "onLevel": [{"target": "Bar", "component": "Image", "method": "SetFillAmount"}]}}],
    "children": [
      {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text",
        "settings": {"text": "0", "fontSize": 30, "alignment": "MiddleCenter"}}]},
      {"name": "Badge", "components": [{"type": "RectTransform"}, {"type": "Image",
        "settings": {"sprite": "circle", "color": [1, 0, 0, 1]}}]},
      {"name": "Bar", "components": [{"type": "RectTransform"}, {"type": "Image",
        "settings": {"sprite": "pill", "fillMethod": "Horizontal", "fillAmount": 1}}]}]})");
  GameObject* counter = Instantiate(Template::Load("Counter"));
  ASSERT_NE(counter, nullptr);
  auto* feed = counter->GetComponent<Feed>();
  feed->onText.Invoke("12,480");
  feed->onShown.Invoke(false);
  // The bar starts at a fill of 1, so 0.25 can only have come through the event.
  feed->onLevel.Invoke(0.25f);
  EXPECT_EQ(counter->GetTransform().Find("Label")->GetGameObject().GetComponent<Text>()->GetText(), "12,480");
  EXPECT_FALSE(counter->GetTransform().Find("Badge")->GetGameObject().ActiveSelf());
  EXPECT_FLOAT_EQ(counter->GetTransform().Find("Bar")->GetGameObject().GetComponent<Image>()->fillAmount,
                  0.25f);
}

TEST_F(WidgetsTest, AFlungListCoastsAndAnOverpulledOneSpringsBack) {
  GameObject* view = MakeRect("View", canvas, {0.f, 0.f}, {540.f, 400.f});
  view->AddComponent<Image>();
  auto* scroll = view->AddComponent<ScrollRect>();
  scroll->horizontal = false;
  // Content of 2000 in a view of 400 leaves 1600 to scroll: y runs from -1600 at one end to 0 at
  // the other, where the normalized position is 0.
  GameObject* content = MakeRect("Content", view, {0.f, -1600.f}, {540.f, 2000.f});
  scroll->content.Set(content);
  // Held as a reference, so each later read of position.y gives the current place.
  auto& position = content->GetComponent<RectTransform>()->anchoredPosition;
  Frames(1);

  // A quick upward fling: the content keeps going after the release, slower and slower.
  engine.Input().PointerDown(0, {270.f, 50.f});
  Frames(1);
  // Four moves of 40, one per frame, take the finger from 50 to 210 and give the list a speed to
  // coast with.
  for (int i = 1; i <= 4; ++i) {
    engine.Input().PointerMove(0, {270.f, 50.f + 40.f * static_cast<float>(i)});
    Frames(1);
  }
  engine.Input().PointerUp(0, {270.f, 210.f});
  Frames(1);
  const float released = position.y;
  Frames(10);
  const float later = position.y;
  EXPECT_GT(later, released);
  Frames(10);
  // Both spans are ten frames long, so the shorter second distance means the list is slowing down.
  EXPECT_LT(position.y - later, later - released);
  Frames(300);
  EXPECT_FLOAT_EQ(scroll->velocity.y, 0.f);

  // At its end, pulled further up: it gives less than the finger moved, then springs back.
  scroll->SetVerticalNormalizedPosition(0.f);
  Frames(1);
  EXPECT_NEAR(position.y, 0.f, 1e-3f);
  engine.Input().PointerDown(0, {270.f, 100.f});
  // The finger moves 200 past the end, so a resisted pull must land strictly between 0 and 200.
  engine.Input().PointerMove(0, {270.f, 300.f});
  Frames(1);
  EXPECT_GT(position.y, 0.f);
  EXPECT_LT(position.y, 200.f);
  engine.Input().PointerUp(0, {270.f, 300.f});
  Frames(1);
  Frames(120);
  EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.f, 1e-3f);
}

}  // namespace
}  // namespace tc::platform::testing
