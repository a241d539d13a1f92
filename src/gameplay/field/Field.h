#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldGenerationSettings.h"
#include "gameplay/field/FieldGrid.h"
#include "gameplay/field/TileSetSettings.h"
#include "platform/engine/Component.h"
#include "platform/engine/Vector.h"
#include "runtime/AudioEvent.h"
#include "runtime/Size3.h"
#include "runtime/VectorInt3.h"

namespace tc {

class FieldEventHandlerBase;
class FieldSettings;
class Level;
class Tile;
class TileSettings;
struct SyncPowerUpParameter;
struct TileOption;
struct TileTemplate;

// The game scene's field: turns a level object into a playable field. On EvActivateField the
// level builds its grid and tiles and the field deals pairs, faces and symbols; on
// EvShowTiles the tiles fly in, the field's rule handlers start listening and EvFieldActivated
// goes out. While the level runs it keeps the tiles on the grid and answers the field
// requests; when the level completes it destroys the tiles and lets the level go.
class Field : public platform::Component {
 public:
  // Where the cells of the field lie in the level object's space. A cell is half a tile; each
  // higher layer is drawn a little to the left and up, and smaller local z is drawn in front,
  // so higher layers and, within a layer, tiles further right and down cover their neighbours.
  static constexpr Size3 cellWorldSize{0.57f, 0.87f, 0.f};
  static constexpr platform::Vector2 cellWorldShift{0.57f, -0.87f};
  static constexpr platform::Vector2 layerShift{-0.18f, 0.2f};
  static constexpr platform::Vector3 worldShiftZ{-0.1f, -0.1f, -0.5f};

  // An activation whose deal finds no clearable pairing tries the following attempts too.
  static constexpr int kActivationTries = 3;

  static platform::Vector3 ToLocalCoord(const VectorInt3& cell);
  // The nearest cell of a layer; exact halves go to the even neighbour.
  static VectorInt3 ToCellCoord(const platform::Vector3& position, int layer);
  // The field's extent for a grid whose largest cell is maxCellCoord.
  static Size3 LocalSizeOf(const VectorInt3& maxCellCoord);

  // Scene settings; when not set, the components of the field's own object.
  FieldSettings* fieldSettings = nullptr;
  TileSettings* tileSettings = nullptr;
  // The rule handlers in the order they subscribe; when empty, the handler components of the
  // field's object and its children, in scene order.
  std::vector<FieldEventHandlerBase*> fieldEventHandlers;
  AudioEvent soundTileAppearEffect;

  // The active level object, or null.
  Level* level = nullptr;
  // This activation's own copies of the level's symbol and generation settings.
  std::unique_ptr<TileSetSettings> TileSet;
  std::unique_ptr<tc::FieldGenerationSettings> FieldGenerationSettings;
  Size3 FieldLocalSize;
  // The tiles on the grid, in the order they were registered.
  std::vector<Tile*> tiles;
  // An activation was accepted and not yet released by EvDeactivateField.
  bool activated = false;

  FieldGrid* Grid() const;
  // What the level makes this field's tiles from.
  TileTemplate MakeTileTemplate() const;

  // Views of the tiles on the grid, in list order.
  std::vector<Tile*> GetAliveTiles() const;
  std::vector<Tile*> GetAvailableTiles() const;
  // The same into a list the caller keeps, so a check per move does not allocate.
  void GetAvailableTiles(std::vector<Tile*>& out) const;
  std::vector<Tile*> GetVisibleTiles() const;
  std::vector<Tile*> GetVisibleBlockedTiles() const;
  std::vector<Tile*> GetInvisibleBlockedTiles() const;

  // A pair to suggest: one of the generated solution, else any two matching symbols.
  std::optional<TilePair> SelectCurrentMatchingPair(std::span<Tile* const> available,
                                                    const std::vector<Tile*>* blockedVisible) const;
  // The tile to take together with tile1: its partner in the solution unless that one is
  // covered, then a visible tile of its symbol, then the covered partner, then any alive tile
  // of its symbol.
  Tile* SelectPair(const Tile& tile1) const;

  void InitTilesPuzzleOptions(std::span<const TilePair> pairs,
                              std::span<const std::shared_ptr<const TileOption>> faces,
                              const TileSetDesc* tileSet);
  void ShowTiles(std::function<void()> onComplete);
  // Destroys the tiles still on the grid and lets go of the level and the settings copies.
  void Cleanup();
  void OnLevelCompleted(bool levelFailed);

  void OnActivateField(const EvActivateField& ev);
  void OnShowTiles(const EvShowTiles& ev);
  void OnDeactivateField(const EvDeactivateField& ev);
  void OnTileOnFieldStateChanged(const EvTileOnFieldStateChanged& ev);
  void OnSyncTileOverlappedOnTop(SyncTileTopOverlapped& request);
  void OnSyncTilesAroundCount(SyncTilesAroundCount& request);
  void OnSyncTilesCount(SyncTilesCount& request);
  void OnSyncPowerUpParameter(SyncPowerUpParameter& request);

  void Serialize(platform::Archive& a) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ResolveSceneReferences();
  // Releases the tiles of a deal that found no pairing, before the next try.
  void DropTiles();
  // No playable deal: nothing of it stays, the field may be activated again, and the level
  // is told.
  void FailActivation(const char* reason);
  void SubscribeToEvents();
  void UnsubscribeFromEvents();

  // One per entry of `tiles`: the level may destroy its tiles while they are still listed.
  std::vector<LifeToken> tileLives_;
  bool subscribed_ = false;
};

}  // namespace tc
