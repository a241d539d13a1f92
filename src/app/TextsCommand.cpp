/*
 * Looks up one text through the game's own localization wrapper and prints the outcome as one JSON
 * line. An in-memory service is opened on the data folder, made the current native and asked for
 * the locale; after the lookup the previous native is put back. A locale that did not take effect
 * gives exit code 1, while a missing key still prints its line and gives 0.
 */
#include "app/TextsCommand.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/engine/Engine.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"
#include "runtime/CommandLine.h"
#include "services/Localization.h"

namespace tc {

int RunTextsCommand(const TextsCommandArgs& args, const std::filesystem::path& dataDir,
                    std::ostream& out, std::ostream& err) {
  platform::Engine engine(dataDir);
  platform::NimbrelLocalService service;
  std::string error;
  if (!service.Open(platform::NimbrelStore::kMemory, dataDir.string(), &error)) {
    err << "tilecase: " << error << '\n';
    return 1;
  }
  // The service lives on this method's stack, so it has to be replaced as the native before the
  // return. That is why the branches below set `code` and do not return early.
  platform::INimbrelNative* previous = platform::Nimbrel::SetNative(&service);
  platform::Nimbrel::Instance().RequestLocalization(args.locale, false);
  int code = 0;
  if (service.TextsLocale() != args.locale) {
    err << "tilecase: no texts for the locale " << args.locale << '\n';
    code = 1;
  } else {
    // A default no text holds tells a missing key from an empty text.
    static constexpr const char* kAbsent = "\x01";
    std::string text = args.args.empty()
                           ? LocalizationWrapper::GetLocalization(args.key, kAbsent)
                           : LocalizationWrapper::GetLocalization(args.key, kAbsent, args.args);
    const bool found = text != kAbsent;
    // Keeps the marker out of the output; `found` alone then tells a missing key from an empty
    // text.
    if (!found) text.clear();
    const auto quoted = [](const std::string& t) {
      // With the replace handler, bytes that are not valid UTF-8 become replacement characters
      // instead of making dump throw.
      return nlohmann::json(t).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    out << "{\"key\": " << quoted(args.key) << ", \"locale\": " << quoted(args.locale)
        << ", \"text\": " << quoted(text) << ", \"found\": " << (found ? "true" : "false") << "}\n";
  }
  platform::Nimbrel::SetNative(previous);
  platform::Nimbrel::Instance().Reset();
  return code;
}

void RegisterTextsCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  auto a = std::make_shared<TextsCommandArgs>();
  CLI::App& cmd = cli.AddCommand(
      "texts", "look a text key up in a locale's texts, as the game would, and print it as JSON",
      [a, dataDir, &cli] { return RunTextsCommand(*a, dataDir, cli.Out(), cli.Err()); });
  cmd.add_option("--locale", a->locale, "the app locale, e.g. fr_FR (default en_US)")
      ->type_name("LOCALE");
  cmd.add_option("--key", a->key, "the text key (\"/\" is read as \"_\")")
      ->type_name("KEY")
      ->required();
  cmd.add_option("--arg", a->args, "a text for {0}, {1}, ... (repeatable)")->type_name("V");
}

}  // namespace tc
