/*
 * Builds the link for a social share by filling baseShareUrl with a folder, a locale and the
 * platform's page name. The shorter GetShareLink asks which platform is running and passes that to
 * the longer one, which takes the folder from the configured sharing entry.
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "gameplay/level/GameConfig.h"
#include "platform/engine/Platform.h"
#include "runtime/Format.h"

namespace tc {

const SharingDesc* SharingSettings::FindSharingCfg(SocialSharingType type) const {
  const auto it = std::find_if(socialSharingConfig.begin(), socialSharingConfig.end(),
                               [type](const SharingDesc& d) { return d.type == type; });
  // The first entry of a type wins; the pointer leads into socialSharingConfig and lasts only
  // while that list is unchanged.
  return it == socialSharingConfig.end() ? nullptr : &*it;
}

std::string SharingSettings::GetShareLink(SocialSharingType type, std::string_view localeIso,
                                          CaseId caseId, bool android) const {
  return Format(baseShareUrl, GetFolderForSharing(type, caseId), std::string(localeIso),
                android ? htmlNameAndroid : htmlNameIos);
}

std::string SharingSettings::GetShareLink(SocialSharingType type, std::string_view localeIso,
                                          CaseId caseId) const {
  return GetShareLink(type, localeIso, caseId, platform::RuntimePlatform::IsAndroid());
}

std::string SharingSettings::GetFolderForSharing(SocialSharingType type, CaseId caseId) const {
  const SharingDesc* desc = FindSharingCfg(type);
  if (!desc) return {};
  std::string folder = desc->folderPrefix;
  // Only this type uses the case: prefix "case_" and case text "Intro" give "case_intro".
  if (type == SocialSharingType::CaseSolved) {
    std::string name = ToString(caseId);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    folder += name;
  }
  return folder;
}

}  // namespace tc
