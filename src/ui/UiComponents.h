#pragma once

#include "platform/engine/ComponentRegistry.h"
#include "ui/Window.h"

namespace tc {

// Makes the user interface's components known to scene and prepared-object data.
void RegisterUiComponents();

// The close operations every window's buttons bind to.
template <class W>
platform::ComponentType& RegisterWindow(const char* name) {
  return platform::ComponentRegistry::Instance()
      .Register<W>(name)
      .template Method<static_cast<void (Window::*)()>(&Window::Close)>("Close")
      .template Method<&Window::CloseWithForwardActions>("CloseWithForwardActions")
      .template Method<&Window::CloseWithBackwardActions>("CloseWithBackwardActions")
      .template Method<&Window::CloseWithBackwardActionsByX>("CloseWithBackwardActionsByX");
}

}  // namespace tc
