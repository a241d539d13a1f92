/*
 * Checks the preference stores in memory and on disk, and the choice of the profile directory. The
 * file tests write through one FilePreferences and read through a second on the same directory, so
 * that only what reached the disk counts. They also cover a save that fails and a file that cannot
 * be read, where the old content must survive.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/FilePreferences.h"
#include "platform/engine/Log.h"

namespace tc::platform {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so contents can be compared exactly. A file that cannot
// be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MemoryPreferencesTest, ValuesReadBackOnlyAsTheirOwnType) {
  MemoryPreferences p;
  p.SetInt("i", 3);
  p.SetFloat("f", 0.5f);
  p.SetString("s", "x");
  EXPECT_TRUE(p.HasKey("i"));
  EXPECT_EQ(p.GetInt("i"), 3);
  // No conversion between types: "i" holds an int, so asking for a float gives the default 9.
  EXPECT_EQ(p.GetFloat("i", 9.f), 9.f);
  EXPECT_EQ(p.GetString("f", "d"), "d");
  EXPECT_EQ(p.GetInt("missing", 7), 7);
  p.DeleteKey("i");
  EXPECT_FALSE(p.HasKey("i"));
  // While this object lives, IPreferences::Current() leads to its own store, separate from p.
  ScopedMemoryPreferences scoped;
  IPreferences::Current().SetInt("k", 1);
  EXPECT_EQ(scoped->GetInt("k"), 1);
}

class FilePreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and other tests out of this directory.
    dir = fs::temp_directory_path() /
          ("tc_prefs_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path File() const { return dir / FilePreferences::kFileName; }

  fs::path dir;
  LogCapture log;
};

TEST_F(FilePreferencesTest, SavedValuesSurviveAReopenAndUnsavedOnesDoNot) {
  {
    FilePreferences p(dir);
    p.SetInt("InstallTime", 1700000000);
    p.SetFloat("MusicVolume", 0.35f);
    p.SetString("LastOpenedShopTab", "Coins \"gold\"");
    // JSON has no form for NaN. The key is left out and reported, yet the save as a whole
    // succeeds.
    p.SetFloat("Broken", std::nanf(""));
    ASSERT_TRUE(p.Save());
    // Set after the save and lost with p, since destroying the store does not write the file.
    p.SetInt("NotSaved", 1);
  }
  FilePreferences q(dir);
  EXPECT_EQ(q.GetInt("InstallTime"), 1700000000);
  EXPECT_EQ(q.GetFloat("MusicVolume"), 0.35f);
  EXPECT_EQ(q.GetString("LastOpenedShopTab"), "Coins \"gold\"");
  EXPECT_EQ(q.GetInt("MusicVolume", -1), -1);  // a float stays a float
  EXPECT_FALSE(q.HasKey("NotSaved"));
  EXPECT_FALSE(q.HasKey("Broken"));
  EXPECT_TRUE(log.Contains("\"Broken\" is not a finite number"));
  EXPECT_FALSE(fs::exists(dir / "preferences.json.tmp"));
}

TEST_F(FilePreferencesTest, AFailedWriteLeavesThePreviousFileWhole) {
  FilePreferences p(dir);
  p.SetInt("a", 1);
  ASSERT_TRUE(p.Save());
  const std::string before = ReadFile(File());
  // Something in the way of the temporary file: the write cannot start.
  fs::create_directory(dir / "preferences.json.tmp");
  p.SetInt("a", 2);
  EXPECT_FALSE(p.Save());
  EXPECT_TRUE(log.Contains("could not save"));
  EXPECT_EQ(ReadFile(File()), before);
  EXPECT_EQ(FilePreferences(dir).GetInt("a"), 1);
}

TEST_F(FilePreferencesTest, AnUnreadableFileIsKeptAsideAndReported) {
  // In turn: no JSON at all, an array instead of an object, a type no preference has, a number
  // beyond the range of float, and one beyond a 32-bit int.
  const char* unreadable[] = {"{not json", "[1, 2]", R"({"a": true})", R"({"a": 1e99})",
                              R"({"a": 9999999999})"};
  int n = 0;
  for (const char* text : unreadable) {
    SCOPED_TRACE(text);
    fs::create_directories(dir);
    std::ofstream(File()) << text;
    log.Clear();
    FilePreferences p(dir);
    EXPECT_TRUE(log.Contains("is unreadable"));
    fs::path aside = File();
    // The directory is kept between turns, so the names run from ".unreadable" through
    // ".unreadable.1" to ".unreadable.4" and no earlier copy is overwritten.
    aside += n == 0 ? ".unreadable" : ".unreadable." + std::to_string(n);
    EXPECT_EQ(p.SetAside(), aside);
    EXPECT_EQ(ReadFile(aside), text);
    EXPECT_FALSE(p.HasKey("a"));
    p.SetInt("b", 2);
    // With the bad file moved away, the store starts empty and can save to the usual path again.
    EXPECT_TRUE(p.Save());
    EXPECT_EQ(FilePreferences(dir).GetInt("b"), 2);
    ++n;
  }
}

TEST(ProfileDirTest, FollowsTheDataHomeOrTheHomeDirectory) {
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer getenv returned. Afterwards savedXdg
  // serves only to tell an unset variable from an empty one.
  const std::string xdg = savedXdg ? savedXdg : "";
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ(DefaultProfileDir(), fs::path("/data/home/tilecase"));
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the convention says
  const char* home = std::getenv("HOME");
  EXPECT_EQ(DefaultProfileDir(), fs::path(home ? home : ".") / ".local/share/tilecase");
  if (savedXdg) {
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace tc::platform
