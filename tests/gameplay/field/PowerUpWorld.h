#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "PlayWorld.h"
#include "gameplay/field/ConsumableEvents.h"
#include "gameplay/field/FieldChecker.h"
#include "gameplay/field/GavelHandler.h"
#include "gameplay/field/HintHandler.h"
#include "gameplay/field/LightningHandler.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/field/PowerUpLink.h"
#include "gameplay/field/PowerUpsController.h"
#include "gameplay/field/ShuffleHandler.h"
#include "gameplay/field/TimeStopHandler.h"
#include "gameplay/field/TileMatchingController.h"
#include "platform/engine/Preferences.h"

namespace tc::testing {

// Stands in for the profile: balances, the unlimited-power-ups flag and every spend asked for.
class StockDouble {
 public:
  StockDouble() {
    EventManager::Subscribe<&StockDouble::OnSyncConsumable>(this);
    EventManager::Subscribe<&StockDouble::OnSpend>(this);
    EventManager::Subscribe<&StockDouble::OnFeature>(this);
  }
  ~StockDouble() {
    EventManager::Unsubscribe<&StockDouble::OnSyncConsumable>(this);
    EventManager::Unsubscribe<&StockDouble::OnSpend>(this);
    EventManager::Unsubscribe<&StockDouble::OnFeature>(this);
  }
  StockDouble(const StockDouble&) = delete;
  StockDouble& operator=(const StockDouble&) = delete;

  std::map<ConsumableType, int32_t> balances;
  bool infiniteLocked = true;
  std::vector<EvSpendConsumable> spends;

 private:
  void OnSyncConsumable(SyncConsumable& request) { request.count = balances[request.type]; }
  void OnSpend(const EvSpendConsumable& ev) { spends.push_back(ev); }
  void OnFeature(SyncFeatureIsLocked& request) {
    if (request.type == Consumables::InfinitePowerups) request.locked = infiniteLocked;
  }
};

// Four tiles in a row with two on top of the middle ones; the places by name.
struct Row {
  static constexpr VectorInt3 left{1, 1, 0};
  static constexpr VectorInt3 right{7, 1, 0};
  static constexpr VectorInt3 underLeft{3, 1, 0};
  static constexpr VectorInt3 underRight{5, 1, 0};
  static constexpr VectorInt3 topLeft{3, 1, 1};
  static constexpr VectorInt3 topRight{5, 1, 1};
};

// The field with the power-up handlers in the game scene's order, on a small level whose
// symbols and solution each test deals by hand.
class PowerUpWorld : public PlayWorld {
 protected:
  void SetUp() override {
    PlayWorld::SetUp();
    PowerUpLink::Reset();
    platform::IPreferences::Current().DeleteAll();
  }
  void TearDown() override {
    PowerUpLink::Reset();
    platform::IPreferences::Current().DeleteAll();
    PlayWorld::TearDown();
  }

  // The handlers of the game scene, then the level played (skipping the fly-in).
  void MakeGame(bool engineTiles, const SizeInt3& size, const std::vector<VectorInt3>& cells) {
    MakeField(engineTiles);
    checker = &AddHandler<FieldChecker>();
    controller = &AddHandler<PowerUpsController>();
    lightning = &AddHandler<LightningHandler>();
    gavel = &AddHandler<GavelHandler>();
    timeStop = &AddHandler<TimeStopHandler>();
    shuffle = &AddHandler<ShuffleHandler>();
    hint = &AddHandler<HintHandler>();
    highlight = &AddHandler<HighlightBlockedHandler>();
    Level& level = MakeLevel(size, cells);
    Skip(true);
    Play(level);
  }
  void MakeRowGame(bool engineTiles = false) {
    MakeGame(engineTiles, kRowWithTwoOnTopSize, RowWithTwoOnTop());
  }

  // Gives the tiles at the cells the symbols, and makes tiles of one symbol a pair of the
  // solution in the order given.
  void Deal(const std::vector<std::pair<VectorInt3, int>>& symbols) {
    std::map<int, int> seen;
    for (const auto& [cell, symbol] : symbols) {
      Tile* t = At(*field, cell);
      ASSERT_NE(t, nullptr) << cell.x << "," << cell.y << "," << cell.z;
      if (!options_.count(symbol)) {
        options_[symbol] = std::make_shared<const TileOption>(
            symbol, std::vector<Sprite>{"x"}, 0, 1.f, TileSuitType::Bamboo);
      }
      t->Init(options_[symbol], nullptr);
      t->pairingInfo.pairingIndex = 2 * symbol + seen[symbol]++;
    }
  }

  static void Use(ConsumableType type, bool showShop = true, bool isAdAvailable = false,
                  ShopType shopType = ShopType::InLevel) {
    EvUsePowerUp use;
    use.type = type;
    use.shopType = shopType;
    use.showShop = showShop;
    use.isAdAvailable = isAdAvailable;
    EventManager::Broadcast(use);
  }

  static PowerUpsGameConfig WithLightningPairs(int pairs) {
    PowerUpsGameConfig config;
    config.lightningPairsCount = pairs;
    return config;
  }

  FieldChecker* checker = nullptr;
  PowerUpsController* controller = nullptr;
  LightningHandler* lightning = nullptr;
  GavelHandler* gavel = nullptr;
  TimeStopHandler* timeStop = nullptr;
  ShuffleHandler* shuffle = nullptr;
  HintHandler* hint = nullptr;
  HighlightBlockedHandler* highlight = nullptr;

 private:
  std::map<int, std::shared_ptr<const TileOption>> options_;
};

}  // namespace tc::testing
