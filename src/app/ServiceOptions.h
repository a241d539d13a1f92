#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Translation.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tc {

namespace platform {
class JsonLinesSink;
}

// How a run sets up the vendors' stand-ins beyond the publishing service's store.
struct ServiceOptions {
  std::optional<platform::SystemLanguage> language;  // --language: the device language
  bool offline = false;                              // --offline: no network reachable
  std::filesystem::path servicesDir;                 // --services: behaviour files
  std::string track;                                 // --track FILE ("-": standard output)
  std::string socialAccount;                         // --social-account ID: who logs in
  std::string device;                                // --device NAME: for account leases
  std::filesystem::path storeFile;                   // --store: the store stand-in's data
  std::filesystem::path adsFile;                     // --ads: the ads stand-in's data
};

// --language NAME: the device language by its name (English, French, ...), into `name`;
// ParseSystemLanguage reads it.
CLI::Option* AddLanguageOption(CLI::App& app, std::string& name);

// Installs the options for its lifetime: the device language, reachability, the stand-ins'
// behaviour files, the translation service, the tracking sinks (the profile's JSON-line files
// and --track). `error` is set when a file cannot be used.
class ServiceSetup {
 public:
  ServiceSetup(const ServiceOptions& options, const std::filesystem::path& dataDir,
               const std::filesystem::path& profileDir);
  ~ServiceSetup();
  ServiceSetup(const ServiceSetup&) = delete;
  ServiceSetup& operator=(const ServiceSetup&) = delete;

  const std::string& Error() const { return error_; }

 private:
  platform::LocalTranslationService translation_;
  platform::ITranslationService* previousTranslation_ = nullptr;
  bool installed_ = false;
  std::vector<std::unique_ptr<platform::JsonLinesSink>> sinks_;
  std::string error_;
};

}  // namespace tc
