/*
 * Wraps a CLI11 parser whose root and subcommands carry actions, and turns an argument list into
 * an exit code. Actions are registered first; Run then parses, sets the log level and calls the
 * chosen one. The log options are added to the root and each subcommand but share two fields, so
 * they work before or after the subcommand's name. Bad input goes through Refuse, which returns 2.
 */
#include "runtime/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <ostream>

#include "platform/engine/Log.h"

namespace tc {

CommandLine::CommandLine(const std::string& name, const std::string& description,
                         std::ostream& out, std::ostream& err)
    : root_(std::make_unique<CLI::App>(description, name)), out_(out), err_(err) {
  // No subcommand is valid too: Run then falls back to default_.
  root_->require_subcommand(0, 1);
  AddLogOptions(*root_);
}

CommandLine::~CommandLine() = default;

CLI::App& CommandLine::Root() { return *root_; }

void CommandLine::SetDefault(Action run) { default_ = std::move(run); }

CLI::App& CommandLine::AddCommand(const std::string& name, const std::string& description,
                                  Action run) {
  CLI::App* sub = root_->add_subcommand(name, description);
  // CLI11 copies the root's footer into a new subcommand; this clears it.
  sub->footer("");
  AddLogOptions(*sub);
  commands_.emplace_back(sub, std::move(run));
  return *sub;
}

// Checks text without converting it; an empty result means accepted. "12" passes, while "", "-1",
// "12ms" and a number too large for 64 bits are refused.
const CLI::Validator& CommandLine::WholeNumber() {
  static const CLI::Validator kWhole(
      [](std::string& text) -> std::string {
        uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (text.empty() || ec != std::errc() || ptr != end) {
          return "wants a whole number from 0, not '" + text + "'";
        }
        return {};
      },
      "");
  return kWhole;
}

namespace {
const std::map<std::string, platform::LogLevel> kLogLevels = {
    {"debug", platform::LogLevel::Debug},
    {"info", platform::LogLevel::Info},
    {"warning", platform::LogLevel::Warning},
    {"error", platform::LogLevel::Error},
};
constexpr const char* kLogLevelName = "--log-level";
constexpr const char* kVerboseName = "-v";
}  // namespace

void CommandLine::AddLogOptions(CLI::App& app) {
  app.add_option(kLogLevelName, logLevel_,
                 "what the log writes to standard error: debug, info (default), warning, error")
      ->type_name("LEVEL")
      ->check(CLI::IsMember(kLogLevels, CLI::ignore_case));
  app.add_flag(kVerboseName, verbose_, "the game's own debug lines too (--log-level debug)");
}

bool CommandLine::IsLogOption(const CLI::Option& option) const {
  return option.check_name(kLogLevelName) || option.check_name(kVerboseName);
}

int CommandLine::Refuse(const CLI::App& where, const std::string& why) {
  std::string name = root_->get_name();
  if (&where != root_.get()) name += " " + where.get_name();
  // With a formatter of another type the cast gives null, and only the reason is printed.
  const auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(root_->get_formatter());
  err_ << root_->get_name() << ": " << why << '\n';
  if (formatter) {
    std::string usage = formatter->make_usage(&where, name);
    // Cuts the formatter's own label up to the first colon. Without a colon, npos + 1 wraps to 0
    // and nothing is erased.
    usage.erase(0, usage.find(':') + 1);
    while (!usage.empty() && usage.back() == '\n') usage.pop_back();
    err_ << "usage:" << usage << "  (see " << name << " --help)\n";
  }
  return 2;
}

int CommandLine::Run(std::span<const std::string> args) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // Cleared so that a second Run does not inherit the first one's log settings.
  logLevel_.clear();
  verbose_ = false;
  try {
    root_->parse(reversed);
  } catch (const CLI::Success& done) {
    // --help and --version: what they print goes to standard output.
    return root_->exit(done, out_, err_);
  } catch (const CLI::ParseError& e) {
    const std::vector<CLI::App*> parsed = root_->get_subcommands();
    // The last subcommand reached before the error decides whose usage is shown.
    return Refuse(parsed.empty() ? *root_ : *parsed.back(), e.what());
  }
  platform::LogLevel level = platform::LogLevel::Info;
  // The check ignores case, so "WARNING" gets this far and must be lowered to match a key; at()
  // throws on a missing one.
  if (!logLevel_.empty()) level = kLogLevels.at(CLI::detail::to_lower(logLevel_));
  // The flag wins over the option: -v with --log-level error gives Debug.
  if (verbose_) level = platform::LogLevel::Debug;
  platform::Log::SetLevel(level);
  const std::vector<CLI::App*> parsed = root_->get_subcommands();
  if (parsed.empty()) return default_ ? default_() : 0;
  CLI::App* tool = parsed.front();
  // Root options belong to the default action, so one given beside a subcommand is refused before
  // that subcommand's action runs. Log options are exempt.
  for (const CLI::Option* option : root_->get_options()) {
    if (option->count() > 0 && !IsLogOption(*option)) {
      return Refuse(*tool, option->get_name() + " does not go with " + tool->get_name());
    }
  }
  const auto it = std::find_if(commands_.begin(), commands_.end(),
                               [tool](const auto& c) { return c.first == tool; });
  // A subcommand registered with an empty action succeeds with 0.
  return it != commands_.end() && it->second ? it->second() : 0;
}

}  // namespace tc
