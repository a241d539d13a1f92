/*
 * Checks how a language becomes a locale, how arguments are put into texts, and how text
 * components follow the player's choice. A choice sets the translation service's code and
 * broadcasts EvLocaleChanged, at once and again when that service reports success; texts of the
 * publishing service come later, after its own delay. The first tests call the functions directly,
 * while the fixture runs components over the local service and a recording translation service.
 * The service singletons, the event manager, the device language and the timer text lookup are
 * shared by the whole process, so whatever a test installs has to be taken out again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/Renderers.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/services/Translation.h"
#include "runtime/TimerUtils.h"
#include "services/Localization.h"
#include "ui/FormattedText.h"

namespace tc {
namespace {

using platform::GameObject;
using platform::Nimbrel;
using platform::SystemLanguage;

// The code lookup is exact and case-sensitive: "PT" misses the entry for "pt" and, like an unknown
// or absent code, ends at en_US.
TEST(LocalizationWrapperTest, AppLocales) {
  const std::pair<std::optional<std::string>, std::string> codes[] = {
      {"pt", "pt_PT"}, {"en", "en_US"}, {"xx", "en_US"}, {"PT", "en_US"},
      {std::nullopt, "en_US"}, {"ja", "ja_JP"}, {"fr", "fr_FR"}};
  for (const auto& [code, locale] : codes) {
    // The optional is rebuilt around a view into the table's string, which outlives the call.
    EXPECT_EQ(LocalizationWrapper::GetAppLocale(code ? std::optional<std::string_view>(*code)
                                                     : std::nullopt),
              locale)
        << code.value_or("(none)");
  }
  // This mapping goes by language and is wider than the one by code: Hungarian gives hu_HU here,
  // while the code "hu" ends at en_US in the test below.
  const std::pair<SystemLanguage, std::string> languages[] = {
      {SystemLanguage::Hungarian, "hu_HU"},
      {SystemLanguage::ChineseTraditional, "zh_Hant"},
      {SystemLanguage::Unknown, "en_US"},
      {SystemLanguage::Afrikaans, "af_ZA"},
      {SystemLanguage::Vietnamese, "vi_VN"}};
  for (const auto& [language, locale] : languages) {
    EXPECT_EQ(LocalizationWrapper::AppLocaleOf(language), locale)
        << platform::SystemLanguageName(language);
  }
  // The encoding after the dot is ignored, and the plain "C" locale names no language.
  EXPECT_EQ(platform::DeviceLanguage::FromLocaleName("fr_FR.UTF-8"), SystemLanguage::French);
  EXPECT_EQ(platform::DeviceLanguage::FromLocaleName("C"), SystemLanguage::Unknown);
}

// The texts asked for at start-up are the player's chosen language's; until the player chooses,
// the translation service's stand-in speaks the device's language, as the real one does.
TEST(LocalizationWrapperTest, TheTextsAskedForAtStartFollowTheChoiceElseTheDevice) {
  struct Case {
    const char* chosen;  // "" when the player chose none
    SystemLanguage device;
    const char* code;
    const char* appLocale;
  };
  const Case cases[] = {
      {"", SystemLanguage::French, "fr", "fr_FR"},
      {"", SystemLanguage::Hungarian, "hu", "en_US"},  // no texts of its own
      {"", SystemLanguage::Unknown, "en", "en_US"},    // the stand-in's default code
      {"de", SystemLanguage::French, "de", "de_DE"},   // the choice outlives the device
  };
  platform::LocalTranslationService translation;
  platform::ITranslationService* previous = platform::ITranslationService::SetCurrent(&translation);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " " + std::string(platform::SystemLanguageName(c.device)));
    // Each case gets empty preferences before anything is chosen, otherwise a choice saved by one
    // row would decide the next.
    platform::ScopedMemoryPreferences prefs;
    platform::DeviceLanguage::SetOverride(c.device);
    // An empty string skips the call, so "none chosen" means that nothing was saved, not that an
    // empty code was.
    if (*c.chosen) translation.SetCurrentLanguage(c.chosen);
    EXPECT_EQ(translation.CurrentLanguageCode(), c.code);
    EXPECT_EQ(LocalizationWrapper::GetPlayerAppLocale(), c.appLocale);
  }
  // The override would otherwise reach later tests in the same process.
  platform::DeviceLanguage::SetOverride(std::nullopt);
  platform::ITranslationService::SetCurrent(previous);
}

// A named placeholder is replaced wherever it occurs. Numbered ones take the argument at their
// index, with an optional format after the colon.
TEST(LocalizationWrapperTest, InsertArgs) {
  EXPECT_EQ(InsertArgs("Hello %{name}, %{name}!", TextDictionary{{"name", "Ann"}}),
            "Hello Ann, Ann!");
  struct Case {
    const char* text;
    std::vector<FormatArg> args;
    const char* expected;
    bool malformed;
  };
  // Without arguments the text comes back untouched and counts as well formed, even with
  // placeholders in it. An index past the arguments or an unclosed brace stays in the text and is
  // reported, and D3 pads 7 to 007.
  const Case cases[] = {
      {"{0} and {1}", {3, 5}, "3 and 5", false},
      {"{0} and {1}", {}, "{0} and {1}", false},
      {"{5} here", {1, 2}, "{5} here", true},
      {"{0 unclosed", {1}, "{0 unclosed", true},
      {"{0:D3}", {7}, "007", false},
  };
  for (const Case& c : cases) {
    std::string problem;
    EXPECT_EQ(InsertArgs(c.text, c.args, &problem), c.expected) << c.text;
    EXPECT_EQ(!problem.empty(), c.malformed) << c.text;
  }
}

// The second argument is the number of digits allowed. Two digits show up to 99, so 100 becomes
// "99+", and zero digits mean no limit.
TEST(LocalizationWrapperTest, LimitedNumbers) {
  EXPECT_EQ(LimitedNumberProvider::Text(99, 2), "99");
  EXPECT_EQ(LimitedNumberProvider::Text(100, 2), "99+");
  EXPECT_EQ(LimitedNumberProvider::Text(123456, 0), "123456");
  EXPECT_EQ(LimitedNumberProvider::Text(2000000000, 9), "999999999+");
}

TEST(LocalizationWrapperTest, SettingsRefuseAnEmptyListAndTooManyDigits) {
  EXPECT_THROW(LocalizationSettings::Parse(R"({"localesDescs": []})", "settings.json"),
               std::exception);
  // The second parse is there to read the message, which must name both the file and the field.
  // Alone it would pass if nothing were thrown, hence the check before it.
  try {
    LocalizationSettings::Parse(R"({"localesDescs": []})", "settings.json");
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("settings.json"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("localesDescs"), std::string::npos);
  }
  EXPECT_THROW(LocalizationSettings::Parse(R"({"localesDescs": [{"locale": "Klingon"}]})", "s"),
               std::exception);
  platform::Engine engine;
  GameObject* object = GameObject::Create("n");
  auto* n = object->AddComponent<LimitedNumberProvider>();
  // Nine digits give a limit of 999,999,999, which fits 32 bits; ten would give 9,999,999,999,
  // which does not.
  const platform::Json bad = {{"maxDigits", 10}};
  platform::ReadSite site{"templates/x.json"};
  platform::Archive a(bad, site);
  EXPECT_THROW(n->Serialize(a), std::exception);
}

// The service's stand-in over the shipped data, with a recording translation service.
class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventManager::CleanUp();
    Nimbrel::Instance().Reset();
    platform::Time::Reset();
    // A bad text is logged once per key for the whole process, so a key used by an earlier test
    // would stay silent here.
    LocalizationWrapper::ResetLoggedKeys();
    ASSERT_TRUE(service.Open(platform::NimbrelStore::kMemory, TC_DATA_DIR, nullptr));
    previous_ = Nimbrel::SetNative(&service);
    previousTranslation_ = platform::ITranslationService::SetCurrent(&translation);
    translation.code = "en";
    EventManager::Subscribe<EvLocaleChanged>(this, &changes,
                                             [this](const EvLocaleChanged&) { ++changes; });
  }
  // The singletons point at members of this fixture, so the earlier services must be back before
  // the members are destroyed.
  void TearDown() override {
    platform::ITranslationService::SetCurrent(previousTranslation_);
    Nimbrel::SetNative(previous_);
    Nimbrel::Instance().Reset();
    EventManager::CleanUp();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(0.05f);
  }
  // The key is set before the first frame, which is when the component first reads its text, so
  // callers run a frame before looking at the label.
  LocalizedText* MakeText(const std::string& key) {
    GameObject* object = GameObject::Create("text");
    object->AddComponent<platform::Text>();
    auto* text = object->AddComponent<LocalizedText>();
    text->key = key;
    return text;
  }
  static std::string Shown(LocalizedText* t) { return t->GetComponent<platform::Text>()->GetText(); }

  platform::Engine engine{TC_DATA_DIR};
  platform::NimbrelLocalService service;
  platform::RecordingTranslationService translation;
  int changes = 0;
  platform::LogCapture log;

 private:
  platform::INimbrelNative* previous_ = nullptr;
  platform::ITranslationService* previousTranslation_ = nullptr;
};

TEST_F(LocalizationTest, KeysWithSlashesAndArgumentsFromTheServicesTexts) {
  // The texts can be read on the very next line, with no frame in between.
  Nimbrel::Instance().RequestLocalization("fr_FR", true);
  // Slashes in a key stand for underscores: this key and the underscore form used below belong to
  // the same family of texts.
  EXPECT_EQ(LocalizationWrapper::GetLocalization("ui/window/SelectLocale/title", "x"), "Langue");
  const FormatArg name[] = {FormatArg("Deutsch")};
  EXPECT_EQ(LocalizationWrapper::GetLocalization("ui_window_SelectLocale_current", "x", name),
            "Actuelle : Deutsch");
  EXPECT_EQ(LocalizationWrapper::GetLocalization("no_such_key", "fallback"), "fallback");
  // A locale without texts falls back to the default one.
  Nimbrel::Instance().RequestLocalization("pt_PT", true);
  EXPECT_EQ(service.TextsLocale(), "en_US");
  // Timers read their units from the service.
  LocalizationWrapper::InstallTimerTexts();
  Nimbrel::Instance().RequestLocalization("de_DE", true);
  // 90,000,000 ms are 25 hours, so one day and one hour, with the German unit for days.
  EXPECT_EQ(TimerUtils::CreateTimeString(90000000), "1T 01h ");
  TimerUtils::SetTextLookup(nullptr);
}

TEST_F(LocalizationTest, KeyedFormatsAndMapLabelsShowThePlayersLanguage) {
  LocalizationWrapper::InstallTimerTexts();
  Nimbrel::Instance().RequestLocalization("de_DE", true);
  GameObject* object = GameObject::Create("progress");
  auto* label = object->AddComponent<platform::Text>();
  auto* progress = object->AddComponent<FormattedText>();
  progress->format = "Loading {0:P0}";
  // The service's text replaces the format and keeps its specifiers; without a text of that key
  // the format stays.
  for (const auto& [key, shown] : std::vector<std::pair<std::string, std::string>>{
           {"ui_loading_progress", "Wird geladen\u2026 50%"}, {"no_such_key", "Loading 50%"},
           {"", "Loading 50%"}}) {
    // The key changes between updates of the same component, so the text must be looked up on each
    // update and not remembered from the first.
    progress->key = key;
    progress->UpdateValue(0.5f);
    EXPECT_EQ(label->GetText(), shown) << key;
  }
  TimerUtils::SetTextLookup(nullptr);
  // A label in the world has no canvas text: the key goes into its text mesh.
  GameObject* room = GameObject::Create("room");
  auto* mesh = room->AddComponent<platform::TextMesh>();
  room->AddComponent<LocalizedText>()->key = "ui_map_room_cellar";
  Frames(1);
  EXPECT_EQ(mesh->Text(), "Keller");
}

TEST_F(LocalizationTest, ABrokenPlaceholderKeepsTheTextAndLogsOncePerKey) {
  // The first text ends in an open brace, the second asks for an eighth argument when one is
  // given, and the third is in order.
  service.SetTexts("en_US", {{"broken", "Win {0} of {"}, {"far", "{0} of {7}"}, {"fine", "{0}!"}});
  const FormatArg one[] = {FormatArg(3)};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(LocalizationWrapper::GetLocalization("broken", "x", one), "Win 3 of {");
    EXPECT_EQ(LocalizationWrapper::GetLocalization("far", "x", one), "3 of {7}");
    EXPECT_EQ(LocalizationWrapper::GetLocalization("fine", "x", one), "3!");
  }
  // Two bad keys read twice give two warnings and not four. The placeholders that can be filled
  // still are.
  EXPECT_EQ(log.Count(platform::LogLevel::Warning), 2);
  EXPECT_TRUE(log.Contains("in the text of broken"));
  EXPECT_TRUE(log.Contains("in the text of far"));
}

TEST_F(LocalizationTest, ChoosingALanguageBroadcastsAtOnceAndAfterASuccessfulUpdate) {
  LocalizationSettings settings = LocalizationSettings::Current();
  settings.SavePlayerLocale(SystemLanguage::French);
  EXPECT_EQ(translation.code, "fr");
  EXPECT_EQ(changes, 1);
  // The first broadcast lets texts already at hand switch immediately, and the second follows the
  // new ones the update brought. A failed update brings none, so it stays at one.
  translation.Answer(true);
  EXPECT_EQ(changes, 2);
  settings.SavePlayerLocale(SystemLanguage::German);
  EXPECT_EQ(changes, 3);
  translation.Answer(false);
  EXPECT_EQ(changes, 3);
  // The choice itself outlives the failed update.
  EXPECT_EQ(settings.GetPlayerLocale().textId, "ui_language_german");
  // A language outside the list is logged and changes nothing.
  settings.SavePlayerLocale(SystemLanguage::Thai);
  EXPECT_TRUE(log.Contains("Unknown locale Thai"));
  EXPECT_EQ(changes, 3);
  // A code the list does not know gives its first entry.
  translation.code = "xx";
  EXPECT_EQ(settings.GetPlayerLocale(), settings.localesDescs.front());
}

TEST_F(LocalizationTest, EnabledTextsReadAgainWhenTheServicesTextsArrive) {
  LocalizedText* title = MakeText("ui/window/SelectLocale/title");
  LocalizedText* missing = MakeText("no_such_key");
  LocalizedText* disabled = MakeText("ui_window_SelectLocale_title");
  Frames(1);
  // Before any locale is asked for, the service serves its default one.
  EXPECT_EQ(Shown(title), "Language");
  EXPECT_EQ(Shown(missing), "NOT TRANSLATION");
  // An inactive text must ignore the change and keep what it showed last.
  disabled->GetGameObject().SetActive(false);

  GameObject* button = GameObject::Create("button");
  auto* locale = button->AddComponent<LocaleButton>();
  // The second entry of the shipped list is French, as the code checked below shows.
  locale->Init(LocalizationSettings::Current().localesDescs.at(1), nullptr);
  Frames(1);
  locale->SetLocale();
  EXPECT_EQ(translation.code, "fr");
  // The texts come with the service's answer, after its delay.
  Frames(1);
  EXPECT_EQ(Shown(title), "Language");
  // One frame of 0.05 s is too early for the answer; four in all, 0.2 s, are enough.
  Frames(3);
  EXPECT_EQ(Shown(title), "Langue");
  EXPECT_EQ(Shown(disabled), "Language");
  EXPECT_EQ(Shown(missing), "NOT TRANSLATION");
  // A new key is read immediately, without waiting for a frame or an event.
  title->UpdateKey("ui_language_german");
  EXPECT_EQ(Shown(title), "Deutsch");
}

TEST_F(LocalizationTest, EmbeddedTranslationsAndTheCurrentLanguageFollowTheChoice) {
  GameObject* object = GameObject::Create("embedded");
  object->AddComponent<platform::Text>()->SetText("before");
  auto* embedded = object->AddComponent<LocalizedTextEmbedded>();
  // These texts live in the component itself and need no service, so they switch with the first
  // broadcast, before any answer.
  embedded->translations = {{SystemLanguage::English, "Hello"}, {SystemLanguage::French, "Bonjour"}};
  auto* current = GameObject::Create("current")->AddComponent<CurrentLocaleButton>();
  std::vector<std::string> names;
  // The listener has to be there before the first frame, because the starting language is
  // announced in it. What it receives are text ids, not readable names.
  current->localeName.AddListener([&](const std::string& n) { names.push_back(n); });
  Frames(1);
  EXPECT_EQ(object->GetComponent<platform::Text>()->GetText(), "Hello");
  const LocalizationSettings& settings = LocalizationSettings::Current();
  settings.SavePlayerLocale(SystemLanguage::French);
  EXPECT_EQ(object->GetComponent<platform::Text>()->GetText(), "Bonjour");
  settings.SavePlayerLocale(SystemLanguage::German);
  // No German text: the French one stays, and the gap is logged.
  EXPECT_EQ(object->GetComponent<platform::Text>()->GetText(), "Bonjour");
  EXPECT_TRUE(log.Contains("Translation not found for embbeded text for the following locale"));
  // The button announces German although the embedded text has no German entry; the two follow the
  // choice independently.
  EXPECT_EQ(names, (std::vector<std::string>{"ui_language_english", "ui_language_french",
                                             "ui_language_german"}));
}

}  // namespace
}  // namespace tc
