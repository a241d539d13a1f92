#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace tc {

class CommandLine;

struct OffersOptions {
  std::filesystem::path dataDir;
  std::filesystem::path profileDir;  // empty: a fresh player, everything in memory
  int64_t serverTimeMs = 0;
  std::optional<int64_t> deviceTimeMs;
  std::string open;  // an offer id whose icon is tapped
  std::string buy;   // an offer id whose product is bought through the store stand-in
  std::filesystem::path screenshot;
};

// Runs the start-up, enters case KZQ, taps an offer's icon or buys its product when asked, and
// prints one JSON line per configured offer: {"id", "state", "triggerIndex", "timeLeftMs",
// "wasShown"}. The picture shows the map with the icons, or the open window. The exit code:
// 1 when the map does not open, the asked offer does not run or its purchase fails.
int RunOffersCommand(const OffersOptions& options, std::ostream& out, std::ostream& err);

// Declares `offers` on the command line.
void RegisterOffersCommand(CommandLine& cli, const std::filesystem::path& dataDir);

}  // namespace tc
