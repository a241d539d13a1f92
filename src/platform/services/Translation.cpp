/*
 * Names languages, works out the device's language, and provides a local translation service. The
 * device language comes from an override or the locale variables and serves as the current code
 * until one is stored in the preferences. Updates wait in a queue against a clock that Advance
 * moves, normally from an engine frame hook, and their callbacks run from there.
 */
#include "platform/services/Translation.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Time.h"

namespace tc::platform {

namespace {

// Indexed by the enum's value, so the order must match SystemLanguage: English is 10 and so is its
// place here. The code table below follows the same order but has no slot for Unknown.
constexpr std::array<std::string_view, 43> kNames = {
    "Afrikaans", "Arabic",     "Basque",     "Belarusian", "Bulgarian", "Catalan",
    "Chinese",   "Czech",      "Danish",     "Dutch",      "English",   "Estonian",
    "Faroese",   "Finnish",    "French",     "German",     "Greek",     "Hebrew",
    "Hungarian", "Icelandic",  "Indonesian", "Italian",    "Japanese",  "Korean",
    "Latvian",   "Lithuanian", "Norwegian",  "Polish",     "Portuguese", "Romanian",
    "Russian",   "SerboCroatian", "Slovak",  "Slovenian",  "Spanish",   "Swedish",
    "Thai",      "Turkish",    "Ukrainian",  "Vietnamese", "ChineseSimplified",
    "ChineseTraditional", "Unknown"};

// ISO 639-1 codes of the languages, in value order ("" where a locale name cannot say it).
constexpr std::array<std::string_view, 42> kIsoCodes = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "nb", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "",   ""};

std::optional<SystemLanguage>& Override() {
  static std::optional<SystemLanguage> value;
  return value;
}

ITranslationService*& Installed() {
  static ITranslationService* service = nullptr;
  return service;
}

}  // namespace

std::string_view SystemLanguageName(SystemLanguage value) {
  // A negative value becomes a huge unsigned one, so the single bound check catches it too.
  const auto i = static_cast<size_t>(value);
  return i < kNames.size() ? kNames[i] : kNames.back();
}

// The match is exact, including case. "Unknown" is itself a valid name and gives that language,
// while "english" gives no value.
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<SystemLanguage>(i);
  }
  return std::nullopt;
}

void DeviceLanguage::SetOverride(std::optional<SystemLanguage> language) { Override() = language; }

SystemLanguage DeviceLanguage::FromLocaleName(std::string_view locale) {
  // Cuts off region, encoding and variant: "fr_FR.UTF-8" becomes "fr" and "sr@latin" becomes "sr".
  // Without a separator the whole name is kept.
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  // The table holds one code per language, so other codes for the same language are matched here.
  if (code == "nn" || code == "no") return SystemLanguage::Norwegian;
  if (code == "sr" || code == "bs") return SystemLanguage::SerboCroatian;
  if (code == "iw") return SystemLanguage::Hebrew;
  for (size_t i = 0; i < kIsoCodes.size(); ++i) {
    // Without the empty check, an empty code would match the blank slot of ChineseSimplified.
    if (!kIsoCodes[i].empty() && kIsoCodes[i] == code) return static_cast<SystemLanguage>(i);
  }
  return SystemLanguage::Unknown;
}

std::string_view DeviceLanguage::IsoCode(SystemLanguage language) {
  const auto i = static_cast<size_t>(language);
  return i < kIsoCodes.size() ? kIsoCodes[i] : std::string_view();
}

SystemLanguage DeviceLanguage::Current() {
  if (Override()) return *Override();
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides, even if it names no known language:
    // with LC_ALL=C, LANG is not consulted and the result is Unknown.
    if (value && *value) return FromLocaleName(value);
  }
  return SystemLanguage::Unknown;
}

ITranslationService& ITranslationService::Current() {
  static LocalTranslationService local;
  return Installed() ? *Installed() : local;
}

ITranslationService* ITranslationService::SetCurrent(ITranslationService* service) {
  ITranslationService* previous = Installed();
  Installed() = service;
  return previous;
}

void LocalTranslationService::SetCurrentLanguage(const std::string& code) {
  IPreferences::Current().SetString(kPreferenceKey, code);
}

// The device's code is only a fallback for the lookup and is not stored, so it follows the device
// until a choice is made. ChineseSimplified has no code and yields defaultCode.
std::string LocalTranslationService::CurrentLanguageCode() const {
  const std::string_view device = DeviceLanguage::IsoCode(DeviceLanguage::Current());
  return IPreferences::Current().GetString(kPreferenceKey,
                                           device.empty() ? behaviour.defaultCode : std::string(device));
}

// The due time is fixed at the request: at clock 500 with a delay of 200 it is 700. Even with no
// delay the callback waits for the next Advance.
void LocalTranslationService::Update(UpdateCallback callback) {
  EnsureHook();
  pending_.push_back({clockMs_ + std::max<int64_t>(0, behaviour.updateDelayMs), std::move(callback)});
}

void LocalTranslationService::Advance(int64_t elapsedMs) {
  clockMs_ += std::max<int64_t>(0, elapsedMs);
  // Due callbacks are taken out of the queue before they run, since one may call Update and so
  // change the vector being walked. Such a new request waits for a later Advance.
  std::vector<UpdateCallback> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->dueMs <= clockMs_) {
      due.push_back(std::move(it->callback));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& cb : due) {
    if (cb) cb(behaviour.updateSucceeds);
  }
}

void LocalTranslationService::EnsureHook() {
  Engine* engine = Engine::CurrentOrNull();
  // Each engine gets one hook, however many updates are asked for. Without an engine nothing is
  // recorded, so the next Update tries again.
  if (!engine || engine->Id() == hookedEngine_) return;
  hookedEngine_ = engine->Id();
  const uint64_t id = hookedEngine_;
  engine->AddHook(LoopHook::Update, [this, id] {
    // A hook left on an earlier engine goes quiet once a newer one is hooked; otherwise both could
    // move the clock.
    if (id != hookedEngine_) return;
    Advance(std::llround(static_cast<double>(Time::unscaledDeltaTime) * 1000.0));
  });
}

bool LocalTranslationService::LoadBehaviour(std::string_view text, std::string_view file,
                                            std::string* error) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which the
  // object check below rejects.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  auto fail = [&](const std::string& why) {
    if (error) *error = std::string(file) + ": " + why;
    return false;
  };
  if (!j.is_object()) return fail("not a JSON object");
  // Filled separately and assigned at the end, so a bad field leaves the present behaviour
  // untouched. Fields not given return to their defaults instead of keeping their present values.
  TranslationBehaviour b;
  if (j.contains("updateDelayMs")) {
    if (!j["updateDelayMs"].is_number_integer() || j["updateDelayMs"].get<int64_t>() < 0) {
      return fail("updateDelayMs must be a whole number from 0");
    }
    b.updateDelayMs = j["updateDelayMs"].get<int64_t>();
  }
  if (j.contains("updateSucceeds")) {
    if (!j["updateSucceeds"].is_boolean()) return fail("updateSucceeds must be true or false");
    b.updateSucceeds = j["updateSucceeds"].get<bool>();
  }
  if (j.contains("defaultCode")) {
    if (!j["defaultCode"].is_string()) return fail("defaultCode must be a text");
    b.defaultCode = j["defaultCode"].get<std::string>();
  }
  behaviour = b;
  return true;
}

}  // namespace tc::platform
