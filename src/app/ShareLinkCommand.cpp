/*
 * Adds the command that prints the link a share would carry. The action turns the texts of the
 * options into a share type, a case and a locale, then asks the built-in configuration for the
 * link. Input it does not recognise gives a message on the error stream and exit code 2; otherwise
 * one JSON line goes to the output stream and the code is 0.
 */
#include "app/ShareLinkCommand.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "gameplay/level/GameConfig.h"
#include "platform/engine/Engine.h"
#include "runtime/CommandLine.h"
#include "runtime/EnumUtils.h"
#include "services/Localization.h"

namespace tc {

namespace {

struct Args {
  std::string type;
  std::string caseName;
  std::string locale;
};

int Run(const Args& args, const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err) {
  const auto type = EnumUtils::TryParse<SocialSharingType>(args.type);
  // "None" is refused even if it parses, because it is no kind of share.
  if (!type || *type == SocialSharingType::None) {
    err << "tilecase: no share type named \"" << args.type
        << "\" (CaseSolved, LevelScoreUp or LevelPlaceUp)\n";
    return 2;
  }
  // For types other than CaseSolved the case may be left out, and the link is then asked for with
  // CaseId::None.
  CaseId caseId = CaseId::None;
  if (!args.caseName.empty()) {
    const auto parsed = EnumUtils::TryParse<CaseId>(args.caseName);
    if (!parsed) {
      err << "tilecase: no case named \"" << args.caseName << "\"\n";
      return 2;
    }
    caseId = *parsed;
  } else if (*type == SocialSharingType::CaseSolved) {
    err << "tilecase: a CaseSolved share needs --case\n";
    return 2;
  }
  // The engine is built only after the type and case have passed, so a mistyped name is reported
  // without starting it.
  platform::Engine engine(dataDir);
  const LocalizationSettings& locales = LocalizationSettings::Current();
  std::string locale = args.locale.empty() ? locales.GetPlayerLocale().isoCode : args.locale;
  bool known = false;
  std::string codes;
  // One pass both looks for the locale and collects the codes for the message, as in "en, fr". The
  // player's own locale goes through the same test as a given one.
  for (const LocaleDesc& d : locales.localesDescs) {
    known = known || d.isoCode == locale;
    codes += (codes.empty() ? "" : ", ") + d.isoCode;
  }
  if (!known) {
    err << "tilecase: no locale \"" << locale << "\" (" << codes << ")\n";
    return 2;
  }
  const GameConfig config = GameConfigController::LoadBuiltIn();
  nlohmann::ordered_json line;
  line["link"] = nullptr;
  // An unconfigured type shares nothing.
  if (config.sharingSettings.FindSharingCfg(*type)) {
    line["link"] = config.sharingSettings.GetShareLink(*type, locale, caseId);
  }
  out << line.dump() << std::endl;
  return 0;
}

}  // namespace

void RegisterShareLinkCommand(CommandLine& cli, const std::filesystem::path& dataDir) {
  // The options write into these fields during parsing and the action reads them after this
  // function has returned, so the action's copy of the shared pointer keeps them alive. `cli` is
  // held by reference and has to outlive the action.
  auto args = std::make_shared<Args>();
  CLI::App& command = cli.AddCommand(
      "share-link",
      "print the address a share of the built-in configuration would carry, as {\"link\"}",
      [&cli, args, dataDir] { return Run(*args, dataDir, cli.Out(), cli.Err()); });
  command.add_option("--type", args->type, "CaseSolved, LevelScoreUp or LevelPlaceUp")
      ->required()
      ->type_name("TYPE");
  command.add_option("--case", args->caseName, "the solved case, e.g. KZQ")->type_name("CASE");
  command.add_option("--locale", args->locale, "the locale code, e.g. fr (default: the player's)")
      ->type_name("CODE");
}

}  // namespace tc
