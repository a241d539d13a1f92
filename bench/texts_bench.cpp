// Texts of the player's language: one key looked up through the publishing service's facade
// (answered from the stand-in's cache), and a language switch that makes 2,000 texts look
// their keys up again within one frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "QuietLog.h"
#include "events/EventManager.h"
#include "platform/engine/Engine.h"
#include "platform/present/Canvas.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "platform/services/Translation.h"
#include "services/Localization.h"

namespace {

using tc::LocalizationWrapper;
using tc::platform::Nimbrel;

// Puts the in-memory service in place of the current native side for one benchmark. The destructor
// hands back the previous pointer before the members go, because SetNative was given the address
// of a member that dies with this object.
struct Service {
  Service() {
    service.Open(tc::platform::NimbrelStore::kMemory, TC_DATA_DIR, nullptr);
    previous = Nimbrel::SetNative(&service);
    // Asked for only after SetNative, so the request is made with this service already installed.
    Nimbrel::Instance().RequestLocalization("fr_FR", true);
  }
  ~Service() {
    Nimbrel::SetNative(previous);
    Nimbrel::Instance().Reset();
  }
  QuietLog quiet;
  tc::platform::Engine engine{TC_DATA_DIR};
  tc::platform::NimbrelLocalService service;
  tc::platform::INimbrelNative* previous = nullptr;
};

void BM_Texts_KeyLookUp(benchmark::State& state) {
  Service s;
  size_t length = 0;
  for (auto _ : state) {
    length += LocalizationWrapper::GetLocalization("ui/window/SelectLocale/title", "x").size();
  }
  // The summed lengths are used here so that the compiler can't drop the look-ups as dead code.
  benchmark::DoNotOptimize(length);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Texts_KeyLookUp);

void BM_Texts_LanguageSwitch2000(benchmark::State& state) {
  Service s;
  tc::platform::RecordingTranslationService translation;
  // The recorder is a local object, so the earlier service is kept and put back before this
  // function returns.
  auto* previous = tc::platform::ITranslationService::SetCurrent(&translation);
  const char* keys[] = {"ui_window_SelectLocale_title", "ui_language_english", "ui_language_german",
                        "ui_daily_bonus_title", "ui_splash_title"};
  // Five keys over 2,000 objects give 400 texts for each key.
  for (int i = 0; i < 2000; ++i) {
    tc::platform::GameObject* object = tc::platform::GameObject::Create("text");
    object->AddComponent<tc::platform::Text>();
    object->AddComponent<tc::LocalizedText>()->key = keys[i % 5];
  }
  // One frame before the loop keeps the new objects' first-frame work out of the timing.
  s.engine.Frame(0.02f);
  const tc::LocalizationSettings& settings = tc::LocalizationSettings::Current();
  bool german = false;
  for (auto _ : state) {
    // Flipping first makes pass one German and pass two French, so no pass saves the same language
    // as the one before it.
    german = !german;
    settings.SavePlayerLocale(german ? tc::platform::SystemLanguage::German
                                     : tc::platform::SystemLanguage::French);
    // Emptied on each pass so that recorded updates don't pile up over the run; the clearing is
    // part of the timed work.
    translation.updates.clear();
  }
  tc::platform::ITranslationService::SetCurrent(previous);
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_Texts_LanguageSwitch2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
