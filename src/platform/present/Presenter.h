#pragma once

#include <functional>
#include <memory>

#include "platform/present/DrawList.h"
#include "platform/present/EventSystem.h"
#include "platform/present/IRenderer.h"

namespace tc::platform {

class Camera;
class Engine;

// The portrait game area inside an output: 540 × 960 scaled to fit and centred, with bars on
// the other sides.
PixelRect Letterbox(int outputWidth, int outputHeight);

// Builds a frame's draw list for an output size: the main camera's background, the world's
// renderers in sorting order, then the canvases. Sets the Screen size to the game area.
void BuildDrawList(int outputWidth, int outputHeight, DrawList& out);
// The same with the camera's world alone: no canvas is drawn.
void BuildWorldDrawList(const Camera& camera, int outputWidth, int outputHeight, DrawList& out);

class DrawSink;

// What a stand-in draws atop the game (the device's own banners): called at the end of every
// draw list, over the canvases. Returns an id for RemoveOverlay.
int AddOverlay(std::function<void(DrawSink&)> draw);
void RemoveOverlay(int id);

// Shows an engine's world: after every frame (its Draw step) it builds the draw list and hands
// it to the renderer; it also routes the pointer events through the canvases and colliders.
class Presenter {
 public:
  // `renderer` may be null: layout and hit testing without drawing.
  Presenter(Engine& engine, IRenderer* renderer);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  void SetRenderer(IRenderer* renderer) { renderer_ = renderer; }
  EventSystem& Events() { return events_; }
  const DrawList& LastFrame() const { return list_; }
  // Builds and renders now, outside the frame loop.
  void DrawNow();

 private:
  Engine& engine_;
  IRenderer* renderer_;
  EventSystem events_;
  DrawList list_;
  int hook_ = 0;
};

}  // namespace tc::platform
