#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/ServiceOptions.h"

namespace tc {

// The headless window pictures of `tilecase`:
//   --headless --list-windows                      a JSON line per window id
//   --headless --show NAME [--context JSON] [--level FILE] [--tap PATH]... [--back]
//              [--grant TYPE=N]... [--frames N] --screenshot FILE
//                                                 one window opened, pictured and described,
//                                                 where its sample stands without --level
//   --headless --show all --screenshot DIR         every window with a template
//   --headless --level FILE [--grant TYPE=N]... --tap PATH... [--frames N] [--screenshot FILE]
//                                                 a level tapped by paths from its scenes' roots
struct WindowShowOptions {
  bool listWindows = false;
  std::string show;  // empty: the --level taps alone
  std::string context;  // JSON; empty: the sample's, else none
  std::filesystem::path level;
  std::vector<std::string> taps;
  std::vector<std::string> grants;  // "TYPE=N": balances set before the window opens
  bool back = false;
  long frames = 0;  // after the window opened (and the taps)
  std::filesystem::path screenshot;
  ServiceOptions services;
};

class WindowCommands {
 public:
  static int ListWindows(const std::filesystem::path& dataDir, std::ostream& out,
                         std::ostream& err);
  static int Show(const WindowShowOptions& options, const std::filesystem::path& dataDir,
                  std::ostream& out, std::ostream& err);
};

}  // namespace tc
