/*
 * Feeds taps, text and key presses through the engine's input to a form built from a template,
 * then checks field text, placeholder, focus and submissions. Each typing or key helper runs a
 * frame after sending its input, so the fields have handled it before a test looks. Focus links
 * the tests: a field has to be tapped before text or keys reach it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PresentWorld.h"
#include "platform/engine/Template.h"
#include "platform/present/Widgets.h"

namespace tc::platform::testing {
namespace {

// Two entry fields side by side on the upper half, a button on the lower half, read from data
// the way the game's panels are.
constexpr const char* kForm = R"({"name": "Form",
  "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "GraphicRaycaster"}],
  "children": [
    {"name": "Name", "components": [
      {"type": "RectTransform", "settings": {"anchorMin": [0, 0.5], "anchorMax": [0.5, 1],
        "sizeDelta": [0, 0]}},
      {"type": "Image"},
      {"type": "InputField", "settings": {"textComponent": "Text", "placeholder": "Hint",
        "characterLimit": 4}}
    ], "children": [
      {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
      {"name": "Hint", "components": [{"type": "RectTransform"},
        {"type": "Text", "settings": {"text": "Name"}}]}
    ]},
    {"name": "Note", "components": [
      {"type": "RectTransform", "settings": {"anchorMin": [0.5, 0.5], "anchorMax": [1, 1],
        "sizeDelta": [0, 0]}},
      {"type": "Image"},
      {"type": "InputField", "settings": {"text": "hello"}}
    ]},
    {"name": "Ok", "components": [
      {"type": "RectTransform", "settings": {"anchorMin": [0, 0], "anchorMax": [1, 0.5],
        "sizeDelta": [0, 0]}},
      {"type": "Image"},
      {"type": "Button"}
    ]}
  ]})";

// Centres of the three anchored areas on the 540 by 960 screen, with y growing upwards. Name spans
// x 0 to 0.5 and y 0.5 to 1, so its centre is 0.25 * 540 = 135 and 0.75 * 960 = 720.
constexpr Vector2 kName{135.f, 720.f};
constexpr Vector2 kNote{405.f, 720.f};
constexpr Vector2 kOk{270.f, 240.f};

class InputFieldTest : public PresentWorld {
 protected:
  // The template data must be stored before Load asks for it. The closing frame gives the new form
  // one update before a test taps it.
  InputFieldTest() {
    engine.PutData("templates/Form.json", kForm);
    form = Instantiate(Template::Load("Form"));
    name = Field("Name");
    note = Field("Note");
    Frames(1);
  }
  // Gives null when the form, the path or the component is missing, so a test can assert on it.
  // Child below has no such checks and needs a path that exists.
  InputField* Field(const std::string& path) const {
    Transform* t = form ? form->GetTransform().Find(path) : nullptr;
    return t ? t->GetGameObject().GetComponent<InputField>() : nullptr;
  }
  Text* Child(const std::string& path) const {
    return form->GetTransform().Find(path)->GetGameObject().GetComponent<Text>();
  }
  void Type(const std::string& text) {
    engine.Input().TypeText(text);
    Frames(1);
  }
  // Down and up arrive within the same frame, and the press must still be noticed.
  void PressKey(int code) {
    engine.Input().KeyDown(code);
    engine.Input().KeyUp(code);
    Frames(1);
  }

  GameObject* form = nullptr;
  InputField* name = nullptr;
  InputField* note = nullptr;
};

TEST_F(InputFieldTest, TypedTextShowsAndBackspaceRemovesWholeCharacters) {
  ASSERT_NE(name, nullptr);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetText(), "hello") << "its text from data";
  EXPECT_TRUE(Child("Name/Hint")->Enabled()) << "the placeholder while empty";

  Tap(kName);
  Type("ab");
  Type("\n\t");  // one line: control characters are not taken
  EXPECT_EQ(name->GetText(), "ab");
  EXPECT_EQ(Child("Name/Text")->GetText(), "ab");
  EXPECT_FALSE(Child("Name/Hint")->Enabled());

  // Zero lifts the limit of 4 set in the data, rather than cutting every text to nothing.
  name->characterLimit = 0;
  struct Case {
    const char* before;
    const char* after;
  };
  // One backspace has to take all bytes of the last UTF-8 character: the first case shrinks from
  // four bytes to two. The empty case comes last and leaves the field empty for the placeholder
  // check after the loop.
  for (const Case& c : {Case{"ab\xC3\xA9", "ab"},                  // two bytes
                        Case{"a\xE2\x82\xAC", "a"},                // three
                        Case{"x\xF0\x9F\x80\x84", "x"},            // four
                        Case{"\xC3\xA9\xE2\x82\xAC", "\xC3\xA9"},  // only the last one
                        Case{"", ""}}) {
    name->SetText(c.before);
    PressKey(Input::kBackspace);
    EXPECT_EQ(name->GetText(), c.after) << c.before;
    EXPECT_EQ(Child("Name/Text")->GetText(), c.after);
  }
  EXPECT_TRUE(Child("Name/Hint")->Enabled()) << "back once emptied";
}

TEST_F(InputFieldTest, TheCharacterLimitCountsCharactersNotBytes) {
  Tap(kName);
  // Three characters in six bytes, so a limit of 4 counted in bytes would cut them. The literal is
  // split because "a" is a hex digit and would otherwise be read as part of the \xAC escape.
  Type(
      "\xC3\xA9\xE2\x82\xAC"
      "a");
  EXPECT_EQ(name->GetText(),
            "\xC3\xA9\xE2\x82\xAC"
            "a");
  // Only "b" fits as the fourth character; the rest is dropped without refusing the whole input.
  Type("bcd");
  EXPECT_EQ(name->GetText(),
            "\xC3\xA9\xE2\x82\xAC"
            "ab")
      << "typing stops at four";
  Type("z");
  EXPECT_EQ(name->GetText(),
            "\xC3\xA9\xE2\x82\xAC"
            "ab");
  name->SetText("abcdef");
  EXPECT_EQ(name->GetText(), "abcd") << "text set in code is cut too";
  EXPECT_EQ(Child("Name/Text")->GetText(), "abcd");
}

TEST_F(InputFieldTest, ReturnSubmitsTheTextAndKeepsTheFocus) {
  std::vector<std::string> submitted;
  // The text is stored before SetText clears the field, so the entry is right even if the
  // reference is to the field's own text. Clearing from inside the callback must not cost the
  // field its focus.
  name->onSubmit.AddListener([&](const std::string& text) {
    submitted.push_back(text);
    name->SetText("");
  });
  Tap(kName);
  Type("cp");
  PressKey(Input::kReturn);
  EXPECT_EQ(submitted, (std::vector<std::string>{"cp"}));
  EXPECT_EQ(name->GetText(), "");
  EXPECT_TRUE(name->IsFocused());
  // Typed without another tap, so it arrives only if the focus survived the submit.
  Type("x");
  PressKey(Input::kReturn);
  EXPECT_EQ(submitted, (std::vector<std::string>{"cp", "x"}));

  // Return reaches only the focused field.
  Tap(kOk);
  PressKey(Input::kReturn);
  EXPECT_EQ(submitted.size(), 2u);
}

TEST_F(InputFieldTest, ThePressedFieldTakesTheFocusAndAPressElsewhereTakesItAway) {
  // Text typed without a focused field is dropped, not kept for the next one: the name field is
  // still empty after it has been tapped.
  Type("lost");
  EXPECT_EQ(name->GetText(), "") << "nothing has the focus yet";
  EXPECT_FALSE(engine.Input().TextInputWanted());

  Tap(kName);
  EXPECT_TRUE(name->IsFocused());
  EXPECT_TRUE(engine.Input().TextInputWanted()) << "the window composes text now";
  Tap(kNote);
  EXPECT_FALSE(name->IsFocused());
  EXPECT_TRUE(note->IsFocused());
  Type("!");
  EXPECT_EQ(note->GetText(), "hello!");
  EXPECT_EQ(name->GetText(), "");

  Tap(kOk);
  EXPECT_FALSE(note->IsFocused());
  EXPECT_FALSE(engine.Input().TextInputWanted());
  // Neither the character nor the backspace may reach the note field, which was the last to have
  // the focus.
  Type("?");
  PressKey(Input::kBackspace);
  EXPECT_EQ(note->GetText(), "hello!");

  // A field that goes away while focused gives the focus up.
  Tap(kName);
  name->GetGameObject().SetActive(false);
  // The focus is checked after a frame has run with the field inactive.
  Frames(1);
  EXPECT_FALSE(name->IsFocused());
  EXPECT_FALSE(engine.Input().TextInputWanted());
  name->GetGameObject().SetActive(true);
  Type("x");
  EXPECT_EQ(name->GetText(), "") << "shown again, not focused again";

  // One that is not interactable does not take it.
  name->SetInteractable(false);
  Tap(kName);
  EXPECT_FALSE(name->IsFocused());
}

}  // namespace
}  // namespace tc::platform::testing
