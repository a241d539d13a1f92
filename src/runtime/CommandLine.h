#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

namespace tc {

// The `tilecase` command line: options and tools are declared on CLI11, the help is made from
// the declarations, and anything the declarations do not allow is refused with exit code 2 and
// the usage line. Each tool adds itself with `AddCommand`; the run modes are the root's own
// options and its default action. `--log-level LEVEL` (debug, info, warning, error) and `-v`
// (debug) go with every tool and set what the log writes to standard error; info by default.
class CommandLine {
 public:
  using Action = std::function<int()>;

  CommandLine(const std::string& name, const std::string& description, std::ostream& out,
              std::ostream& err);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // The root, where the run modes declare their options.
  CLI::App& Root();
  // What runs when no tool is named.
  void SetDefault(Action run);
  // A tool: a subcommand of its own, run when it is named. The root's options do not go with it.
  CLI::App& AddCommand(const std::string& name, const std::string& description, Action run);

  std::ostream& Out() { return out_; }
  std::ostream& Err() { return err_; }

  // Parses args (without the program name) and runs what they name; the exit code.
  int Run(std::span<const std::string> args);

  // A whole number from 0, as counts and seeds are given.
  static const CLI::Validator& WholeNumber();

 private:
  int Refuse(const CLI::App& where, const std::string& why);
  // --log-level and -v, declared alike on the root and on every tool.
  void AddLogOptions(CLI::App& app);
  bool IsLogOption(const CLI::Option& option) const;

  std::unique_ptr<CLI::App> root_;
  std::ostream& out_;
  std::ostream& err_;
  Action default_;
  std::vector<std::pair<CLI::App*, Action>> commands_;
  std::string logLevel_;
  bool verbose_ = false;
};

}  // namespace tc
