#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tc::platform {

// The device language as the engine reports it.
enum class SystemLanguage : int32_t {
  Afrikaans = 0, Arabic, Basque, Belarusian, Bulgarian, Catalan, Chinese, Czech, Danish, Dutch,
  English = 10, Estonian, Faroese, Finnish, French, German, Greek, Hebrew, Hungarian, Icelandic,
  Indonesian = 20, Italian, Japanese, Korean, Latvian, Lithuanian, Norwegian, Polish, Portuguese,
  Romanian, Russian = 30, SerboCroatian, Slovak, Slovenian, Spanish, Swedish, Thai, Turkish,
  Ukrainian, Vietnamese, ChineseSimplified = 40, ChineseTraditional, Unknown = 42,
};

std::string_view SystemLanguageName(SystemLanguage value);
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view name);
// Names in data and logs.
inline std::string_view ToString(SystemLanguage value) { return SystemLanguageName(value); }
inline bool EnumFromName(std::string_view name, SystemLanguage& out) {
  const auto v = ParseSystemLanguage(name);
  if (v) out = *v;
  return v.has_value();
}

// The device language: from the process locale (LC_ALL, LC_MESSAGES, LANG: "fr_FR.UTF-8" is
// French) unless overridden (--language NAME, tests).
class DeviceLanguage {
 public:
  static SystemLanguage Current();
  static void SetOverride(std::optional<SystemLanguage> language);
  // The language of a POSIX locale name; Unknown when it names none we know.
  static SystemLanguage FromLocaleName(std::string_view locale);
  // The language's two-letter code ("fr"); empty where a locale name cannot say it.
  static std::string_view IsoCode(SystemLanguage language);
};

// The translation-management service: the player's language code and an update of its data.
class ITranslationService {
 public:
  using UpdateCallback = std::function<void(bool success)>;
  virtual ~ITranslationService() = default;
  virtual void SetCurrentLanguage(const std::string& code) = 0;
  virtual std::string CurrentLanguageCode() const = 0;
  // The callback runs later, between frames.
  virtual void Update(UpdateCallback callback) = 0;

  // The service the game uses; the local stand-in until another is installed.
  static ITranslationService& Current();
  static ITranslationService* SetCurrent(ITranslationService* service);
};

// How the stand-in behaves, from data/services/translation.json.
struct TranslationBehaviour {
  int64_t updateDelayMs = 200;
  bool updateSucceeds = true;
  // The code when the player has chosen none and the device's language has no code.
  std::string defaultCode = "en";
};

// Keeps the code in the preference store under "translationLanguage"; until the player chooses,
// the device's language is the current one, as with the real service. An update answers after
// the behaviour's delay of frame time.
class LocalTranslationService : public ITranslationService {
 public:
  static constexpr const char* kPreferenceKey = "translationLanguage";

  TranslationBehaviour behaviour;

  void SetCurrentLanguage(const std::string& code) override;
  std::string CurrentLanguageCode() const override;
  void Update(UpdateCallback callback) override;
  // Reads the behaviour from a JSON text; false with `error` naming the field when malformed.
  bool LoadBehaviour(std::string_view text, std::string_view file, std::string* error);
  size_t PendingUpdates() const { return pending_.size(); }
  // Advances the stand-in's clock (the frame hook; tests call it).
  void Advance(int64_t elapsedMs);

 private:
  void EnsureHook();
  struct Pending {
    int64_t dueMs;
    UpdateCallback callback;
  };
  std::vector<Pending> pending_;
  int64_t clockMs_ = 0;
  uint64_t hookedEngine_ = 0;
};

// Test double: records every call; updates answer when the test says.
class RecordingTranslationService : public ITranslationService {
 public:
  std::string code;
  std::vector<std::string> setCalls;
  std::vector<UpdateCallback> updates;

  void SetCurrentLanguage(const std::string& c) override {
    code = c;
    setCalls.push_back(c);
  }
  std::string CurrentLanguageCode() const override { return code; }
  void Update(UpdateCallback callback) override { updates.push_back(std::move(callback)); }
  // Answers the oldest waiting update.
  void Answer(bool success) {
    if (updates.empty()) return;
    auto cb = std::move(updates.front());
    updates.erase(updates.begin());
    if (cb) cb(success);
  }
};

}  // namespace tc::platform
