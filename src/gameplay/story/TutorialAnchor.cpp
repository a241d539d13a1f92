/*
 * Lets tutorial steps find elements by id without holding pointers to them. An enabled anchor
 * listens for synchronous requests and fills in those that match its id and, where one is given,
 * its state; a request whose transform stays unset found no anchor. Appearing and going are
 * broadcast as well. The tile variant takes its state from the tile's blocking and announces
 * changes to it, which needs Awake to have found the tile before OnEnable hooks its signals.
 */
#include "gameplay/story/TutorialAnchor.h"

#include <memory>

#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/Tile.h"
#include "platform/engine/GameObject.h"
#include "platform/present/Canvas.h"
#include "platform/present/EventSystem.h"

namespace tc {

void TutorialAnchor::Serialize(platform::Archive& a) {
  a.Field("id", id)
      .Field("touchTarget", touchTarget)
      .Field("glowEffectOrNull", glowEffectOrNull)
      .Field("boundingAreaOffset", boundingAreaOffset)
      .Field("expandBoundingArea", expandBoundingArea);
}

TutorialAnchor* TutorialAnchor::AddTo(platform::GameObject& object, TutorialAnchorId anchorId,
                                      platform::GameObject* target) {
  auto anchor = std::make_unique<TutorialAnchor>();
  anchor->id = anchorId;
  anchor->touchTarget.Set(target);
  // The object takes ownership; the returned pointer is borrowed and lives as long as the
  // component.
  return static_cast<TutorialAnchor*>(object.AddComponent(std::move(anchor)));
}

void TutorialAnchor::Awake() {
  platform::GameObject& self = GetGameObject();
  rectTransformOrNull_ = GetComponent<platform::RectTransform>() ? &self : nullptr;
  box2d_ = GetComponent<platform::BoxCollider2D>() ? &self : nullptr;
  // An element with its own box needs no size child. A TutorialAnchorSize on this same object is
  // passed over, since it would lead back to an object without a box.
  if (!box2d_) {
    if (auto* size = GetComponentInChildren<TutorialAnchorSize>(true)) {
      if (&size->GetGameObject() != &self) customAnchor_ = &size->GetGameObject();
    }
  }
}

void TutorialAnchor::OnEnable() {
  // Subscribed before the announcement, so a listener that asks for the anchor straight away gets
  // an answer. OnDisable likewise unsubscribes before it announces the going.
  EventManager::Subscribe<&TutorialAnchor::OnSyncTutorialAnchor>(this);
  active_ = true;
  EventManager::Broadcast(EvTutorialAnchorChanged{id, true});
}

void TutorialAnchor::OnDisable() {
  EventManager::Unsubscribe<&TutorialAnchor::OnSyncTutorialAnchor>(this);
  active_ = false;
  EventManager::Broadcast(EvTutorialAnchorChanged{id, false});
}

void TutorialAnchor::OnSyncTutorialAnchor(SyncTutorialAnchor& request) {
  if (request.id != id) return;
  // A requested state of None accepts whatever the anchor is in. Otherwise a mismatch stays
  // silent, which leaves the request open for another anchor with the same id.
  if (request.state != TutorialAnchorState::None && request.state != State()) return;
  request.active = active_;
  request.rectTransformOrNull = rectTransformOrNull_;
  request.touchTargerOrNull = touchTarget.Resolve(*this);
  request.glowEffectOrNull = glowEffectOrNull.Resolve(*this);
  request.expandBoundingArea = expandBoundingArea;
  request.boundingAreaOffset = boundingAreaOffset;
  // The child supplies both box and transform, so position and size are measured on the same
  // object.
  if (customAnchor_) {
    request.boxCollider2dOrNull = customAnchor_;
    request.boxColliderOrNull = nullptr;
    request.transform = &customAnchor_->GetTransform();
  } else {
    // Tiles get their tap box after their anchor: a box added later counts too.
    request.boxCollider2dOrNull =
        box2d_ ? box2d_ : (GetComponent<platform::BoxCollider2D>() ? &GetGameObject() : nullptr);
    // The world's boxes are the 2D ones here; there is no separate 3D box.
    request.boxColliderOrNull = nullptr;
    request.transform = &GetTransform();
  }
}

// --- Tile anchor ---

void TutorialAnchorTile::Awake() {
  TutorialAnchor::Awake();
  self_ = GetComponent<Tile>();
  // A tap through the hole over a tile is a tap on the tile.
  if (touchTarget.Empty()) touchTarget.Set(&GetGameObject());
  if (self_) {
    // The field's settings replace whatever expansion and offset were serialized for a tile.
    expandBoundingArea = self_->Settings().tutorialTileMaskExpand;
    boundingAreaOffset = self_->Settings().tutorialTileMaskOffset;
  }
}

// The order settles overlaps: a tile that is both top blocked and blocked reports TileTopBlocked,
// and TileOpened remains for one that passes all three tests.
TutorialAnchorState TutorialAnchorTile::State() const {
  if (!self_) return TutorialAnchorState::None;
  if (self_->TopBlocked()) return TutorialAnchorState::TileTopBlocked;
  if (self_->Blocked()) return TutorialAnchorState::TileBlocked;
  if (self_->TopOverlapped()) return TutorialAnchorState::TileTopOverlapped;
  return TutorialAnchorState::TileOpened;
}

void TutorialAnchorTile::OnEnable() {
  EventManager::Subscribe<&TutorialAnchorTile::OnSyncTilesWithAnchor>(this);
  if (self_) {
    blockedId_ = self_->OnBlockedStatusChanged.Add([this](bool v) { OnStatusChanged(v); });
    topBlockedId_ = self_->OnTopBlockedStatusChanged.Add([this](bool v) { OnStatusChanged(v); });
  }
  TutorialAnchor::OnEnable();
}

void TutorialAnchorTile::OnDisable() {
  EventManager::Unsubscribe<&TutorialAnchorTile::OnSyncTilesWithAnchor>(this);
  if (self_) {
    self_->OnBlockedStatusChanged.Remove(blockedId_);
    self_->OnTopBlockedStatusChanged.Remove(topBlockedId_);
  }
  TutorialAnchor::OnDisable();
}

// Sent once without a change, so listeners can look at the tile's first state.
void TutorialAnchorTile::Start() { EventManager::Broadcast(EvTileAnchorStateChanged{id}); }

void TutorialAnchorTile::OnStatusChanged(bool) {
  EventManager::Broadcast(EvTileAnchorStateChanged{id});
}

void TutorialAnchorTile::OnSyncTilesWithAnchor(SyncTilesWithAnchor& request) {
  // Appends instead of overwriting, so a request gathers the tiles of all enabled anchors with
  // this id.
  if (request.id == id && self_) request.tiles.push_back(self_);
}

}  // namespace tc
