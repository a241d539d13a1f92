#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/FramePixels.h"
#include "app/PresentedShellWorld.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/story/Dialog.h"
#include "platform/engine/Preferences.h"
#include "platform/present/Canvas.h"
#include "platform/present/Renderers.h"
#include "platform/present/TapDriver.h"
#include "platform/present/Widgets.h"
#include "platform/services/Translation.h"
#include "services/Localization.h"
#include "ui/CommonWindows.h"
#include "ui/windows/UserActions.h"

namespace tc {
namespace {

using platform::GameObject;

nlohmann::json Texts(const std::string& locale) {
  std::ifstream in(std::string(TC_DATA_DIR) + "/texts/" + locale + ".json");
  return nlohmann::json::parse(in);
}

// The English texts a player of another language must no longer see: each text of en_US that
// the locale writes otherwise, as a pattern its values fill ("Level {0}" is "Level .+").
class EnglishLeft {
 public:
  explicit EnglishLeft(const std::string& locale) {
    const nlohmann::json english = Texts("en_US");
    const nlohmann::json other = Texts(locale);
    for (const auto& [key, value] : english.items()) {
      const std::string en = value.get<std::string>();
      if (!other.contains(key) || other[key].get<std::string>() == en) continue;
      // Only the words count: "{0}" or "+{0}" would match any text.
      if (!std::regex_search(std::regex_replace(en, kPlaceholder, ""), std::regex("[A-Za-z]{2}"))) {
        continue;
      }
      patterns_.push_back({key, std::regex(Pattern(en)), std::regex(Pattern(other[key].get<std::string>()))});
    }
  }
  // The key whose English a shown text still is; empty when none.
  std::string KeyOf(const std::string& shown) const {
    for (const auto& p : patterns_) {
      if (std::regex_match(shown, p.english) && !std::regex_match(shown, p.translated)) return p.key;
    }
    return {};
  }

 private:
  static inline const std::regex kPlaceholder{R"(\{\d+(:[^}]*)?\}|%\{[^}]*\})"};
  static std::string Pattern(const std::string& text) {
    std::string out;
    size_t from = 0;
    for (std::sregex_iterator m(text.begin(), text.end(), kPlaceholder), end; m != end; ++m) {
      out += std::regex_replace(text.substr(from, m->position() - from), std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                R"(\$&)");
      out += ".+";
      from = m->position() + m->length();
    }
    out += std::regex_replace(text.substr(from), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    return out;
  }
  struct Entry {
    std::string key;
    std::regex english;
    std::regex translated;
  };
  std::vector<Entry> patterns_;
};

// A player who changes the game's language in Settings, with a finger on the screen: the main
// menu's Play, the map's Settings button, the language row and a language's button.
class LanguageFlowTest : public testing::PresentedShellWorld {
 protected:
  void SetUp() override {
    PresentedShellWorld::SetUp();
    // The shipped configuration: a new player starts on the map.
    builtIn.emplace(GameConfigController::LoadBuiltIn());
    // The device speaks English whatever the machine's locale says.
    platform::DeviceLanguage::SetOverride(platform::SystemLanguage::English);
  }
  void TearDown() override {
    PresentedShellWorld::TearDown();
    builtIn.reset();
    platform::DeviceLanguage::SetOverride(std::nullopt);
  }

  // A start of the game to its main menu, drawn; the preferences stay from the last one.
  void StartGame() {
    Boot(true);
    if (HasFatalFailure()) return;
    Present();
    hand.emplace(*engine);
    for (int i = 0; i < 900 && timeline.Count("milestone main_menu_opened") == 0; ++i) Step();
    ASSERT_EQ(timeline.Count("milestone main_menu_opened"), 1) << timeline.Dump();
    Step(10);
  }
  // Frames of the game; a story dialog on the way is read and tapped on.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      engine->Frame(1.f / 60.f);
      if (auto* dialog = platform::FindObjectOfType<DialogView>()) {
        if (platform::Transform* shade = dialog->GetTransform().Find("Shade")) {
          if (platform::FindTapPoint(&shade->GetGameObject())) hand->Tap(&shade->GetGameObject());
        }
      }
    }
  }
  // Taps the object as soon as a finger can reach it.
  void TapWhenReachable(const std::function<GameObject*()>& find, const std::string& what) {
    platform::TapPoint point;
    for (int i = 0; i < 900; ++i) {
      point = platform::FindTapPoint(find());
      if (point) break;
      Step();
    }
    ASSERT_TRUE(point) << what << ": " << point.Reason() << "\n" << timeline.Dump();
    ASSERT_TRUE(hand->Tap(find())) << what;
    Step(2);
  }
  void TapOpener(WindowID id) {
    TapWhenReachable(
        [id]() -> GameObject* {
          for (UserActions* a : platform::FindObjectsOfType<UserActions>()) {
            if (a->windowId == id && a->GetGameObject().ActiveInHierarchy()) return &a->GetGameObject();
          }
          return nullptr;
        },
        "the opener of " + ToString(id));
  }
  void PlayToMap() {
    TapWhenReachable([] { return GameObject::Find("MainMenu/Play"); }, "Play");
    for (int i = 0; i < 2400 && !MapIsUp(); ++i) Step();
    ASSERT_TRUE(MapIsUp()) << timeline.Dump();
  }
  void ChooseLanguage(platform::SystemLanguage language) {
    TapWhenReachable(
        [] {
          auto* settings = platform::FindObjectOfType<SettingsWindow>();
          platform::Transform* row = settings ? settings->GetTransform().Find("Panel/Language") : nullptr;
          return row ? &row->GetGameObject() : nullptr;
        },
        "the language row of Settings");
    TapWhenReachable(
        [language]() -> GameObject* {
          for (LocaleButton* b : platform::FindObjectsOfType<LocaleButton>()) {
            if (b->desc.locale == language) return &b->GetGameObject();
          }
          return nullptr;
        },
        "the button of " + std::string(platform::SystemLanguageName(language)));
    // The service's texts come after its delay, the translation service's answer after its own.
    Step(60);
  }
  static std::string SettingsText(const std::string& path) {
    auto* settings = platform::FindObjectOfType<SettingsWindow>();
    platform::Transform* t = settings ? settings->GetTransform().Find(path) : nullptr;
    auto* text = t ? t->GetGameObject().GetComponent<platform::Text>() : nullptr;
    return text ? text->GetText() : "<none>";
  }
  // Every shown text that is still the English of a key the locale translates.
  static std::vector<std::string> EnglishOnScreen(const EnglishLeft& english) {
    std::vector<std::string> found;
    const auto check = [&](const platform::Component& shown, const std::string& text) {
      if (const std::string key = english.KeyOf(text); !key.empty()) {
        found.push_back(platform::PathOf(shown.GetGameObject()) + ": \"" + text + "\" (" + key + ")");
      }
    };
    for (platform::Text* text : platform::FindObjectsOfType<platform::Text>()) {
      if (text->IsActiveAndEnabled() && !text->GetText().empty()) check(*text, text->GetText());
    }
    // The map's labels and the pins' numbers.
    for (platform::TextMesh* mesh : platform::FindObjectsOfType<platform::TextMesh>()) {
      if (mesh->IsActiveAndEnabled() && !mesh->Text().empty()) check(*mesh, mesh->Text());
    }
    return found;
  }

  std::optional<ScopedGameConfig> builtIn;
  std::optional<platform::TapDriver> hand;
};

TEST_F(LanguageFlowTest, ALanguageChosenInSettingsChangesTheOpenWindowsAndOutlivesARestart) {
  StartGame();
  if (HasFatalFailure()) return;
  PlayToMap();
  if (HasFatalFailure()) return;
  TapOpener(WindowID::Settings);
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingsText("Panel/Header/Title"), "Settings");
  EXPECT_EQ(SettingsText("Panel/Language/Current"), "English");

  ChooseLanguage(platform::SystemLanguage::French);
  if (HasFatalFailure()) return;
  EXPECT_EQ(platform::FindObjectOfType<SelectLocaleWindow>(), nullptr) << "the choice closes the list";
  // Settings and the map under it speak French, all at once.
  EXPECT_EQ(SettingsText("Panel/Header/Title"), "Réglages");
  EXPECT_EQ(SettingsText("Panel/Language/Label"), "Langue");
  EXPECT_EQ(SettingsText("Panel/Language/Current"), "Français");
  EXPECT_EQ(SettingsText("Panel/Music/Label"), "Musique");
  const EnglishLeft english("fr_FR");
  EXPECT_EQ(EnglishOnScreen(english), std::vector<std::string>{});
  testing::DrawFrame(*presenter, null, "language-settings-fr");
  EXPECT_EQ(prefs->GetString(platform::LocalTranslationService::kPreferenceKey, ""), "fr");

  // A new start of the game keeps the player's French, from the loading view on.
  presenter.reset();
  StartGame();
  if (HasFatalFailure()) return;
  EXPECT_EQ(EnglishOnScreen(english), std::vector<std::string>{});
  auto* play = GameObject::Find("MainMenu/Play/Label");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->GetComponent<platform::Text>()->GetText(), "Jouer");
  PlayToMap();
  if (HasFatalFailure()) return;
  TapOpener(WindowID::Settings);
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingsText("Panel/Language/Current"), "Français");

  // And on to German.
  ChooseLanguage(platform::SystemLanguage::German);
  if (HasFatalFailure()) return;
  EXPECT_EQ(SettingsText("Panel/Header/Title"), "Einstellungen");
  EXPECT_EQ(SettingsText("Panel/Language/Current"), "Deutsch");
  EXPECT_EQ(EnglishOnScreen(EnglishLeft("de_DE")), std::vector<std::string>{});
  testing::DrawFrame(*presenter, null, "language-settings-de");
}

}  // namespace
}  // namespace tc
