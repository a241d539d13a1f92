/*
 * Lays the children of a scroll view's container out as pages and keeps, for each page, the
 * container position that brings it into view. That table is filled once in Awake, and paging
 * afterwards only looks positions up in it. Buttons and finished drags pick a target that Glide
 * approaches on each update, while MoveToPage runs on a timer of its own. After gliding,
 * NotifyMoved reports the container's new place through the scroll view's onValueChanged. The
 * indicator classes turn a normalized scroll position into dot opacities, and the last component
 * jumps a scroll view to a position late in the frame.
 */
#include "gameplay/story/DiscreteScrollController.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/Widgets.h"
#include "runtime/EasingFunction.h"

namespace tc {

namespace {

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Squared, so callers compare against squared limits: 0.25 stands for half a unit.
float SqrDistance(platform::Vector2 a, platform::Vector2 b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The smallest positive float: values closer than this count as equal.
constexpr float kEpsilon = 1.401298e-45f;

}  // namespace

// --- Paged scroll ---

void DiscreteScrollController::Serialize(platform::Archive& a) {
  // Only the settings are archived; page positions, page count and direction are worked out again
  // in Awake.
  a.Field("startingPage", startingPage)
      .Field("fastSwipeThresholdTime", fastSwipeThresholdTime)
      .Field("fastSwipeThresholdDistance", fastSwipeThresholdDistance)
      .Field("decelerationRate", decelerationRate)
      .Field("prevButton", prevButton)
      .Field("nextButton", nextButton)
      .Field("unselectedPage", unselectedPage)
      .Field("selectedPage", selectedPage)
      .Field("pageSelectionIcons", pageSelectionIcons)
      .Field("elementWidth", elementWidth);
}

// The order matters: the page count and direction feed SetPagePositions, SetPage reads the table
// that it fills, and SetPageSelection must collect the icons before one of them can be selected.
// The children are counted only here, so pages added later are neither laid out nor reachable.
void DiscreteScrollController::Awake() {
  scroll_ = GetComponent<platform::ScrollRect>();
  scrollRect_ = GetComponent<platform::RectTransform>();
  if (scroll_) {
    if (auto* content = scroll_->content.Get<platform::RectTransform>(*scroll_)) {
      container_ = platform::WeakRef<platform::RectTransform>(content);
    }
  }
  platform::RectTransform* container = container_.Get();
  pageCount_ = container ? container->GetGameObject().GetTransform().ChildCount() : 0;
  const bool h = scroll_ && scroll_->horizontal;
  const bool v = scroll_ && scroll_->vertical;
  // Equal flags mean both directions, neither, or no scroll view at all; paging needs exactly one
  // axis.
  if (h == v) {
    platform::Log::Warning("Confusing setting of horizontal/vertical direction. Default set to horizontal.");
    horizontal_ = true;
  } else {
    horizontal_ = h;
  }
  lerp_ = false;
  SetPagePositions();
  SetPage(startingPage);
  SetPageSelection();
  SelectPageIcon(startingPage);
  if (auto* next = nextButton.Get<platform::Button>(*this)) {
    next->onClick.AddListener([this] { NextScreen(); }, Life());
  }
  if (auto* prev = prevButton.Get<platform::Button>(*this)) {
    prev->onClick.AddListener([this] { PreviousScreen(); }, Life());
  }
}

// A glide set by LerpToPage advances only while the component is enabled; lerp_ survives
// disabling, so the glide resumes afterwards. MoveToPage does not depend on this subscription.
void DiscreteScrollController::OnEnable() { EventManager::Subscribe<&DiscreteScrollController::OnUpdate>(this); }
void DiscreteScrollController::OnDisable() { EventManager::Unsubscribe<&DiscreteScrollController::OnUpdate>(this); }
void DiscreteScrollController::OnDestroy() { moveTimer_.reset(); }

// Places the pages around the container's centre and stores the negated page offset as the
// container position that shows the page.
void DiscreteScrollController::SetPagePositions() {
  pagePositions_.clear();
  platform::RectTransform* container = container_.Get();
  // The table stays empty here, which the paging methods treat as having no pages.
  if (!container || !scrollRect_) return;
  // Before the first layout the box's size is what the data gives it.
  const platform::Vector2 box = scrollRect_->LaidOut() ? scrollRect_->Size() : scrollRect_->sizeDelta;
  const int32_t width = static_cast<int32_t>(box.x);
  const int32_t height = static_cast<int32_t>(box.y);
  platform::Transform& t = container->GetGameObject().GetTransform();
  if (horizontal_) {
    // With a box 800 wide, three pages and elementWidth 650, the container is 1950 + 400 = 2350
    // wide. The pages land at x = -775, -125 and 525, so the stored positions are 775, 125 and
    // -525.
    const float containerWidth = static_cast<float>(elementWidth * pageCount_ + width / 2);
    container->sizeDelta = {containerWidth, 0.f};
    container->anchoredPosition = {containerWidth / 2.f, 0.f};
    for (int32_t i = 0; i < pageCount_; ++i) {
      const float x = static_cast<float>(width / 2) +
                      (static_cast<float>(i * elementWidth) - containerWidth * 0.5f);
      if (auto* page = t.GetChild(i).GetGameObject().GetComponent<platform::RectTransform>()) {
        page->anchoredPosition = {x, 0.f};
      }
      // Pushed even when the child has no RectTransform, so that table indexes stay equal to page
      // indexes.
      pagePositions_.push_back({-x, 0.f});
    }
    // A swipe as long as the box or longer no longer counts as a quick one-page step.
    fastSwipeThresholdMaxLimit_ = width;
  } else {
    // Here a page is as tall as the box and elementWidth plays no part. Three pages in a box 600
    // high give y = 600, 0 and -600, stored as -600, 0 and 600, so a later page means a larger
    // container y.
    const float containerHeight = static_cast<float>(pageCount_ * height);
    container->sizeDelta = {0.f, containerHeight};
    container->anchoredPosition = {0.f, containerHeight / 2.f};
    for (int32_t i = 0; i < pageCount_; ++i) {
      const float y = -(static_cast<float>(height / 2) +
                        (static_cast<float>(i * height) - containerHeight * 0.5f));
      if (auto* page = t.GetChild(i).GetGameObject().GetComponent<platform::RectTransform>()) {
        page->anchoredPosition = {0.f, y};
      }
      pagePositions_.push_back({0.f, -y});
    }
    fastSwipeThresholdMaxLimit_ = height;
  }
}

// With no pages this still gives 0, which is no valid index, so callers check for an empty table
// first.
int32_t DiscreteScrollController::Clamp(int32_t index) const {
  return std::clamp(index, 0, std::max(0, pageCount_ - 1));
}

platform::Vector2 DiscreteScrollController::ContainerPosition() const {
  platform::RectTransform* container = container_.Get();
  return container ? container->anchoredPosition : platform::Vector2{};
}

void DiscreteScrollController::SetContainerPosition(platform::Vector2 p) {
  if (platform::RectTransform* container = container_.Get()) container->anchoredPosition = p;
}

// Jumps without a glide; an index out of range goes to the first or last page.
void DiscreteScrollController::SetPage(int32_t index) {
  if (pagePositions_.empty()) return;
  index = Clamp(index);
  SetContainerPosition(pagePositions_[static_cast<size_t>(index)]);
  currentPage_ = index;
}

// Only records the target, and Glide does the moving. currentPage_ changes at once, so two quick
// NextScreen calls advance two pages even if the first glide has not finished.
void DiscreteScrollController::LerpToPage(int32_t index) {
  if (pagePositions_.empty()) return;
  index = Clamp(index);
  lerpTo_ = pagePositions_[static_cast<size_t>(index)];
  lerp_ = true;
  currentPage_ = index;
}

// The start position is read once, at the call, and both axes share one progress value, so the
// container follows a straight line. Starting another move replaces the timer of the one before.
void DiscreteScrollController::MoveToPage(int32_t index, std::function<void()> action, int64_t timeMs) {
  if (pagePositions_.empty()) {
    // With nothing to move the action still runs, so a caller waiting for the end is not left
    // hanging.
    if (action) action();
    return;
  }
  const platform::Vector2 target = pagePositions_[static_cast<size_t>(Clamp(index))];
  const platform::Vector2 from = ContainerPosition();
  const auto ease = EasingFunction::GetEasingFunction(EasingFunction::Ease::EaseInSine);
  // The timer callbacks hold a weak reference, so they do nothing to a controller that has been
  // destroyed meanwhile.
  const platform::WeakRef<DiscreteScrollController> self(this);
  auto place = [self, from, target, ease](float progress) {
    if (DiscreteScrollController* s = self.Get()) {
      s->SetContainerPosition({ease(from.x, target.x, progress), ease(from.y, target.y, progress)});
    }
  };
  moveTimer_ = std::make_unique<Timer>(
      TimerType::EngineGraphic, std::max<int64_t>(timeMs, 0),
      [self, place, action = std::move(action)] {
        if (!self.Get()) return;
        // Lands on the full-progress position whatever the last tick's progress was.
        place(1.f);
        // The action may start the next glide, which replaces this timer.
        std::unique_ptr<Timer> done = std::move(self.Get()->moveTimer_);
        // The finished timer sits in a local by now, so it outlives the action even if the action
        // starts another move or destroys the controller.
        if (action) action();
        if (done) done->Dispose();
      },
      [place](TimerInfo& info) { place(std::min(info.Progress(), 1.f)); });
}

void DiscreteScrollController::NextScreen() { LerpToPage(currentPage_ + 1); }
void DiscreteScrollController::PreviousScreen() { LerpToPage(currentPage_ - 1); }

// On a tie the lower index wins, because only a strictly smaller distance replaces the best one.
int32_t DiscreteScrollController::NearestPage() const {
  if (pagePositions_.empty()) return currentPage_;
  const platform::Vector2 here = ContainerPosition();
  int32_t best = 0;
  float bestDistance = SqrDistance(here, pagePositions_[0]);
  for (size_t i = 1; i < pagePositions_.size(); ++i) {
    const float d = SqrDistance(here, pagePositions_[i]);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

// Gliding comes first so that listeners hear of this frame's position, not the last one's.
void DiscreteScrollController::OnUpdate(const EvUpdate&) {
  Glide();
  NotifyMoved();
}

void DiscreteScrollController::NotifyMoved() {
  // The scroll view reports only the moves it makes itself; pages moved here are told too.
  platform::RectTransform* container = container_.Get();
  if (!scroll_ || !container || !container->LaidOut()) return;
  const platform::Vector2 here = ContainerPosition();
  // The first report after layout goes out even if nothing moved, which gives listeners their
  // starting value.
  if (notified_ && here == lastNotified_) return;
  notified_ = true;
  lastNotified_ = here;
  scroll_->onValueChanged.Invoke(scroll_->NormalizedPosition());
}

void DiscreteScrollController::Glide() {
  if (!lerp_) return;
  // Each frame covers a share of the distance left, so the glide slows as it nears the page. At
  // rate 10 and a frame of 0.02 s the share is 0.2: 650 units away becomes 520, then 416. The cap
  // at 1 keeps a long frame from overshooting.
  const float t = Clamp01(std::min(decelerationRate * platform::Time::deltaTime, 1.f));
  const platform::Vector2 here = ContainerPosition();
  SetContainerPosition(here + (lerpTo_ - here) * t);
  // Shares of a remainder never quite reach the target, so within half a unit it snaps and stops
  // the scroll view's own motion too.
  if (SqrDistance(ContainerPosition(), lerpTo_) < 0.25f) {
    SetContainerPosition(lerpTo_);
    lerp_ = false;
    if (scroll_) scroll_->StopMovement();
  }
  if (showPageSelection_) SelectPageIcon(NearestPage());
}

void DiscreteScrollController::OnBeginDrag(platform::PointerEventData&) {
  // Gives up the glide, which would otherwise pull the container against the drag.
  lerp_ = false;
  dragging_ = false;
}

void DiscreteScrollController::OnDrag(platform::PointerEventData&) {
  // The swipe is timed and measured from the first drag event, not from OnBeginDrag.
  if (!dragging_) {
    dragging_ = true;
    timeStamp_ = platform::Time::unscaledTime;
    startPosition_ = ContainerPosition();
  } else if (showPageSelection_) {
    SelectPageIcon(NearestPage());
  }
}

void DiscreteScrollController::OnEndDrag(platform::PointerEventData&) {
  const platform::Vector2 here = ContainerPosition();
  // Positive means towards a later page: the container's x falls as pages advance, while its y
  // rises.
  const float distance = horizontal_ ? startPosition_.x - here.x : here.y - startPosition_.y;
  const float elapsed = platform::Time::unscaledTime - timeStamp_;
  const float size = std::fabs(distance);
  // A quick swipe turns the page even when it ends nearer to the old one. In the 800-wide example,
  // moving from 125 to -25 in 0.2 s is a distance of 150, above 100 and below 800, so page 1 goes
  // to page 2, although NearestPage would still say 1.
  if (elapsed < fastSwipeThresholdTime && size > static_cast<float>(fastSwipeThresholdDistance) &&
      size < static_cast<float>(fastSwipeThresholdMaxLimit_)) {
    LerpToPage(distance > 0 ? currentPage_ + 1 : currentPage_ - 1);
  } else {
    LerpToPage(NearestPage());
  }
  dragging_ = false;
}

void DiscreteScrollController::SetPageSelection() {
  showPageSelection_ = false;
  pageSelectionImages_.clear();
  if (unselectedPage.empty() || selectedPage.empty()) return;
  platform::GameObject* icons = pageSelectionIcons.Resolve(*this);
  // Icons pair with pages by child index, so a differing count turns the selection display off.
  if (!icons || icons->GetTransform().ChildCount() != pageCount_) {
    platform::Log::Warning("Different count of pages and selection icons - will not show page selection");
    return;
  }
  showPageSelection_ = true;
  previousPageSelectionIndex_ = -1;
  for (int32_t i = 0; i < pageCount_; ++i) {
    auto* image = icons->GetTransform().GetChild(i).GetGameObject().GetComponent<platform::Image>();
    if (!image) {
      platform::Log::Warning("Page selection icon at position " + std::to_string(i) +
                             " is missing Image component");
    }
    // A missing image is kept as an empty reference, so the later icons still match their pages.
    pageSelectionImages_.emplace_back(image);
  }
}

void DiscreteScrollController::SelectPageIcon(int32_t index) {
  if (pageSelectionImages_.empty() || index == previousPageSelectionIndex_) return;
  if (index < 0 || index >= static_cast<int32_t>(pageSelectionImages_.size())) return;
  // Only the icon selected before is put back; the others are not touched and must already look
  // unselected when the view starts.
  if (previousPageSelectionIndex_ >= 0) {
    if (auto* prev = pageSelectionImages_[static_cast<size_t>(previousPageSelectionIndex_)].Get()) {
      prev->SetSprite(unselectedPage);
    }
  }
  if (auto* image = pageSelectionImages_[static_cast<size_t>(index)].Get()) image->SetSprite(selectedPage);
  previousPageSelectionIndex_ = index;
}

// --- Scroll indicators ---

void ScrollIndicator::Serialize(platform::Archive& a) { a.Field("view", view).Field("value", value); }

void ScrollIndicator::Awake() {
  platform::GameObject* o = view.Resolve(*this);
  if (!o) o = &GetGameObject();
  progress_ = platform::WeakRef<platform::Image>(o->GetComponent<platform::Image>());
  Refresh();
}

void ScrollIndicator::UpdateValue(float v) {
  // In effect a test for inequality, which spares the image a write when the value has not
  // changed.
  if (std::fabs(v - value) > kEpsilon) {
    value = v;
    Refresh();
  }
}

void ScrollIndicator::Refresh() {
  // Touches only the alpha, so the dot keeps its colour.
  if (platform::Image* image = progress_.Get()) image->color.a = value;
}

void ScrollIndicatorController::Serialize(platform::Archive& a) {
  a.Field("indicator", indicator).Field("scrollIndicatorsContainer", scrollIndicatorsContainer);
}

// Rebuilds the row from scratch: the old dots are destroyed first, and without a template the row
// stays empty.
void ScrollIndicatorController::Init(int32_t count) {
  for (auto& dot : indicators_) {
    if (ScrollIndicator* d = dot.Get()) platform::Destroy(&d->GetGameObject());
  }
  indicators_.clear();
  // The creation index is a byte wide.
  count = std::clamp(count, 0, 255);
  platform::GameObject* parent = scrollIndicatorsContainer.Resolve(*this);
  if (!parent) parent = &GetGameObject();
  const auto original = indicator.Get();
  if (!original) return;
  for (int32_t i = 0; i < count; ++i) {
    platform::GameObject* o = platform::Instantiate(original, &parent->GetTransform());
    if (!o) continue;
    if (auto* dot = o->GetComponent<ScrollIndicator>()) indicators_.emplace_back(dot);
  }
}

float ScrollIndicatorController::CalculateProgressForIndicator(float position, int32_t index, int32_t count) {
  // A single dot is fully opaque; going on would divide by zero.
  if (count < 2) return 1.f;
  const float step = 1.f / static_cast<float>(count - 1);
  // Opacity falls off linearly to 0 one step away from the dot. With three dots the step is 0.5,
  // so position 0.25 gives the dots 0.5, 0.5 and 0.
  return 1.f - Clamp01(std::fabs(step * static_cast<float>(index) - position) / step);
}

void ScrollIndicatorController::OnScrollChanged(platform::Vector2 position) {
  const int32_t n = static_cast<int32_t>(indicators_.size());
  // Destroyed dots are skipped but still counted, so the remaining ones keep their spacing. Only
  // the horizontal position is used.
  for (int32_t i = 0; i < n; ++i) {
    if (ScrollIndicator* dot = indicators_[static_cast<size_t>(i)].Get()) {
      dot->UpdateValue(CalculateProgressForIndicator(position.x, i, n));
    }
  }
}

std::vector<ScrollIndicator*> ScrollIndicatorController::Indicators() const {
  std::vector<ScrollIndicator*> out;
  for (const auto& dot : indicators_) out.push_back(dot.Get());
  return out;
}

// --- Position setter ---

void ScrollPositionController::Start() {
  scrollRectTileToggle_ = platform::WeakRef<platform::ScrollRect>(GetComponent<platform::ScrollRect>());
}

void ScrollPositionController::focusOn(float y) {
  platform::Engine* engine = platform::Engine::CurrentOrNull();
  if (!engine) return;
  // After this frame's layout and scrolling, so nothing moves it back.
  auto hook = std::make_shared<int>(-1);
  // The hook captures this reference instead of the controller, so it can run after the controller
  // is gone.
  const platform::WeakRef<platform::ScrollRect> scroll = scrollRectTileToggle_;
  *hook = engine->AddHook(platform::LoopHook::Draw, [engine, hook, scroll, y] {
    // The id is shared through a pointer because AddHook returns it only after the callback has
    // been built; -1 means not registered yet or already done.
    if (*hook < 0) return;
    if (platform::ScrollRect* s = scroll.Get()) {
      // Both axes get the same value.
      s->SetVerticalNormalizedPosition(y);
      s->SetHorizontalNormalizedPosition(y);
    }
    // Runs once: the id is reset before RemoveHook is called, and the hook goes away even if the
    // scroll view no longer exists.
    engine->RemoveHook(std::exchange(*hook, -1));
  });
}

}  // namespace tc
