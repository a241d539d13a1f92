#pragma once

#include <string>

#include "platform/present/DrawList.h"

namespace tc::platform {

// Draws a frame's draw list. The null renderer records it; the SDL renderer draws it into a
// window or an offscreen picture.
class IRenderer {
 public:
  virtual ~IRenderer() = default;
  // The output's size in pixels now (a window may have been resized).
  virtual void OutputSize(int& width, int& height) const = 0;
  virtual void Render(const DrawList& list) = 0;
};

// Keeps the last draw list and counts frames; tests read what would be on screen.
class NullRenderer : public IRenderer {
 public:
  NullRenderer(int width = 540, int height = 960) : width_(width), height_(height) {}
  void OutputSize(int& width, int& height) const override {
    width = width_;
    height = height_;
  }
  void Render(const DrawList& list) override {
    last_ = list;
    ++frames_;
  }
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  const DrawList& Last() const { return last_; }
  int Frames() const { return frames_; }

 private:
  int width_;
  int height_;
  DrawList last_;
  int frames_ = 0;
};

}  // namespace tc::platform
