#include "gameplay/field/FieldComponents.h"

#include "gameplay/field/FieldFeature.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/ComponentRegistry.h"

namespace tc {

void RegisterFieldComponents() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<Level>("Level");
  registry.Register<Tile>("Tile").Method<&Tile::OnPointerClick>("OnPointerClick");
  registry.Register<EmbeddedFieldObject>("EmbeddedFieldObject");
  registry.Register<FieldBounds>("FieldBounds");
  registry.Register<FieldSettings>("FieldSettings");
  registry.Register<TileSettings>("TileSettings");
  registry.Register<FieldFeature>("FieldFeature");
  registry.Register<FieldFeatureAnimated>("FieldFeatureAnimated");
  registry.Register<FeatureZone>("FeatureZone");
}

}  // namespace tc
