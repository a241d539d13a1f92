/*
 * Renders a camera's world into an offscreen picture and publishes the pixels as a named sprite. A
 * request passes through draw list, software renderer, read-back, optional blur and optional
 * colour grading, in that order, before the sprite atlas receives the result. The installer at the
 * end hands this path to WorldCapture.
 */
#include <map>
#include <memory>
#include <utility>

#include "platform/engine/Camera.h"
#include "platform/present/DrawList.h"
#include "platform/present/ImageEffects.h"
#include "platform/present/Presenter.h"
#include "platform/present/SdlRenderer.h"
#include "platform/present/Sprites.h"

namespace tc::platform {

namespace {

bool CaptureWithSoftwareRenderer(const CaptureRequest& request) {
  if (!request.camera || request.width <= 0 || request.height <= 0 || request.spriteName.empty()) return false;
  // One renderer per picture size, kept: a dialog captures several pictures at once.
  static std::map<std::pair<int, int>, std::unique_ptr<SdlRenderer>> renderers;
  // A failed creation leaves a null entry in the map, so the next request of that size tries
  // again.
  auto& renderer = renderers[{request.width, request.height}];
  if (!renderer) renderer = SdlRenderer::Offscreen(request.width, request.height);
  if (!renderer) return false;
  DrawList list;
  BuildWorldDrawList(*request.camera, request.width, request.height, list);
  renderer->Render(list);
  auto pixels = std::make_shared<std::vector<uint8_t>>();
  int w = 0;
  int h = 0;
  if (!renderer->ReadPixels(*pixels, w, h)) return false;
  if (request.blur) BlurPixels(*pixels, w, h, request.downsample, request.blurSize, request.blurIterations);
  if (auto* grading = request.camera->GetComponent<ColorCorrectionCurves>(); grading && grading->Enabled()) {
    grading->Apply(*pixels);
  }
  static uint32_t version = 0;
  SpriteDef def;
  def.name = request.spriteName;
  def.shape = SpriteShape::Picture;
  def.pixels = std::move(pixels);
  def.pixelsWidth = w;
  def.pixelsHeight = h;
  // One count serves all sprite names, so a picture captured again under its old name still gets a
  // different version.
  def.version = ++version;
  SpriteAtlas::Define(std::move(def));
  return true;
}

}  // namespace

void InstallSoftwareWorldCapture() { WorldCapture::SetCapturer(&CaptureWithSoftwareRenderer); }

}  // namespace tc::platform
