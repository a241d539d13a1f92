#include "runtime/CommandLine.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ostream>

namespace tc {

CommandLine::CommandLine(const std::string& name, const std::string& description,
                         std::ostream& out, std::ostream& err)
    : root_(std::make_unique<CLI::App>(description, name)), out_(out), err_(err) {
  root_->require_subcommand(0, 1);
}

CommandLine::~CommandLine() = default;

CLI::App& CommandLine::Root() { return *root_; }

void CommandLine::SetDefault(Action run) { default_ = std::move(run); }

CLI::App& CommandLine::AddCommand(const std::string& name, const std::string& description,
                                  Action run) {
  CLI::App* sub = root_->add_subcommand(name, description);
  sub->footer("");
  commands_.emplace_back(sub, std::move(run));
  return *sub;
}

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

int CommandLine::Refuse(const CLI::App& where, const std::string& why) {
  std::string name = root_->get_name();
  if (&where != root_.get()) name += " " + where.get_name();
  const auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(root_->get_formatter());
  err_ << root_->get_name() << ": " << why << '\n';
  if (formatter) {
    std::string usage = formatter->make_usage(&where, name);
    usage.erase(0, usage.find(':') + 1);
    while (!usage.empty() && usage.back() == '\n') usage.pop_back();
    err_ << "usage:" << usage << "  (see " << name << " --help)\n";
  }
  return 2;
}

int CommandLine::Run(std::span<const std::string> args) {
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    root_->parse(reversed);
  } catch (const CLI::Success& done) {
    // --help and --version: what they print goes to standard output.
    return root_->exit(done, out_, err_);
  } catch (const CLI::ParseError& e) {
    const std::vector<CLI::App*> parsed = root_->get_subcommands();
    return Refuse(parsed.empty() ? *root_ : *parsed.back(), e.what());
  }
  const std::vector<CLI::App*> parsed = root_->get_subcommands();
  if (parsed.empty()) return default_ ? default_() : 0;
  CLI::App* tool = parsed.front();
  for (const CLI::Option* option : root_->get_options()) {
    if (option->count() > 0) {
      return Refuse(*tool, option->get_name() + " does not go with " + tool->get_name());
    }
  }
  const auto it = std::find_if(commands_.begin(), commands_.end(),
                               [tool](const auto& c) { return c.first == tool; });
  return it != commands_.end() && it->second ? it->second() : 0;
}

}  // namespace tc
