#pragma once

#include <filesystem>

namespace tc {

class CommandLine;

// `tilecase share-link --type T [--case C] [--locale L]`: the address a share would carry, as
// {"link": ...} ({"link": null} for a type the configuration does not list).
void RegisterShareLinkCommand(CommandLine& cli, const std::filesystem::path& dataDir);

}  // namespace tc
