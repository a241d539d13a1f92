#include "gameplay/level/LevelComponents.h"

#include "gameplay/field/FieldComponents.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/ComboController.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/GameController.h"
#include "gameplay/level/LevelController.h"
#include "gameplay/level/LevelStatsController.h"
#include "gameplay/level/LevelViews.h"
#include "gameplay/level/MechanicControllerBase.h"
#include "gameplay/level/ScoreController.h"
#include "gameplay/level/TileClickHandler.h"
#include "platform/engine/ComponentRegistry.h"
#include "runtime/RuntimeComponents.h"
#include "ui/UiComponents.h"

namespace tc {

namespace {

bool LevelFailed(const EvLevelCompleted& ev) { return ev.stats.levelFailed; }

}  // namespace

void RegisterLevelComponents() {
  // The game scene's objects are built from all of these.
  RegisterRuntimeComponents();
  RegisterUiComponents();
  RegisterFieldComponents();
  LevelLink::ListenForLevelEnd<EvLevelCompleted, &LevelFailed>();
  LevelLink::SetConfigReader([] {
    const GameConfig& game = GameConfigController::Current().GetConfig();
    FieldGameConfig config;
    config.refillTimerSecondsCount = game.refillTimerSecondsCount;
    config.flowerTileConfig = game.flowerTileConfig;
    config.lockedTileConfig = game.lockedTileConfig;
    config.rabbitTileConfig = game.rabbitTileConfig;
    config.freezingTileConfig = game.freezingTileConfig;
    config.timeBonusTileConfig = game.timeBonusTileConfig;
    return config;
  });

  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<LevelController>("LevelController");
  registry.Register<LevelControllerSettings>("LevelControllerSettings");
  registry.Register<GameController>("GameController");
  registry.Register<GameControllerSettings>("GameControllerSettings");
  registry.Register<ScoreController>("ScoreController");
  registry.Register<ComboController>("ComboController");
  registry.Register<LevelStatsController>("LevelStatsController");
  registry.Register<TileClickHandler>("TileClickHandler")
      .Method<&TileClickHandler::ResetActiveTile>("ResetActiveTile");
  registry.Register<TileTapInput>("TileTapInput");
  registry.Register<TileTapTarget>("TileTapTarget");
  registry.Register<Chapter>("Chapter");
  registry.Register<IntEasingEffect>("IntEasingEffect");
  registry.Register<VisibilityActivator>("VisibilityActivator")
      .Method<&VisibilityActivator::SetVisibility>("SetVisibility");
  registry.Register<ScoreEffect>("ScoreEffect");
  registry.Register<TextTemplate>("TextTemplate").Method<&TextTemplate::SetTextValue>("SetTextValue");
  registry.Register<ComboView>("ComboView");
  registry.Register<ScoreDataProvider>("ScoreDataProvider");
  registry.Register<StarEffect>("StarEffect");
  registry.Register<StarProgressBar>("StarProgressBar");
  registry.Register<StarsCounter>("StarsCounter").Method<&StarsCounter::Refresh>("Refresh");
  registry.Register<LevelTimerView>("LevelTimerView");
  registry.Register<HiddenItem>("HiddenItem");
}

}  // namespace tc
