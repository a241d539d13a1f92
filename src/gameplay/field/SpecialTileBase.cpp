/*
 * Ties a special behaviour to the Tile on the same object: waking finds the tile and hangs the
 * tutorial anchor on it, and DestroySelf resets the tile before the component goes.
 */
#include "gameplay/field/SpecialTileBase.h"

#include "gameplay/field/Tile.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace tc {

void SpecialTileBase::Awake() {
  Self = GetComponent<Tile>();
  AddTutorialAnchor(GetGameObject(), GetAnchorId(type));
}

void SpecialTileBase::AddTutorialAnchor(platform::GameObject& object, int32_t anchorId) {
  if (anchorId == 0) return;
  const platform::ComponentType* anchorType =
      platform::ComponentRegistry::Instance().Find(kTileAnchorType);
  if (!anchorType) return;
  for (const auto& c : object.Components()) {
    if (c->IsAlive() && anchorType->IsInstance(*c)) return;  // one anchor a tile
  }
  std::unique_ptr<platform::Component> anchor = anchorType->Create();
  // The id is set before the anchor wakes, so it announces itself under its own id.
  try {
    platform::FromJson(platform::Json{{"id", anchorId}}, *anchor, kTileAnchorType);
  } catch (const std::exception& e) {
    // A failed load costs only the anchor: the unique_ptr frees it and the tile carries on.
    platform::Log::Warning(std::string("SpecialTileBase: the tile's anchor: ") + e.what());
    return;
  }
  object.AddComponent(std::move(anchor));
}

void SpecialTileBase::ToggleUI(bool enabled) {
  // Self stays null until Awake has run.
  if (Self) Self->ToggleSpecialView(type, enabled);
}

int32_t SpecialTileBase::GetAnchorId(TileType type) {
  // Kinds without an anchor give 0, on which AddTutorialAnchor returns at once.
  switch (type) {
    case TileType::Locked: return 305;
    case TileType::Flower: return 300;
    case TileType::Freezing: return 301;
    case TileType::Hidden: return 304;
    case TileType::Rabbit: return 302;
    case TileType::TimeBonus: return 303;
    default: return 0;
  }
}

void SpecialTileBase::DestroySelf() {
  // The tile is reset first, while this component still exists; IsAlive keeps a repeated call from
  // destroying it twice.
  if (Self) Self->ResetSpecialBehaviour();
  if (IsAlive()) platform::Destroy(this);
}

}  // namespace tc
