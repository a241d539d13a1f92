#pragma once

#include "platform/engine/Color.h"
#include "platform/present/Renderers.h"

namespace tc {

class Level;

// Draws a free-item level's clue targets (a marked frame) and clue items (a glyph on a
// plate) where they stand on the field. It sits on the level object, whose features they are.
class ClueItemsView : public platform::Renderer {
 public:
  platform::Color plateColor{0.96f, 0.78f, 0.36f, 1.f};
  platform::Color glyphColor{0.22f, 0.14f, 0.08f, 1.f};
  platform::Color frameColor{0.36f, 0.86f, 0.95f, 1.f};

  void Collect(const platform::WorldView& view) override;
  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;

 private:
  Level* level_ = nullptr;
};

}  // namespace tc
