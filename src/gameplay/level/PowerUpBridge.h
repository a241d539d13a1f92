#pragma once

namespace tc {

// Hands the power-ups of the field what they read of level play and the interface: the
// power-up part of the configuration in force and the windows they open.
void InstallPowerUpLink();

}  // namespace tc
