/*
 * Runs the tile set shop: toggles that pick a set, a page that sells or selects it, and preview
 * tiles that flip from nape to face. Selecting a set flips the page's main tile; its completion
 * event makes the toggles record the set as uncovered and drop their fade, and makes the page flip
 * its description tiles one after another. The record is a preferences key, read again on the next
 * Init so that an uncovered set starts face up. Objects that can vanish with a rebuilt tab are
 * held by weak references, and the animation callbacks check them before use.
 */
#include "ui/windows/TileSetShop.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "events/EventManager.h"
#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/LevelFile.h"
#include "gameplay/field/LevelPlayEvents.h"
#include "gameplay/profile/ConsumableHelper.h"
#include "gameplay/profile/ProfileEvents.h"
#include "gameplay/profile/TileSetShopEvents.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/present/Animator.h"
#include "platform/present/Skeleton.h"
#include "platform/present/Sprites.h"
#include "runtime/LogUtils.h"
#include "runtime/SkeletonUtils.h"

namespace tc {

using platform::Color;
using platform::GameObject;
using platform::SkeletonGraphic;
using platform::SpriteAtlas;
using platform::SpriteId;
using platform::Vector3;

namespace {

constexpr const char* kElementsOverUI = "ElementsOverUI";

// Returns 0 when neither name is in the atlas. The symbol in Draw has no fallback and uses that 0
// to skip drawing.
SpriteId SpriteOr(const std::string& name, const char* fallback) {
  SpriteId id = 0;
  if (!name.empty() && SpriteAtlas::TryFind(name, id)) return id;
  if (fallback && SpriteAtlas::TryFind(fallback, id)) return id;
  return 0;
}

// The position in kTileSets is also the position in the lists of sets and backgrounds, so
// reordering one without the others pairs names with the wrong assets.
int IndexOfTileSetName(std::string_view name) {
  int i = 0;
  for (const char* n : TileSetsListOfObjects::kTileSets) {
    if (name == n) return i;
    ++i;
  }
  return -1;
}

}  // namespace

// --- TileSetUncoveredMark ---

std::string TileSetUncoveredMark::Key(ConsumableType type) {
  // The key's presence is what Exists tests, whatever its value. Despite the suffix, Store writes
  // 0, which means uncovered and no longer faded.
  return std::string(ToString(type)) + "IsFaded";
}

bool TileSetUncoveredMark::Exists(ConsumableType type) {
  return platform::IPreferences::Current().HasKey(Key(type));
}

// Writes once per set. A value already there, even 1, is left alone, which also makes repeated
// calls harmless.
void TileSetUncoveredMark::Store(ConsumableType type) {
  if (Exists(type)) return;
  auto& prefs = platform::IPreferences::Current();
  prefs.SetInt(Key(type), 0);
  prefs.Save();
}

// --- TileSetsListOfObjects ---

const TileSetDesc* TileSetsListOfObjects::GetTileSetByType(std::string_view typeName) const {
  // An unknown name, a list shorter than the names, and a place left empty all give null. The
  // result points into the list, so it does not survive a reload of that list.
  const int i = IndexOfTileSetName(typeName);
  if (i < 0 || static_cast<size_t>(i) >= listOfTileSetsObjects.size()) return nullptr;
  const TileSetDesc& set = listOfTileSetsObjects[static_cast<size_t>(i)];
  return set.type == ConsumableType::None ? nullptr : &set;
}

// Unlike the set lookup, an unknown name falls back to the first background. Only an empty list
// gives no value.
std::optional<std::string> TileSetsListOfObjects::GetTileSetBackgroundByType(
    std::string_view typeName) const {
  if (listOfTileSetsBackgrounds.empty()) return std::nullopt;
  const int i = IndexOfTileSetName(typeName);
  if (i < 0 || static_cast<size_t>(i) >= listOfTileSetsBackgrounds.size()) {
    return listOfTileSetsBackgrounds.front();
  }
  return listOfTileSetsBackgrounds[static_cast<size_t>(i)];
}

void TileSetsListOfObjects::Serialize(platform::Archive& a) {
  a.Field("listOfTileSetsBackgrounds", listOfTileSetsBackgrounds);
  // The sets are only read, never written back. Each entry goes through ResolveAsset before it
  // becomes a TileSetDesc.
  if (!a.IsReading()) return;
  const platform::Json* sets = a.Raw("listOfTileSetsObjects");
  // Without the field, the sets already loaded stay; the list is cleared only once there is
  // something to replace it.
  if (!sets) return;
  if (!sets->is_array()) a.Fail("listOfTileSetsObjects", "expected a list");
  const platform::Engine* engine = platform::Engine::CurrentOrNull();
  listOfTileSetsObjects.clear();
  for (const auto& entry : *sets) {
    // A place left empty keeps the places of the sets after it.
    if (entry.is_null()) {
      listOfTileSetsObjects.emplace_back();
      continue;
    }
    try {
      listOfTileSetsObjects.push_back(
          LevelFile::ResolveAsset(entry, engine ? engine->DataDir() : std::filesystem::path())
              .get<TileSetDesc>());
    } catch (const std::exception& e) {
      a.Fail("listOfTileSetsObjects", e.what());
    }
  }
}

// --- FieldSettingsDataManager ---

const TileSetDesc* FieldSettingsDataManager::GetTileSetByType(ConsumableType type) const {
  if (!fieldSettings) return nullptr;
  for (const auto& set : fieldSettings->tileSets) {
    if (set.type == type) return &set;
  }
  return nullptr;
}

// Picks a suit, then one of its options, and takes that option's first sprite. The indexing relies
// on Range leaving out its upper bound: with four suits the index may be 0 to 3. An empty level
// anywhere gives an empty sprite, and the tile is then drawn without a symbol.
Sprite FieldSettingsDataManager::GetRandomTileSprite(const TileSetDesc& set) {
  auto& random = platform::Random::Presentation();
  if (set.tileSuits.empty()) return {};
  const auto& suit =
      set.tileSuits[static_cast<size_t>(random.Range(0, static_cast<int>(set.tileSuits.size())))];
  if (suit.tileOptions.empty()) return {};
  const auto& option = suit.tileOptions[static_cast<size_t>(
      random.Range(0, static_cast<int>(suit.tileOptions.size())))];
  return option.sprites.empty() ? Sprite{} : option.sprites.front();
}

// --- initTile ---

void initTile::Serialize(platform::Archive& a) {
  Graphic::Serialize(a);
  a.Field("napeToFaceAnimation", napeToFaceAnimation)
      .Field("animatorControllerHidden", animatorControllerHidden)
      .Field("uncoverOffset", uncoverOffset)
      .Field("playFlipSound", playFlipSound)
      .Field("ink", ink);
}

// A disabled animator is skipped. Once Init has switched it off for an uncovered set, these calls
// change nothing, and the tile's own flags alone decide what Draw shows.
void initTile::SetAnimatorBool(const char* name, bool value) {
  if (auto* animator = GetComponent<platform::Animator>(); animator && animator->Enabled()) {
    animator->SetBool(name, value);
  }
}

void initTile::UseHiddenController() {
  auto* animator = GetComponent<platform::Animator>();
  if (animator && !animatorControllerHidden.empty()) animator->SetController(platform::AnimatorController::Load(animatorControllerHidden));
}

// Called by the page and again from Start with the same set, so it has to bear repetition. A null
// set is stored but leaves the sprites as they were.
void initTile::Init(const TileSetDesc* set) {
  tileSet_ = set;
  if (!set) return;
  backgroundNape_ = set->backgroundNape;
  shadow_ = set->shadow;
  // The preview shows no suit, so the plain face.
  backgroundFace_ = set->backgroundFace;
  // An uncovered set begins face up: frontShown_ overrides hidden_ in FaceShown, and the animator
  // is switched off.
  if (TileSetUncoveredMark::Exists(set->type)) {
    if (auto* animator = GetComponent<platform::Animator>()) animator->SetEnabled(false);
    backShown_ = false;
    frontShown_ = true;
  }
}

// The animator gets its flags before Init, because Init may disable it and SetAnimatorBool would
// then skip them. The pose saved here is the one PlayUncoverAnimation restores before the flip.
void initTile::Start() {
  hidden_ = true;
  appeared_ = true;
  SetAnimatorBool("Hidden", true);
  SetAnimatorBool("Appeared", true);
  Init(tileSet_);
  startPosition_ = GetTransform().LocalPosition();
  startRotation_ = GetTransform().LocalRotation();
}

void initTile::ShakeMainTileShop(bool on) {
  shake_ = on;
  SetAnimatorBool("ShakeMainTileShop", on);
}

bool initTile::FaceShown() const { return frontShown_ || !hidden_; }

SkeletonGraphic* initTile::UncoverAnimation() const {
  GameObject* o = uncover_.Get();
  return o ? o->GetComponent<SkeletonGraphic>() : nullptr;
}

// The main tile's flip. The shake stops and the starting pose returns first, so the animation does
// not begin from a swayed tile. A set already marked as uncovered does nothing here, and a
// repeated call restores the pose without a second flip.
void initTile::PlayUncoverAnimation() {
  if (!tileSet_ || TileSetUncoveredMark::Exists(tileSet_->type)) return;
  UseHiddenController();
  ShakeMainTileShop(false);
  GetTransform().SetLocalPosition(startPosition_);
  GetTransform().SetLocalRotation(startRotation_);
  if (uncoverAnimWasPlayed_) return;
  if (SkeletonGraphic* animation = UncoverCore()) ListenForCompletion(*animation);
}

// The description tiles' flip. It does not test the uncovered mark, since toggles store that mark
// on the same event that starts these flips. A tile that has already played returns its existing
// animation, which may be null. Completion is announced only when no previous animation is passed.
SkeletonGraphic* initTile::PlayUncoverAnimation(SkeletonGraphic* previousOrNull) {
  UseHiddenController();
  if (uncoverAnimWasPlayed_) return UncoverAnimation();
  SkeletonGraphic* animation = UncoverCore();
  if (animation && !previousOrNull) ListenForCompletion(*animation);
  return animation;
}

// Builds the flip and starts it, at most once per tile. The played flag is set before the skeleton
// is looked up, so a set without an animation is logged once and not retried; with hidden_ already
// false, such a tile is simply drawn face up.
SkeletonGraphic* initTile::UncoverCore() {
  if (!tileSet_) return nullptr;
  playFlipSound.Invoke();
  backShown_ = true;
  hidden_ = false;
  SetAnimatorBool("Hidden", false);
  uncoverAnimWasPlayed_ = true;
  const std::shared_ptr<const platform::SkeletonData> data = UncoverSkeleton(*tileSet_);
  if (!data) {
    LogUtils::LogErrorFormat("initTile.PlayUncoverAnimation: tile set {0} has no uncover animation",
                             tileSet_->type);
    backShown_ = false;
    return nullptr;
  }
  // The set's uncover animation, drawn on a canvas of its own over the window that shows it.
  GameObject* made = GameObject::Create("Uncover", &GetTransform());
  // A weak reference, because the new object is a child of this tile and may be destroyed with the
  // hierarchy. Draw and Update test it to see whether the flip object still exists.
  uncover_ = platform::WeakRef<GameObject>(made);
  auto* rect = made->AddComponent<platform::RectTransform>();
  rect->Stretch();
  auto* canvas = made->AddComponent<platform::Canvas>();
  canvas->overrideSorting = true;
  canvas->SetSortingLayerName(kElementsOverUI);
  auto* animation = made->AddComponent<SkeletonGraphic>();
  // The skeleton is in tile units: the face's height is the tile's.
  float faceHeight = 1.f;
  for (const auto& slot : data->slots) {
    if (slot.name == "face" && slot.size.y > 0.f) faceHeight = slot.size.y;
  }
  // Scales the skeleton so that its face is as high as this tile. A face 2 units high on a tile
  // 120 high gives a unitSize of 60. Before the first layout the size is taken from sizeDelta, and
  // a height of zero leaves the default scale.
  if (auto* own = GetRectTransform()) {
    const float h = own->LaidOut() ? own->Size().y : own->sizeDelta.y;
    if (h > 0.f) animation->unitSize = h / faceHeight;
  }
  // uncoverOffset is in tile units too, so it can be applied only after unitSize is known. At 60,
  // an offset of 0.1 moves the animation by 6.
  rect->anchoredPosition = {uncoverOffset.x * animation->unitSize, uncoverOffset.y * animation->unitSize};
  animation->SetSkeletonData(data);
  backShown_ = false;
  // Played without looping, so the track can complete. The sprites go on afterwards, because
  // starting an animation poses the skin's own sprites again.
  SkeletonUtils::Play(animation, napeToFaceAnimation, false);
  DressUncover(*animation);
  return animation;
}

// Puts this tile's sprites into the skeleton's slots, with the same fallback names as Draw, so the
// tile looks alike during the flip and without it. Slots the skeleton lacks are skipped.
void initTile::DressUncover(SkeletonGraphic& animation) const {
  platform::Skeleton* skeleton = animation.GetSkeleton();
  if (!skeleton) return;
  if (auto* slot = skeleton->FindSlot("nape")) {
    slot->SetAttachment(backgroundNape_.empty() ? "tile/nape" : backgroundNape_);
  }
  if (auto* slot = skeleton->FindSlot("face")) {
    slot->SetAttachment(backgroundFace_.empty() ? "tile/face" : backgroundFace_);
  }
  if (auto* slot = skeleton->FindSlot("symbol")) slot->SetAttachment(symbolSprite_);
}

// Finds the animation in the set's effect template without creating any object. The first
// component of the first root that has a skeletonData setting decides: a string is loaded as a
// path, anything else is parsed as skeleton data held in the template itself.
std::shared_ptr<const platform::SkeletonData> initTile::UncoverSkeleton(const TileSetDesc& set) {
  if (set.hiddenEffectTemplate.Empty()) return nullptr;
  const auto prepared = set.hiddenEffectTemplate.Get();
  if (!prepared || prepared->Roots().empty()) return nullptr;
  for (const auto& component : prepared->Roots().front().components) {
    const auto it = component.settings.find("skeletonData");
    if (it == component.settings.end()) continue;
    if (it->is_string()) return platform::SkeletonData::Load(it->get<std::string>());
    return platform::SkeletonData::Parse(*it, set.hiddenEffectTemplate.Path());
  }
  return nullptr;
}

// Lowers the finished flip from above the whole UI to just above its window, so that later windows
// can cover it. The layer name doubles as the state: once it has changed, the early return ends
// the work.
void initTile::Update() {
  GameObject* made = uncover_.Get();
  auto* canvas = made ? made->GetComponent<platform::Canvas>() : nullptr;
  if (!canvas || canvas->SortingLayerName() != kElementsOverUI) return;
  auto* animation = made->GetComponent<SkeletonGraphic>();
  auto* state = animation ? animation->GetAnimationState() : nullptr;
  auto entry = state ? state->GetCurrent(0) : nullptr;
  // A missing track entry counts as finished, so the canvas does not stay on the top layer for
  // want of an animation.
  if (entry && !entry->IsComplete()) return;
  // The search starts at this tile, so it finds the window's canvas and not the flip's, which sits
  // on a child.
  const platform::Canvas* window = GetGameObject().GetComponentInParent<platform::Canvas>(true);
  if (!window) return;
  canvas->SetSortingLayerName(window->SortingLayerName());
  canvas->SetSortingOrder(window->SortingOrder() + 1);
}

// Must follow Play, which creates the track entry it listens to, and needs a set in tileSet_.
// UncoverCore returns an animation only when both hold.
void initTile::ListenForCompletion(SkeletonGraphic& animation) {
  auto* state = animation.GetAnimationState();
  if (!state) return;
  auto entry = state->GetCurrent(0);
  if (!entry) return;
  const platform::WeakRef<initTile> self(this);
  const ConsumableType type = tileSet_->type;
  // Shared between copies of the callback, so the event goes out once even if Complete fires
  // again. The set's type is copied as well, so the event names the set that was flipped.
  auto done = std::make_shared<bool>(false);
  entry->Complete.push_back([self, type, done](platform::TrackEntry&) {
    // Once, and never for a tile that is gone with its tab.
    if (*done || !self) return;
    *done = true;
    EvTileMainAnimCompleted completed;
    completed.tilesetType = type;
    EventManager::SyncBroadcast(completed);
  });
}

// Draws from back to front: shadow, nape, face, symbol. Each sprite's colour is multiplied by the
// tint, and all of them turn by the same angle so the tile moves as one piece.
void initTile::Draw(platform::DrawSink& sink, const platform::PixelRect& rect, Color tint,
                    float /*pixelScale*/) {
  const auto times = [&](Color c) {
    return Color{c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
  };
  // The nape shows from behind the face by this much, and the shadow by twice as much. A tile of
  // 100 by 120 gives 8 and 8.4, so the shadow is shifted by 16 and 16.8.
  const float ex = rect.w * 0.08f;
  const float ey = rect.h * 0.07f;
  // The chosen set's big tile sways gently, asking to be turned.
  const float turn = shake_ ? 3.f * std::sin(platform::Time::unscaledTime * 4.f) : 0.f;
  sink.Sprite(SpriteOr(shadow_, "tile/shadow"),
              {rect.x + ex * 2.f, rect.y + ey * 2.f, rect.w * 1.05f, rect.h * 1.03f},
              times({1.f, 1.f, 1.f, 0.6f}), turn);
  // While the uncover animation turns the tile, it draws the tile.
  if (uncover_) return;
  const SpriteId nape = SpriteOr(backgroundNape_, "tile/nape");
  if (!FaceShown()) {
    if (backShown_ || hidden_) sink.Sprite(nape, rect, tint, turn);
    return;
  }
  sink.Sprite(nape, {rect.x + ex, rect.y + ey, rect.w, rect.h}, tint, turn);
  sink.Sprite(SpriteOr(backgroundFace_, "tile/face"), rect, tint, turn);
  if (const SpriteId symbol = SpriteOr(symbolSprite_, nullptr)) {
    // The symbol takes 86% of the face and is centred: on a face 100 wide it is 86 wide, with 7
    // free on each side.
    const float w = rect.w * 0.86f;
    const float h = rect.h * 0.86f;
    sink.Sprite(symbol, {rect.x + (rect.w - w) * 0.5f, rect.y + (rect.h - h) * 0.5f, w, h},
                times(ink), turn);
  }
}

// --- TileToggle ---

void TileToggle::Serialize(platform::Archive& a) {
  a.Field("tileImage", tileImage)
      .Field("checkBox", checkBox)
      .Field("indicator", indicator)
      .Field("backgroundImage", backgroundImage)
      .Field("tileImageBig", tileImageBig)
      .Field("checkBoxBig", checkBoxBig)
      .Field("backgroundBig", backgroundBig)
      .Field("tileType", tileType)
      .Field("fadeHexColor", fadeHexColor)
      .Field("normalHexColor", normalHexColor);
}

void TileToggle::OnEnable() { EventManager::Subscribe<&TileToggle::OnTileMainAnimCompleted>(this); }

void TileToggle::OnDisable() { EventManager::Unsubscribe<&TileToggle::OnTileMainAnimCompleted>(this); }

// Records the normal scales that DecreaseSize returns to. They must be taken before any
// IncreaseSize, or the enlarged scales would be remembered as normal. A part that does not resolve
// counts as scale 1.
void TileToggle::Start() {
  const auto scaleOf = [this](const platform::ObjectRef& ref) {
    GameObject* o = ref.Resolve(*this);
    return o ? o->GetTransform().LocalScale() : Vector3{1.f, 1.f, 1.f};
  };
  imageScale_ = scaleOf(tileImage);
  checkBoxScale_ = scaleOf(checkBox);
  backgroundScale_ = scaleOf(backgroundImage);
  DecreaseSize();
}

void TileToggle::Init(const std::string& icon, ConsumableType type) {
  if (auto* image = tileImage.Get<platform::Image>(*this)) image->SetSprite(icon);
  tileType = type;
  const auto& prefs = platform::IPreferences::Current();
  const std::string key = TileSetUncoveredMark::Key(type);
  // Faded when the key is missing or holds 1. The 0 that Store writes gives the normal colours and
  // hides the indicator.
  FadeToggleElementsManagement(!prefs.HasKey(key) || prefs.GetInt(key, 0) == 1);
}

void TileToggle::FadeToggleElementsManagement(bool fade) {
  try {
    // The colour is read before either image is touched, so a bad value cannot leave one image
    // recoloured and the other not. The indicator is set outside the try and follows fade in any
    // case.
    const Color c = ColorFromJson(fade ? fadeHexColor : normalHexColor);
    if (auto* image = tileImage.Get<platform::Image>(*this)) image->SetColor(c);
    if (auto* image = backgroundImage.Get<platform::Image>(*this)) image->SetColor(c);
  } catch (const std::exception&) {
    // A colour that does not read leaves the colours as they are.
  }
  if (GameObject* o = indicator.Resolve(*this)) o->SetActive(fade);
}

void TileToggle::CheckBoxManagement(bool on) {
  GameObject* box = checkBox.Resolve(*this);
  if (!box) return;
  box->SetActive(on);
  if (auto* image = box->GetComponent<platform::Image>()) image->SetEnabled(on);
}

void TileToggle::SetScales(Vector3 image, Vector3 box, Vector3 back) {
  if (GameObject* o = tileImage.Resolve(*this)) o->GetTransform().SetLocalScale(image);
  if (GameObject* o = checkBox.Resolve(*this)) o->GetTransform().SetLocalScale(box);
  if (GameObject* o = backgroundImage.Resolve(*this)) o->GetTransform().SetLocalScale(back);
}

// The big objects serve only as models for the scale; they are not shown or changed here. A
// missing one falls back to the normal scale, so that part keeps its size.
void TileToggle::IncreaseSize() {
  const auto scaleOf = [this](const platform::ObjectRef& ref, Vector3 fallback) {
    GameObject* o = ref.Resolve(*this);
    return o ? o->GetTransform().LocalScale() : fallback;
  };
  SetScales(scaleOf(tileImageBig, imageScale_), scaleOf(checkBoxBig, checkBoxScale_),
            scaleOf(backgroundBig, backgroundScale_));
}

void TileToggle::DecreaseSize() { SetScales(imageScale_, checkBoxScale_, backgroundScale_); }

// Unlocking sends the same event with isUnlocked true; false here tells listeners that the set was
// only opened for viewing.
void TileToggle::OpenTileSet() {
  EvTileSetChanged changed;
  changed.tilesetType = tileType;
  changed.isUnlocked = false;
  EventManager::SyncBroadcast(changed);
}

// Each enabled toggle hears the completion and stores the mark for the event's set. Store ignores
// repeats, so several toggles do no harm, and only the toggle of that set drops its fade.
void TileToggle::OnTileMainAnimCompleted(EvTileMainAnimCompleted& e) {
  TileSetUncoveredMark::Store(e.tilesetType);
  if (e.tilesetType == tileType) FadeToggleElementsManagement(false);
}

// --- TileSetsShopElement ---

void TileSetsShopElement::Serialize(platform::Archive& a) {
  a.Field("tileSetTitle", tileSetTitle)
      .Field("tileSetDesc", tileSetDesc)
      .Field("tileSetPrice", tileSetPrice)
      .Field("tileSetProgressTextArgs", tileSetProgressTextArgs)
      .Field("tileSetProgress", tileSetProgress)
      .Field("currentTileSet", currentTileSet)
      .Field("availableTileSet", availableTileSet)
      .Field("unavailableTileSet", unavailableTileSet)
      .Field("tileSetImage", tileSetImage)
      .Field("descriptionContainer", descriptionContainer)
      .Field("TileMain", TileMain)
      .Field("descriptionTileTemplate", descriptionTileTemplate)
      .Field("tileSetBackground", tileSetBackground)
      .Field("visualEffectObject", visualEffectObject)
      .Field("fieldSettingsObject", fieldSettingsObject)
      .Field("numberOfTileSetsInDescription", numberOfTileSetsInDescription);
}

// Has to run before Start, which shows the texts and stats of the description stored here. The
// helper is kept by address and must outlive its use by the unlock button.
void TileSetsShopElement::Init(const TileSetDescription& description, bool current,
                               ConsumableHelper& helper, const TileSetDesc* set,
                               const std::optional<std::string>& background) {
  if (GameObject* o = fieldSettingsObject.Resolve(*this)) {
    fieldSettingsDataManager_ = o->GetComponent<FieldSettingsDataManager>();
    // The manager and the FieldSettings are expected on the same object. Without the link, the
    // lookup below finds no set.
    if (fieldSettingsDataManager_) fieldSettingsDataManager_->fieldSettings = o->GetComponent<FieldSettings>();
  }
  tileSet_ = description;
  current_ = current;
  consumableHelper_ = &helper;
  if (background) {
    if (auto* image = tileSetBackground.Get<platform::Image>(*this)) image->SetSprite(*background);
  }
  const ConsumableType type = set ? set->type : description.type;
  // The tiles use the field's own entry for this type, not the set passed in, which supplies only
  // the type. A null result is logged and the page is still built, since initTile::Init accepts
  // null.
  tileSetDescObject_ = fieldSettingsDataManager_ ? fieldSettingsDataManager_->GetTileSetByType(type) : nullptr;
  if (!tileSetDescObject_) {
    LogUtils::LogErrorFormat("TileSetsShopElement.Init: the field has no tile set {0}", type);
  }
  if (GameObject* main = GetTileMain()) {
    if (auto* tile = main->GetComponent<initTile>()) {
      tile->Init(tileSetDescObject_);
      if (tileSetDescObject_) tile->SetSymbolSprite(FieldSettingsDataManager::GetRandomTileSprite(*tileSetDescObject_));
    }
  }
  GameObject* container = descriptionContainer.Resolve(*this);
  // An empty template makes no description tiles, and a failed instantiation ends the loop with
  // those made so far.
  for (int32_t i = 0; i < numberOfTileSetsInDescription && !descriptionTileTemplate.Empty(); ++i) {
    GameObject* made = platform::Instantiate(descriptionTileTemplate.Get(),
                                             container ? &container->GetTransform() : &GetTransform());
    if (!made) break;
    made->SetName("Tile" + std::to_string(i));
    if (auto* tile = made->GetComponent<initTile>()) {
      tile->Init(tileSetDescObject_);
      if (tileSetDescObject_) tile->SetSymbolSprite(FieldSettingsDataManager::GetRandomTileSprite(*tileSetDescObject_));
    }
    listOfTileSetsInDescription_.emplace_back(made);
  }
  // For a set uncovered earlier no flip will announce itself, so the effect is switched on at
  // once.
  if (TileSetUncoveredMark::Exists(tileSet_.type)) ShowVisualEffect();
}

void TileSetsShopElement::OnEnable() {
  EventManager::Subscribe<&TileSetsShopElement::OnConsumableChanged>(this);
  EventManager::Subscribe<&TileSetsShopElement::OnSetTileSetType>(this);
  EventManager::Subscribe<&TileSetsShopElement::OnTileMainAnimCompleted>(this);
}

void TileSetsShopElement::OnDisable() {
  EventManager::Unsubscribe<&TileSetsShopElement::OnConsumableChanged>(this);
  EventManager::Unsubscribe<&TileSetsShopElement::OnSetTileSetType>(this);
  EventManager::Unsubscribe<&TileSetsShopElement::OnTileMainAnimCompleted>(this);
}

void TileSetsShopElement::Start() {
  RefreshStats();
  tileSetTitle.Invoke(tileSet_.title);
  tileSetDesc.Invoke(tileSet_.description);
  if (auto* image = tileSetImage.Get<platform::Image>(*this)) image->SetSprite(tileSet_.icon);
  // Price and progress matter only while parts are missing. With 3 of 12 collected the progress is
  // 0.25. For counts from zero up, the test also rules out dividing by zero.
  if (stats_.count < stats_.maxCount) {
    tileSetPrice.Invoke(std::to_string(stats_.PriceToComplete()));
    tileSetProgress.Invoke(static_cast<float>(stats_.count) / static_cast<float>(stats_.maxCount));
    tileSetProgressTextArgs.Invoke({FormatArg(stats_.count), FormatArg(stats_.maxCount)});
  }
  UpdateView();
}

void TileSetsShopElement::RefreshStats() { stats_ = ConsumableDesc::GetTileSetStats(tileSet_.type); }

// Exactly one of the three states is on. An incomplete set is unavailable even when it is the
// current one.
void TileSetsShopElement::UpdateView() {
  const bool complete = stats_.IsAvailable();
  currentTileSet.Invoke(current_ && complete);
  availableTileSet.Invoke(!current_ && complete);
  unavailableTileSet.Invoke(!complete);
}

// Does not look at which consumable changed; the stats are read afresh, so a completed set moves
// out of the unavailable state.
void TileSetsShopElement::OnConsumableChanged(const EvConsumableChanged&) {
  RefreshStats();
  UpdateView();
}

void TileSetsShopElement::OnSetTileSetType(const EvSetTileSetType& e) {
  current_ = tileSet_.type == e.tileSetType;
  UpdateView();
}

void TileSetsShopElement::OnUnlockButtonClick() {
  if (!consumableHelper_) return;
  const TransactionInfo info(PlayerDataUpdateReason::ItemBought, PlayerDataUpdateLocation::Shop_Tiles);
  // The tab is rebuilt before the spend completes, so the completion keeps what it needs and
  // never touches this element.
  const ConsumableType type = tileSet_.type;
  // Taken from the same stats as the price, before the spend begins, so the number of parts
  // granted matches what was paid for even if the stats change meanwhile.
  const int32_t missing = stats_.CountToBuy();
  consumableHelper_->SpendConsumable(ConsumableType::Coins, stats_.PriceToComplete(), info, nullptr,
                                     [type, missing, info] {
                                       ConsumableHelper::AddConsumable(type, missing, info);
                                     });
  EvTileSetChanged changed;
  changed.tilesetType = type;
  changed.isUnlocked = true;
  EventManager::SyncBroadcast(changed);
  EvTileUpdateTileToggles toggles;
  toggles.tilesetType = type;
  EventManager::SyncBroadcast(toggles);
}

// Asks for the set in use first, because the change event carries both the old and the new type.
// The flip comes last and does nothing if the set was uncovered before.
void TileSetsShopElement::OnSelectButtonClick() {
  SyncCurrentTileSetType current;
  EventManager::SyncBroadcast(current);
  const ConsumableType type = tileSet_.type;
  EventManager::Broadcast(EvSetTileSetType{current.tileSetType, type});
  EvTileUpdateTileToggles toggles;
  toggles.tilesetType = type;
  EventManager::SyncBroadcast(toggles);
  if (GameObject* main = GetTileMain()) {
    if (auto* tile = main->GetComponent<initTile>()) tile->PlayUncoverAnimation();
  }
}

void TileSetsShopElement::ShowVisualEffect() {
  if (GameObject* o = visualEffectObject.Resolve(*this)) o->SetActive(true);
}

// The flag lets the first completion start the description flips and keeps a repeated event from
// starting a second chain over the same index.
void TileSetsShopElement::OnTileMainAnimCompleted(EvTileMainAnimCompleted&) {
  if (!flipAnimationStarted_) {
    flipAnimationStarted_ = true;
    PlayNextDescriptionFlip();
  }
  ShowVisualEffect();
}

// Flips the description tiles one at a time, starting the next from the completion of the last.
// Tiles that are gone or have no animation are passed over in the loop. With three tiles and the
// second gone, tile 0 plays, its completion moves the index to 1, the loop skips to 2 and plays
// that.
void TileSetsShopElement::PlayNextDescriptionFlip() {
  while (indexOfTileInDescriptionList_ < listOfTileSetsInDescription_.size()) {
    GameObject* o = listOfTileSetsInDescription_[indexOfTileInDescriptionList_].Get();
    initTile* tile = o ? o->GetComponent<initTile>() : nullptr;
    SkeletonGraphic* animation = tile ? tile->PlayUncoverAnimation(currentDescriptionAnimation_.Get()) : nullptr;
    currentDescriptionAnimation_ = platform::WeakRef<SkeletonGraphic>(animation);
    descriptionAnimations_.emplace_back(animation);
    auto* state = animation ? animation->GetAnimationState() : nullptr;
    if (!state) {
      // Nothing to wait for: this tile is done.
      ++indexOfTileInDescriptionList_;
      continue;
    }
    // Starts the animation anew, as a tile that had already flipped hands back its old one. The
    // listener below is then attached to the entry that is current after this restart.
    SkeletonUtils::Play(animation, tile->napeToFaceAnimation, false);
    // Restarting poses the skin's sprites again; the tile's own go back on.
    tile->DressUncover(*animation);
    auto entry = state->GetCurrent(0);
    if (!entry) {
      ++indexOfTileInDescriptionList_;
      continue;
    }
    const platform::WeakRef<TileSetsShopElement> self(this);
    auto done = std::make_shared<bool>(false);
    entry->Complete.push_back([self, done](platform::TrackEntry&) {
      // A second Complete would advance the index twice and skip a tile. The weak reference covers
      // a page destroyed in mid-flip.
      if (*done || !self) return;
      *done = true;
      ++self->indexOfTileInDescriptionList_;
      self->PlayNextDescriptionFlip();
    });
    // Leaves the loop while the animation runs; the callback above resumes it with the next index.
    return;
  }
}

// Registers the components by name, along with the handlers that buttons call by name. Renaming a
// string here breaks whatever refers to it.
void RegisterTileSetShop() {
  auto& registry = platform::ComponentRegistry::Instance();
  registry.Register<TileSetsListOfObjects>("TileSetsListOfObjects");
  registry.Register<FieldSettingsDataManager>("FieldSettingsDataManager");
  registry.Register<initTile>("initTile");
  registry.Register<TileToggle>("TileToggle").Method<&TileToggle::OpenTileSet>("OpenTileSet");
  registry.Register<TileSetsShopElement>("TileSetsShopElement")
      .Method<&TileSetsShopElement::OnUnlockButtonClick>("OnUnlockButtonClick")
      .Method<&TileSetsShopElement::OnSelectButtonClick>("OnSelectButtonClick");
}

}  // namespace tc
