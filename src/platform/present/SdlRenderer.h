#pragma once

#include <SDL_rect.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/TimeSource.h"
#include "platform/present/IRenderer.h"
#include "platform/present/SdlClipboard.h"
#include "platform/present/Spans.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

namespace tc::platform {

// Draws draw lists with SDL2: into a window, or without any display into an RGBA picture with
// the software renderer (headless runs, screenshots, tests). Sprites are rasterised at the
// size they are drawn and kept while they are in use.
class SdlRenderer : public IRenderer {
 public:
  // Null, with the error logged, when SDL cannot make it.
  static std::unique_ptr<SdlRenderer> Offscreen(int width, int height);
  // With `verticalSync` presenting waits for the display; without, the caller paces frames.
  static std::unique_ptr<SdlRenderer> ForWindow(SDL_Window* window, bool verticalSync = true);
  ~SdlRenderer() override;
  SdlRenderer(const SdlRenderer&) = delete;
  SdlRenderer& operator=(const SdlRenderer&) = delete;

  void OutputSize(int& width, int& height) const override;
  void Render(const DrawList& list) override;

  // The last frame's pixels, RGBA bytes row by row; false with the error logged.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  // The last frame as a PNG file; false with the error logged.
  bool SavePng(const std::string& path) const;
  size_t CachedTextures() const { return textures_.size(); }
  // The software target leaves undrawn what a later opaque picture covers; off, it draws every
  // item whole (to check that the skipping changes no pixel).
  void SetSkipCovered(bool skip) { skipCovered_ = skip; }
  // How many pictures were rasterised (shapes drawn, glyphs rendered) since it was made.
  uint64_t Rasterised() const { return rasterised_; }

 private:
  SdlRenderer() = default;
  struct Key {
    uint32_t sprite;
    int w, h, param;
    uint32_t tint;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = k.sprite;
      h = h * 1000003u ^ static_cast<uint32_t>(k.w);
      h = h * 1000003u ^ static_cast<uint32_t>(k.h);
      h = h * 1000003u ^ static_cast<uint32_t>(k.param);
      h = h * 1000003u ^ k.tint;
      return static_cast<size_t>(h);
    }
  };
  // Of one row of a picture: the columns with any ink, and the longest opaque run.
  struct RowSpans {
    Span ink;
    Span opaque;
  };
  struct Cached {
    // A window's renderer draws textures; the software target blends the pixels itself (a
    // texture is made only for a turned or mirrored draw).
    SDL_Texture* texture = nullptr;
    std::vector<uint32_t> pixels;
    std::vector<RowSpans> rows;
    int width = 0, height = 0;
    int bandBegin = 0, bandEnd = 0;  // rows that are opaque throughout
    uint64_t lastUsed = 0;
  };

  struct Base {
    SDL_Surface* surface = nullptr;
    uint64_t lastUsed = 0;
  };
  // An item ready to draw: its picture, where it goes and whether anything of it shows.
  struct Prepared {
    Cached* texture = nullptr;
    SDL_Rect src{0, 0, 0, 0};
    SDL_Rect dst{0, 0, 0, 0};
    SDL_Rect clip{0, 0, 0, 0};
    bool fill = false;
    bool draw = false;
    size_t segBegin = 0, segEnd = 0;  // into segments_ (software target)
  };
  struct RowSegment {
    int row;
    Span span;
  };
  Cached* TextureFor(const DrawItem& item);
  // Clip, picture and rectangles of one item; false when nothing of it can show. `opaque` is
  // the part that hides what lies under it, for the window's renderer.
  bool PrepareItem(const DrawList& list, const DrawItem& item, const SDL_Rect& viewport,
                   Prepared& p, SDL_Rect& opaque);
  void RenderToWindow(const DrawList& list, const SDL_Rect& viewport);
  // The software target: fills and blits on the open spans of each target row, found front
  // to back so that nothing is drawn that a later opaque picture covers.
  void RenderToSurface(const DrawList& list, const SDL_Rect& viewport);
  void DrawTurned(const DrawItem& item, const Prepared& p);
  SDL_Surface* BaseFor(const DrawItem& item, const Key& key);
  void CopyInBands(const Cached& t, const SDL_Rect& src, const SDL_Rect& dst);
  void GradeViewport(const SDL_Rect& viewport, const GradingTable& grading);
  // The draw list's image passes over what is drawn so far.
  void RunImagePasses(const DrawList& list);
  void Evict();

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unordered_map<Key, Cached, KeyHash> textures_;
  std::unordered_map<Key, Base, KeyHash> bases_;  // untinted pixels by sprite and size
  std::vector<Prepared> prepared_;
  std::vector<SDL_Rect> occluders_;
  RowCover cover_;
  std::vector<RowSegment> segments_;
  std::vector<Span> open_;
  uint64_t rasterised_ = 0;
  bool skipCovered_ = true;
  uint64_t frame_ = 0;
  SDL_Texture* gradeTexture_ = nullptr;
  int gradeWidth_ = 0;
  int gradeHeight_ = 0;
  std::vector<uint8_t> gradePixels_;
  SDL_Texture* lensTexture_ = nullptr;
  int lensWidth_ = 0;
  int lensHeight_ = 0;
  std::vector<uint8_t> lensPixels_;
};

// The game's desktop window: portrait 540 × 960 to start with, resizable, the game area
// letterboxed inside it. It turns mouse, touch and key events into the engine's input, and is
// the system clipboard while it is open.
class GameWindow {
 public:
  static std::unique_ptr<GameWindow> Open(const std::string& title, int width = 540,
                                          int height = 960, bool verticalSync = true);
  // Why a window would not be seen (no display, or a video driver that shows nothing);
  // empty when it would.
  static std::string NoDisplayReason();
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  SdlRenderer& Renderer() { return *renderer_; }
  // Hands the waiting window events to `input`; false once the window was closed.
  bool PumpEvents(InputState& input);
  // Sleeps what is left of the frame when the renderer does not wait for the display.
  void WaitForNextFrame(const ITimeSource& clock, int framesPerSecond);
  // Minimised or hidden: nothing of the game shows.
  bool Hidden() const;
  // The window has the keyboard focus.
  bool Focused() const;
  // Sleeps until the window has events again, at most `ms` milliseconds.
  void WaitForEvents(int ms);

 private:
  GameWindow() = default;
  Vector2 ToScreen(float windowX, float windowY) const;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<SdlClipboard> clipboard_;
  IClipboard* previousClipboard_ = nullptr;
  bool mouseDown_ = false;
  double frameStart_ = -1.0;
};

}  // namespace tc::platform
