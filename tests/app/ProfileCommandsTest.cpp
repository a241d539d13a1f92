/*
 * Runs the profile commands against a temporary folder and checks their exit codes, printed JSON
 * and error texts, then checks the parsing of server times. The folder goes through its states in
 * order, from missing to plain file, empty, in use, filled and reset, and each step builds on the
 * one before. The codes are 0 for success, 1 for a folder that cannot be used and 2 for an unknown
 * command.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/ProfileCommands.h"
#include "platform/sdk/Nimbrel.h"
#include "platform/sdk/NimbrelStore.h"

namespace tc {
namespace {

namespace fs = std::filesystem;

TEST(ProfileCommandsTest, ShowAndResetPrintTheAccountRecordAndBalances) {
  const fs::path dir = fs::temp_directory_path() / ("tc-profile-cmd-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  std::ostringstream out, err;
  // A folder that is not there, or a file: said so, and nothing is made.
  EXPECT_EQ(RunProfileCommand({"show", dir, TC_DATA_DIR, std::nullopt}, out, err), 1);
  EXPECT_NE(err.str().find(dir.string() + " does not exist"), std::string::npos) << err.str();
  EXPECT_TRUE(out.str().empty());
  EXPECT_FALSE(fs::exists(dir));
  {
    // Puts a regular file where the folder belongs; it must be removed again before the directory
    // can be created.
    std::ofstream(dir) << "notes";
    std::ostringstream fileErr;
    EXPECT_EQ(RunProfileCommand({"show", dir, TC_DATA_DIR, std::nullopt}, out, fileErr), 1);
    EXPECT_NE(fileErr.str().find("is not a profile folder"), std::string::npos) << fileErr.str();
    fs::remove(dir);
  }
  // A folder without a game yet shows an empty profile.
  fs::create_directories(dir);
  ASSERT_EQ(RunProfileCommand({"show", dir, TC_DATA_DIR, std::nullopt}, out, err), 0) << err.str();
  EXPECT_EQ(nlohmann::json::parse(out.str())["account"], nullptr);
  EXPECT_FALSE(fs::exists(dir / "service.db"));  // showing creates nothing
  {
    // The service holds the profile open until this scope ends. The refusal below needs it alive,
    // and the later commands need it closed.
    platform::NimbrelLocalService service;
    std::string error;
    ASSERT_TRUE(service.Open((dir / "service.db").string(), TC_DATA_DIR, &error)) << error;
    service.Store().SetGameState("private", R"({"AppRating":4})");
    // A second user of the profile is refused, clearly.
    std::ostringstream busyOut, busyErr;
    EXPECT_EQ(RunProfileCommand({"show", dir, TC_DATA_DIR, std::nullopt}, busyOut, busyErr), 1);
    EXPECT_NE(busyErr.str().find("in use"), std::string::npos) << busyErr.str();
  }
  // The stream keeps earlier output, and two JSON documents in a row would not parse as one.
  out.str("");
  ASSERT_EQ(RunProfileCommand({"show", dir, TC_DATA_DIR, std::nullopt}, out, err), 0) << err.str();
  const auto shown = nlohmann::json::parse(out.str());
  EXPECT_EQ(shown["record"]["AppRating"], 4);
  EXPECT_EQ(shown["balances"]["Coins"], 500);
  out.str("");
  ASSERT_EQ(RunProfileCommand({"reset", dir, TC_DATA_DIR, std::nullopt}, out, err), 0) << err.str();
  const auto reset = nlohmann::json::parse(out.str());
  EXPECT_EQ(reset["record"], nullptr);
  // A reset gives the profile a new account rather than emptying the old one.
  EXPECT_NE(reset["account"]["userId"], shown["account"]["userId"]);
  EXPECT_EQ(RunProfileCommand({"wipe", dir, TC_DATA_DIR, std::nullopt}, out, err), 2);
  fs::remove_all(dir);
}

TEST(ProfileCommandsTest, ServerTimesAreReadAsUtc) {
  // One day and one second: 86400 + 1 seconds, in milliseconds. The closing Z may be left out, as
  // the next line shows, and the time is still read as UTC.
  EXPECT_EQ(ParseIsoUtc("1970-01-02T00:00:01Z"), 86401000);
  EXPECT_EQ(ParseIsoUtc("2026-03-01T12:00:00"), 1772366400000);
  // Refused are an empty text, a thirteenth month, plain words, a space in place of the T, and an
  // offset other than Z.
  for (const char* bad : {"", "2026-13-01T00:00:00Z", "yesterday", "2026-03-01 12:00:00", "2026-03-01T12:00:00+02"}) {
    EXPECT_FALSE(ParseIsoUtc(bad)) << bad;
  }
}

}  // namespace
}  // namespace tc
