#pragma once

#include <filesystem>
#include <functional>

namespace tc {

// Runs the application's start-up without a window (the run's context installed by the
// caller) until the publishing service's gate is open; then `ready` runs, then a few frames
// more so that the service confirms what it changed, then `done`. False when the gate stays
// shut.
bool RunStartUp(const std::filesystem::path& dataDir, const std::function<void()>& ready,
                const std::function<void()>& done);

}  // namespace tc
