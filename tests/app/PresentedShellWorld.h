#pragma once

#include <memory>

#include "app/ShellWorld.h"
#include "platform/present/Presenter.h"
#include "platform/present/Renderers.h"

namespace tc::testing {

// The shell with its scene drawn every frame, as on a screen: pictures need it.
class PresentedShellWorld : public ShellWorld {
 protected:
  void TearDown() override {
    presenter.reset();
    ShellWorld::TearDown();
  }
  // After Boot: the presenter draws the engine's scenes from the first frame on.
  void Present() { presenter = std::make_unique<platform::Presenter>(*engine, &null); }

  platform::NullRenderer null;
  std::unique_ptr<platform::Presenter> presenter;
};

}  // namespace tc::testing
