#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace tc {

class Level;
struct LevelData;

// The start flags of a layout are the free-tile rule's result for the complete layout. They
// are stored in the level files so a level can be set up without evaluating the rule for
// every tile; this works them out, so no typed-in flag can disagree with the rule.
class LevelFlags {
 public:
  struct Flags {
    bool blocked = false;
    bool topBlocked = false;
    bool topOverlapped = false;
    friend bool operator==(const Flags&, const Flags&) = default;
  };

  // One entry per layout spot, in layout order.
  static std::vector<Flags> Compute(const LevelData& level);

  // Checks (or, unless checkOnly, rewrites) the flags of a level file. Returns false when the
  // file cannot be read or, when checking, a flag disagrees; every finding goes to `report`.
  static bool Fix(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                  bool checkOnly, std::ostream& report);
};

}  // namespace tc
