/*
 * Binds the component classes of the field, its tiles, handlers and effects to text names in the
 * engine's registries, so that objects can be put together from those names. It is one function
 * that first registers the runtime's components and then adds its own, with state behaviours going
 * to a registry of their own.
 */
#include "gameplay/field/FieldComponents.h"

#include "gameplay/field/AddTilesHandler.h"
#include "gameplay/field/AutoPlayHandler.h"
#include "gameplay/field/ChangePairsOptionsHandler.h"
#include "gameplay/field/HiddenTile.h"
#include "gameplay/field/LockedTile.h"
#include "gameplay/field/SpecialTileWithTimer.h"
#include "gameplay/field/BotSettings.h"
#include "gameplay/field/Field.h"
#include "gameplay/field/FieldChecker.h"
#include "gameplay/field/FieldFeature.h"
#include "gameplay/field/FieldScaler.h"
#include "gameplay/field/GavelHandler.h"
#include "gameplay/field/HintHandler.h"
#include "gameplay/field/LightningHandler.h"
#include "gameplay/field/PowerUpsController.h"
#include "gameplay/field/ShuffleHandler.h"
#include "gameplay/field/TimeStopHandler.h"
#include "gameplay/field/TileMatchingController.h"
#include "gameplay/field/TileRenderer.h"
#include "gameplay/field/TimeBonusHandler.h"
#include "gameplay/field/FieldObject.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Level.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/ComponentRegistry.h"
#include "runtime/RuntimeComponents.h"

namespace tc {

// Has to run before anything looks up one of these names. Each text equals its class name, but the
// two are not tied together: renaming a class leaves the text as it was, and changing the text
// breaks data that uses the old name.
void RegisterFieldComponents() {
  // The tile and its effects are made of the engine's own parts too.
  RegisterRuntimeComponents();
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<Level>("Level");
  // The click handler is registered by name as well, so it can be found by text and not just
  // called from code.
  registry.Register<Tile>("Tile").Method<&Tile::OnPointerClick>("OnPointerClick");
  // Some classes here, such as EmbeddedFieldObject, FieldBounds and FlowerTile, have no header of
  // their own name in the list above and come in through another one. Check for them before
  // removing an include that looks unused.
  registry.Register<EmbeddedFieldObject>("EmbeddedFieldObject");
  registry.Register<FieldBounds>("FieldBounds");
  registry.Register<HiddenItem>("HiddenItem");
  registry.Register<FieldSettings>("FieldSettings");
  registry.Register<TileSettings>("TileSettings");
  registry.Register<FieldFeature>("FieldFeature");
  registry.Register<FieldFeatureAnimated>("FieldFeatureAnimated");
  registry.Register<FeatureZone>("FeatureZone");
  // A state behaviour, not a component, so it goes through the other registry's static call.
  platform::StateBehaviourRegistry::Register<PlayEffectForTileAnimation>(
      "PlayEffectForTileAnimation");
  // Field looks for FieldSettings and TileSettings on its own object and for its rule handlers
  // among the children, so a field built from names depends on those entries too.
  registry.Register<Field>("Field");
  registry.Register<FieldScaler>("FieldScaler");
  registry.Register<TileMatchingController>("TileMatchingController");
  registry.Register<FieldChecker>("FieldChecker");
  registry.Register<TimeBonusHandler>("TimeBonusHandler");
  registry.Register<AutoPlayHandler>("AutoPlayHandler");
  registry.Register<BotSettings>("BotSettings");
  registry.Register<PowerUpsController>("PowerUpsController");
  registry.Register<LightningHandler>("LightningHandler");
  registry.Register<GavelHandler>("GavelHandler");
  registry.Register<TimeStopHandler>("TimeStopHandler");
  registry.Register<ShuffleHandler>("ShuffleHandler");
  registry.Register<HintHandler>("HintHandler");
  registry.Register<HighlightBlockedHandler>("HighlightBlockedHandler");
  registry.Register<TileRenderer>("TileRenderer");
  registry.Register<AddTilesHandler>("AddTilesHandler");
  registry.Register<ChangePairsOptionsHandler>("ChangePairsOptionsHandler");
  registry.Register<FlowerTile>("FlowerTile");
  registry.Register<FreezingTile>("FreezingTile");
  registry.Register<RabbitTile>("RabbitTile");
  registry.Register<TimeBonusTile>("TimeBonusTile");
  registry.Register<LockedTile>("LockedTile");
  registry.Register<TurnsView>("TurnsView");
  registry.Register<HiddenTile>("HiddenTile");
  registry.Register<TimeBonusFlight>("TimeBonusFlight");
  // The second state behaviour; its similar name does not make it a part of the HiddenTile
  // component's entry, and both are needed.
  platform::StateBehaviourRegistry::Register<HiddenTileEffect>("HiddenTileEffect");
}

}  // namespace tc
