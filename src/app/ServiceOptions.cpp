/*
 * Checks the device language option and installs a run's service settings, which are process-wide,
 * for as long as a ServiceSetup lives. The constructor works in steps and stops at the first file
 * it cannot use, leaving the reason in error_, so callers have to look at Error() after
 * construction. The destructor undoes the steps, also after a constructor that stopped early.
 */
#include "app/ServiceOptions.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/engine/KeptFiles.h"
#include "platform/engine/Reachability.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/services/AnalyticsSinks.h"

namespace tc {

CLI::Option* AddLanguageOption(CLI::App& app, std::string& name) {
  // The validator only tests the name; the option stores the text itself, to be parsed again by
  // whoever uses it.
  static const CLI::Validator kLanguage(
      [](std::string& text) -> std::string {
        return platform::ParseSystemLanguage(text)
                   ? std::string()
                   : "wants a language name such as English, French or German, not '" + text + "'";
      },
      "");
  return app
      .add_option("--language", name,
                  "the device language (default: the process locale), e.g. French")
      ->type_name("NAME")
      ->check(kLanguage);
}

ServiceSetup::ServiceSetup(const ServiceOptions& options, const std::filesystem::path& dataDir,
                           const std::filesystem::path& profileDir) {
  platform::DeviceLanguage::SetOverride(options.language);
  platform::Reachability::Force(options.offline
                                    ? std::optional(platform::NetworkReachability::NotReachable)
                                    : std::nullopt);
  // The service gets the folder as given, even when empty; only the translation file below falls
  // back to the data folder's "services".
  platform::NimbrelLocalService::SetServicesDir(options.servicesDir.string());
  const std::filesystem::path dir =
      options.servicesDir.empty() ? dataDir / "services" : options.servicesDir;
  const std::filesystem::path behaviour = dir / "translation.json";
  // A file that does not open is no error: translation_ then stays as constructed. Only a file
  // that opens and fails to load stops the setup.
  if (std::ifstream in(behaviour, std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (!translation_.LoadBehaviour(text.str(), behaviour.string(), &error_)) return;
  }
  previousTranslation_ = platform::ITranslationService::SetCurrent(&translation_);
  // Set only after the swap. If loading failed above, the destructor must not make the still null
  // previousTranslation_ the current service.
  installed_ = true;
  if (!profileDir.empty()) {
    // Said of the profile as a whole, before any of its files is opened.
    if (const std::string why = platform::FolderWritableProblem(profileDir); !why.empty()) {
      error_ = "the profile folder " + why;
      return;
    }
    for (const auto& [file, service] : {std::pair{"attribution.jsonl", "attribution"},
                                        std::pair{"analytics.jsonl", "engine"}}) {
      auto sink = platform::JsonLinesSink::OpenFile((profileDir / file).string(), service);
      if (!sink->Ok()) {
        error_ = "cannot write " + (profileDir / file).string();
        return;
      }
      sinks_.push_back(std::move(sink));
    }
  }
  if (options.track == "-") {
    sinks_.push_back(std::make_unique<platform::JsonLinesSink>(std::cout));
  } else if (!options.track.empty()) {
    auto sink = platform::JsonLinesSink::OpenFile(options.track);
    if (!sink->Ok()) {
      error_ = "cannot write the tracking file " + options.track;
      return;
    }
    sinks_.push_back(std::move(sink));
  }
  // Sinks are registered only once all of them have opened, so an error return above registers
  // none. The registry gets plain pointers; sinks_ keeps the ownership.
  for (auto& sink : sinks_) platform::AnalyticsSinks::Add(sink.get());
}

ServiceSetup::~ServiceSetup() {
  // Removal comes first, while sinks_ still owns the objects behind the registered pointers.
  for (auto& sink : sinks_) platform::AnalyticsSinks::Remove(sink.get());
  if (installed_) platform::ITranslationService::SetCurrent(previousTranslation_);
  // Unlike the translation service, these three settings are cleared, not put back to what they
  // were before the constructor.
  platform::NimbrelLocalService::SetServicesDir({});
  platform::Reachability::Force(std::nullopt);
  platform::DeviceLanguage::SetOverride(std::nullopt);
}

}  // namespace tc
