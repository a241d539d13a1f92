#include "gameplay/field/LevelFile.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "gameplay/field/FieldObject.h"
#include "gameplay/field/FieldTemplatesCheck.h"
#include "gameplay/field/JsonRead.h"
#include "runtime/ValueJson.h"

namespace tc {

namespace fs = std::filesystem;
using fieldjson::ReadKey;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Rethrown with the key it came from, so the message names the field.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "[i]", built piece by piece: GCC 12 at -O3 warns falsely about "[" + std::to_string(i).
std::string IndexKey(size_t i) {
  std::string key(1, '[');
  key += std::to_string(i);
  key += ']';
  return key;
}

template <class Fn>
void Field(const std::string& key, Fn&& read) {
  try {
    read();
  } catch (const FieldError& e) {
    const std::string inner = e.what();
    throw FieldError(key + (inner.front() == '[' ? "" : ".") + inner);
  } catch (const std::exception& e) {
    throw FieldError(key + ": " + e.what());
  }
}

template <class T>
void Key(const json& j, const std::string& key, T& out) {
  ReadKey(j, key, out);
}

void ReadBox(const json& j, AxisBox& box) {
  ReadKey(j, "center", box.center);
  ReadKey(j, "extents", box.extents);
}

std::map<std::string, LevelFile::FeatureReader>& FeatureKinds() {
  static std::map<std::string, LevelFile::FeatureReader> kinds;
  return kinds;
}

std::unique_ptr<FieldObject> ReadFeature(const json& j) {
  const std::string type = j.at("type").get<std::string>();
  std::unique_ptr<FieldObject> obj;
  if (type == "EmbeddedFieldObject" || type == "HiddenItem") {
    auto embedded = type == "HiddenItem" ? std::make_unique<HiddenItem>()
                                         : std::make_unique<EmbeddedFieldObject>();
    ReadKey(j, "size", embedded->size);
    ReadKey(j, "fixedZCoord", embedded->fixedZCoord);
    obj = std::move(embedded);
  } else if (type == "FieldBounds") {
    obj = std::make_unique<FieldBounds>();
  } else if (const auto kind = FeatureKinds().find(type); kind != FeatureKinds().end()) {
    obj = kind->second(j);
    if (!obj) throw std::invalid_argument("a \"" + type + "\" cannot be made");
  } else {
    throw std::invalid_argument("unknown feature type \"" + type +
                                "\" (EmbeddedFieldObject, HiddenItem or FieldBounds)");
  }
  ReadKey(j, "CellCoord", obj->CellCoord);
  if (j.contains("localBounds")) ReadBox(j["localBounds"], obj->localBounds);
  return obj;
}

constexpr std::string_view kKeys[] = {
    "storyPoints",
    "timeToCompleteInSeconds",
    "scoresForStars",
    "specialTiles",
    "hasKey",
    "rewardBoxType",
    "mysteryBoxRewards",
    "timeBonusCoef",
    "type",
    "isTimedChallengeTrailLevel",
    "levelGoal",
    "hideBackground",
    "caseForOpeningOnComplete",
    "musicTheme",
    "musicThemeAtEndOfLevel",
    "overrideMusicThemeOnTimeLeft",
    "percentageOfTimeLeftForMusicSwitch",
    "overrideMusicThemeOnTilesLeft",
    "percentageOfTilesLeftForMusicSwitch",
    "fieldCellSize",
    "layout",
    "features",
    "tutorialInfos",
    "predefinedLayoutIndex",
    "tileSetSettings",
    "fieldGenerationSettings",
    "levelFeatureView",
    "difficultyModificator",
};

// Every footprint inside the grid and no cell claimed twice.
void CheckFootprints(const LevelData& level) {
  const SizeInt3 size = level.fieldCellSize;
  if (size.width <= 0 || size.height <= 0 || size.depth <= 0) {
    throw FieldError("fieldCellSize: every side must be at least one cell");
  }
  std::set<std::tuple<int, int, int>> taken;
  auto claim = [&](const std::string& what, const VectorInt3& corner, const SizeInt3& footprint) {
    FieldGrid::ForEachCell(corner, footprint, [&](const VectorInt3& c) {
      if (c.x < 0 || c.y < 0 || c.z < 0 || c.x >= size.width || c.y >= size.height ||
          c.z >= size.depth) {
        throw FieldError(what + ": cell " + ToString(c) + " lies outside fieldCellSize");
      }
      if (!taken.insert({c.x, c.y, c.z}).second) {
        throw FieldError(what + ": cell " + ToString(c) + " is already taken");
      }
      return true;
    });
  };
  for (size_t i = 0; i < level.features.size(); ++i) {
    const FieldObject& f = *level.features[i];
    claim("features" + IndexKey(i), f.CellCoord, f.Size());
  }
  for (size_t i = 0; i < level.layout.size(); ++i) {
    claim("layout" + IndexKey(i), level.layout[i].cell, SizeInt3(2, 2, 1));
  }
}

bool SimpleRecord(const ordered_json& v) {
  for (const auto& item : v) {
    if (item.is_object()) return false;
    if (item.is_array() && std::any_of(item.begin(), item.end(),
                                       [](const ordered_json& e) { return e.is_structured(); })) {
      return false;
    }
  }
  return true;
}

void WriteCompact(const ordered_json& v, std::ostream& out) {
  if (v.is_object()) {
    out << '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      out << (first ? "" : ", ") << json(it.key()).dump() << ": ";
      WriteCompact(it.value(), out);
      first = false;
    }
    out << '}';
  } else if (v.is_array()) {
    out << '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out << ", ";
      WriteCompact(v[i], out);
    }
    out << ']';
  } else {
    out << v.dump();
  }
}

void WritePretty(const ordered_json& v, int indent, std::ostream& out) {
  const std::string pad(static_cast<size_t>(indent) + 2, ' ');
  if (v.is_object() && !v.empty() && (indent == 0 || !SimpleRecord(v))) {
    out << "{\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      out << (first ? "" : ",\n") << pad << json(it.key()).dump() << ": ";
      WritePretty(it.value(), indent + 2, out);
      first = false;
    }
    out << '\n' << std::string(static_cast<size_t>(indent), ' ') << '}';
  } else if (v.is_array() && !v.empty() &&
             std::all_of(v.begin(), v.end(),
                         [](const ordered_json& e) { return e.is_structured(); })) {
    out << "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      out << (i ? ",\n" : "") << pad;
      WriteCompact(v[i], out);
    }
    out << '\n' << std::string(static_cast<size_t>(indent), ' ') << ']';
  } else {
    WriteCompact(v, out);
  }
}

}  // namespace

void from_json(const json& j, PredefinedTileInfo& p) {
  ReadKey(j, "pairingIndex", p.pairingIndex);
  ReadKey(j, "tileType", p.tileType);
  ReadKey(j, "IsPuzzle", p.IsPuzzle);
  ReadKey(j, "turnsCount", p.turnsCount);
}

void from_json(const json& j, TileInfo& t) {
  ReadKey(j, "cell", t.cell);
  ReadKey(j, "origin", t.origin);
  ReadKey(j, "blocked", t.blocked);
  ReadKey(j, "topBlocked", t.topBlocked);
  ReadKey(j, "topOverlapped", t.topOverlapped);
  ReadKey(j, "tileType", t.tileType);
  ReadKey(j, "predefinedInfos", t.predefinedInfos);
}

void from_json(const json& j, PredefinedTutorialInfo& p) {
  ReadKey(j, "pairingIndex", p.pairingIndex);
  ReadKey(j, "anchorId", p.anchorId);
  ReadKey(j, "tileSuitType", p.tileSuitType);
}

void from_json(const json& j, TutorialInfo& t) { ReadKey(j, "tutorialInfo", t.tutorialInfo); }

std::optional<fs::path> LevelFile::AssetPath(const fs::path& dataDir, const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return std::nullopt;
  bool partStart = true;
  for (char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-';
    if (c == '/') {
      if (partStart) return std::nullopt;
      partStart = true;
      continue;
    }
    if (!word) return std::nullopt;
    partStart = false;
  }
  return dataDir / (name + ".json");
}

bool LevelFile::ReadJsonFile(const fs::path& file, json& out, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = file.string() + ": cannot be opened";
    return false;
  }
  try {
    out = json::parse(in);
  } catch (const json::exception& e) {
    error = file.string() + ": " + e.what();
    return false;
  }
  return true;
}

json LevelFile::ResolveAsset(const json& value, const fs::path& dataDir) {
  if (!value.is_string()) return value;
  const std::string name = value.get<std::string>();
  const auto path = AssetPath(dataDir, name);
  if (!path) throw std::invalid_argument("\"" + name + "\" is not a settings name");
  json asset;
  std::string error;
  if (!ReadJsonFile(*path, asset, error)) throw std::invalid_argument(error);
  return asset;
}

std::span<const std::string_view> LevelFile::Keys() { return kKeys; }

void LevelFile::RegisterFeatureKind(const std::string& type, FeatureReader reader) {
  FeatureKinds()[type] = std::move(reader);
}

bool LevelFile::Read(const json& j, const fs::path& dataDir, LevelData& out, std::string& error) {
  LevelData level;
  try {
    if (!j.is_object()) throw FieldError("a level file holds one object");
    Key(j, "storyPoints", level.storyPoints);
    Key(j, "timeToCompleteInSeconds", level.timeToCompleteInSeconds);
    Key(j, "scoresForStars", level.scoresForStars);
    Key(j, "specialTiles", level.specialTiles);
    Key(j, "hasKey", level.hasKey);
    Key(j, "rewardBoxType", level.rewardBoxType);
    Field("mysteryBoxRewards", [&] {
      if (j.contains("mysteryBoxRewards"))
        platform::FromJson(j["mysteryBoxRewards"], level.mysteryBoxRewards, "");
    });
    Key(j, "timeBonusCoef", level.timeBonusCoef);
    Key(j, "type", level.type);
    Key(j, "isTimedChallengeTrailLevel", level.isTimedChallengeTrailLevel);
    Key(j, "levelGoal", level.levelGoal);
    Key(j, "hideBackground", level.hideBackground);
    Key(j, "caseForOpeningOnComplete", level.caseForOpeningOnComplete);
    Key(j, "musicTheme", level.musicTheme);
    Key(j, "musicThemeAtEndOfLevel", level.musicThemeAtEndOfLevel);
    Key(j, "overrideMusicThemeOnTimeLeft", level.overrideMusicThemeOnTimeLeft);
    Key(j, "percentageOfTimeLeftForMusicSwitch", level.percentageOfTimeLeftForMusicSwitch);
    Key(j, "overrideMusicThemeOnTilesLeft", level.overrideMusicThemeOnTilesLeft);
    Key(j, "percentageOfTilesLeftForMusicSwitch", level.percentageOfTilesLeftForMusicSwitch);
    Key(j, "fieldCellSize", level.fieldCellSize);
    Field("layout", [&] {
      if (!j.contains("layout")) return;
      const json& entries = j["layout"];
      if (!entries.is_array()) throw std::invalid_argument("expected an array");
      for (size_t i = 0; i < entries.size(); ++i) {
        Field(IndexKey(i), [&] { level.layout.push_back(entries[i].get<TileInfo>()); });
      }
    });
    Field("features", [&] {
      if (!j.contains("features")) return;
      for (size_t i = 0; i < j["features"].size(); ++i) {
        Field(IndexKey(i), [&] { level.features.push_back(ReadFeature(j["features"][i])); });
      }
    });
    Key(j, "tutorialInfos", level.tutorialInfos);
    Key(j, "predefinedLayoutIndex", level.predefinedLayoutIndex);
    Field("tileSetSettings", [&] {
      if (j.contains("tileSetSettings")) {
        level.tileSetSettings = ResolveAsset(j["tileSetSettings"], dataDir).get<TileSetSettings>();
      }
    });
    Field("fieldGenerationSettings", [&] {
      if (j.contains("fieldGenerationSettings")) {
        level.fieldGenerationSettings =
            ResolveAsset(j["fieldGenerationSettings"], dataDir).get<FieldGenerationSettings>();
      }
    });
    Key(j, "levelFeatureView", level.levelFeatureView);
    Key(j, "difficultyModificator", level.difficultyModificator);
    CheckFootprints(level);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  out = std::move(level);
  return true;
}

bool LevelFile::Load(const fs::path& file, const fs::path& dataDir, Level& out,
                     std::string& error) {
  json j;
  if (!ReadJsonFile(file, j, error)) return false;
  if (!Read(j, dataDir, out, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  out.name = file.stem().string();
  return true;
}

std::string LevelFile::Format(const ordered_json& j) {
  std::ostringstream out;
  WritePretty(j, 0, out);
  out << '\n';
  return out.str();
}

std::vector<fs::path> LevelFile::LevelFiles(const fs::path& fileOrFolder) {
  std::vector<fs::path> files;
  if (!fs::is_directory(fileOrFolder)) {
    files.push_back(fileOrFolder);
    return files;
  }
  for (const auto& entry : fs::directory_iterator(fileOrFolder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool FieldContent::Load(const fs::path& dataDir, FieldContent& out, std::string& error) {
  FieldContent content;
  json fieldJson;
  json tileJson;
  if (!LevelFile::ReadJsonFile(dataDir / "field" / "field_settings.json", fieldJson, error))
    return false;
  if (!LevelFile::ReadJsonFile(dataDir / "field" / "tile_settings.json", tileJson, error))
    return false;
  try {
    Field("field_settings", [&] { content.fieldSettings->Read(fieldJson, dataDir); });
    Field("tile_settings", [&] { from_json(tileJson, *content.tileSettings); });
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (std::string why = CheckFieldTemplates(*content.fieldSettings, *content.tileSettings, dataDir);
      !why.empty()) {
    error = "field settings: " + why;
    return false;
  }
  out = std::move(content);
  return true;
}

}  // namespace tc
