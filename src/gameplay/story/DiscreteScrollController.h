#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/Template.h"
#include "platform/engine/Vector.h"
#include "platform/engine/WeakRef.h"
#include "platform/present/EventSystem.h"
#include "platform/present/ObjectRef.h"
#include "runtime/Ticks.h"
#include "runtime/Timer.h"

namespace tc {

namespace platform {
class Image;
class RectTransform;
class ScrollRect;
}  // namespace platform

// Pages a scroll view one page at a time: lays the pages out in a row (or a column), snaps to
// the nearest page after a drag, turns a quick short swipe into a one-page step and glides to
// a page on request.
class DiscreteScrollController : public platform::Component,
                                 public platform::IBeginDragHandler,
                                 public platform::IDragHandler,
                                 public platform::IEndDragHandler {
 public:
  int32_t startingPage = 0;
  float fastSwipeThresholdTime = 0.3f;
  int32_t fastSwipeThresholdDistance = 100;
  float decelerationRate = 10.f;
  platform::ObjectRef prevButton;
  platform::ObjectRef nextButton;
  std::string unselectedPage;
  std::string selectedPage;
  platform::ObjectRef pageSelectionIcons;
  int32_t elementWidth = 650;

  void SetPage(int32_t index);
  // Glides over `timeMs` on the engine's graphic clock and runs `action` at the end.
  void MoveToPage(int32_t index, std::function<void()> action, int64_t timeMs);
  void NextScreen();
  void PreviousScreen();

  int32_t PageCount() const { return pageCount_; }
  int32_t CurrentPage() const { return currentPage_; }
  bool Horizontal() const { return horizontal_; }
  bool Lerping() const { return lerp_; }
  const std::vector<platform::Vector2>& PagePositions() const { return pagePositions_; }
  int32_t NearestPage() const;
  // The container's place now.
  platform::Vector2 ContainerPosition() const;

  void OnBeginDrag(platform::PointerEventData& data) override;
  void OnDrag(platform::PointerEventData& data) override;
  void OnEndDrag(platform::PointerEventData& data) override;

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void SetPagePositions();
  void LerpToPage(int32_t index);
  int32_t Clamp(int32_t index) const;
  void SetContainerPosition(platform::Vector2 p);
  void SetPageSelection();
  void SelectPageIcon(int32_t index);
  void OnUpdate(const EvUpdate&);
  void Glide();
  void NotifyMoved();

  platform::ScrollRect* scroll_ = nullptr;
  platform::RectTransform* scrollRect_ = nullptr;
  platform::WeakRef<platform::RectTransform> container_;
  int32_t fastSwipeThresholdMaxLimit_ = 0;
  bool horizontal_ = true;
  int32_t pageCount_ = 0;
  int32_t currentPage_ = 0;
  bool lerp_ = false;
  platform::Vector2 lerpTo_;
  std::vector<platform::Vector2> pagePositions_;
  bool dragging_ = false;
  float timeStamp_ = 0.f;
  platform::Vector2 startPosition_;
  bool showPageSelection_ = false;
  int32_t previousPageSelectionIndex_ = -1;
  std::vector<platform::WeakRef<platform::Image>> pageSelectionImages_;
  std::unique_ptr<Timer> moveTimer_;
  bool notified_ = false;
  platform::Vector2 lastNotified_;
};

// One dot of the scroll indicators: its opacity follows the scroll position.
class ScrollIndicator : public platform::Component {
 public:
  platform::ObjectRef view;  // the object holding the dot's image
  float value = 0.f;

  void UpdateValue(float v);
  float Value() const { return value; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Awake() override;

 private:
  void Refresh();
  platform::WeakRef<platform::Image> progress_;
};

// A row of dots, one per page, the nearest to the scroll position the most opaque.
class ScrollIndicatorController : public platform::Component {
 public:
  platform::TemplateRef indicator;  // the dot template, a ScrollIndicator
  platform::ObjectRef scrollIndicatorsContainer;

  void Init(int32_t count);
  void OnScrollChanged(platform::Vector2 position);
  static float CalculateProgressForIndicator(float position, int32_t index, int32_t count);
  std::vector<ScrollIndicator*> Indicators() const;

  void Serialize(platform::Archive& a) override;

 private:
  std::vector<platform::WeakRef<ScrollIndicator>> indicators_;
};

// Sets the scroll view on its object to a normalized position at the end of the frame.
class ScrollPositionController : public platform::Component {
 public:
  void focusOn(float y);

 protected:
  void Start() override;

 private:
  platform::WeakRef<platform::ScrollRect> scrollRectTileToggle_;
};

}  // namespace tc
