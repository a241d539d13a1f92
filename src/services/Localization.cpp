/*
 * Looks up and shows texts in the player's language. Keyed texts come from the publishing service,
 * while embedded translations and language names follow the locale list read from the data folder.
 * Choosing a language stores its code with the translation service, broadcasts the change so that
 * text components redraw, and then asks the publishing service for that language's texts. Keyed
 * texts redraw once more when those arrive. The locale list and the set of logged keys are
 * function-level statics shared by all callers.
 */
#include "services/Localization.h"

#include <algorithm>
#include <map>
#include <set>

#include "events/EventManager.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/Nimbrel.h"
#include "runtime/TimerUtils.h"

namespace tc {

namespace {

using platform::Nimbrel;

// Indexed by the numeric value of SystemLanguage, so the order here must follow that enum: value 0
// gives "af_ZA" and value 10 gives "en_US". Inserting or moving an entry shifts the language of
// the entries after it.
constexpr std::array<std::string_view, 42> kAppLocales = {
    "af_ZA", "ar_SA", "eu_ES", "be_BY", "bg_BG", "ca_ES", "zh_CN", "cs_CZ", "da_DK", "nl_NL",
    "en_US", "et_EE", "fo_FO", "fi_FI", "fr_FR", "de_DE", "el_GR", "he_IL", "hu_HU", "is_IS",
    "id_ID", "it_IT", "ja_JP", "ko_KR", "lv_LV", "lt_LT", "nb_NO", "pl_PL", "pt_PT", "ro_RO",
    "ru_RU", "hr_HR", "sk_SK", "sl_SI", "es_ES", "sv_SE", "th_TH", "tr_TR", "uk_UA", "vi_VN",
    "zh_Hans", "zh_Hant"};

std::set<std::string>& LoggedKeys() {
  static std::set<std::string> keys;
  return keys;
}

// Maps a key to the form the service stores, for example "ui/lives/title" becomes
// "ui_lives_title". The logged-key set holds this form too.
std::string KeyOf(std::string_view key) {
  std::string k(key);
  std::replace(k.begin(), k.end(), '/', '_');
  return k;
}

}  // namespace

std::string LocalizationWrapper::GetLocalization(std::string_view key, std::string_view defaultValue) {
  return Nimbrel::Instance().GetLocalization(KeyOf(key), defaultValue);
}

std::string LocalizationWrapper::GetLocalization(std::string_view key, std::string_view defaultValue,
                                                 const std::vector<std::string>& args) {
  return Nimbrel::Instance().GetLocalization(KeyOf(key), defaultValue, args);
}

std::string LocalizationWrapper::GetLocalization(std::string_view key, std::string_view defaultValue,
                                                 std::span<const FormatArg> args) {
  const std::string k = KeyOf(key);
  // No values: "{0}" would come back as it stands, so the plain look-up gives the same text.
  if (args.empty()) return Nimbrel::Instance().GetLocalization(k, defaultValue);
  // The values are turned into text here, so the service receives one finished string as its
  // argument and does no number formatting of its own.
  std::string arg = InsertArgs("{0}", args);
  std::string text = Nimbrel::Instance().GetLocalization(k, defaultValue, {std::move(arg)});
  // What the service could not fill stays as written; say so once per key.
  std::string problem;
  // The formatted result is dropped; this pass serves to find placeholders that are still open or
  // malformed. The caller gets the text as the service returned it.
  FormatSpanQuiet(text, {}, &problem);
  // The insert comes second in the test, so a key is marked as logged only when its text had a
  // problem.
  if (!problem.empty() && LoggedKeys().insert(k).second) {
    platform::Log::Warning("LocalizationWrapper: " + problem + " in the text of " + k);
  }
  return text;
}

// The match is exact and case-sensitive: "fr" gives "fr_FR", while "FR", "en" or no code at all
// give "en_US".
std::string LocalizationWrapper::GetAppLocale(std::optional<std::string_view> code) {
  static const std::map<std::string_view, std::string_view> kCodes = {
      {"es", "es_ES"}, {"it", "it_IT"}, {"ru", "ru_RU"}, {"fr", "fr_FR"},
      {"de", "de_DE"}, {"pt", "pt_PT"}, {"ja", "ja_JP"}};
  if (!code) return kDefaultLocale;
  const auto it = kCodes.find(*code);
  return it == kCodes.end() ? std::string(kDefaultLocale) : std::string(it->second);
}

std::string LocalizationWrapper::AppLocaleOf(SystemLanguage language) {
  // A negative enum value becomes a huge index in this cast, so the one upper-bound check below
  // covers both ends of the table.
  const auto i = static_cast<size_t>(language);
  return i < kAppLocales.size() ? std::string(kAppLocales[i]) : std::string(kDefaultLocale);
}

std::string LocalizationWrapper::GetAppLocale() {
  return AppLocaleOf(platform::DeviceLanguage::Current());
}

std::string LocalizationWrapper::GetPlayerAppLocale() {
  return GetAppLocale(platform::ITranslationService::Current().CurrentLanguageCode());
}

void LocalizationWrapper::InstallTimerTexts() {
  TimerUtils::SetTextLookup([](std::string_view key, std::string_view fallback) {
    return GetLocalization(key, fallback);
  });
}

void LocalizationWrapper::ResetLoggedKeys() { LoggedKeys().clear(); }

void LocaleDesc::Serialize(platform::Archive& a) {
  a.Field("locale", locale).Field("isoCode", isoCode).Field("textId", textId);
}

std::string ToString(const LocaleDesc& desc) {
  return "{" + std::string(platform::SystemLanguageName(desc.locale)) + ", " + desc.isoCode + ", " +
         desc.textId + "}";
}

// Throws rather than returning a partial list, so a caller that assigns the result keeps its old
// settings on failure. An empty list is refused because GetPlayerLocale falls back to the first
// entry.
LocalizationSettings LocalizationSettings::Parse(std::string_view text, std::string_view file) {
  const platform::Json j = platform::ParseJson(text, file);
  LocalizationSettings settings;
  if (!j.is_object() || !j.contains("localesDescs")) {
    throw platform::DataError(std::string(file) + ": localesDescs is missing");
  }
  platform::FromJson(j["localesDescs"], settings.localesDescs, std::string(file) + ": localesDescs");
  if (settings.localesDescs.empty()) {
    throw platform::DataError(std::string(file) + ": localesDescs must hold at least one language");
  }
  return settings;
}

// Reloads when the engine's data folder changes. The returned object is a shared static whose list
// is replaced on such a reload, so don't hold references to its entries across a change of folder.
const LocalizationSettings& LocalizationSettings::Current() {
  static LocalizationSettings settings;
  // Differs from the empty path used when there is no engine, so the first call fills in the
  // English entry even then.
  static std::string loadedFrom = "\\";
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  const std::string dir = engine ? engine->DataDir().string() : std::string();
  if (dir != loadedFrom) {
    // Recorded before reading, so a missing or broken file is tried once per folder and not on
    // each call.
    loadedFrom = dir;
    // English stands in first; it stays when the file can't be read or Parse throws, since the
    // assignment below then never happens.
    settings.localesDescs = {LocaleDesc{SystemLanguage::English, "en", "ui_language_english"}};
    std::string error;
    if (const auto text = engine ? engine->ReadData(kPath, &error) : std::nullopt) {
      try {
        settings = Parse(*text, kPath);
      } catch (const std::exception& e) {
        platform::Log::Error(e.what());
      }
    }
  }
  return settings;
}

const LocaleDesc& LocalizationSettings::GetPlayerLocale() const {
  static const LocaleDesc kEnglish{SystemLanguage::English, "en", "ui_language_english"};
  if (localesDescs.empty()) return kEnglish;
  const std::string code = platform::ITranslationService::Current().CurrentLanguageCode();
  for (const LocaleDesc& d : localesDescs) {
    if (d.isoCode == code) return d;
  }
  return localesDescs.front();
}

// Listeners read the language back through GetPlayerLocale, so the code is stored before the
// broadcast. They are told twice: at once, for what is already at hand, and again when the update
// succeeds. An unlisted language changes nothing.
void LocalizationSettings::SavePlayerLocale(SystemLanguage value) const {
  const auto it = std::find_if(localesDescs.begin(), localesDescs.end(),
                               [&](const LocaleDesc& d) { return d.locale == value; });
  if (it == localesDescs.end()) {
    platform::Log::Error("Unknown locale " + std::string(platform::SystemLanguageName(value)));
    return;
  }
  auto& service = platform::ITranslationService::Current();
  service.SetCurrentLanguage(it->isoCode);
  service.Update([](bool success) {
    if (success) EventManager::Broadcast(EvLocaleChanged{});
  });
  EventManager::Broadcast(EvLocaleChanged{});
}

// The subscription lasts from Awake to OnDestroy and isn't tied to enabling, unlike the
// text-arrival callback in LocalizedText.
void LocalizedTextBase::Awake() {
  EventManager::Subscribe<&LocalizedTextBase::OnLocaleChanged>(this);
}

void LocalizedTextBase::Start() { Localize(); }

void LocalizedTextBase::OnDestroy() {
  EventManager::Unsubscribe<&LocalizedTextBase::OnLocaleChanged>(this);
}

void LocalizedText::Serialize(platform::Archive& a) {
  TextTemplate::Serialize(a);
  a.Field("key", key);
  if (a.IsReading()) {
    if (const platform::Json* raw = a.Raw("args")) {
      if (!raw->is_array()) a.Fail("args", "expected a list of numbers and texts");
      args.clear();
      for (const auto& v : *raw) {
        // The integer test must come before the general number test, which accepts integers as
        // well: 5 is kept as int64_t and 5.0 as double, and the two may format differently.
        if (v.is_string()) args.emplace_back(v.get<std::string>());
        else if (v.is_number_integer()) args.emplace_back(v.get<int64_t>());
        else if (v.is_number()) args.emplace_back(v.get<double>());
        else a.Fail("args", "expected numbers and texts");
      }
    }
    if (const platform::Json* raw = a.Raw("dictionary")) {
      if (!raw->is_object()) a.Fail("dictionary", "expected an object of texts");
      dictionary.clear();
      for (auto it = raw->begin(); it != raw->end(); ++it) {
        if (!it.value().is_string()) a.Fail("dictionary", "expected texts");
        dictionary.emplace_back(it.key(), it.value().get<std::string>());
      }
    }
  }
}

void LocalizedText::UpdateKey(const std::string& value) {
  key = value;
  Localize();
}

void LocalizedText::UpdateArgs(const std::vector<FormatArg>& values) {
  args = values;
  Localize();
}

// An empty key clears the text without asking the service; a key without a text shows kMissing.
void LocalizedText::Localize() {
  if (key.empty()) {
    SetText({});
    return;
  }
  SetText(LocalizationWrapper::GetLocalization(key, kMissing, std::span<const FormatArg>(args)));
}

void LocalizedText::OnEnable() {
  // Texts requested after a language change arrive later than EvLocaleChanged, so the component
  // redraws on their arrival too.
  Nimbrel::Instance().LocalizationCallbacks.OnLocalizationAvailable.Add(
      this, [this](const std::string&, bool) { Localize(); }, Life());
}

void LocalizedText::OnDisable() {
  Nimbrel::Instance().LocalizationCallbacks.OnLocalizationAvailable.Remove(this);
}

void EmbeddedTextDesc::Serialize(platform::Archive& a) {
  a.Field("language", language).Field("translation", translation);
}

void LocalizedTextEmbedded::Serialize(platform::Archive& a) {
  TextTemplate::Serialize(a);
  a.Field("translations", translations);
}

// The first translation for the player's language wins. Without one the text on screen stays as it
// was and an error is logged.
void LocalizedTextEmbedded::Localize() {
  const LocaleDesc& locale = LocalizationSettings::Current().GetPlayerLocale();
  for (const EmbeddedTextDesc& t : translations) {
    if (t.language == locale.locale) {
      SetText(t.translation);
      return;
    }
  }
  platform::Log::Error(Format("Translation not found for embbeded text for the following locale: {0}", locale));
}

void LimitedNumberProvider::Serialize(platform::Archive& a) {
  TextTemplate::Serialize(a);
  a.Field("maxDigits", maxDigits);
  // Nine digits is the most that fits: 10^9 is below the int32_t maximum of 2147483647, while
  // 10^10 would overflow the loops that build the cap.
  if (a.IsReading() && (maxDigits < 0 || maxDigits > 9)) {
    a.Fail("maxDigits", "wants 0 to 9 digits (0: no limit)");
  }
}

void LimitedNumberProvider::Awake() {
  int32_t value = 1;
  for (int32_t i = 0; i < maxDigits; ++i) value *= 10;
  maxValue = value - 1;
}

// With two digits the cap is 10 * 10 - 1 = 99, so 99 shows "99" and 100 shows "99+". Negative
// values are never capped, and a digit count outside 1 to 9 turns the cap off.
std::string LimitedNumberProvider::Text(int32_t value, int32_t digits) {
  if (digits <= 0 || digits > 9) return std::to_string(value);
  int32_t max = 1;
  for (int32_t i = 0; i < digits; ++i) max *= 10;
  max -= 1;
  return value > max ? std::to_string(max) + "+" : std::to_string(value);
}

void LimitedNumberProvider::UpdateValue(int32_t value) { SetText(Text(value, maxDigits)); }

void LocaleButton::Serialize(platform::Archive& a) {
  a.Field("localeName", localeName).Field("desc", desc);
}

// Has to run before Start, which raises the name from desc. The window is a plain pointer that
// this button does not own.
void LocaleButton::Init(const LocaleDesc& d, Window* window) {
  desc = d;
  window_ = window;
}

void LocaleButton::Start() { localeName.Invoke(desc.textId); }

// Saving comes first, so the broadcast redraws embedded texts and language names at once; keyed
// texts follow when the requested locale arrives. A code outside GetAppLocale's table requests
// "en_US" texts.
void LocaleButton::SetLocale() {
  LocalizationSettings::Current().SavePlayerLocale(desc.locale);
  Nimbrel::Instance().RequestLocalization(LocalizationWrapper::GetAppLocale(desc.isoCode), true);
  if (window_) window_->Close();
}

void CurrentLocaleButton::Serialize(platform::Archive& a) { a.Field("localeName", localeName); }

void CurrentLocaleButton::Start() { Raise(); }

void CurrentLocaleButton::OnEnable() {
  EventManager::Subscribe<&CurrentLocaleButton::OnLocaleChanged>(this);
}

void CurrentLocaleButton::OnDisable() {
  EventManager::Unsubscribe<&CurrentLocaleButton::OnLocaleChanged>(this);
}

void CurrentLocaleButton::Raise() {
  localeName.Invoke(LocalizationSettings::Current().GetPlayerLocale().textId);
}

void SelectLocaleWindow::Serialize(platform::Archive& a) {
  Window::Serialize(a);
  a.Field("buttonsContainer", buttonsContainer).Field("buttonTemplate", buttonTemplate);
}

void SelectLocaleWindow::Awake() {
  Window::Awake();
  platform::GameObject* container = buttonsContainer.Resolve(*this);
  const auto original = buttonTemplate.Get();
  if (!container || !original) {
    platform::Log::Error("SelectLocaleWindow: the buttons' container or template is missing");
    return;
  }
  // One button per entry, in list order. An instance without a LocaleButton stays in the container
  // but gets no language.
  for (const LocaleDesc& desc : LocalizationSettings::Current().localesDescs) {
    platform::GameObject* object = platform::Instantiate(original, &container->GetTransform());
    if (auto* button = object ? object->GetComponent<LocaleButton>() : nullptr) {
      button->Init(desc, this);
    }
  }
}

}  // namespace tc
