#pragma once

#include <memory>

#include "gameplay/field/FieldEventHandler.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/MatchEvents.h"
#include "gameplay/level/LevelFlow.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/EventSystem.h"
#include "runtime/Executor.h"
#include "runtime/GlobalCache.h"
#include "runtime/ICommand.h"

namespace tc {

class Tile;

// Makes one tile of a pair ready to leave: a face-down tile first turns face up, and the pair
// waits for it. A tile that is taken or destroyed meanwhile ends the wait, so later pairs are
// not held up behind it.
class CmdPrepareTileToRemove : public CmdWaiting {
 public:
  explicit CmdPrepareTileToRemove(Tile& tile);
  ~CmdPrepareTileToRemove() override;

  void Execute(Executor& executor) override;

 private:
  void OnTileReadyToRemove(const EvTileReadyToRemove& ev);
  void OnTileOnFieldStateChanged(const EvTileOnFieldStateChanged& ev);
  void StopWaiting() override;

  Tile* tile_;
  platform::WeakRef<Tile> tileRef_;
  int destroyedListener_ = 0;
  // What the tile's listener holds: it may outlive this command on a tile dying later.
  std::shared_ptr<CmdPrepareTileToRemove*> self_;
};

// Turns taps on tiles into a selection, and two free tiles of one face tapped one after the
// other into a pair handed to the matching (EvMatchTiles). A tap on a tile that cannot be
// taken shakes it and the tiles that hold it.
class TileClickHandler : public FieldEventHandler<EvTileClick> {
 public:
  TileClickHandler();
  ~TileClickHandler() override;

  void SubscribeToEvents(Field& f) override;
  void UnsubscribeFromEvents() override;
  void OnEvent(const EvTileClick& ev) override;

  void ToggleTile(Tile& tile);
  void SelectTile(Tile* tileOrNull);
  void ResetActiveTile() { SelectTile(nullptr); }
  void TakeAway(Tile& first, Tile& second);
  void MatchTiles(const TilePair& pair, MatchReason reason);

  // The selected tile; null when none or when it has been destroyed.
  Tile* ActiveTile() const { return activeTile_.Get(); }

 protected:
  void OnDestroy() override;

 private:
  void OnModeChanged(const EvModeChanged& ev);
  void Feedback(Tile& tile);

  Executor executor_{"TileClickHandler"};
  platform::WeakRef<Tile> activeTile_;
};

// Makes the field's tiles tappable on the screen: as a field is dealt, each tile gets a tap
// area over its face that hands the tap to the tile.
class TileTapInput : public platform::Component {
 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnFieldActivationStarted(const EvFieldActivationStarted& ev);
};

// The tap area's receiver on a tile.
class TileTapTarget : public platform::Component, public platform::IPointerClickHandler {
 public:
  void OnPointerClick(platform::PointerEventData& data) override;
};

}  // namespace tc
