/*
 * Adds the options that set the screen's size and safe area. Each value is parsed twice by the
 * same function: first in a CLI11 validator, where a failure becomes the error message, then in
 * the option's callback, which writes the numbers to platform::Screen. The safe area is accepted
 * only together with a screen size.
 */
#include "app/ScreenOptions.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "platform/present/Screen.h"

namespace tc {

namespace {

// "1125x2436": two whole numbers from 1 to 16384.
bool ParseSize(const std::string& text, int& w, int& h) {
  char x = 0;
  char rest = 0;
  // The fourth conversion exists to catch trailing text: "1125x2436" fills three values,
  // "1125x2436p" fills four and "1125x" only two, so just the first passes.
  if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X')) {
    return false;
  }
  return w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

bool ParseArea(const std::string& text, platform::ScreenArea& area) {
  int v[4] = {};
  char rest = 0;
  if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &v[0], &v[1], &v[2], &v[3], &rest) != 4) {
    return false;
  }
  // The corner may lie at 0, but the width and height must be positive: "0,0,1125,2436" passes and
  // "0,0,0,2436" does not.
  if (v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0) return false;
  area = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
          static_cast<float>(v[3])};
  return true;
}

}  // namespace

void AddScreenOptions(CLI::App& root) {
  const char* kScreen = "Screen";
  // In CLI11 an empty string from a validator means the value is accepted; other text is the error
  // shown.
  static const CLI::Validator kSize(
      [](std::string& text) -> std::string {
        int w = 0;
        int h = 0;
        return ParseSize(text, w, h) ? std::string() : "wants WIDTHxHEIGHT in pixels, not '" + text + "'";
      },
      "WxH");
  static const CLI::Validator kArea(
      [](std::string& text) -> std::string {
        platform::ScreenArea area;
        return ParseArea(text, area) ? std::string()
                                     : "wants X,Y,WIDTH,HEIGHT in pixels, not '" + text + "'";
      },
      "X,Y,W,H");
  // The option is kept in a variable because --safe-area names it in needs() below.
  CLI::Option* screen =
      root.add_option_function<std::string>(
              "--screen",
              [](const std::string& text) {
                int w = 0;
                int h = 0;
                if (!ParseSize(text, w, h)) return;
                platform::Screen::outputWidth = w;
                platform::Screen::outputHeight = h;
                platform::Screen::width = w;
                platform::Screen::height = h;
                platform::Screen::fillOutput = true;
              },
              "the screen in pixels, the game filling it without bars (default: 540x960)")
          ->check(kSize)
          ->group(kScreen);
  root.add_option_function<std::string>(
          "--safe-area",
          [](const std::string& text) {
            platform::ScreenArea area;
            if (ParseArea(text, area)) platform::Screen::SetSafeArea(area);
          },
          "the part of the screen clear of notches, in pixels from the bottom left (default: all "
          "of it)")
      ->check(kArea)
      ->needs(screen)
      ->group(kScreen);
}

}  // namespace tc
