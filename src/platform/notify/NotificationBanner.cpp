/*
 * Shows delivered notifications one at a time in an overlay at the top of the screen. Advance
 * takes the next one from the device's queue and runs its time down, and Draw, called through the
 * overlay, paints whatever Advance last chose. In the background both return early, so the
 * remaining time is kept.
 */
#include "platform/notify/NotificationBanner.h"

#include "platform/present/DrawSink.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/Sprites.h"

namespace tc::platform {

namespace {
constexpr float kMargin = 16.f;
constexpr float kHeight = 112.f;
constexpr float kPadding = 18.f;
}  // namespace

NotificationBanner::NotificationBanner(LocalNotifications& device) : device_(device) {
  overlay_ = AddOverlay([this](DrawSink& sink) { Draw(sink); });
}

// The overlay's callback holds this object's address, so it must be removed before the object
// goes.
NotificationBanner::~NotificationBanner() { RemoveOverlay(overlay_); }

void NotificationBanner::Advance(double seconds) {
  if (device_.InBackground()) return;
  if (shown_) {
    left_ -= seconds;
    if (left_ > 0) return;
    shown_.reset();
  }
  auto& queue = device_.BannerQueue();
  if (queue.empty()) return;
  // Copied before the pop, which destroys the queue's entry.
  shown_ = queue.front();
  queue.pop_front();
  left_ = device_.Settings().bannerSeconds;
  title_.SetText(shown_->title);
  text_.SetText(shown_->text);
}

void NotificationBanner::Draw(DrawSink& sink) {
  if (!shown_ || device_.InBackground()) return;
  const float k = sink.uiScale;
  const float width = static_cast<float>(Screen::width);
  // At scale 1 and a screen 1280 wide, the box is 1248 by 112 at (16, 16).
  const PixelRect box{kMargin * k, kMargin * k, width - 2 * kMargin * k, kHeight * k};
  sink.Sprite(SpriteAtlas::Find("shadow"), {box.x, box.y + 4 * k, box.w, box.h},
              Color::White());
  sink.Sprite(SpriteAtlas::Find("rounded"), box, Color{0.13f, 0.14f, 0.18f, 0.96f});
  const float innerW = box.w - 2 * kPadding * k;
  TextStyle titleStyle;
  titleStyle.face = FontFace::SansBold;
  titleStyle.px = static_cast<int>(24 * k);
  const TextLayout& t = title_.Layout(titleStyle, innerW, 32 * k);
  sink.Text(t, box.x + kPadding * k, box.y + kPadding * k, Color::White());
  TextStyle textStyle;
  textStyle.px = static_cast<int>(19 * k);
  const TextLayout& body = text_.Layout(textStyle, innerW, 52 * k);
  sink.Text(body, box.x + kPadding * k, box.y + (kPadding + 36) * k,
            Color{0.85f, 0.87f, 0.92f, 1.f});
}

}  // namespace tc::platform
