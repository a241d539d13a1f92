#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace tc {

// One line on standard error that says how far a long run has come, rewritten in place and
// cleared when the run ends. Only a terminal gets it: a pipe or a file stays free of it.
class Progress {
 public:
  // `what` names the units counted ("attempts"); `total` is how many there are, 0 if unknown.
  Progress(std::string label, std::string what, int64_t total, std::ostream& out, bool terminal);
  // On standard error, when it is a terminal.
  Progress(std::string label, std::string what, int64_t total);
  // Whether `out` is standard error and that is a terminal.
  static bool IsTerminal(const std::ostream& out);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Shows `done` units, with a note after them; the line is written again only when it changes.
  void Update(int64_t done, const std::string& note = {});
  // Clears the line; the destructor does it too.
  void Finish();

 private:
  std::string label_;
  std::string what_;
  int64_t total_;
  std::ostream& out_;
  bool terminal_;
  bool shown_ = false;
  std::string last_;
};

}  // namespace tc
