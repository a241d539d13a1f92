#pragma once

#include <string>

#include "platform/present/ObjectRef.h"
#include "platform/present/Skeleton.h"
#include "ui/Window.h"

namespace tc {

// A short notice during play: it closes itself after a while, or sooner on a tap.
class TimedNotice : public Window {
 public:
  // Seconds until the notice closes itself; 0 or less waits for the tap.
  float closeAfterSeconds = 2.5f;

  void OnClick() { Close(); }

  void Serialize(platform::Archive& a) override;

 protected:
  void Update() override;

 private:
  float shownSeconds_ = 0.f;
};

// The tile-bonus and time-bonus notices: the skeleton appears, idles and goes; the end of its
// idle paces the level's completion, and a tap hurries the bonus along.
class BonusNotification : public Window {
 public:
  // The notice's SkeletonGraphic.
  platform::ObjectRef skeletonAnimation;
  std::string appear = "appear";
  std::string idle = "idle";
  std::string disappear = "disappear";

  void OnClick();
  // The idle entry whose end is announced (tests).
  const platform::TrackEntryPtr& IdleTrack() const { return idleTrack_; }

  void Serialize(platform::Archive& a) override;

 protected:
  void Start() override;

 private:
  void OnTrackEnd(platform::TrackEntry& entry);

  platform::TrackEntryPtr idleTrack_;
  bool announced_ = false;
};

void RegisterLevelNotices();

}  // namespace tc
