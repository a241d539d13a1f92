#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "events/EventManager.h"
#include "platform/engine/Camera.h"
#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineComponents.h"
#include "platform/engine/Time.h"
#include "platform/present/Canvas.h"
#include "platform/present/PresentComponents.h"
#include "platform/present/Presenter.h"
#include "platform/present/Screen.h"
#include "platform/present/Sorting.h"

namespace tc::platform::testing {

// A fresh engine with a null renderer that keeps the last draw list, and the camera most
// scenes need. Frames are driven by hand.
class PresentWorld : public ::testing::Test {
 protected:
  PresentWorld() {
    EventManager::CleanUp();
    RegisterEngineComponents();
    RegisterPresentComponents();
    SortingLayer::ResetNames();
    Screen::Reset();
    presenter = std::make_unique<Presenter>(engine, &renderer);
  }
  ~PresentWorld() override {
    presenter.reset();
    EventManager::CleanUp();
  }

  Camera& MakeCamera(float size = 5.f) {
    GameObject* o = GameObject::Create("Main Camera");
    auto* c = o->AddComponent<Camera>();
    c->orthographicSize = size;
    return *c;
  }

  // A root canvas filling the screen, with a raycaster.
  GameObject* MakeCanvas(const std::string& name, int order, const std::string& layer = "Default") {
    GameObject* o = GameObject::Create(name);
    auto* canvas = o->AddComponent<Canvas>();
    canvas->SetSortingLayerName(layer);
    canvas->SetSortingOrder(order);
    o->AddComponent<RectTransform>();
    o->AddComponent<GraphicRaycaster>();
    return o;
  }

  // A UI object under `parent` with its rectangle given from the parent's bottom left.
  static GameObject* MakeRect(const std::string& name, GameObject* parent, Vector2 position,
                              Vector2 size) {
    GameObject* o = GameObject::Create(name, &parent->GetTransform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.f, 0.f};
    rt->pivot = {0.f, 0.f};
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return o;
  }

  void Frames(int n, float dt = 1.f / 60.f) {
    for (int i = 0; i < n; ++i) engine.Frame(dt);
  }
  // A press and release at a screen point (origin bottom left), handled in one frame.
  void Tap(Vector2 p) {
    engine.Input().PointerDown(0, p);
    engine.Input().PointerUp(0, p);
    engine.Frame(1.f / 60.f);
  }

  Engine engine;
  NullRenderer renderer;
  std::unique_ptr<Presenter> presenter;
};

// Counts the taps that reach its object.
class TapProbe : public Component, public IPointerClickHandler {
 public:
  int clicks = 0;
  void OnPointerClick(PointerEventData&) override { ++clicks; }
};

}  // namespace tc::platform::testing
