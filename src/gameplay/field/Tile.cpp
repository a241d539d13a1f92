#include "gameplay/field/Tile.h"

#include <string>

#include "events/EventManager.h"
#include "gameplay/field/FieldEvents.h"
#include "gameplay/field/FieldSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "runtime/GlobalCache.h"

namespace tc {

namespace {

std::string Utf8(char16_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

void Tile::SetBlocked(bool value) {
  if (blocked_ == value) return;
  blocked_ = value;
  SetSelected(false);
  OnBlockedStatusChanged.Invoke(value);
  EventManager::Broadcast(EvTileBlockStateChanged{this});
}

void Tile::SetTopBlocked(bool value) {
  if (topBlocked_ == value) return;
  topBlocked_ = value;
  if (!moving_) SetLook("TopBlocked", value);
  OnTopBlockedStatusChanged.Invoke(value);
}

void Tile::SetTopOverlapped(bool value) {
  if (topOverlapped_ == value) return;
  topOverlapped_ = value;
  OnTopOverlappedStatusChanged.Invoke(value);
}

void Tile::SetIsEffectScheduled(bool value) {
  if (isEffectScheduled_ == value) return;
  isEffectScheduled_ = value;
  OnEffectStatusChanged.Invoke(value);
}

void Tile::SetSelected(bool value) {
  if (Selected() == value) return;
  SetLook("Selected", value);
  OnSelectedStatusChanged.Invoke(value);
}

void Tile::SetMatched(bool value) {
  SetLook("Matched", value);
  OnMatchedStatusChanged.Invoke(value);
}

void Tile::SetBottom(bool value) {
  if (Bottom() != value) SetLook("Bottom", value);
}

void Tile::SetMoving(bool moving) {
  moving_ = moving;
  SetLook("TopBlocked", moving ? false : topBlocked_);
}

void Tile::OnPointerClick() {
  if (topBlocked_) return;
  if (Alive()) EventManager::Broadcast(EvTileClick{this});
  if (blocked_) {
    SyncModeState gavel;
    gavel.mode = Mode::GavelActive;
    if (!EventManager::SyncBroadcast(gavel).enabled) EventManager::Broadcast(EvBlockedTileClick{});
  }
}

void Tile::Init(const VectorInt3& cell) {
  FieldObject::Init(cell);
  SetBottom(cell.z == 0);
}

void Tile::Init(std::shared_ptr<const TileOption> option, const TileSetDesc* set) {
  tileOption = std::move(option);
  view.letterOption.enabled = false;
  if (tileOption && tileOption->suitType == tc::TileSuitType::Letter) {
    view.symbolSprite.enabled = false;
    view.letterOption.enabled = true;
    view.letterOption.text = Utf8(tileOption->letter);
  } else if (tileOption && !tileOption->sprites.empty()) {
    view.letterOption.enabled = false;
    view.symbolSprite.enabled = true;
    const int pick =
        platform::Random::Current().Range(0, static_cast<int>(tileOption->sprites.size()));
    view.symbolSprite.sprite = tileOption->sprites[static_cast<size_t>(pick)];
  } else {
    platform::Log::Warning("Unknown type of tile option");
  }
  InitBackground(set);
}

void Tile::InitBackground(const TileSetDesc* set) {
  tileSet = set;
  if (set) {
    view.backgroundNape.sprite = set->backgroundNape;
    view.shadow.sprite = set->shadow;
    view.textCounter.color = set->textCounterColor;
    view.redMask.color = set->redColor;
    view.greyMask.color = set->greyColor;
  }
  SetFace();
}

void Tile::SetFace() {
  if (!tileSet) return;
  view.backgroundFace.sprite = IsPuzzle() ? tileSet->backgroundFaceGreen : tileSet->backgroundFace;
  view.backgroundFace.enabled = true;
}

void Tile::AddSpecialBehaviourComponent(tc::TileType type, bool hasTimer,
                                        int /*overrideTurnsCount*/) {
  tileType = type;
  if (static_cast<int32_t>(type) < 0 || static_cast<int32_t>(type) > 7) {
    platform::Log::Warning("Unknown optionType tile behaviour " + ToString(type));
    return;
  }
  if (type == tc::TileType::TimeBonus && !hasTimer) tileType = tc::TileType::Basic;
}

void Tile::InitSpecialBehaviour(const TileSetDesc* set) {
  if (tileType != tc::TileType::Flower) return;
  if (!tileSettings || !tileSettings->flowerTileOption) {
    LogUtils::LogError("Tile.InitSpecialBehaviour: no flower symbol in the tile settings");
    return;
  }
  Init(tileSettings->flowerTileOption, set);
}

void Tile::ToggleSpecialView(tc::TileType type, bool enabled) {
  view.textCounter.enabled = false;
  if (!enabled) {
    view.overlayIcon.enabled = false;
    view.overlaySprite.enabled = false;
    return;
  }
  if (!tileSettings) return;
  const SpecialTileViewDesc* desc = nullptr;
  for (const auto& d : tileSettings->specialTileDesc) {
    if (d.type == type) {
      desc = &d;
      break;
    }
  }
  if (!desc) return;
  view.overlayIcon.enabled = !desc->overlayIcon.empty();
  view.overlayIcon.sprite = desc->overlayIcon;
  view.overlayIcon.localPosition = desc->overlayIconPosition;
  view.overlaySprite.enabled = !desc->overlaySprite.empty();
  view.overlaySprite.sprite = desc->overlaySprite;
  view.overlaySprite.localPosition = desc->overlaySpritePosition;
  view.textCounter.enabled = desc->showCounter;
}

bool Tile::IsNeighborOf(const Tile& other) const {
  if (CellCoord.z != other.CellCoord.z) return false;
  const int32_t dx = CellCoord.x - other.CellCoord.x;
  const int32_t dy = CellCoord.y - other.CellCoord.y;
  return dx * dx + dy * dy <= tileSize.width * tileSize.width + tileSize.height * tileSize.height;
}

std::string ToString(const Tile& tile) {
  const auto& option = tile.tileOption;
  const std::string suit = ToString(option ? option->suitType : TileSuitType::None);
  if (tile.IsLetter()) return suit + " " + tile.view.letterOption.text;
  return suit + " " + tile.view.symbolSprite.sprite;
}

}  // namespace tc
