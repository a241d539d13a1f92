/*
 * Checks how sharing settings read from JSON become share links: the entry is found by type, and
 * its folder, the language and the platform's page name fill the base address. A type without an
 * entry must give a null entry and an empty folder.
 */
#include <gtest/gtest.h>

#include "gameplay/level/GameConfig.h"
#include "platform/engine/Archive.h"

namespace tc {
namespace {

// Type 1 is listed twice on purpose: the first entry has to win, so second_entry_ must not appear
// in a link. Type 2 leaves out the tracking reason.
SharingSettings Configured() {
  SharingSettings s;
  platform::FromJson(platform::Json::parse(R"({
      "htmlNameIos": "ios.html", "htmlNameAndroid": "android.html",
      "baseShareUrl": "https://share.example/{0}/{1}/{2}",
      "socialSharingConfig": [
        {"type": 1, "folderPrefix": "solved_", "eventTrackingReason": "CaseSolved_{0}"},
        {"type": 2, "folderPrefix": "score"},
        {"type": 1, "folderPrefix": "second_entry_"}]})"),
                     s, "test");
  return s;
}

TEST(SharingSettingsTest, BuildsTheAddressOfAConfiguredShare) {
  const SharingSettings s = Configured();
  ASSERT_NE(s.FindSharingCfg(SocialSharingType::CaseSolved), nullptr);
  EXPECT_EQ(s.FindSharingCfg(SocialSharingType::CaseSolved)->eventTrackingReason, "CaseSolved_{0}");
  struct Case {
    SocialSharingType type;
    CaseId caseId;
    bool android;
    const char* link;
  };
  // For CaseSolved the folder is the prefix plus the case in lower case, so solved_ and KZQ give
  // solved_kzq.
  const Case cases[] = {
      {SocialSharingType::CaseSolved, CaseId::KZQ, true, "https://share.example/solved_kzq/fr/android.html"},
      {SocialSharingType::CaseSolved, CaseId::RUV, false, "https://share.example/solved_ruv/fr/ios.html"},
      // Other types ignore the case.
      {SocialSharingType::LevelScoreUp, CaseId::KZQ, true, "https://share.example/score/fr/android.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.GetShareLink(c.type, "fr", c.caseId, c.android), c.link);
  }
}

TEST(SharingSettingsTest, AnUnconfiguredTypeSharesNothing) {
  const SharingSettings s = Configured();
  EXPECT_EQ(s.FindSharingCfg(SocialSharingType::LevelPlaceUp), nullptr);
  EXPECT_EQ(s.GetFolderForSharing(SocialSharingType::LevelPlaceUp, CaseId::KZQ), "");
  // Default settings hold no entries, and the lookup must cope with that too.
  EXPECT_EQ(SharingSettings{}.FindSharingCfg(SocialSharingType::CaseSolved), nullptr);
}

}  // namespace
}  // namespace tc
