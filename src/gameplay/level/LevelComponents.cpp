/*
 * Makes the level feature known to the more general code that loads and runs it. One entry point
 * installs makers that turn a level file's JSON into clue objects, calls the registration
 * functions of the other modules, hands the field code its hooks into level end and game
 * configuration, and lists the component classes under string names. Nothing is played or built
 * here: the lambdas and names are stored and used later, so registration has to come before a
 * level is loaded. The play commands get this order from their run context, which registers in its
 * constructor, ahead of the engine and the session.
 */
#include "gameplay/level/LevelComponents.h"

#include "gameplay/field/FieldComponents.h"
#include "gameplay/field/JsonRead.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelLink.h"
#include "gameplay/level/Chapter.h"
#include "gameplay/level/LevelBot.h"
#include "gameplay/level/LevelDifficultyController.h"
#include "gameplay/level/ClueItemsView.h"
#include "gameplay/level/CollectPuzzleViews.h"
#include "gameplay/level/ComboController.h"
#include "gameplay/level/FreeItemController.h"
#include "gameplay/level/GameConfig.h"
#include "gameplay/level/GameController.h"
#include "gameplay/level/PlayerSkillCounter.h"
#include "gameplay/level/LevelController.h"
#include "gameplay/level/LevelStatsController.h"
#include "gameplay/level/LevelViews.h"
#include "gameplay/level/LocalConsumables.h"
#include "gameplay/level/MechanicControllerBase.h"
#include "gameplay/level/PowerUpBridge.h"
#include "gameplay/level/ScoreController.h"
#include "gameplay/level/TileClickHandler.h"
#include "gameplay/story/StoryComponents.h"
#include "platform/engine/ComponentRegistry.h"
#include "runtime/RuntimeComponents.h"
#include "runtime/ValueJson.h"
#include "services/ServicesComponents.h"
#include "ui/UiComponents.h"
#include "ui/windows/PowerUpHudButton.h"

namespace tc {

namespace {

// Passed as a template argument to the level-end hook, which lets the field code learn the outcome
// without knowing the event's layout.
bool LevelFailed(const EvLevelCompleted& ev) { return ev.stats.levelFailed; }

// The box of an object of that many cells, as tiles have theirs: left of and above its
// cell point. A level file may give its own.
AxisBox CellsBox(const SizeInt3& size) {
  // These are half sizes: the box is given as a centre and its extents. For 2 by 1 cells hx is
  // 0.57 and hy is 0.435, so the box runs from -1.14 to 0 in x and from 0 to 0.87 in y.
  const float hx = 0.285f * static_cast<float>(size.width);
  const float hy = 0.435f * static_cast<float>(size.height);
  return {{-hx, hy, 0.f}, {hx, hy, 0.05f}};
}

}  // namespace

void RegisterLevelFeatureKinds() {
  using fieldjson::ReadKey;
  // The maker gets the feature's JSON and returns a new object that the caller owns, typed as the
  // base class so that both kinds fit one signature.
  LevelFile::RegisterFeatureKind("ClueTarget", [](const nlohmann::json& j) {
    auto target = std::make_unique<ClueTarget>();
    ReadKey(j, "size", target->size);
    ReadKey(j, "fixedZCoord", target->fixedZCoord);
    // The box is worked out from the size, so this must stay after the size has been read.
    target->localBounds = CellsBox(target->size);
    return std::unique_ptr<FieldObject>(std::move(target));
  });
  LevelFile::RegisterFeatureKind("ClueItem", [](const nlohmann::json& j) {
    auto item = std::make_unique<ClueItem>();
    ReadKey(j, "size", item->size);
    ReadKey(j, "fixedZCoord", item->fixedZCoord);
    // The file's key is "target", while the field holds an index; renaming either side alone
    // breaks the link.
    ReadKey(j, "target", item->targetIndex);
    item->localBounds = CellsBox(item->size);
    ReadKey(j, "glyph", item->glyph);
    // The check is needed because the JSON is const here: nlohmann's operator[] must not be given
    // a missing key on a const object. Without the key the sound keeps its default.
    if (j.contains("soundMovementStart"))
      platform::FromJson(j["soundMovementStart"], item->soundMovementStart, "soundMovementStart");
    if (j.contains("soundMovement"))
      platform::FromJson(j["soundMovement"], item->soundMovement, "soundMovement");
    return std::unique_ptr<FieldObject>(std::move(item));
  });
}

void RegisterLevelComponents() {
  RegisterLevelFeatureKinds();
  // The game scene's objects are built from all of these.
  RegisterRuntimeComponents();
  RegisterUiComponents();
  RegisterFieldComponents();
  RegisterStoryComponents();
  // The HUD's labels are in the player's language.
  RegisterTextComponents();
  LevelLink::ListenForLevelEnd<EvLevelCompleted, &LevelFailed>();
  // The configuration is fetched inside the lambda, on each call, so a later change of the current
  // configuration is picked up. The result is a separate struct returned by value; a setting the
  // field code newly needs must be added to it and copied here.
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
  InstallPowerUpLink();

  // The strings are lookup keys, also used for the extra components a run asks for by name, so
  // renaming a class must not change its string.
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<LevelController>("LevelController");
  registry.Register<LevelControllerSettings>("LevelControllerSettings");
  registry.Register<GameController>("GameController");
  registry.Register<PlayerSkillCounter>("PlayerSkillCounter");
  registry.Register<GameControllerSettings>("GameControllerSettings");
  registry.Register<ScoreController>("ScoreController");
  registry.Register<ComboController>("ComboController");
  registry.Register<LevelStatsController>("LevelStatsController");
  // Method publishes a member function under a string as well, so it can be looked up by name
  // rather than called directly.
  registry.Register<TileClickHandler>("TileClickHandler")
      .Method<&TileClickHandler::ResetActiveTile>("ResetActiveTile");
  registry.Register<TileTapInput>("TileTapInput");
  registry.Register<TileTapTarget>("TileTapTarget");
  registry.Register<Chapter>("Chapter");
  registry.Register<LevelBot>("LevelBot");
  registry.Register<LevelDifficultyController>("LevelDifficultyController");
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
  registry.Register<ClueItemsView>("ClueItemsView");
  registry.Register<PuzzleElement>("PuzzleElement");
  registry.Register<PuzzleElementAnimator>("PuzzleElementAnimator");
  registry.Register<CollectLettersSlot>("CollectLettersSlot");
  registry.Register<CollectPuzzle>("CollectPuzzle");
  registry.Register<CollectLetters>("CollectLetters");
  registry.Register<CollectNumbers>("CollectNumbers");
  registry.Register<CollectBossLetters>("CollectBossLetters");
  registry.Register<CollectBossPuzzles>("CollectBossPuzzles");
  registry.Register<LocalConsumables>("LocalConsumables");
  registry.Register<HintHudToggle>("HintHudToggle").Method<&HintHudToggle::Toggle>("Toggle");
}

}  // namespace tc
