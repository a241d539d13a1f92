#pragma once

namespace tc::platform {

// Registers the presentation components (canvas, widgets, renderers, animator, skeletons,
// particles) under their type names, with the methods data can bind events to.
void RegisterPresentComponents();

}  // namespace tc::platform
