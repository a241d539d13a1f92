/*
 * Opening a GameWindow makes an SdlClipboard the current clipboard, and closing the window brings
 * back the one that was current before.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/engine/Clipboard.h"
#include "platform/present/SdlRenderer.h"

namespace tc::platform {
namespace {

TEST(SdlClipboardTest, TheWindowIsTheSystemClipboardWhileItIsOpen) {
  // No display is needed: SDL's stand-in video keeps the clipboard itself.
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  IClipboard& before = IClipboard::Current();
  {
    // The inner block ends the window's life, so the address check after it sees the clipboard as
    // the closed window left it.
    auto window = GameWindow::Open("clipboard", 54, 96, false);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<SdlClipboard*>(&IClipboard::Current()), nullptr);
    IClipboard::Current().SetText("class Timer count 2\n");
    EXPECT_EQ(IClipboard::Current().GetText(), "class Timer count 2\n");
  }
  EXPECT_EQ(&IClipboard::Current(), &before);
}

}  // namespace
}  // namespace tc::platform
