#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/engine/Log.h"
#include "platform/present/FontApi.h"

namespace tc::platform {
namespace {

// The font libraries are opened on first use; a missing one is one error naming it, however
// often it is asked for, and says what the game goes without.
TEST(FontApiTest, AMissingFontLibraryIsOneErrorNamingIt) {
  EXPECT_NE(LoadTtfApi(), nullptr) << "the installed SDL_ttf opens";
  EXPECT_NE(LoadFontconfigApi(), nullptr) << "the installed fontconfig opens";
  struct Case {
    const char* absent;
    std::function<bool(std::string*, const std::string&)> load;
    const char* lost;
  };
  const Case cases[] = {
      {"libSDL2_ttf-absent.so.0",
       [](std::string* e, const std::string& s) { return LoadTtfApi(e, s) != nullptr; },
       "texts are not drawn"},
      {"libfontconfig-absent.so.1",
       [](std::string* e, const std::string& s) { return LoadFontconfigApi(e, s) != nullptr; },
       "fonts are looked for only at their usual places"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
      std::string error;
      EXPECT_FALSE(c.load(&error, c.absent)) << c.absent;
      EXPECT_NE(error.find(c.absent), std::string::npos) << error;
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.absent;
    EXPECT_TRUE(log.Contains(c.lost)) << c.absent;
  }
}

}  // namespace
}  // namespace tc::platform
