#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/BindableEvent.h"
#include "platform/engine/Component.h"
#include "gameplay/level/LevelViews.h"
#include "platform/engine/Template.h"
#include "platform/present/ObjectRef.h"
#include "platform/services/Translation.h"
#include "ui/Window.h"
#include "runtime/Format.h"

namespace tc {

using platform::SystemLanguage;

// The current language changed or its texts were refreshed.
struct EvLocaleChanged {};

// Texts of the publishing service's text store, by key.
class LocalizationWrapper {
 public:
  static constexpr const char* kDefaultLocale = "en_US";

  // The service's text for the key with every "/" as "_"; defaultValue when it has none.
  static std::string GetLocalization(std::string_view key, std::string_view defaultValue);
  // The service inserts the text arguments.
  static std::string GetLocalization(std::string_view key, std::string_view defaultValue,
                                     const std::vector<std::string>& args);
  // One text argument for the service: InsertArgs of "{0}" with the values. The text that comes
  // back is a composite format of its own; a broken placeholder is kept and logged once per key.
  static std::string GetLocalization(std::string_view key, std::string_view defaultValue,
                                     std::span<const FormatArg> args);

  // "es" -> "es_ES", ... exact codes only; anything else "en_US".
  static std::string GetAppLocale(std::optional<std::string_view> code);
  // The device language's app locale.
  static std::string GetAppLocale();
  // The app locale of the player's language, as the translation service holds it: the texts
  // to ask for at start-up, so that a language chosen in the game outlives a restart.
  static std::string GetPlayerAppLocale();
  static std::string AppLocaleOf(SystemLanguage language);

  // The look-up behind the timers' unit texts.
  static void InstallTimerTexts();
  // Forgets which keys were logged (tests).
  static void ResetLoggedKeys();
};

// One selectable language.
struct LocaleDesc {
  SystemLanguage locale = SystemLanguage::English;
  std::string isoCode;
  std::string textId;

  void Serialize(platform::Archive& a);
  bool operator==(const LocaleDesc&) const = default;
};
std::string ToString(const LocaleDesc& desc);

// The selectable languages in display order; data/config/localization_settings.json.
class LocalizationSettings {
 public:
  static constexpr const char* kPath = "config/localization_settings.json";

  std::vector<LocaleDesc> localesDescs;

  // Reads the settings; throws naming the file and the field when the list is empty or an
  // entry is malformed.
  static LocalizationSettings Parse(std::string_view text, std::string_view file);
  // The settings of the current engine's data (loaded once per data folder).
  static const LocalizationSettings& Current();

  // The entry of the translation service's code; the first entry when none matches.
  const LocaleDesc& GetPlayerLocale() const;
  void SavePlayerLocale(SystemLanguage value) const;
};

// A text of the player's language, written through the text template of its object (which also
// raises the template's text event).
class LocalizedTextBase : public TextTemplate {
 public:
  void SetText(const std::string& text) { SetTextValue(text); }
  virtual void Localize() = 0;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnLocaleChanged(const EvLocaleChanged&) { Localize(); }
};

// A keyed text of the service. Settings: "key", "args" (numbers and texts), "dictionary".
class LocalizedText : public LocalizedTextBase {
 public:
  static constexpr const char* kMissing = "NOT TRANSLATION";

  std::string key;
  std::vector<FormatArg> args;
  TextDictionary dictionary;

  void UpdateKey(const std::string& value);
  void UpdateArgs(const std::vector<FormatArg>& values);
  // One text value, for a text event.
  void UpdateText(const std::string& value) { UpdateArgs({FormatArg(value)}); }
  void Localize() override;
  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

struct EmbeddedTextDesc {
  SystemLanguage language = SystemLanguage::English;
  std::string translation;
  void Serialize(platform::Archive& a);
};

// Translations kept on the component itself.
class LocalizedTextEmbedded : public LocalizedTextBase {
 public:
  std::vector<EmbeddedTextDesc> translations;
  void Localize() override;
  void Serialize(platform::Archive& a) override;
};

// A number capped to a digit count: 100 with two digits shows "99+". Settings: "maxDigits"
// (0: no cap, at most 9).
class LimitedNumberProvider : public TextTemplate {
 public:
  void SetText(const std::string& text) { SetTextValue(text); }
  int32_t maxDigits = 0;
  int32_t maxValue = 0;

  static std::string Text(int32_t value, int32_t maxDigits);
  void UpdateValue(int32_t value);
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
};


// One language of the language window.
class LocaleButton : public platform::Component {
 public:
  platform::BindableEvent<std::string> localeName;
  LocaleDesc desc;

  void Init(const LocaleDesc& d, Window* window);
  void SetLocale();
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  Window* window_ = nullptr;
};

// Shows the current language's name.
class CurrentLocaleButton : public platform::Component {
 public:
  platform::BindableEvent<std::string> localeName;
  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Raise();
  void OnLocaleChanged(const EvLocaleChanged&) { Raise(); }
};

// The language window: one button per selectable language, in the settings' order.
// Settings: "buttonsContainer" (an object of the window), "buttonTemplate".
class SelectLocaleWindow : public Window {
 public:
  platform::ObjectRef buttonsContainer;
  platform::TemplateRef buttonTemplate;

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
};

}  // namespace tc
