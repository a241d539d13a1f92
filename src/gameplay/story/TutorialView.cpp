/*
 * Puts a tutorial step on screen and takes it away again, along with the holds on player input and
 * game time that go with it. Show and Hide queue their work on the view's executor, while Abort
 * empties that queue and resets everything within the call. Anchors are looked up by synchronous
 * broadcast and turned into screen rectangles, which place the fader's holes and the arrows and
 * are measured again in Update as anchors move. A hole passes touches on by looking its anchor up
 * afresh. Input and time holds are kept as flags, so each is taken and released once.
 */
#include "gameplay/story/TutorialView.h"

#include <cmath>
#include <memory>
#include <utility>

#include "events/EventManager.h"
#include "gameplay/field/PowerUpEvents.h"
#include "gameplay/story/DialogBackground.h"
#include "gameplay/story/Pin.h"
#include "gameplay/story/PinsTouchHandler.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/present/HoleShade.h"
#include "platform/present/Screen.h"
#include "platform/present/Sprites.h"
#include "runtime/CmdInvokeAction.h"
#include "runtime/CmdParallel.h"
#include "runtime/CmdPause.h"
#include "runtime/CmdSequence.h"
#include "runtime/CmdWaitCondition.h"
#include "runtime/CommandReaper.h"
#include "runtime/GlobalCache.h"
#include "runtime/GlobalTimer.h"
#include "runtime/LogUtils.h"
#include "runtime/Ticks.h"
#include "ui/CmdWindow.h"
#include "ui/UIGroup.h"

namespace tc {

namespace {

CommandPtr Action(std::function<void()> fn) { return std::make_unique<CmdInvokeAction<>>(std::move(fn)); }

// Copies each description, so the queued wait does not depend on the lifetime of the step's own
// list.
ConditionDescs Shared(const std::vector<ConditionDesc>& list) {
  ConditionDescs out;
  out.reserve(list.size());
  for (const ConditionDesc& d : list) out.push_back(std::make_shared<const ConditionDesc>(d));
  return out;
}

// Places a UI object's centre at a screen point with a screen size, under a laid-out parent.
void PlaceOnScreen(platform::GameObject& object, platform::GameObject* parent,
                   platform::Vector2 centre, platform::Vector2 size) {
  auto* rt = object.GetComponent<platform::RectTransform>();
  if (!rt) return;
  // The parent's rectangle and scale are read next, so pending layout has to be applied first.
  platform::CanvasLayout::Update();
  platform::Vector2 origin;
  platform::Vector2 scale{1.f, 1.f};
  if (auto* prt = parent ? parent->GetComponent<platform::RectTransform>() : nullptr) {
    origin = {prt->WorldRect().x, prt->WorldRect().y};
    scale = prt->WorldScale();
  }
  // Guards the divisions below against a parent scaled to zero.
  if (scale.x == 0.f) scale.x = 1.f;
  if (scale.y == 0.f) scale.y = 1.f;
  rt->anchorMin = rt->anchorMax = {0.f, 0.f};
  rt->pivot = {0.5f, 0.5f};
  // Converts screen pixels to the parent's units from its origin corner. With the origin at x 100
  // and scale 2, a centre at 300 becomes (300 - 100) / 2 = 100 and a width of 80 becomes 40.
  rt->anchoredPosition = {(centre.x - origin.x) / scale.x, (centre.y - origin.y) / scale.y};
  // A mirrored parent has a negative scale, which would otherwise give a negative size.
  rt->sizeDelta = {std::fabs(size.x / scale.x), std::fabs(size.y / scale.y)};
  object.GetTransform().SetLocalPosition({});
}

// Null covers both an empty path and a template that gives nothing, so callers have one failure to
// handle.
platform::GameObject* Make(const platform::TemplateRef& which, platform::GameObject* parent) {
  if (which.Path().empty()) return nullptr;
  auto made = which.Get();
  if (!made) return nullptr;
  return platform::Instantiate(made, parent ? &parent->GetTransform() : nullptr);
}

// Looks at the condition list and not at how the expression combines it, so a tap condition
// anywhere in the list counts.
bool EndsOnScreenTap(const TutorialStepDesc& step) {
  for (const ConditionDesc& d : step.deactivationConditions) {
    if (d.type == ConditionType::EventTrigger && d.eventId == EventTriggerId::ScreenOrAnchorTap) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Measures an anchor in screen pixels by one of two routes: a UI element by its laid-out
// rectangle, anything else by its 2D box seen through the main camera. With neither a rectangle
// nor both box and camera, the result is a default rectangle.
platform::ScreenRect TutorialAnchorScreenRect(const SyncTutorialAnchor& a) {
  const platform::Vector3 grow = a.expandBoundingArea;
  const platform::Vector3 move = a.boundingAreaOffset;
  if (auto* rt = a.rectTransformOrNull ? a.rectTransformOrNull->GetComponent<platform::RectTransform>()
                                       : nullptr) {
    platform::CanvasLayout::Update();
    const platform::ScreenRect r = rt->WorldRect();
    const platform::Vector2 s = rt->WorldScale();
    // For UI the expansion and offset are in the element's own units, hence the scale. The
    // rectangle grows about its centre: a width of 100 with an expansion of 20 at scale 2 becomes
    // 140, 20 more on each side.
    const float w = r.w + grow.x * s.x;
    const float h = r.h + grow.y * s.y;
    const platform::Vector2 c = r.Center();
    return {c.x + move.x * s.x - w * 0.5f, c.y + move.y * s.y - h * 0.5f, w, h};
  }
  const platform::BoxCollider2D* box = nullptr;
  if (a.boxCollider2dOrNull) box = a.boxCollider2dOrNull->GetComponent<platform::BoxCollider2D>();
  const platform::Camera* camera = platform::Camera::Main();
  if (!box || !camera) return {};
  const platform::Transform& t = box->GetTransform();
  const platform::Vector3 scale = t.LossyScale();
  const platform::Vector3 p = t.Position();
  // In the world route the box offset follows the object's scale, while the anchor's own offset is
  // added afterwards in world units.
  const platform::Vector3 centre{p.x + box->offset.x * scale.x + move.x,
                                 p.y + box->offset.y * scale.y + move.y, p.z};
  const float ppu = platform::PixelsPerUnit(*camera);
  // Expansion is added in world units before the change to pixels: size 1 at scale 2 with 0.5
  // extra and 100 pixels per unit gives 250. The absolute value keeps a flipped object's size
  // positive.
  const float w = (std::fabs(box->size.x * scale.x) + grow.x) * ppu;
  const float h = (std::fabs(box->size.y * scale.y) + grow.y) * ppu;
  const platform::Vector2 c = platform::WorldToScreenPoint(*camera, centre);
  return {c.x - w * 0.5f, c.y - h * 0.5f, w, h};
}

// ---- TutorialMask ----

void TutorialMask::Serialize(platform::Archive& a) {
  a.Field("decor", decor).Field("id", id).Field("state", state);
}

void TutorialMask::Awake() { maskImage_ = GetComponent<platform::Image>(); }

// Asks again on every call instead of keeping a pointer, so a hole whose anchor has gone or left
// the wanted state gives null.
platform::GameObject* TutorialMask::Target() const {
  SyncTutorialAnchor request;
  request.id = id;
  request.state = state;
  EventManager::SyncBroadcast(request);
  return request.transform ? request.touchTargerOrNull : nullptr;
}

bool TutorialMask::IsPin(const platform::GameObject& target) {
  return target.GetComponent<Pin>() != nullptr;
}

// When the anchor's target is a pin, the answer is the pin actually hit at this point, which may
// be another one or none.
platform::GameObject* TutorialMask::RelayedTo(platform::Vector2 screen) const {
  platform::GameObject* target = Target();
  if (target && IsPin(*target)) {
    Pin* pin = PinsTouchHandler::TryHitPin(screen);
    return pin ? &pin->GetGameObject() : nullptr;
  }
  return target;
}

void TutorialMask::OnPointerDown(platform::PointerEventData& data) {
  platform::GameObject* target = Target();
  if (!target) return;
  if (IsPin(*target)) {
    // Pins get their touches through the shared handler and not on their own objects, so the event
    // goes there whole; drag and release do the same.
    if (auto* pins = platform::FindObjectOfType<PinsTouchHandler>()) pins->OnPointerDown(data);
    return;
  }
  platform::EventSystem::ExecuteHierarchy<platform::IPointerDownHandler>(
      target, [&](platform::IPointerDownHandler& h) { h.OnPointerDown(data); });
}

void TutorialMask::OnDrag(platform::PointerEventData& data) {
  // Looked up for each drag event, so a drag stops being passed on once its anchor no longer
  // answers.
  platform::GameObject* target = Target();
  if (!target) return;
  if (IsPin(*target)) {
    if (auto* pins = platform::FindObjectOfType<PinsTouchHandler>()) pins->OnDrag(data);
    return;
  }
  platform::EventSystem::ExecuteHierarchy<platform::IDragHandler>(
      target, [&](platform::IDragHandler& h) { h.OnDrag(data); });
}

void TutorialMask::OnPointerUp(platform::PointerEventData& data) {
  platform::GameObject* target = Target();
  if (!target) return;
  if (IsPin(*target)) {
    if (auto* pins = platform::FindObjectOfType<PinsTouchHandler>()) pins->OnPointerUp(data);
    return;
  }
  platform::EventSystem::ExecuteHierarchy<platform::IPointerUpHandler>(
      target, [&](platform::IPointerUpHandler& h) { h.OnPointerUp(data); });
}

void TutorialMask::OnPointerClick(platform::PointerEventData& data) {
  // The target is looked up first: the tap may end the step and take this hole away.
  platform::GameObject* target = Target();
  // The broadcast may destroy the target, and a raw pointer cannot tell; the token is taken
  // beforehand so it can be asked afterwards.
  const LifeToken life = target ? target->Life() : LifeToken();
  // Sent even when the hole has no target: the tap counts for the tutorial, and just the relayed
  // click needs somewhere to go.
  EventManager::Broadcast(EvTutorialAnchorTap{id});
  if (!target || !life.Alive()) return;
  platform::EventSystem::ExecuteHierarchy<platform::IPointerClickHandler>(
      target, [&](platform::IPointerClickHandler& h) { h.OnPointerClick(data); });
}

// ---- TutorialFader ----

TutorialFader::~TutorialFader() {
  // Covers a fader that goes without OnDestroy having run; the flag prevents unsubscribing twice.
  if (subscribed_) EventManager::Unsubscribe<&TutorialFader::OnSetupTutorialFaderView>(this);
}

void TutorialFader::Serialize(platform::Archive& a) {
  a.Field("touchCatcher", touchCatcher)
      .Field("rectMask", rectMask)
      .Field("rectEmptyMask", rectEmptyMask)
      .Field("roundMask", roundMask)
      .Field("container", container);
}

void TutorialFader::Awake() {
  // Held from Awake to OnDestroy and not tied to being enabled, because UpdateFaderAndArrow sends
  // the sorting setup before it asks for the fader to be shown.
  EventManager::Subscribe<&TutorialFader::OnSetupTutorialFaderView>(this);
  subscribed_ = true;
}

void TutorialFader::OnDestroy() {
  if (subscribed_) EventManager::Unsubscribe<&TutorialFader::OnSetupTutorialFaderView>(this);
  subscribed_ = false;
}

void TutorialFader::OnSetupTutorialFaderView(const EvSetupTutorialFaderView& ev) {
  if (auto* canvas = touchCatcher.Get<platform::Canvas>(*this)) {
    canvas->SetSortingLayerName(ev.sortingLayerName);
    canvas->SetSortingOrder(ev.sortingOrder);
  }
}

void TutorialFader::AddMask(const platform::TemplateRef& which, TutorialAnchorId id,
                            TutorialAnchorState state, platform::ScreenRect rect) {
  platform::GameObject* parent = container.Resolve(*this);
  platform::GameObject* hole = Make(which, parent);
  auto* mask = hole ? hole->GetComponent<TutorialMask>() : nullptr;
  // A hole without this component could not pass touches on, so the object is destroyed and masks_
  // stays as it was. UpdateAnchor notices the failure by the unchanged count.
  if (!mask) {
    LogTemplate::WarningFormat("TutorialFader: the hole template {0} has no TutorialMask",
                               which.Path());
    if (hole) platform::Destroy(hole);
    return;
  }
  PlaceOnScreen(*hole, parent, rect.Center(), {rect.w, rect.h});
  // The hole keeps the id and state, not the target; Target() uses them to search at each touch.
  mask->id = id;
  mask->state = state;
  masks_.emplace_back(mask);
}

void TutorialFader::AddRectMask(TutorialAnchorId id, TutorialAnchorState state,
                                platform::ScreenRect rect) {
  AddMask(rectMask, id, state, rect);
}

void TutorialFader::AddCircleMask(TutorialAnchorId id, TutorialAnchorState state,
                                  platform::ScreenRect rect) {
  AddMask(roundMask, id, state, rect);
}

namespace {
// Growing to one side moves the centre: x 50 with width 100 becomes width 190, so the centre goes
// from 100 to 145.
platform::ScreenRect WidthX2(platform::ScreenRect rect) {
  rect.w *= 1.9f;  // the left edge stays
  return rect;
}
}  // namespace

void TutorialFader::AddRectMaskWidthX2(TutorialAnchorId id, TutorialAnchorState state,
                                       platform::ScreenRect rect) {
  AddMask(rectMask, id, state, WidthX2(rect));
  if (!masks_.empty() && masks_.back().Get()) widened_.emplace_back(masks_.back().Get());
}

void TutorialFader::Place(TutorialMask& hole, platform::ScreenRect rect) {
  // Update passes the anchor's plain rectangle, so a widened hole has to be widened again here;
  // otherwise it would shrink to the anchor's width at the first move.
  for (const auto& w : widened_) {
    if (w.Get() == &hole) rect = WidthX2(rect);
  }
  PlaceOnScreen(hole.GetGameObject(), container.Resolve(*this), rect.Center(), {rect.w, rect.h});
}

void TutorialFader::AddRectEmptyMask(TutorialAnchorId id, TutorialAnchorState state,
                                     platform::ScreenRect rect) {
  AddMask(rectEmptyMask, id, state, rect);
}

void TutorialFader::CleanUp() {
  for (auto& mask : masks_) {
    // The entries are weak, so a hole already destroyed elsewhere is passed over.
    if (TutorialMask* m = mask.Get()) platform::Destroy(&m->GetGameObject());
  }
  masks_.clear();
  widened_.clear();
}

// ---- TutorialArrow ----

void TutorialArrow::Awake() { animator_ = GetComponent<platform::Animator>(); }

void TutorialArrow::ShowArrow(Direction direction, platform::ScreenRect rect) {
  float degrees = 0.f;
  auto* rt = GetComponent<platform::RectTransform>();
  platform::CanvasLayout::Update();
  const platform::Vector2 size = rt ? platform::Vector2{rt->WorldRect().w, rt->WorldRect().h}
                                    : platform::Vector2{};
  // The arrow's picture points up; it is put beside the edge it points at, tip on the edge.
  platform::Vector2 tip;
  platform::Vector2 away;
  switch (direction) {
    case Direction::Left:
      // An arrow pointing left stands to the right of the rectangle: its tip is the middle of the
      // right edge and its body extends towards positive x. For x 100, y 0, width 50 and height 40
      // the tip is (150, 20). The other cases mirror this.
      tip = {rect.x + rect.w, rect.y + rect.h * 0.5f};
      away = {1.f, 0.f};
      degrees = 90.f;
      break;
    case Direction::Right:
      tip = {rect.x, rect.y + rect.h * 0.5f};
      away = {-1.f, 0.f};
      degrees = -90.f;
      break;
    case Direction::Up:
      tip = {rect.x + rect.w * 0.5f, rect.y};
      away = {0.f, -1.f};
      degrees = 0.f;
      break;
    case Direction::Down:
      tip = {rect.x + rect.w * 0.5f, rect.y + rect.h};
      away = {0.f, 1.f};
      degrees = 180.f;
      break;
    default:
      LogTemplate::WarningFormat("Unknown tutorial arrow dir {0}", static_cast<int32_t>(direction));
      break;
  }
  // Relies on the four directions lying between Left and Down in the enum. An unknown direction
  // has been logged and has no tip, so the arrow stays where it is.
  if (direction >= Direction::Left && direction <= Direction::Down) {
    // The longer side counts as the arrow's length whichever way it is turned, and the centre lies
    // half of it from the tip. A 30 by 80 arrow with its tip at (150, 20) pointing left is centred
    // at (190, 20).
    const float length = std::max(size.x, size.y) * 0.5f;
    platform::GameObject* parent =
        GetTransform().Parent() ? &GetTransform().Parent()->GetGameObject() : nullptr;
    const platform::Vector2 centre{tip.x + away.x * length, tip.y + away.y * length};
    if (rt) {
      const platform::Vector2 own = rt->WorldScale();
      // PlaceOnScreen expects a screen size, so the arrow's own units are multiplied by its world
      // scale first.
      PlaceOnScreen(GetGameObject(), parent, centre,
                    {rt->sizeDelta.x * own.x, rt->sizeDelta.y * own.y});
    }
  }
  GetTransform().SetLocalRotation(degrees);
  // Images carry a rotation of their own beside the transform's, so both are given the angle.
  for (auto* image : GetGameObject().GetComponentsInChildren<platform::Image>(true)) {
    image->rotation = degrees;
  }
  if (platform::Animator* a = animator_.Get()) a->SetBool("Active", true);
}

void TutorialArrow::HideArrow() {
  if (platform::Animator* a = animator_.Get()) a->SetBool("Active", false);
}

// ---- TutorialView ----

TutorialView::~TutorialView() {
  RetireScope scope;
  executor_.Dispose();
}

void TutorialView::Serialize(platform::Archive& a) {
  a.Field("textEffect", textEffect)
      .Field("slotLeft", slotLeft)
      .Field("slotRight", slotRight)
      .Field("arrowTemplate", arrowTemplate)
      .Field("uiArrowsContainer", uiArrowsContainer)
      .Field("fader", fader)
      .Field("tapHandler", tapHandler)
      .Field("animator", animator)
      .Field("completeByScreenTap", completeByScreenTap);
}

void TutorialView::OnDestroy() {
  RetireScope scope;
  // Disposed before the releases below, so no queued action can take a hold again after it was
  // given back.
  executor_.Dispose();
  // Whatever a step still holds goes with the view.
  UpdateTouchHandling(false, false);
  SetInputLocked(false);
  SetGameTime(true);
}

// True means the game clock runs. Sending changes alone lets Show, Hide and Abort each ask for the
// state they need without knowing what the last one left, and keeps stops and starts paired.
void TutorialView::SetGameTime(bool enabled) {
  if (gameTimeEnabled_ == enabled) return;
  gameTimeEnabled_ = enabled;
  EventManager::Broadcast(EvToggleGameTimer{enabled, true});
}

void TutorialView::SetInputLocked(bool locked) {
  if (inputLocked_ == locked) return;
  inputLocked_ = locked;
  EventManager::Broadcast(EvToggleMode{Mode::PlayerInputLocked, locked});
}

// Chooses how taps on the screen are heard: through the tap handler object when a fader is up, by
// polling the pointer when there is none, and not at all when hidden. The two exclude each other,
// so one tap is not broadcast by both.
void TutorialView::UpdateTouchHandling(bool visible, bool withFader) {
  if (platform::GameObject* handler = tapHandler.Resolve(*this)) {
    handler->SetActive(visible && withFader);
  }
  const bool poll = visible && !withFader;
  // The flag lets this be called repeatedly with the same arguments without a second subscription.
  if (poll && !subscribedToUpdate_) {
    EventManager::Subscribe<&TutorialView::OnUpdate>(this);
    subscribedToUpdate_ = true;
  } else if (!poll && subscribedToUpdate_) {
    EventManager::Unsubscribe<&TutorialView::OnUpdate>(this);
    subscribedToUpdate_ = false;
  }
}

void TutorialView::OnUpdate(const EvUpdate&) {
  if (platform::Input::GetPointerUp(0)) {
    RetireScope scope;
    EventManager::Broadcast(EvScreenTap{});
  }
}

void TutorialView::OnScreenTap() {
  // Drops a tap that still reaches the handler after the view has gone.
  if (!visible_) return;
  RetireScope scope;
  EventManager::Broadcast(EvScreenTap{});
}

void TutorialView::ClearStep() {
  // The glow belongs to the anchor's element, so it is switched off; arrows and holes were made
  // for this step and are destroyed. Clearing follows_ leaves Update nothing to move.
  if (platform::GameObject* glow = glowOrNull_.Get()) glow->SetActive(false);
  glowOrNull_.Reset();
  if (TutorialFader* f = Fader()) f->CleanUp();
  for (auto& arrow : arrows_) {
    if (platform::GameObject* a = arrow.Get()) platform::Destroy(a);
  }
  arrows_.clear();
  follows_.clear();
}

void TutorialView::Update() {
  if (!visible_ || follows_.empty()) return;
  TutorialFader* f = Fader();
  for (Follow& follow : follows_) {
    SyncTutorialAnchor request;
    request.id = follow.desc.anchor;
    request.state = follow.desc.state;
    EventManager::SyncBroadcast(request);
    // While an anchor does not answer, its arrow and hole stay at the last known place and are
    // picked up again when it does.
    if (!request.transform) continue;
    const platform::ScreenRect rect = TutorialAnchorScreenRect(request);
    constexpr float kSame = 0.25f;  // pixels
    // Compared with the last applied rectangle, not with the previous frame, so slow drift adds
    // up: at 0.1 pixels a frame the third frame reaches 0.3 and the marks move.
    if (std::fabs(rect.x - follow.rect.x) < kSame && std::fabs(rect.y - follow.rect.y) < kSame &&
        std::fabs(rect.w - follow.rect.w) < kSame && std::fabs(rect.h - follow.rect.h) < kSame) {
      continue;
    }
    follow.rect = rect;
    if (TutorialArrow* arrow = follow.arrow.Get()) arrow->ShowArrow(follow.desc.arrowDir, rect);
    if (TutorialMask* hole = follow.hole.Get(); hole && f) f->Place(*hole, rect);
  }
}

// Queues a step's appearance in order: lock input and clear the old step, wait for the switch
// condition, pause for the delay, set up the view, bring in text and anchors together, and then
// start listening for taps.
void TutorialView::Show(const TutorialStepDesc& stepDesc) {
  // The actions can run after this call has returned and the caller's step is gone, so they share
  // a copy.
  auto step = std::make_shared<const TutorialStepDesc>(stepDesc);
  RetireScope scope;
  executor_.AddCommand(Action([] { LogUtils::LogTracePurple("Tutorial apperence started"); }));
  // Dropped here and not in a queued action, so the view stops counting as settled even if earlier
  // commands are still running.
  settled_ = false;
  executor_.AddCommand(Action([this, step] {
    // Input stays locked until InitView has run, which keeps the player from acting during the
    // switch wait and the delay. Game time runs meanwhile, as the previous step may have stopped
    // it and a switch condition may depend on play going on.
    SetInputLocked(true);
    visible_ = true;
    ClearStep();
    SetGameTime(true);
    // Uses the fader as the last step left it, since this step's own setting is not on screen yet.
    UpdateTouchHandling(visible_, faderShown_);
  }));
  // An unwanted fader goes before the wait for the switch condition; a wanted one is brought up
  // later by UpdateFaderAndArrow.
  if (!step->showFader) {
    executor_.AddCommand(Action([this] { faderShown_ = false; }));
    executor_.AddCommand(CmdToggleUI::HideUI(UIGroup::TutorialFader));
  }
  if (!step->switchExpression.empty()) {
    executor_.AddCommand(
        std::make_unique<CmdWaitCondition>(step->switchExpression, Shared(step->switchConditions)));
  }
  executor_.AddCommand(std::make_unique<CmdPause>(step->delayOnStartInMS, TimerType::EngineLogic));
  executor_.AddCommand(Action([this, step] {
    // Time is stopped before input is given back, so the player regains control over a game that
    // is already paused.
    SetGameTime(false);
    InitView(*step);
    SetInputLocked(false);
  }));
  auto both = std::make_unique<CmdParallel>();
  // A step without text puts the text group away but still gets its fader and anchors.
  if (step->textId.empty()) {
    both->AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::TutorialView));
  } else {
    both->AddCommand(CmdToggleUI::ShowUIWithAnimation(UIGroup::TutorialView));
    both->AddCommand(Action([this, step] { PlayText(*step); }));
  }
  both->AddCommand(Action([this, step] { UpdateFaderAndArrow(*step); }));
  executor_.AddCommand(std::move(both));
  executor_.AddCommand(Action([this, step] {
    LogUtils::LogTracePurple("Tutorial apperence completed");
    // The fader now matches the step, so the way of hearing taps can follow showFader.
    UpdateTouchHandling(visible_, step->showFader);
    settled_ = visible_;
  }));
}

// Queued after whatever Show has left, so the hide begins when the appearance is done. A view that
// is not visible needs nothing.
void TutorialView::Hide() {
  if (!visible_) return;
  settled_ = false;
  RetireScope scope;
  executor_.AddCommand(Action([this] {
    LogUtils::LogTracePurple("Tutorial hide started");
    if (auto* text = textEffect.Get<DialogTextFadeEffect>(*this)) text->Clear();
    SetGameTime(false);
    // Taps are turned off before the animations begin, so none is broadcast while the view is
    // leaving.
    UpdateTouchHandling(false, false);
  }));
  auto both = std::make_unique<CmdParallel>();
  auto first = std::make_unique<CmdSequence>();
  first->AddCommand(Action([this] {
    // Falls before the hide animations, so Visible() is already false while they play. Holes and
    // arrows also go first, leaving the bare fader to fade.
    visible_ = false;
    faderShown_ = false;
    SetGameTime(true);
    ClearStep();
  }));
  first->AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::TutorialFader));
  both->AddCommand(std::move(first));
  both->AddCommand(CmdToggleUI::HideUIWithAnimation(UIGroup::TutorialView));
  executor_.AddCommand(std::move(both));
  executor_.AddCommand(Action([] { LogUtils::LogTracePurple("Tutorial hide completed"); }));
}

void TutorialView::Abort() {
  RetireScope scope;
  // The queue is emptied first; an action left over from Show could otherwise lock input or show
  // the view again after the resets below.
  executor_.ClearCommands();
  faderShown_ = false;
  settled_ = false;
  if (auto* text = textEffect.Get<DialogTextFadeEffect>(*this)) text->Clear();
  visible_ = false;
  ClearStep();
  UpdateTouchHandling(false, false);
  // The queue may have been cut between a lock and its release, so both holds are dropped here.
  // Where nothing was held, nothing is sent.
  SetInputLocked(false);
  SetGameTime(true);
  for (UIGroup group : {UIGroup::TutorialFader, UIGroup::TutorialView}) {
    EvToggleUI hide;
    hide.visibilityGroup = group;
    hide.visible = false;
    // The groups are hidden by direct events without animation, because the emptied queue has no
    // commands left to carry a gradual hide.
    hide.skipAnimation = true;
    EventManager::Broadcast(std::move(hide));
  }
}

void TutorialView::InitView(const TutorialStepDesc& step) {
  if (platform::GameObject* left = slotLeft.Resolve(*this)) {
    left->SetActive(step.align == HeroAnimationAlign::Left);
  }
  if (platform::GameObject* right = slotRight.Resolve(*this)) {
    right->SetActive(step.align == HeroAnimationAlign::Right);
  }
  if (auto* a = animator.Get<platform::Animator>(*this)) {
    // With an align of None both slots above are off, yet the animator treats it as left.
    a->SetBool("Left", step.align == HeroAnimationAlign::Left || step.align == HeroAnimationAlign::None);
  }
  // Passes on whether a tap can be part of ending this step, as judged from its condition list.
  completeByScreenTap.Invoke(EndsOnScreenTap(step));
}

void TutorialView::PlayText(const TutorialStepDesc& step) {
  auto* text = textEffect.Get<DialogTextFadeEffect>(*this);
  if (!text) return;
  if (step.parametersSource == ConsumableType::None) {
    text->PlayEffect(step.textId);
    return;
  }
  // The number is requested when the text is played and becomes its one format argument.
  SyncPowerUpParameter parameter(step.parametersSource);
  EventManager::SyncBroadcast(parameter);
  text->PlayEffect(step.textId, {}, {FormatArg(std::to_string(parameter.parameter))});
}

void TutorialView::UpdateFaderAndArrow(const TutorialStepDesc& step) {
  const std::string layer = step.sortingLayerName.empty() ? DEFAULT_FADER_LAYER : step.sortingLayerName;
  // The sorting goes out before the toggle, so the fader is on its layer by the time it is asked
  // to appear.
  EventManager::Broadcast(EvSetupTutorialFaderView{layer, step.sortingOrder});
  EvToggleUI toggle;
  toggle.visibilityGroup = UIGroup::TutorialFader;
  toggle.visible = step.showFader;
  toggle.skipAnimation = false;
  toggle.sortingLayerName = layer;
  // Without a named layer the toggle carries -1, while the setup event above still has the step's
  // own order.
  toggle.sortingOrder = step.sortingLayerName.empty() ? -1 : step.sortingOrder;
  // Recorded with the toggle, because the next Show reads it to choose the tap handling for its
  // waiting phase.
  faderShown_ = step.showFader;
  EventManager::Broadcast(std::move(toggle));
  for (const TutorialAnchorDesc& desc : step.anchors) UpdateAnchor(desc);
}

void TutorialView::UpdateAnchor(const TutorialAnchorDesc& desc) {
  SyncTutorialAnchor request;
  request.id = desc.anchor;
  request.state = desc.state;
  EventManager::SyncBroadcast(request);
  // An anchor that does not answer now is not added to follows_, so this step stays without its
  // marks.
  if (!request.transform) {
    LogTemplate::WarningFormat("Anchor not found {0}", desc.anchor);
    return;
  }
  if (desc.showGlow) {
    if (request.glowEffectOrNull) {
      glowOrNull_ = request.glowEffectOrNull;
      request.glowEffectOrNull->SetActive(true);
    } else {
      LogTemplate::Warning("Glow effect not found for tutorial step");
    }
  }
  const platform::ScreenRect rect = TutorialAnchorScreenRect(request);
  // The rectangle is stored as already applied, so Update leaves the marks alone until the anchor
  // moves.
  Follow follow{desc, {}, {}, rect};
  if (desc.arrowDir != Direction::None) {
    platform::GameObject* made = Make(arrowTemplate, uiArrowsContainer.Resolve(*this));
    if (auto* arrow = made ? made->GetComponent<TutorialArrow>() : nullptr) {
      arrow->ShowArrow(desc.arrowDir, rect);
      arrows_.emplace_back(made);
      follow.arrow = platform::WeakRef<TutorialArrow>(arrow);
    } else if (made) {
      // A template without the arrow component could not be turned or followed, so the object is
      // removed at once.
      platform::Destroy(made);
    }
  }
  TutorialFader* f = Fader();
  // Adding a hole can fail, so the count is compared afterwards; without that, back() could be an
  // older anchor's hole and would be moved with this one.
  const size_t holesBefore = f ? f->Masks().size() : 0;
  switch (desc.maskType) {
    case TutorialMaskType::Rect:
      if (f) f->AddRectMask(desc.anchor, desc.state, rect);
      break;
    case TutorialMaskType::Round:
      if (f) f->AddCircleMask(desc.anchor, desc.state, rect);
      break;
    case TutorialMaskType::RectMaskWidthX2:
      if (f) f->AddRectMaskWidthX2(desc.anchor, desc.state, rect);
      break;
    case TutorialMaskType::RectMaskEmpty:
      if (f) f->AddRectEmptyMask(desc.anchor, desc.state, rect);
      break;
    default:
      LogTemplate::WarningFormat("Unknown mask type {0}", desc.maskType);
      break;
  }
  if (f && f->Masks().size() > holesBefore) follow.hole = f->Masks().back();
  follows_.push_back(std::move(follow));
}

// Defines the sprites that the holes refer to by name and enters the tutorial components in the
// registry.
void RegisterTutorialComponents() {
  using platform::SpriteAtlas;
  using platform::SpriteShape;
  // The rims drawn around holes: white, tinted by each hole's decor.
  SpriteAtlas::Define({.name = "tutorial/frame",
                       .shape = SpriteShape::RoundedRect,
                       .radius = 14.f,
                       .top = platform::Color::Clear(),
                       .bottom = platform::Color::Clear(),
                       .border = platform::Color::White(),
                       .borderWidth = 5.f});
  SpriteAtlas::Define({.name = "tutorial/frame_thin",
                       .shape = SpriteShape::RoundedRect,
                       .radius = 10.f,
                       .top = platform::Color::Clear(),
                       .bottom = platform::Color::Clear(),
                       .border = platform::Color::White(),
                       .borderWidth = 2.f});
  // The ring's radius 0.5 and border 0.06 are relative values, unlike the frames' absolute ones.
  SpriteAtlas::Define({.name = "tutorial/ring",
                       .shape = SpriteShape::RoundedRect,
                       .radius = 0.5f,
                       .relative = true,
                       .top = platform::Color::Clear(),
                       .bottom = platform::Color::Clear(),
                       .border = platform::Color::White(),
                       .borderWidth = 0.06f});
  auto& r = platform::ComponentRegistry::Instance();
  r.Register<TutorialController>("TutorialController");
  // The tap method is registered by name as well, so this string has to stay in step with whatever
  // calls it by name.
  r.Register<TutorialView>("TutorialView").Method<&TutorialView::OnScreenTap>("OnScreenTap");
  r.Register<TutorialFader>("TutorialFader");
  r.Register<TutorialMask>("TutorialMask");
  r.Register<TutorialArrow>("TutorialArrow");
}

}  // namespace tc
