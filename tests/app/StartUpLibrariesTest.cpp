#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tc {
namespace {

// The libraries the game opens on first use must not come back as the binary's needs: the
// loader would map them, and all they bring, before main on every start.
TEST(StartUpLibrariesTest, TheGameNeedsNoLibraryItOpensOnFirstUse) {
  const std::string command = std::string("readelf -d '") + TC_TILECASE + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string needed;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    if (std::string(line).find("(NEEDED)") != std::string::npos) needed += line;
  }
  ASSERT_EQ(::pclose(pipe), 0) << "readelf could not read " << TC_TILECASE;
  ASSERT_NE(needed.find("libSDL2-2.0"), std::string::npos) << "no needed libraries read:\n"
                                                          << needed;
  for (const char* lazy :
       {"libSDL2_mixer", "libSDL2_image", "libSDL2_ttf", "libfontconfig", "libcurl"}) {
    EXPECT_EQ(needed.find(lazy), std::string::npos) << lazy << " is needed at start:\n" << needed;
  }
}

}  // namespace
}  // namespace tc
