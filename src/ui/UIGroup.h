#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "events/EventManager.h"
#include "runtime/EnumUtils.h"

namespace tc {

// Screen layers switched on and off together; 5, 6 and 9 are unused.
enum class UIGroup : int32_t {
  None = 0,
  LocationHUDTop = 1,
  LocationHUDBottom = 2,
  GameHUDTop = 3,
  GameFieldBackground = 4,
  CinemaEffect = 7,
  ScreenFader = 8,
  LocationHUDScroll = 10,
  TutorialView = 11,
  TutorialFader = 12,
  LocationShadow = 13,
  LocationHUDSpecialOffers = 14,
  ChallengeTrailsStarsBar = 15,
  GameHUDBottom = 16,
  LocationHUDLeft = 17,
  LoadingScreen = 18,
};

inline constexpr EnumName<UIGroup> kUIGroupNames[] = {
    {UIGroup::None, "None"},
    {UIGroup::LocationHUDTop, "LocationHUDTop"},
    {UIGroup::LocationHUDBottom, "LocationHUDBottom"},
    {UIGroup::GameHUDTop, "GameHUDTop"},
    {UIGroup::GameFieldBackground, "GameFieldBackground"},
    {UIGroup::CinemaEffect, "CinemaEffect"},
    {UIGroup::ScreenFader, "ScreenFader"},
    {UIGroup::LocationHUDScroll, "LocationHUDScroll"},
    {UIGroup::TutorialView, "TutorialView"},
    {UIGroup::TutorialFader, "TutorialFader"},
    {UIGroup::LocationShadow, "LocationShadow"},
    {UIGroup::LocationHUDSpecialOffers, "LocationHUDSpecialOffers"},
    {UIGroup::ChallengeTrailsStarsBar, "ChallengeTrailsStarsBar"},
    {UIGroup::GameHUDBottom, "GameHUDBottom"},
    {UIGroup::LocationHUDLeft, "LocationHUDLeft"},
    {UIGroup::LoadingScreen, "LoadingScreen"},
};
constexpr EnumTable<UIGroup> EnumTableOf(UIGroup) { return {"UIGroup", kUIGroupNames}; }

// Parts of a HUD bar that can be hidden while the bar is shown.
enum class UIOption : int32_t { None = 0, StarsBar = 1, HeartsBar = 2, KeysBar = 3, CoinsBar = 4 };

inline constexpr EnumName<UIOption> kUIOptionNames[] = {
    {UIOption::None, "None"},         {UIOption::StarsBar, "StarsBar"},
    {UIOption::HeartsBar, "HeartsBar"}, {UIOption::KeysBar, "KeysBar"},
    {UIOption::CoinsBar, "CoinsBar"},
};
constexpr EnumTable<UIOption> EnumTableOf(UIOption) { return {"UIOption", kUIOptionNames}; }

// Sets the base visibility of every controller of a group.
struct EvToggleUI {
  UIGroup visibilityGroup = UIGroup::None;
  bool visible = false;
  bool skipAnimation = false;
  std::string sortingLayerName;  // empty: the canvas's own
  int32_t sortingOrder = -1;     // -1: the canvas's own
  std::optional<std::vector<UIOption>> hideOptionsOrNull;
};

// Both start true; every controller of the group lowers them by its settled state.
struct SyncUIVisibilityState : Request {
  UIGroup visibilityGroup = UIGroup::None;
  bool allHidden = true;
  bool allVisible = true;
};

// A controller of these groups finished showing or hiding.
struct EvUIVisilibityStateChanged {
  std::vector<UIGroup> groups;
};

// A window's temporary visibility, layer and hidden bar parts over a group's base.
struct EvSetOverrideUI {
  UIGroup visibilityGroup = UIGroup::None;
  bool visible = false;
  std::string sortingLayerName;  // empty: the canvas's own
  int32_t sortingOrder = -1;     // -1: the canvas's own
  std::optional<std::vector<UIOption>> hideOptionsOrNull;
};

// Back to the base visibility, the canvas's own layer and order, every bar part shown.
struct EvResetOverrideUI {
  UIGroup visibilityGroup = UIGroup::None;
};

// The screen fader's canvas is left out while the screen is captured into a texture.
struct EvToggleGraphicsForRenderToTexture {
  bool enabled = false;
};

// Show or hide the case map's pins.
struct EvTogglePins {
  bool enabled = false;
};

}  // namespace tc
