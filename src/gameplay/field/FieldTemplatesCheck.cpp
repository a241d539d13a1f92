/*
 * Checks that the templates named in the settings can be read from the data folder and contain the
 * animations they need. CheckFieldTemplates lists setting, reference and required animations, then
 * runs Check on the entries in order and returns the first complaint. Check loads the template
 * file and lets CollectAnimations gather animation names from it.
 */
#include "gameplay/field/FieldTemplatesCheck.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/field/FieldSettings.h"
#include "gameplay/field/LevelFile.h"
#include "platform/engine/Template.h"

namespace tc {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The animations of every skeleton in a prepared object, inline or named by its data file.
void CollectAnimations(const json& object, const fs::path& dataDir, std::set<std::string>& out) {
  // Walks the whole JSON tree, so a skeleton is found at whatever depth it sits. Names from all
  // skeletons land in one set.
  if (object.is_object()) {
    if (object.value("type", "") == "SkeletonAnimation" && object.contains("settings")) {
      const json& settings = object["settings"];
      // A missing skeletonData becomes null, which the object test below passes over.
      json data = settings.value("skeletonData", json());
      if (data.is_string()) {
        std::string error;
        json read;
        const auto file = LevelFile::AssetPath(dataDir / "skeletons", data.get<std::string>());
        // A data file that cannot be found or read adds no names. The fault then surfaces in Check
        // as a missing animation, or not at all when the entry requires none.
        data = file && LevelFile::ReadJsonFile(*file, read, error) ? read : json();
      }
      if (data.is_object() && data.contains("animations") && data["animations"].is_array()) {
        for (const json& a : data["animations"]) {
          if (a.is_object() && a.contains("name") && a["name"].is_string())
            out.insert(a["name"].get<std::string>());
        }
      }
    }
    for (const auto& [key, value] : object.items()) CollectAnimations(value, dataDir, out);
  } else if (object.is_array()) {
    for (const json& item : object) CollectAnimations(item, dataDir, out);
  }
}

// Holds a pointer to the reference, not a copy, so the settings must outlive the list; within
// CheckFieldTemplates they do.
struct Named {
  const char* setting;
  const platform::TemplateRef* ref;
  std::vector<std::string> animations;
};

std::string Check(const Named& n, const fs::path& dataDir) {
  // An unset template counts as fine, even if animations are listed for it.
  if (n.ref->Empty()) return {};
  const fs::path file = dataDir / platform::Template::FileOf(n.ref->Path());
  json read;
  std::string error;
  // Existence is tested first, so for an absent file error stays empty and the message has no
  // bracketed reason; a file that fails to parse can add one.
  if (!fs::exists(file) || !LevelFile::ReadJsonFile(file, read, error)) {
    return std::string(n.setting) + " names \"" + n.ref->Path() + "\", which is not shipped" +
           (error.empty() ? "" : " (" + error + ")");
  }
  std::set<std::string> found;
  CollectAnimations(read, dataDir, found);
  // The required names may be spread over several skeletons of the template, since the set is
  // shared.
  for (const std::string& animation : n.animations) {
    if (!found.count(animation)) {
      return std::string(n.setting) + " names \"" + n.ref->Path() + "\", which has no \"" +
             animation + "\" animation";
    }
  }
  return {};
}

}  // namespace

std::string CheckFieldTemplates(const FieldSettings& f, const TileSettings& t,
                                const fs::path& dataDir) {
  // Taken from the settings rather than fixed here, so the check follows the names the tiles are
  // configured with.
  const std::vector<std::string> countdown = {t.effectAppear, t.effectIdle, t.effectWarning,
                                              t.effectWarningLast};
  std::vector<Named> named = {
      {"disappearEffectTemplate", &t.disappearEffectTemplate, {}},
      {"disappearByGavelEffectTemplate", &t.disappearByGavelEffectTemplate, {}},
      {"freezeEffectTemplate", &t.freezeEffectTemplate, {}},
      {"freezedEffectTemplate", &t.freezedEffectTemplate, {}},
      {"timerEffectTemplate", &t.timerEffectTemplate, {}},
      {"timeBonusTileCompletionEffectTemplate", &t.timeBonusTileCompletionEffectTemplate, {}},
      {"flowerTileActivationEffectTemplate", &t.flowerTileActivationEffectTemplate, countdown},
      {"flowerTileGrowEffectTemplate", &t.flowerTileGrowEffectTemplate, {}},
      {"flowerTileInfectionEffectTemplate", &t.flowerTileInfectionEffectTemplate, {}},
      {"freezingTileActivationEffectTemplate", &t.freezingTileActivationEffectTemplate, countdown},
      {"highlightTileEffectTemplate", &t.highlightTileEffectTemplate, {}},
      {"lightningTileEffectTemplate", &t.lightningTileEffectTemplate, {}},
      {"gavelTileEffectTemplate", &t.gavelTileEffectTemplate, {}},
      {"rabbitTileActivationEffectTemplate", &t.rabbitTileActivationEffectTemplate, countdown},
      {"timeBonusTileActivationEffectTemplate", &t.timeBonusTileActivationEffectTemplate, countdown},
      {"shuffleEffectTemplate", &f.shuffleEffectTemplate, {}},
      {"timeBonusEffectTemplate", &f.timeBonusEffectTemplate, {}},
      {"timerEffectTemplate", &f.timerEffectTemplate, {}},
      {"tileTemplate", &f.tileTemplate, {}},
  };
  // Bound by reference, so the stored address is that of the set in the settings and not of a loop
  // copy. These entries follow the fixed ones and are reported only if those pass.
  for (const TileSetDesc& set : f.tileSets) {
    named.push_back({"hiddenEffectTemplate", &set.hiddenEffectTemplate,
                     {"nape_to_face", "face_to_nape"}});
  }
  for (const Named& n : named) {
    if (std::string why = Check(n, dataDir); !why.empty()) return why;
  }
  return {};
}

}  // namespace tc
