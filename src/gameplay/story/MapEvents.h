/*
 * Declares the messages and small value types through which the story map's camera, scroller and
 * pins talk without holding references to one another. Structs derived from Request are questions:
 * the sender fills the key fields, passes the struct to EventManager::SyncBroadcast and then reads
 * the answer from the same object, so a default still in place means that nobody answered. The Ev
 * structs are announcements for whoever has subscribed. Enumerations that data refers to carry
 * name tables, which turn a stored name back into a value.
 */
#pragma once

#include <cstdint>
#include <functional>

#include "events/EventManager.h"
#include "gameplay/level/LevelId.h"
#include "platform/engine/AnimationCurve.h"
#include "platform/engine/Archive.h"
#include "platform/engine/Vector.h"
#include "runtime/EasingFunction.h"
#include "runtime/EnumUtils.h"
#include "ui/UIGroup.h"

namespace tc {

namespace platform {
class Transform;
}

class Pin;
class PinViewSettings;

// --- Camera markers ---

enum class CameraMarkerID : int32_t {
  None = 0,
  // Values count up from the last explicit one, so Marker20 is 20 and CutsceneMarker10 is 209. A
  // name inserted mid-list would shift all those after it in its run.
  Marker01 = 1, Marker02, Marker03, Marker04, Marker05, Marker06, Marker07, Marker08, Marker09,
  Marker10, Marker11, Marker12, Marker13, Marker14, Marker15, Marker16, Marker17, Marker18,
  Marker19, Marker20,
  CutsceneMarker01 = 200, CutsceneMarker02, CutsceneMarker03, CutsceneMarker04,
  CutsceneMarker05, CutsceneMarker06, CutsceneMarker07, CutsceneMarker08, CutsceneMarker09,
  CutsceneMarker10,
};
// Has to grow together with the enumeration: a marker without a row here has no name in the table.
inline constexpr EnumName<CameraMarkerID> kCameraMarkerIDNames[] = {
    {CameraMarkerID::None, "None"},
    {CameraMarkerID::Marker01, "Marker01"},
    {CameraMarkerID::Marker02, "Marker02"},
    {CameraMarkerID::Marker03, "Marker03"},
    {CameraMarkerID::Marker04, "Marker04"},
    {CameraMarkerID::Marker05, "Marker05"},
    {CameraMarkerID::Marker06, "Marker06"},
    {CameraMarkerID::Marker07, "Marker07"},
    {CameraMarkerID::Marker08, "Marker08"},
    {CameraMarkerID::Marker09, "Marker09"},
    {CameraMarkerID::Marker10, "Marker10"},
    {CameraMarkerID::Marker11, "Marker11"},
    {CameraMarkerID::Marker12, "Marker12"},
    {CameraMarkerID::Marker13, "Marker13"},
    {CameraMarkerID::Marker14, "Marker14"},
    {CameraMarkerID::Marker15, "Marker15"},
    {CameraMarkerID::Marker16, "Marker16"},
    {CameraMarkerID::Marker17, "Marker17"},
    {CameraMarkerID::Marker18, "Marker18"},
    {CameraMarkerID::Marker19, "Marker19"},
    {CameraMarkerID::Marker20, "Marker20"},
    {CameraMarkerID::CutsceneMarker01, "CutsceneMarker01"},
    {CameraMarkerID::CutsceneMarker02, "CutsceneMarker02"},
    {CameraMarkerID::CutsceneMarker03, "CutsceneMarker03"},
    {CameraMarkerID::CutsceneMarker04, "CutsceneMarker04"},
    {CameraMarkerID::CutsceneMarker05, "CutsceneMarker05"},
    {CameraMarkerID::CutsceneMarker06, "CutsceneMarker06"},
    {CameraMarkerID::CutsceneMarker07, "CutsceneMarker07"},
    {CameraMarkerID::CutsceneMarker08, "CutsceneMarker08"},
    {CameraMarkerID::CutsceneMarker09, "CutsceneMarker09"},
    {CameraMarkerID::CutsceneMarker10, "CutsceneMarker10"},
};
// The argument's value is ignored; its type alone selects the overload.
constexpr EnumTable<CameraMarkerID> EnumTableOf(CameraMarkerID) {
  return {"CameraMarkerID", kCameraMarkerIDNames};
}

// Data names enumerations by their names.
template <NamedEnum E>
inline bool MapEnumFromName(std::string_view name, E& value) {
  // An unknown name returns false and leaves `value` as it was, so a default set beforehand
  // survives.
  const auto parsed = EnumUtils::TryParse<E>(name);
  if (parsed) value = *parsed;
  return parsed.has_value();
}
inline bool EnumFromName(std::string_view name, CameraMarkerID& id) { return MapEnumFromName(name, id); }

// A marker and where on screen it should appear: in camera half widths from the centre,
// positive right of it.
struct CameraMarkerDesc {
  CameraMarkerID MarkerId = CameraMarkerID::None;
  // With 0.5 the marker appears halfway between the centre and the right edge; -1 is the left
  // edge.
  float pivot = 0.f;
  void Serialize(platform::Archive& a) { a.Field("MarkerId", MarkerId).Field("pivot", pivot); }
};

struct SyncCameraMarker : Request {
  CameraMarkerID type = CameraMarkerID::None;
  // The answer to `type`; stays null when no handler fills it.
  platform::Transform* marker = nullptr;
};

struct EvMoveCameraToObject {
  platform::Transform* target = nullptr;
  float offset = 0.f;
  float offsetOnDestination = 0.f;
  float unitPerSecondSpeed = 2.f;
  EasingFunction::Ease easingType = EasingFunction::Ease::Linear;
  // Empty by default, and calling an empty std::function throws, so it must be tested before the
  // call.
  std::function<void()> onComplete;
};

struct EvMoveCameraToObjectFast {
  platform::Transform* target = nullptr;
  float offsetOnDestination = 0.f;
};

struct EvMoveCameraToMarkerFast {
  CameraMarkerDesc desc;
};

// --- Location and scroller ---

struct EvToggleLocation {
  bool enabled = false;
};
struct EvToggleLocationScroll {
  bool enabled = false;
};
struct EvLocationScrollSettingsChanged {};
struct EvLocationScrollChanged {
  // Null unless the sender sets it, so a handler can't take it for granted.
  platform::Transform* mainCameraTransform = nullptr;
};
struct EvSetLocationScroll {
  float value = 0.f;
};
struct EvSetLocationScrollByTransform {
  platform::Transform* target = nullptr;
  float offset = 0.f;
};
struct EvSetLocationScrollToMarker {
  CameraMarkerDesc marker;
};
struct SyncLocationScroll : Request {
  float value = 0.f;
};

// An axis-aligned rectangle of the map: centre and half sizes.
struct MapBox {
  platform::Vector2 center;
  // Half sizes, unlike the full `size` of EffectBounds. A centre x of 3 with an extent of 5 spans
  // -2 to 8, a width of 10.
  platform::Vector2 extents;
  float MinX() const { return center.x - extents.x; }
  float MaxX() const { return center.x + extents.x; }
  float Width() const { return 2.f * extents.x; }
  float Height() const { return 2.f * extents.y; }
};

struct SyncLocationScrollSettings : Request {
  MapBox bounds;
  // Tells a real answer from the zero box that `bounds` starts with.
  bool answered = false;
  // This and the two curves are borrowed pointers: they hold only as long as the answerer's own
  // objects live.
  const MapBox* cameraBounds = nullptr;
  const platform::AnimationCurve* cameraPositionY = nullptr;
  const platform::AnimationCurve* cameraSize = nullptr;
};

// --- Pins ---

enum class PinType : int32_t { Level = 0, NextChapter = 1, PreviousChapter = 2, NextCase = 3 };
// LevelPin reads None as "not evaluated yet", which keeps its first state from counting as a
// change.
enum class PinState : int32_t { None = 0, Locked = 1, Idle = 2 };
// None is 4, not 0: a zeroed value means TopLeft.
enum class TailType : int32_t { TopLeft = 0, BottomLeft = 1, TopRight = 2, BottomRight = 3, None = 4 };
inline constexpr EnumName<PinType> kPinTypeNames[] = {
    {PinType::Level, "Level"}, {PinType::NextChapter, "NextChapter"},
    {PinType::PreviousChapter, "PreviousChapter"}, {PinType::NextCase, "NextCase"}};
constexpr EnumTable<PinType> EnumTableOf(PinType) { return {"PinType", kPinTypeNames}; }
inline bool EnumFromName(std::string_view name, PinType& t) { return MapEnumFromName(name, t); }
inline constexpr EnumName<PinState> kPinStateNames[] = {
    {PinState::None, "None"}, {PinState::Locked, "Locked"}, {PinState::Idle, "Idle"}};
constexpr EnumTable<PinState> EnumTableOf(PinState) { return {"PinState", kPinStateNames}; }
inline constexpr EnumName<TailType> kTailTypeNames[] = {
    {TailType::TopLeft, "TopLeft"}, {TailType::BottomLeft, "BottomLeft"},
    {TailType::TopRight, "TopRight"}, {TailType::BottomRight, "BottomRight"},
    {TailType::None, "None"}};
constexpr EnumTable<TailType> EnumTableOf(TailType) { return {"TailType", kTailTypeNames}; }
inline bool EnumFromName(std::string_view name, TailType& t) { return MapEnumFromName(name, t); }

// Made from a type alone, or from a level (type Level).
struct SyncPin : Request {
  // Compared only when `type` is Level; the other pin types match on type alone.
  LevelId levelId;
  PinType type = PinType::Level;
  // Filled by the matching pin along with the offset; null when no pin matched.
  Pin* pin = nullptr;
  float offsetForAutoScrollInUnits = 0.f;
  SyncPin() = default;
  explicit SyncPin(PinType t) : type(t) {}
  explicit SyncPin(const LevelId& id) : levelId(id), type(PinType::Level) {}
};

struct SyncPinSettings : Request {
  // Points into the PinsController that answers, so it must not outlive that controller.
  const PinViewSettings* settings = nullptr;
};

struct SyncNextCaseId : Request {
  // Stays None while no next-case pin is enabled.
  CaseId nextCaseId = CaseId::None;
};

struct EvUpdatePin {
  LevelId id;
};

// The chapter the unlock-chapter window offers.
struct ChapterUnlockContext {
  CaseId caseId = CaseId::None;
  // Counted from 0, so the third chapter is 2.
  int32_t chapterIndex = 0;
};

// The location HUD's tabs: the case map, or case selection.
struct EvReturnToCase {};
struct EvToggleSelectCase {};

}  // namespace tc
